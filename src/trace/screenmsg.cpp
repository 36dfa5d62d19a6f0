// The message rows of the message screen: a hand-composed frame and three fixed ones, each
// followed by a trace of what the bus answers.
#include <cmath>
#include <optional>

#include "app/form1.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"
#include "trace/busread.h"
#include "trace/form9.h"

namespace {

// A box of the hand-composed row: hexadecimal digits in hexadecimal mode; in decimal mode a
// decimal number (taken to the nearest whole, halves to even) or "&h" and hexadecimal digits.
// An empty box reads 0; text that is no such number gives nothing.
std::optional<double> rowNumber(const QString& text, bool hex)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    if (hex) {
        double v = 0;
        for (QChar c : t) {
            const int d = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
        }
        return t.size() > 15 ? -1 : v; // too many digits never fit
    }
    const auto d = vb::ParseNumber(t);
    if (!d) return std::nullopt;
    return vb::Round(*d);
}

QString shown(double v, bool hex)
{
    if (v < 0) return hex ? QStringLiteral("more than 15 digits") : QString::number(v, 'f', 0);
    return hex ? QString::number(static_cast<qulonglong>(v), 16).toUpper() + QStringLiteral("h") : QString::number(v, 'f', 0);
}

} // namespace

void Form9::SendScreenMsg(int row)
{
    Vantor& a = app();
    Link& link = a.link;
    if (link.glbNodeId == 0) {
        const QString t = a.form1().Text1_NodeId->text().trimmed();
        link.glbNodeId = t.isEmpty() ? 0 : static_cast<int>(vb::ParseHex(t).value_or(0));
    }
    const uint32_t node = static_cast<uint32_t>(link.glbNodeId);

    CanMsg m;
    switch (row) {
    case 0: {
        const bool hex = LabelMsgUnits->text() == QLatin1String("h");
        // A box that holds no number, or a value that does not fit its field, sends nothing. The
        // boxes are judged frame type first, then length, identifier and the data bytes.
        static const char* const kFields[11] = {"Data byte 0", "Data byte 1", "Data byte 2", "Data byte 3",
                                                "Data byte 4", "Data byte 5", "Data byte 6", "Data byte 7",
                                                "The identifier", "The length", "The frame type"};
        static const int kOrder[11] = {10, 9, 8, 0, 1, 2, 3, 4, 5, 6, 7};
        double v[11];
        QString problem;
        for (int k : kOrder) {
            const auto n = rowNumber(TextTxMisc[k]->text(), hex);
            v[k] = n.value_or(0);
            if (!n && problem.isEmpty())
                problem = QString::fromLatin1(kFields[k]) + QStringLiteral(" \"") + TextTxMisc[k]->text().trimmed() +
                          (hex ? QStringLiteral("\" is no hexadecimal number.") : QStringLiteral("\" is no number."));
        }
        const bool extended = v[10] >= 0 && v[10] <= 255 && (static_cast<int>(v[10]) & 2) != 0;
        if (!problem.isEmpty()) {
            // reported below
        } else if (v[10] < 0 || v[10] > 255) problem = QStringLiteral("The frame type ") + shown(v[10], hex) + QStringLiteral(" lies outside 0..255.");
        else if (v[9] < 0 || v[9] > 8) problem = QStringLiteral("The length ") + shown(v[9], hex) + QStringLiteral(" lies outside 0..8.");
        else if (v[8] < 0 || v[8] > (extended ? 0x1FFFFFFF : 0x7FF))
            problem = QStringLiteral("The identifier ") + shown(v[8], hex) +
                      (extended ? QStringLiteral(" lies above 1FFFFFFFh, the largest extended identifier.")
                                : QStringLiteral(" lies above 7FFh, the largest standard identifier."));
        for (int k = 0; k < 8 && problem.isEmpty(); ++k)
            if (v[k] < 0 || v[k] > 255)
                problem = QStringLiteral("Data byte ") + QString::number(k) + QStringLiteral(" (") + shown(v[k], hex) +
                          QStringLiteral(") lies outside 0..255.");
        if (!problem.isEmpty()) {
            a.dialogs.MsgBox(this, problem + QStringLiteral("\nNothing was sent."), 0, QStringLiteral("Send Msg0"));
            return;
        }
        for (int k = 0; k < 8; ++k) m.DATA[k] = static_cast<uint8_t>(v[k]);
        m.ID = static_cast<uint32_t>(v[8]);
        m.LEN = static_cast<uint8_t>(v[9]);
        m.MSGTYPE = static_cast<uint8_t>(v[10]);
        break;
    }
    case 1: m = makeCanMsg(0x600 + node, 8, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}); break;
    case 2: m = makeCanMsg(0x700 + node, 1, {}, 1); break;
    case 3: m = makeCanMsg(0x80, 1, {}); break;
    default: return;
    }

    // Frames already on the way are parked for the polling tick before the request goes out.
    CanMsg f;
    const Stopwatch watch(a.clock);
    for (double e = 0; e < 100 && !a.pump.programClosing(); e = watch.elapsedMs()) {
        if (link.adapter().CAN_Read(f) == 0) {
            link.FrameQueuePush(f.ID >= 0x580 && f.ID < 0x680 ? link.SdoQueue : link.MiscRxQueue, f);
        } else {
            busread::Rest(a, 100 - e);
        }
    }
    link.CanWriteMsg(m, true);
    busread::TraceFramesFor(a, 311);
}
