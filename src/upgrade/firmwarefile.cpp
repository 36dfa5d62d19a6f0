/*
 * Sorts firmware images by file name and checks their text before it is sent. CheckFirmwareFile
 * reads the bytes and hands them to CheckFirmwareText, which cuts them into lines and passes each
 * to the record checker of the chosen format. A record checker answers with an empty string for a
 * good record or with the reason for refusing it, and reports the end record through a flag. The
 * first refusal drops the records gathered so far, so a caller gets either a complete list or a
 * message. No state is kept between calls.
 */
#include "upgrade/firmwarefile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Case counts, which is why the rules spell each extension in both cases; a mixed ".Qrx" matches
// neither.
bool Has(const QString& s, const char* part) { return s.contains(QLatin1String(part), Qt::CaseSensitive); }

// The name tests, in order; a later match overrides an earlier one.
struct NameRule {
    // The extension may stand anywhere in the name, not just at its end.
    const char* ext1;
    const char* ext2;
    const char* word;
    const char* alsoWord;  // nullptr: the word alone decides
    const char* type;
};
// With the path included, "CAN" may come from a folder: "CAN/q7k_Hybrid.qrx" meets the first rule
// and then the third, and ends as "Hybrid".
const NameRule kNameRules[] = {
    {".QRX", ".qrx", "q7k", "CAN", "Torvex"},
    {".QRX", ".qrx", "QVA", "CAN", "Torvex"},
    {".QRX", ".qrx", "Hybrid", "CAN", "Hybrid"},
    {".QRX", ".qrx", "HVQ", "CAN", "Hybrid"},
    {".QRX", ".qrx", "501006", nullptr, "Torvex"},
    {".QRX", ".qrx", "501025", nullptr, "Hybrid"},
    {".KVT", ".kvt", "501028", nullptr, "ZRK"},
    {".KVT", ".kvt", "ZRK", "CAN", "ZRK"},
    {".KVT", ".kvt", "ZRKxA", nullptr, "ZRK"},
    {".KVT", ".kvt", "501043", nullptr, "WPL"},
    {".KVT", ".kvt", "WPL", "CAN", "WPL"},
    {".KVT", ".kvt", "WPLxA", nullptr, "WPL"},
};

int HexNibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

QString InLine(int n) { return QStringLiteral(" in line ") + QString::number(n); }

// The bytes of a run of hexadecimal digits; otherwise why the run is refused (a character that is
// no digit, or an odd number of digits, as in a record cut off in the middle).
QString HexBytes(const QByteArray& digits, int n, std::vector<int>& out)
{
    out.clear();
    // Tested before the count, so a stray character is named as such even in an odd run, and the
    // conversion below never meets the -1 of HexNibble.
    for (char c : digits)
        if (HexNibble(c) < 0) return QStringLiteral("Bad characters") + InLine(n);
    if (digits.size() % 2 != 0) return QStringLiteral("Odd number of digits") + InLine(n);
    out.reserve(digits.size() / 2);
    // High digit first: "1A" gives 1 * 16 + 10 = 26.
    for (int i = 0; i < digits.size(); i += 2) out.push_back(HexNibble(digits[i]) * 16 + HexNibble(digits[i + 1]));
    return QString();
}

// Why an Intel HEX record is refused, or empty. Sets end when it is the end record.
QString CheckHexRecord(const QByteArray& line, int n, bool& end)
{
    end = false;
    if (line[0] != ':') return QStringLiteral("Not an Intel HEX record") + InLine(n);
    std::vector<int> b;
    if (QString why = HexBytes(line.mid(1), n, b); !why.isEmpty()) return why;
    // Count, two address bytes, type and checksum make five; fewer would leave b[0] or b[3] out of
    // range.
    if (b.size() < 5) return QStringLiteral("Record too short") + InLine(n);
    // The count byte covers the data alone: a count of 10h needs 16 + 5 = 21 bytes.
    if (static_cast<int>(b.size()) != b[0] + 5) return QStringLiteral("Record length wrong") + InLine(n);
    int sum = 0;
    for (int v : b) sum += v;
    // The checksum brings the sum to a multiple of 256: ":00000001FF" adds up to 1 + 255 = 256.
    if ((sum & 0xFF) != 0) return QStringLiteral("Checksum wrong") + InLine(n);
    const int type = b[3];
    // Fixed data lengths of types 01..05; a record of another type goes to the loader as it is.
    static const int kLen[] = {-1, 0, 2, 4, 2, 4};
    // Type 00 has no fixed length, so the -1 in its place is never compared.
    if (type > 0 && type <= 5 && b[0] != kLen[type]) return QStringLiteral("Record length wrong") + InLine(n);
    end = type == 1;
    return QString();
}

// Bytes of the address field of S-record types S0..S9 (S4 is not defined: -1).
const int kSAddrLen[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};

QString CheckSRecord(const QByteArray& line, int n, bool& end)
{
    end = false;
    // The size test comes first so that line[1] is read only when it exists.
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return QStringLiteral("Not an S-record") + InLine(n);
    const int type = line[1] - '0';
    if (kSAddrLen[type] < 0) return QStringLiteral("Record type S4 unknown") + InLine(n);
    std::vector<int> b;
    if (QString why = HexBytes(line.mid(2), n, b); !why.isEmpty()) return why;
    if (b.size() < 2) return QStringLiteral("Record too short") + InLine(n);
    // The count covers address, data and checksum but not itself.
    if (static_cast<int>(b.size()) != b[0] + 1) return QStringLiteral("Record length wrong") + InLine(n);
    // Room for the address and the checksum is the least: an S3 record needs a count of 5 or more.
    if (b[0] < kSAddrLen[type] + 1) return QStringLiteral("Record too short") + InLine(n);
    int sum = 0;
    for (int v : b) sum += v;
    // Here the low byte of the sum must be FFh: "S9030000FC" gives 3 + 252 = 255.
    if ((sum & 0xFF) != 0xFF) return QStringLiteral("Checksum wrong") + InLine(n);
    // An end record carries no data, so its count is exact: 5 for S7, 4 for S8, 3 for S9.
    if (type >= 7 && b[0] != kSAddrLen[type] + 1) return QStringLiteral("Record length wrong") + InLine(n);
    end = type >= 7;
    return QString();
}

} // namespace

QString FirmwareFileType(const QString& name)
{
    QString type = QStringLiteral("?");
    for (const NameRule& r : kNameRules) {
        if (!Has(name, r.ext1) && !Has(name, r.ext2)) continue;
        if (!Has(name, r.word)) continue;
        if (r.alsoWord && !Has(name, r.alsoWord)) continue;
        type = QLatin1String(r.type);
    }
    return type;
}

// Whatever is not ZRK or WPL counts as Intel HEX, the unknown type "?" included.
FirmwareFormat FormatOfType(const QString& fileType)
{
    return fileType == QStringLiteral("ZRK") || fileType == QStringLiteral("WPL") ? FirmwareFormat::SRecord
                                                                                  : FirmwareFormat::IntelHex;
}

FirmwareCheck CheckFirmwareText(const QByteArray& content, FirmwareFormat format)
{
    FirmwareCheck r;
    const bool hex = format == FirmwareFormat::IntelHex;
    bool ended = false;
    int lineNo = 0;
    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype nl = content.indexOf('\n', pos);
        // A last line without a line feed runs to the end of the content; pos then passes the size
        // and the loop stops.
        if (nl < 0) nl = content.size();
        QByteArray line = content.mid(pos, nl - pos);
        pos = nl + 1;
        // Blank lines are counted too, so a message gives the line number an editor shows.
        ++lineNo;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        if (ended) break; // the image ends with its end record; what follows is not sent
        const QString why = hex ? CheckHexRecord(line, lineNo, ended) : CheckSRecord(line, lineNo, ended);
        if (!why.isEmpty()) {
            r.message = why;
            r.records.clear();
            return r;
        }
        r.records.push_back({line, lineNo});
    }
    if (r.records.empty()) {
        r.message = QStringLiteral("File is empty");
        return r;
    }
    // A file cut off between two lines passes every record check; only the absent end record gives
    // it away.
    if (!ended) {
        r.message = hex ? QStringLiteral("File ends without its end record (01)")
                        : QStringLiteral("File ends without its end record (S7, S8 or S9)");
        r.records.clear();
        return r;
    }
    r.ok = true;
    return r;
}

FirmwareCheck CheckFirmwareFile(const QString& fileName, FirmwareFormat format)
{
    FirmwareCheck r;
    QFile f(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly)) {
        r.message = QStringLiteral("Cannot read file ") + fileName;
        return r;
    }
    // Checked before readAll, so an oversized file never fills the memory.
    if (f.size() > kMaxFirmwareFileBytes) {
        r.message = QStringLiteral("File too large ") + fileName;
        return r;
    }
    const QByteArray content = f.readAll();
    // readAll returns what it got even after a read error, so the error state is asked separately.
    if (f.error() != QFileDevice::NoError) {
        r.message = QStringLiteral("Cannot read file ") + fileName;
        return r;
    }
    return CheckFirmwareText(content, format);
}
