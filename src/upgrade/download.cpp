// The firmware download: a checked file goes to the boot loader line by line, the line's start
// character alone, then up to M characters per frame, then CR; the loader echoes the characters
// and acknowledges the line.
#include <algorithm>
#include <cmath>
#include <QFile>

#include "app/vantor.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "upgrade/form3.h"
#include "link/procedure.h"
#include "upgrade/pacing.h"

namespace {
constexpr int kEchoWaitMs = 151;
constexpr double kAckWaitMs = 4311;
constexpr double kSecondsPerCharTarget = 0.0003;

// Elapsed time as minutes and seconds, "mm:ss".
QString MinutesSeconds(double ms)
{
    const long s = static_cast<long>(ms / 1000.0);
    return QStringLiteral("%1:%2").arg((s / 60) % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

uint32_t HexValue(const QByteArray& digits) { return digits.toUInt(nullptr, 16); }
} // namespace

FirmwareCheck Form3::CheckPgmFile()
{
    const QString name = Combo1PgmFile->currentText();
    const QString type = FirmwareFileType(name);
    FirmwareFormat format = FormatOfType(type);
    if (type == QStringLiteral("?")) {
        // No type in the name: the records say which format they are.
        QFile f(name);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray head = f.read(4096).trimmed();
            if (head.startsWith('S')) format = FirmwareFormat::SRecord;
        }
    }
    return CheckFirmwareFile(name, format);
}

void Form3::Cmd3Download_Click()
{
    if (bootBusy_) return; // one boot-loader procedure at a time; events are pumped while it runs
    Combo1PgmFile_Change();
    const QString type = FirmwareFileType(Combo1PgmFile->currentText());
    if (type == QStringLiteral("?")) {
        if (!app().st.UnitFileMatch)
            app().dialogs.MsgBox(this, QStringLiteral("FileType does not match UnitType. Download not done!"));
        return;
    }
    if (FormatOfType(type) == FirmwareFormat::IntelHex) DownloadHexFile();
    else DownloadSrecFile();
}

void Form3::DownloadHexFile() { download(FirmwareFormat::IntelHex); }
void Form3::DownloadSrecFile() { download(FirmwareFormat::SRecord); }

void Form3::download(FirmwareFormat format)
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    Vantor& a = app();
    Link& link = a.link;
    Clock& clock = a.clock;
    const bool hex = format == FirmwareFormat::IntelHex;

    // The parameters and the whole file are checked before anything goes out.
    const double mValue = vb::Val(Text3MaxDLC->text());
    if (mValue < 1 || mValue > 8 || mValue != std::floor(mValue)) {
        Text3Status->setText(QStringLiteral("Max DLC must be 1 to 8"));
        return;
    }
    const int M = static_cast<int>(mValue);
    const FirmwareCheck file = CheckFirmwareFile(Combo1PgmFile->currentText(), format);
    if (!file.ok) {
        Text3Status->setText(file.message);
        return;
    }

    PaceCount N = ClampPaceCount(vb::Val(Text3InitialTxWaitCount->text()));
    Text3WaitCount->setText(vb::Str(N));
    Text3Status->setText(QStringLiteral("InProcess"));
    const Stopwatch total(clock);
    Timer3.stop(); // the boot loader's replies are the download's own
    const uint32_t tx = static_cast<uint32_t>(a.st.BootTxCobId);

    bool failed = false;
    bool lfPending = false;
    uint32_t segmentBase = 0;
    for (const FirmwareRecord& rec : file.records) {
        const QByteArray& line = rec.text;
        const int L = static_cast<int>(line.size());
        bool endRecord;
        if (hex) {
            const QByteArray type = line.mid(7, 2);
            if (type == "02") segmentBase = HexValue(line.mid(9, 4)) * 16;
            if (type == "00") Text3LoadedAddr->setText(vb::Hex((HexValue(line.mid(3, 4)) + segmentBase) / 2));
            endRecord = type == "01";
        } else {
            const char t = line[1];
            if (t >= '1' && t <= '3') Text3LoadedAddr->setText(vb::Hex(HexValue(line.mid(4, 2 * (t - '0' + 1)))));
            endRecord = t >= '7';
        }

        QString echo;
        int echoCount = 0;
        int p = 0;
        const Stopwatch lineTime(clock);
        while (p < L && !a.pump.programClosing()) {
            int bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            int k = 0;
            // The line's start character goes alone; then up to M characters per frame.
            do {
                bytes[k++] = static_cast<uint8_t>(line[p++]);
            } while (k < M && p < L && p != 1);
            PaceWait(clock, N);
            link.CanWriteMsg(tx, 0, true, k, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6],
                             bytes[7]);
            if (lfPending && p > 1) {
                int dropped;
                link.CanReadFirstByte(dropped); // the LF of the previous line's answer
                lfPending = false;
            }
            if (p > M * 8) {
                uint32_t id;
                int type, len;
                uint8_t data[8];
                if (link.CanReadFrameBytes(kEchoWaitMs, id, type, data, len) == 0) {
                    for (int i = 0; i < len; ++i) echo += ByteToPrintable(data[i]);
                    echoCount += len;
                }
            }
            a.pump.DoEvents();
        }
        link.CanWriteMsg(tx, 0, true, 1, 0x0D, 0, 0, 0, 0, 0, 0, 0);
        while (echoCount < L - 1) {
            uint32_t id;
            int type, len;
            uint8_t data[8];
            if (link.CanReadFrameBytes(kEchoWaitMs, id, type, data, len) != 0) break;
            for (int i = 0; i < len; ++i) echo += ByteToPrintable(data[i]);
            echoCount += len;
        }

        // Pacing towards 0.3 ms per character.
        N = AdjustPaceCount(N, lineTime.elapsedMs() > L * kSecondsPerCharTarget * 1000.0);
        Text3WaitCount->setText(vb::Str(N));

        // The loader echoes every character but the line's first.
        if (QString(QLatin1Char(line[0])) + echo != QString::fromLatin1(line)) failed = true;

        bool acknowledged = false;
        const Stopwatch ackWait(clock);
        for (;;) {
            int b = 0;
            if (link.CanReadFirstByte(b) == 0) {
                echo += ByteToPrintable(b);
                if (b == 0x06) acknowledged = true;
                if (b == 0x0D) {
                    lfPending = true; // its LF is taken during the next line
                    break;
                }
            }
            if (ackWait.elapsedMs() >= kAckWaitMs || a.pump.programClosing()) break;
        }
        if (!acknowledged) failed = true;
        if (failed) {
            Text3Status->setText(QStringLiteral("Failed"));
            // The user sees which line failed.
            QTextCursor c(RichTextBox1->document());
            c.movePosition(QTextCursor::End);
            c.insertText(QString::fromLatin1(line) + QStringLiteral("\r\n"));
        }
        Text3DwnLoadTime->setText(MinutesSeconds(total.elapsedMs()));
        if (failed || endRecord || a.pump.programClosing()) break;
    }
    if (lfPending) {
        int dropped;
        link.CanReadFirstByte(dropped);
    }
    if (!failed && a.pump.programClosing()) {
        failed = true; // the program closed before the image was complete
        Text3Status->setText(QStringLiteral("Failed"));
    }
    if (!failed && !hex) {
        const QString sum = GetBootChecksum();
        if (sum != QStringLiteral("00000000")) {
            failed = true;
            const QString text = QStringLiteral("Download Failed, Checksum not zero:") + sum;
            Text3Status->setText(text);
            QTextCursor c(RichTextBox1->document());
            c.movePosition(QTextCursor::End);
            c.insertText(text + QStringLiteral("\r\n"));
        }
    }
    if (!failed) Text3Status->setText(QStringLiteral("Application Download Complete"));
    Text3DwnLoadTime->setText(MinutesSeconds(total.elapsedMs()));
    Timer3.start();
}
