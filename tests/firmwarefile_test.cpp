// The file-type decision by name and the firmware file checker.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "firmware_images.h"
#include "upgrade/firmwarefile.h"

namespace {

// Checks two functions: FirmwareFileType, which picks a file type from the path text alone, and
// the checker behind CheckFirmwareText and CheckFirmwareFile, which accepts or refuses a firmware
// file as a whole. The first two tests walk tables of cases, labelling each failure with the row
// it came from. Valid records come from the fwimg builders, so their checksums are right and a
// refused row fails for the damage done to it by hand. The last tests compare whole generated
// images with what the checker returns, try paths that cannot be read, and let srec_cat judge the
// generator itself.
struct TypeCase {
    const char* name;
    // "?" is the answer when no rule matches.
    const char* type;
};

TEST(FirmwareFileTypeTest, NamesDecideTheTypeCaseSensitivelyLastMatchWinning)
{
    const TypeCase cases[] = {
        {"C:\\fw\\CANopen_q7k_v5p54.qrx", "Torvex"},
        {"CANopen_QVA_Release_v5p54.qrx", "Torvex"},
        {"CAN_Hybrid.QRX", "Hybrid"},
        {"CAN_HVQ.qrx", "Hybrid"},
        {"CAN_q7k_Hybrid.qrx", "Hybrid"},       // the Hybrid test comes second and wins
        {"q7k_Hybrid.qrx", "?"},                // the model words count only with "CAN"
        {"fw501006.qrx", "Torvex"},             // the part numbers need no "CAN"
        {"fw501006_501025.qrx", "Hybrid"},
        {"CAN_q7k.Qrx", "?"},                   // case-sensitive extension
        {"can_q7k.qrx", "?"},
        {"plain.qrx", "?"},
        {"CAN_q7k.hex", "?"},
        {"501028.kvt", "ZRK"},
        {"ZRK_CAN.KVT", "ZRK"},
        {"ZRKxA.kvt", "ZRK"},
        {"ZRK.kvt", "?"},
        {"501043.kvt", "WPL"},
        {"WPL_CAN.kvt", "WPL"},
        {"WPLxA.kvt", "WPL"},
        {"ZRK_WPL_CAN.kvt", "WPL"},             // the WPL rules come last
        {"501028.qrx", "?"},                    // a ZRK part number in a HEX name
        {"C:\\CAN_q7k.qrx\\501028.kvt", "ZRK"}, // the whole path counts
        {"", "?"},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(FirmwareFileType(QString::fromLatin1(c.name)), QString::fromLatin1(c.type)) << c.name;
}

struct CheckCase {
    // Printed when the row fails, since the rows share the same expectations.
    const char* what;
    QByteArray content;
    FirmwareFormat format;
    const char* message; // empty: accepted
};

// The messages also pin the order of the checks within a record: characters, then an even digit
// count, then length, then checksum. A record cut short has a wrong checksum too, but must be
// reported for its length.
TEST(FirmwareCheckTest, EveryRecordIsCheckedBeforeAnythingIsSent)
{
    using fwimg::HexRecord;
    using fwimg::SRecord;
    const QByteArray data = QByteArray::fromHex("0102030405060708");
    // Gives :080100000102030405060708D3. The bytes before the checksum add up to 0x2D, and 0x2D +
    // 0xD3 is 0x100, so the low byte of the whole sum is zero.
    const QByteArray good = HexRecord(0, 0x100, data);
    const QByteArray end = ":00000001FF";
    QByteArray badSum = good;
    // The replacement must differ from the digit already there, or the record would stay valid.
    // Here D3 becomes D0.
    badSum[badSum.size() - 1] = badSum.endsWith('0') ? '1' : '0';
    // Gives S10B01000102030405060708CF. The count 0B covers two address bytes, eight data bytes
    // and the checksum. The "S-record count" row drops the first address byte, so ten bytes follow
    // a count of eleven.
    const QByteArray sGood = SRecord(1, 2, 0x100, data);
    const QByteArray sEnd = SRecord(9, 2, 0, {});
    QByteArray sBadSum = sGood;
    sBadSum[sBadSum.size() - 1] = sBadSum.endsWith('0') ? '1' : '0';
    const auto H = FirmwareFormat::IntelHex;
    const auto S = FirmwareFormat::SRecord;
    // An unknown HEX type (06) passes while S4 is refused, so the two formats need their own rows.
    const CheckCase cases[] = {
        {"good, CR LF and blank lines", good + "\r\n\r\n" + end + "\r\n", H, ""},
        {"good, no final line end", good + "\n" + end, H, ""},
        {"all record types", HexRecord(2, 0, QByteArray::fromHex("1000")) + "\n" + HexRecord(4, 0, QByteArray(2, '\0')) + "\n" +
                                 HexRecord(3, 0, QByteArray(4, '\0')) + "\n" + HexRecord(5, 0, QByteArray(4, '\0')) +
                                 "\n" + good + "\n" + end + "\n",
         H, ""},
        {"empty", "", H, "File is empty"},
        {"blank lines only", "\r\n\n\r\n", H, "File is empty"},
        {"no end record", good + "\r\n", H, "File ends without its end record (01)"},
        {"cut inside a record", good + "\r\n" + good.left(21), H, "Record length wrong in line 2"},
        {"bad checksum", good + "\n" + badSum + "\n" + end, H, "Checksum wrong in line 2"},
        {"a type the reader does not know", HexRecord(6, 0, QByteArray::fromHex("01")) + "\n" + end, H, ""},
        {"wrong length of a base record", HexRecord(2, 0, QByteArray::fromHex("10")) + "\n" + end, H, "Record length wrong in line 1"},
        {"end record with data", HexRecord(1, 0, QByteArray::fromHex("00")) + "\n", H, "Record length wrong in line 1"},
        {"odd digit count", good + "0\n" + end, H, "Odd number of digits in line 1"},
        {"cut inside a record after an odd digit", good + "\r\n" + good.left(20), H, "Odd number of digits in line 2"},
        {"S-record cut after an odd digit", sGood + "\n" + sEnd.left(7), S, "Odd number of digits in line 2"},
        {"odd count with a character that is no digit", ":0G" + good.mid(3) + "0\n" + end, H, "Bad characters in line 1"},
        {"not a digit", ":0G" + good.mid(3) + "\n" + end, H, "Bad characters in line 1"},
        {"blank inside a record", good.left(9) + " " + good.mid(9) + "\n" + end, H, "Bad characters in line 1"},
        {"record after the end", end + "\n" + good + "\n", H, ""},
        {"text after the end", good + "\n" + end + "\nnot a record\n", H, ""},
        {"S-record after the end", sGood + "\n" + sEnd + "\n" + sGood + "\n", S, ""},
        {"start character missing", good.mid(1) + "\n" + end, H, "Not an Intel HEX record in line 1"},
        {"S-records as HEX", sGood + "\n" + sEnd, H, "Not an Intel HEX record in line 1"},
        {"good S-records", SRecord(0, 2, 0, "hdr") + "\r\n" + sGood + "\r\n" + SRecord(5, 2, 1, {}) + "\r\n" + sEnd +
                               "\r\n",
         S, ""},
        {"S2, S3 and S8", SRecord(2, 3, 0x10000, data) + "\n" + SRecord(3, 4, 0x20000, data) + "\n" +
                              SRecord(8, 3, 0, {}) + "\n",
         S, ""},
        {"S-records without S7, S8 or S9", sGood + "\n", S, "File ends without its end record (S7, S8 or S9)"},
        {"S4", SRecord(4, 2, 0, {}) + "\n" + sEnd, S, "Record type S4 unknown in line 1"},
        {"S-record checksum", sBadSum + "\n" + sEnd, S, "Checksum wrong in line 1"},
        {"S-record count", "S1" + sGood.mid(2, 2) + sGood.mid(6) + "\n" + sEnd, S, "Record length wrong in line 1"},
        {"S-record shorter than its address", "S1020000\n" + sEnd, S, "Record too short in line 1"},
        {"HEX as S-records", good + "\n" + end, S, "Not an S-record in line 1"},
    };
    for (const CheckCase& c : cases) {
        const FirmwareCheck r = CheckFirmwareText(c.content, c.format);
        const QString want = QString::fromLatin1(c.message);
        // An empty message in the table stands for acceptance, so one field drives both
        // expectations.
        EXPECT_EQ(r.ok, want.isEmpty()) << c.what;
        EXPECT_EQ(r.message.toStdString(), want.toStdString()) << c.what;
        // A refused file must hand out no records, not even the good ones before the bad line, so
        // a caller cannot send part of it.
        if (!r.ok) { EXPECT_TRUE(r.records.empty()) << c.what; }
    }
    // The image ends with its end record: what follows it is left out.
    const FirmwareCheck tail = CheckFirmwareText(good + "\n" + end + "\n" + good + "\n", H);
    // ASSERT, because back() on an empty list would be undefined.
    ASSERT_EQ(tail.records.size(), 2u);
    EXPECT_EQ(tail.records.back().text, end);
}

TEST(FirmwareCheckTest, RecordsKeepTheirTextWithoutLineEnds)
{
    // The 40 bytes cross 0x20000 after the first 16, so the text has six records: upper address 1,
    // 16 bytes, upper address 2, 16 bytes, 8 bytes and the end record.
    const QByteArray text = fwimg::ToHex(fwimg::Image(0x1FFF0, 40));
    const FirmwareCheck r = CheckFirmwareText(text, FirmwareFormat::IntelHex);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QByteArray joined;
    for (const FirmwareRecord& rec : r.records) {
        EXPECT_FALSE(rec.text.contains('\r'));
        joined += rec.text + "\r\n";
    }
    // Equality with the source text shows that no record was lost, reordered or altered; ToHex
    // ends each line with CR LF, the end record included.
    EXPECT_EQ(joined, text);
    // Lines count from 1, as in the error messages.
    EXPECT_EQ(r.records.front().lineNumber, 1);
}

TEST(FirmwareCheckTest, MissingOrUnreadableFilesAreRefused)
{
    QTemporaryDir dir;
    EXPECT_EQ(CheckFirmwareFile(dir.path() + "/none.qrx", FirmwareFormat::IntelHex).message,
              "Cannot read file " + dir.path() + "/none.qrx");
    // A folder exists but has no content to read, so a check for existence would not be enough.
    EXPECT_FALSE(CheckFirmwareFile(dir.path(), FirmwareFormat::IntelHex).ok); // a folder
    EXPECT_FALSE(CheckFirmwareFile(QString(), FirmwareFormat::IntelHex).ok);
}

// srec_cat (Debian package srecord) reads the generated images as an independent check that the
// test files themselves are valid.
TEST(FirmwareCheckTest, GeneratedImagesAreValidForAnIndependentReader)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (tool.isEmpty()) GTEST_SKIP() << "srec_cat not installed";
    QTemporaryDir dir;
    // Starts 16 bytes below 0x10000, so the HEX text needs a second upper address record while the
    // S3 records carry the full address.
    const auto img = fwimg::Image(0xFFF0, 300);
    struct File {
        const char* name;
        QByteArray text;
        const char* format;
    } files[] = {{"a.hex", fwimg::ToHex(img), "-Intel"}, {"a.s19", fwimg::ToSrec(img), "-Motorola"}};
    for (const File& f : files) {
        QFile out(dir.filePath(f.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.text);
        // Closing flushes the buffered bytes to disk before the other process reads them.
        out.close();
        QProcess p;
        p.start(tool, {dir.filePath(f.name), f.format, "-o", dir.filePath("out.bin"), "-Binary"});
        // The exit code means something only once the process has finished; the limit of 20
        // seconds keeps a hung tool from blocking the run.
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << f.name << p.readAllStandardError().toStdString();
        // The letter after the dash tells the formats apart: 'I' in -Intel, 'M' in -Motorola.
        EXPECT_TRUE(CheckFirmwareText(f.text, f.format[1] == 'I' ? FirmwareFormat::IntelHex : FirmwareFormat::SRecord).ok);
    }
}

} // namespace
