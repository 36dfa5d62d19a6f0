/*
 * Turns one CAN frame into the comment shown behind it in the trace. CanMsgTraceComment picks the
 * decoding by identifier range, and the ranges do not overlap. SDO fields are cut by fixed
 * character positions from the text DataText makes, while emergencies, PDOs and guard frames are
 * read from the bytes. The current node's last statusword is kept so that changes can be shown,
 * which means frames must be passed once and in the order they came.
 */
#include "trace/tracedecoder.h"

#include <cmath>

#include "link/link.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "app/cia402_texts.h"
#include "app/unitfamily.h"

namespace {

// The abort, NMT and emergency tables hold whole codes to compare; in the error register table
// code is a bit number.
struct CodeText {
    uint32_t code;
    const char* text;
};

// SDO abort codes and their names.
const CodeText kAbortNames[] = {
    {0x05030000, "TOGGEL_BIT_ERROR"},
    {0x05040000, "TIME_OUT"},
    {0x05040001, "UNKNOWN_COMMAND_SPECIFIER"},
    {0x05040002, "INVALID_BLOCK_SIZE"},
    {0x05040003, "INVALID_SEQUENCE_NUMBER"},
    {0x05040004, "CRC_ERROR"},
    {0x05040005, "OUT_OF_MEMORY"},
    {0x06010000, "UNSUPPORTED_ACCESS"},
    {0x06010001, "READ_TO_WRITE_ONLY_OBJ"},
    {0x06010002, "WRITE_TO_READ_ONLY_OBJ"},
    {0x06020000, "OBJECT_NOT_EXIST"},
    {0x06040041, "OBJECT_NOT_MAPPABLE"},
    {0x06040042, "PDO_LENGTH_EXCEEDED"},
    {0x06040043, "GEN_PARAM_INCOMPATIBILITY"},
    {0x06040047, "GEN_INTERNAL_INCOMPATIBILITY"},
    {0x06060000, "ACCESS_FAILED_DUE_HW_ERROR"},
    {0x06070010, "DATA_TYPE_LENGTH_NOT_MATCH"},
    {0x06070012, "DATA_TYPE_LENGTH_TOO_HIGH"},
    {0x06070013, "DATA_TYPE_LENGTH_TOO_LOW"},
    {0x06090011, "SUB_INDEX_NOT_EXIST"},
    {0x06090030, "VALUE_RANGE_EXCEEDED"},
    {0x06090031, "VALUE_RANGE_TOO_HIGH"},
    {0x06090032, "VALUE_RANGE_TOO_LOW"},
    {0x06090036, "MAX_VALUE_LESS_MIN_VALUE"},
    {0x08000000, "GENERAL_ERROR"},
    {0x08000020, "DATA_NOT_TRANSF_OR_STORED"},
    {0x08000021, "DATA_NOT_TRANSF_DUE_LOCAL_CONTROL"},
    {0x08000022, "DATA_NOT_TRANSF_DUE_DEVICE_STATE"},
    {0x08000023, "OBJECT_DICTIONARY_NOT_EXIST"},
};

// SDO classes by command byte (first two characters of the data text).
struct SdoClassRow {
    bool request; // 600h..67Fh, else 580h..5FFh
    const char* commands[3];
    const char* name;
};
// The command texts must be upper-case hexadecimal, as DataText writes it. The three commands of
// WrReq and RdResp stand for 2, 4 and 1 data bytes; aborts (80) are handled in SdoFrameKind.
const SdoClassRow kSdoClasses[] = {
    {true, {"2B", "23", "2F"}, "WrReq"},
    {true, {"40", nullptr, nullptr}, "RdReq"},
    {false, {"60", nullptr, nullptr}, "WrResp"},
    {false, {"4B", "43", "4F"}, "RdResp"},
};

// NMT commands by D0.
const CodeText kNmtTexts[] = {
    {0x01, "'Set Operational Node "},
    {0x02, "'Stop Node "},
    {0x80, "'Set PreOperational Node "},
    {0x81, "'Reset Application of Node "},
    {0x82, "'Reset Communication of Node "},
};

// Emergency error codes.
const CodeText kEmcyCodes[] = {
    {0x8110, "'CAN_Overrun"},
    {0x8120, "'CAN_in_error_passive_mode"},
    {0x8130, "'Lifeguard_error_OR_Heartbeat_error"},
    {0x8140, "'Recovered_from_busoff"},
    {0x8210, "'Pdo_not_processed_due_to_length_error"},
    {0x3110, "'Mains_Voltage_Limits."},
    {0x4210, "'Device_Temp_Excess."},
    {0x5114, "'External_Battery_Range."},
    {0x5115, "'Internal_Pvl_Cap_Low."},
    {0x7121, "'Locked Rotor."},
    {0x7306, "'Encoder#2 Issue."},
    {0x8611, "'Following_Error_Reaction_Emcy."},
    {0xFF01, "'Manufacture_Motor_Algorithm."},
    {0xFF11, "'Manufacture_Hardware_Clock"},
};

// Error register bits, each shown only together with bit 0 (generic error).
const CodeText kErrorRegisterBits[] = {
    {0, "'General_error"}, {2, "'Voltage"}, {3, "'Temperature"}, {4, "'Communication"}, {7, "'Manufacturer_specific"},
};

// A flag in the manufacturer bytes of an emergency: data byte, bit, text (and the text for a unit
// of the ZRK or WPL family, when it differs).
struct ByteBitText {
    int byte;
    int bit;
    const char* text;
    const char* familyText;
};

// CAN driver flags of an emergency with code 8110h.
const ByteBitText kCanDriverFlags[] = {
    {5, 0, "'kCdrvWarningLimitSet", nullptr},   {5, 1, "'kCdrvWarningLimitReset", nullptr},
    {5, 2, "'kCdrvErrorPassiveSet", nullptr},   {5, 3, "'kCdrvErrorPassiveReset", nullptr},
    {5, 4, "'kCdrvBusOff", nullptr},            {5, 5, "'kCdrvOverrun", nullptr},
    {6, 2, "'kCdrvRxBuffHighOverrun", nullptr}, {6, 4, "'kCdrvRxBuffLowOverrun", nullptr},
    {6, 5, "'kCdrvTxBuffLowOverrun", nullptr},  {6, 6, "'kCdrvBusOffReset", nullptr},
    {6, 7, "'kCdrvFirstBusContact", nullptr},
};

// Emergency codes whose manufacturer bytes carry nothing.
const uint32_t kEmcyCodesWithoutFlags[] = {0x8120, 0x8130, 0x8140, 0x8210};

// Power-loss, warning and error bits of every other emergency.
const ByteBitText kDriveFlags[] = {
    {5, 0, "'Pvl Mt Encoding Issue", nullptr},
    {5, 1, "'Pvl Mt Extract Issue", nullptr},
    {5, 2, "'I2c Issue", nullptr},
    {5, 3, "'Pvl Magnet", nullptr},
    {5, 4, "'External Battery Out of Range", nullptr},
    {5, 5, "'Pvl Internal Holdup is Low", nullptr},
    {5, 6, "'No Holdup, Replace Battery, ReHome", nullptr},
    {5, 7, "'Pvl Hardware", nullptr},
    {4, 0, "'Warning_Undershoot_lXdesired. CALC_setting_must_be_evaluated!", nullptr},
    {4, 2, "'Warning_Vin_Low_Limit", nullptr},
    {4, 3, "'Warning_Vin_High_Limit", nullptr},
    {4, 4, "'Warning_AuxPwr_Low_Limit", nullptr},
    {4, 5, "'Warning_AuxPwr_High_Limit", nullptr},
    {4, 6, "'Warning_Over_Temperature_Board", nullptr},
    {4, 7, "'Warning_Over_Temperature", "'Warning_Over_Temperature_Bridge"},
    {3, 0, "'Error_Motor_shouldn't_be_idle_but_was", nullptr},
    {3, 1, "'Error_State_2_7, motor_should_be_idle", nullptr},
    {3, 6, "'Error_Over_temperature_Board", nullptr},
    {3, 7, "'Error_Over_temperature", "'Error_Over_temperature_Bridge"},
};

// Node guarding, heartbeat and boot-up by D0 (remote: the frame is a remote request).
struct GuardRow {
    int d0;
    int remote; // 1 remote frame only, 0 data frame only, -1 either
    const char* text;
};
// The first matching row wins. 7Fh and FFh, like 05h and 85h, differ only in toggle bit 7. A
// remote frame's bytes are zeroed before the lookup, so it meets only the 00h rows.
const GuardRow kGuardTexts[] = {
    {0x00, 1, "'Node/Life Guard Request for "},
    {0x00, 0, "'Bootup of Node "},
    {0x7F, -1, "'NodeGuard Pre-Op of Node "},
    {0xFF, -1, "'NodeGuard Pre-Op of Node "},
    {0x05, -1, "'NodeGuard Operational of Node "},
    {0x85, -1, "'NodeGuard Operational of Node "},
};

const QString kCrLf = QStringLiteral("\r\n");
const QString kSep = QStringLiteral(",  ");

// Low byte first, signed: FE FF FF FF gives -2. The top byte is shifted as unsigned because its
// bit 7 would not fit a signed int.
int32_t le32(const uint8_t* d) { return static_cast<int32_t>(d[0] | d[1] << 8 | d[2] << 16 | uint32_t(d[3]) << 24); }

void appendLine(QString& c, const char* text)
{
    c += QLatin1String(text);
    c += kCrLf;
}

void appendFlags(QString& c, const CanMsg& f, const ByteBitText* rows, size_t n, bool family)
{
    for (size_t i = 0; i < n; ++i) {
        const ByteBitText& r = rows[i];
        if (f.DATA[r.byte] & (1 << r.bit)) appendLine(c, family && r.familyText ? r.familyText : r.text);
    }
}

QString emergencyComment(const CanMsg& f, const QString& unitType)
{
    QString c;
    const uint32_t code = f.DATA[1] * 256u + f.DATA[0];
    const int reg = f.DATA[2];
    if (code == 0 && reg == 0) appendLine(c, "'No_Error");
    for (const auto& row : kEmcyCodes)
        if (row.code == code) appendLine(c, row.text);
    // A register of 11h gives General_error and Communication, 10h gives neither.
    if (reg & 1)
        for (const auto& row : kErrorRegisterBits)
            if (reg & (1 << row.code)) appendLine(c, row.text);
    // The code decides what the manufacturer bytes mean: 8110h has driver flags in 5 and 6, other
    // codes drive flags in 3 to 5 unless listed as without. Code 0 is not listed, so warnings can
    // follow No_Error.
    if (code == 0x8110) {
        appendFlags(c, f, kCanDriverFlags, std::size(kCanDriverFlags), false);
    } else {
        bool withoutFlags = false;
        for (uint32_t k : kEmcyCodesWithoutFlags) withoutFlags = withoutFlags || k == code;
        if (!withoutFlags) appendFlags(c, f, kDriveFlags, std::size(kDriveFlags), IsZrkOrWplFamily(unitType));
    }
    return c;
}

} // namespace

// Gives null for a code not in the table, so the result has to be tested before use.
const char* TraceDecoder::AbortName(uint32_t code)
{
    for (const auto& row : kAbortNames)
        if (row.code == code) return row.text;
    return nullptr;
}

// Two upper-case digits per byte with a blank between, so byte i starts at character 3*i + 1,
// counted from 1. The SDO functions below rely on this layout, and so does the padding in
// CanMsgTraceComment.
QString TraceDecoder::DataText(const CanMsg& frame)
{
    static const char digits[] = "0123456789ABCDEF";
    const int n = frame.dataLen();
    QString s;
    s.reserve(n * 3);
    for (int i = 0; i < n; ++i) {
        if (i) s += u' ';
        s += QLatin1Char(digits[frame.DATA[i] >> 4]);
        s += QLatin1Char(digits[frame.DATA[i] & 15]);
    }
    return s;
}

// Bytes 1 and 2 stand at characters 4 and 7 and are swapped into reading order: "40 41 60 00"
// gives "6041". An identifier outside 580h..67Fh gives empty text, which the caller takes as no
// SDO.
QString TraceDecoder::SdoIndexText(uint32_t cobId, const QString& data)
{
    if (cobId < 0x580 || cobId > 0x67F) return QString();
    return vb::Mid(data, 7, 2) + vb::Mid(data, 4, 2);
}

QString TraceDecoder::SdoSubIndexText(uint32_t cobId, const QString& data)
{
    if (cobId < 0x580 || cobId > 0x67F) return QString();
    return vb::Mid(data, 10, 2);
}

// Classifies by identifier range and command byte together. An abort gives its table name; an
// identifier or command that is not known gives empty text.
QString TraceDecoder::SdoFrameKind(uint32_t cobId, const QString& data)
{
    const bool request = cobId >= 0x600 && cobId <= 0x67F;
    const bool reply = cobId >= 0x580 && cobId <= 0x5FF;
    if (!request && !reply) return QString();
    const QString cmd = vb::Left(data, 2);
    for (const auto& row : kSdoClasses) {
        if (row.request != request) continue;
        for (const char* c : row.commands)
            if (c && cmd == QLatin1String(c)) return QString::fromLatin1(row.name);
    }
    if (reply && cmd == QLatin1String("80")) {
        // The abort code is sent low byte first in bytes 4 to 7: "80 40 60 00 02 00 01 06" gives
        // 06010002, WRITE_TO_READ_ONLY_OBJ. The length test below keeps a shortened code away from
        // the lookup.
        const QString codeText = vb::Mid(data, 22, 2) + vb::Mid(data, 19, 2) + vb::Mid(data, 16, 2) + vb::Mid(data, 13, 2);
        if (codeText.size() == 8)
            if (const char* name = AbortName(codeText.toUInt(nullptr, 16))) return QString::fromLatin1(name);
        return QStringLiteral("NotExist");
    }
    return QString();
}

// Compares s with the word of the previous call and names the new drive state, then the changed
// bits from 15 down. Each call stores s, even when it returns no text, and so shapes the next
// answer.
QString TraceDecoder::StatuswordTraceText(int32_t s, const TraceContext& ctx)
{
    QString text;
    if ((TracePrevStatusword & 0x6F) != (s & 0x6F)) text = StateName402(s);
    // FF90h leaves bits 15 to 7 and 4. From 0237h to 0637h the state part stays 27h, and 0210h
    // against 0610h differs in bit 10 alone. With none of these bits set before, no changed bits
    // are listed.
    const int32_t prev = TracePrevStatusword & 0xFF90;
    const int32_t changed = prev ^ (s & 0xFF90);
    if (changed != 0 && prev != 0) {
        const int m = ctx.modeOfOperation ? ctx.modeOfOperation() : 0;
        for (int i = 15; i >= 4; --i) {
            if (i == 6 || i == 5) continue;
            if (!(changed & (1 << i))) continue;
            if (!text.isEmpty()) text += QStringLiteral(", ");
            text += StatuswordBitsText402(s, i, m, ctx.glbFactoryConfig, ctx.glbUnitType);
        }
    }
    TracePrevStatusword = s;
    return text;
}

QString TraceDecoder::CanMsgTraceComment(const CanMsg& frame, const TraceContext& ctx)
{
    // Decode a copy whose bytes beyond the frame are 0: nothing outside the frame is ever read.
    // A remote frame carries no data on the bus: whatever its record holds counts as absent, so
    // it is named by its identifier alone (a PDO's name, a guard request) and nothing that depends
    // on data bytes is decoded for it.
    CanMsg f = frame;
    const bool remote = frame.isRemote();
    const int len = frame.dataLen();
    for (int i = remote ? 0 : len; i < 8; ++i) f.DATA[i] = 0;
    // The rules go by the identifier alone, whatever its format.
    const uint32_t id = f.ID;
    const int node = static_cast<int>(id & 0x7F);
    QString c;

    if (!remote) {
        const QString data = DataText(f);
        // SDO
        const QString index = SdoIndexText(id, data);
        if (!index.isEmpty()) {
            const QString sub = SdoSubIndexText(id, data);
            const QString kind = SdoFrameKind(id, data);
            const auto value = [&] { return QString::number(static_cast<int64_t>(Link::SdoReplyValue(f, true))); };
            if (kind == QLatin1String("RdReq")) c = QStringLiteral("'Rd Idx") + index + u'h' + sub;
            else if (kind == QLatin1String("WrReq")) c = QStringLiteral("'Wr Idx") + index + u'h' + sub + QStringLiteral(" = ") + value();
            else if (kind == QLatin1String("RdResp")) c = u'\'' + value();
            else if (kind == QLatin1String("WrResp")) c.clear();
            else c = u'\'' + kind;
        }
        // NMT
        if (len >= 2 && id == 0)
            for (const auto& row : kNmtTexts)
                if (row.code == f.DATA[0]) c = QLatin1String(row.text) + HexFixed(f.DATA[1], 1);
        // Emergency
        if (id >= 0x81 && id <= 0xFF) c = emergencyComment(f, ctx.glbUnitType);
    }
    // PDO
    if (id >= 0x180 && id <= 0x57F) {
        // 281h gives 201h / 100h = 2 with bit 7 set, so Pdo2Tx; 301h gives 281h / 100h = 2 with
        // bit 7 clear, so Pdo2Rx.
        const int n = static_cast<int>((id - 0x80) / 0x100);
        if (!(id & 0x80)) {
            c = QStringLiteral("'Pdo%1Rx").arg(n);
        } else {
            c = QStringLiteral("'Pdo%1Tx").arg(n);
            // Shows the distance to the current node: with node 5 current, 485h ends in 0 and 486h
            // in 1. The 64-bit subtraction cannot overflow.
            if (n == 4) c += QString::number(static_cast<int64_t>(node) - ctx.glbNodeId);
            if (!remote) {
                // Other nodes are left out because there is just one stored statusword to compare
                // with.
                if (n <= 3 && node == ctx.glbNodeId) {
                    const QString t = StatuswordTraceText(f.DATA[1] * 256 + f.DATA[0], ctx);
                    if (!t.isEmpty()) c += kSep + t;
                }
                if (n == 2 || n == 3) c += kSep + QString::number(le32(f.DATA + 2));
                if (n == 4 && node == ctx.glbNodeId) {
                    // Bytes 5 to 7 are a signed 24-bit number: FF FF FF is 16777215, and taking
                    // off 1000000h makes it -1.
                    int32_t r = f.DATA[5] | f.DATA[6] << 8 | f.DATA[7] << 16;
                    if (r >= 0x800000) r -= 0x1000000;
                    // A raw value of 2097152 gives 750000 for the ZRK or WPL family and 1250000
                    // for other units.
                    const double scaled = IsZrkOrWplFamily(ctx.glbUnitType) ? r * 12000000.0 / 33554432.0
                                                                             : r * 10000000.0 / 16777216.0;
                    c += kSep + HexFixed(f.DATA[0], 1) + kSep + QString::number(le32(f.DATA + 1)) + kSep +
                         QString::number(r) + kSep + QString::number(std::llround(scaled));
                }
                if (n == 4 && node == static_cast<int64_t>(ctx.glbNodeId) + 1)
                    c += kSep + QString::number(le32(f.DATA)) + kSep + QString::number(le32(f.DATA + 4));
            }
        }
    }
    // Node guarding, heartbeat and boot-up
    if (id >= 0x700 && id <= 0x77F) {
        for (const auto& row : kGuardTexts) {
            if (row.d0 != f.DATA[0]) continue;
            // Tells the two 00h rows apart: a remote frame is a guard request, a data frame a
            // boot-up. A data frame with no bytes also reads as 00h.
            if (row.remote >= 0 && row.remote != (remote ? 1 : 0)) continue;
            c = QLatin1String(row.text) + HexFixed(node, 1);
            break;
        }
    }
    if (c.endsWith(kCrLf)) c.chop(2);
    if (frame.LEN > 8) {
        if (!c.isEmpty()) c += kCrLf;
        c += QStringLiteral("'Len=%1, only 8 data bytes in the frame").arg(frame.LEN);
    }
    // Each byte short of 8 leaves three characters free in the data text, so the padding lines the
    // comments up: 4 blanks for 8 bytes, 22 for 2. An empty comment stays empty.
    if (!c.isEmpty()) c.prepend(QString((8 - len) * 3 + 4, u' '));
    return c;
}
