/*
 * Turns CiA 402 numbers into display text: a value is masked or taken whole, matched against the
 * rows of a constant table, and the row's words are returned, with a fallback where no row fits.
 * Nothing is kept between calls, so they may come in any order. StatuswordBitsText402 chooses in
 * layers: the base text, then the option word or unit type, then the row of the mode.
 * StatuswordBitTexts402 runs that same function over its possible inputs, so its list follows the
 * tables.
 */
#include "app/cia402_texts.h"

#include <vector>
#include "app/unitfamily.h"

#include "link/valuehelpers.h"

namespace {

struct CodeText {
    int64_t code;
    const char* text;
};

// N is deduced from the array, so a table can gain rows without a count to maintain. The scan
// stops at the first match, which makes row order decide if a code were entered twice.
template <size_t N>
const char* lookup(const CodeText (&table)[N], int64_t code, const char* otherwise)
{
    for (const auto& row : table)
        if (row.code == code) return row.text;
    return otherwise;
}

// Drive state by statusword And 6Fh.
const CodeText kStates[] = {
    {0x00, "Not ready to Switch On"}, {0x20, "Not ready to Switch On"},
    {0x40, "Switch On Disabled"},     {0x60, "Switch On Disabled"},
    {0x21, "Ready to Switch On"},     {0x23, "Switched On"},
    {0x27, "Operation Enabled"},      {0x07, "Quick Stop Active"},
    {0x0F, "Fault Reaction Active"},  {0x2F, "Fault Reaction Active"},
    {0x08, "Fault"},                  {0x28, "Fault"},
};

// Homing status by statusword And 3400h (bits 10, 12, 13).
const CodeText kHoming[] = {
    {0x0000, "Homing procedure is in progress"},
    {0x0400, "Homing procedure is interrupted or not started"},
    {0x1000, "Homing is attained, but target is not reached"},
    {0x1400, "Homing procedure is completed successfully"},
    {0x2000, "Homing error, velocity is not 0"},
    {0x2400, "Homing error, velocity is 0"},
};

// Statusword bit texts; bits 8 and 14 are chosen by the unit below.
const char* const kBitBase[16] = {
    "Bit0  = Rdy to Switch On",   "Bit1  = Switched On",   "Bit2  = Operation Enabled",
    "Bit3  = Fault",              "Bit4  = Voltage Enabled", "Bit5  = Not Quick Stop",
    "Bit6  = Switch On Disabled", "Bit7  = Warning",       nullptr,
    "Bit9  = Remote",             "Bit10 = Target Reached", "Bit11 = Internal Limit Active",
    "Bit12 = OMS",                "Bit13 = OMS",           nullptr,
    "Bit15 = MS",
};

// Mode-specific texts of bits 10, 12 and 13; nullptr keeps the base text.
struct ModeBits {
    // Compared as a signed number: a mode passed as the unsigned byte 252 would not find the row
    // for -4.
    int64_t mode;
    const char* bit10;
    const char* bit12;
    const char* bit13;
};
const ModeBits kModeBits[] = {
    {-4, "Bit10 = Target Reached", "Bit12 = Set-point Ack", "Bit13 = Following Error"},
    {1, "Bit10 = Target Reached", "Bit12 = Set-point Ack", "Bit13 = Following Error"},
    {3, "Bit10 = Target Reached", "Bit12 = Speed is 0", "Bit13 = Max Slippage Reached"},
    {4, "Bit10 = Target Reached", nullptr, nullptr},
    {6, "Bit10 = Target Reached", "Bit12 = Homing Attained", "Bit13 = Homing Error"},
    {8, "Bit10 = reserved", "Bit12 = Target Position Used", "Bit13 = Following Error"},
};

const CodeText kModes[] = {
    {-4, "Manual EncoderIn Mode"},   {1, "Profile Position Mode"}, {2, "Velocity Mode"},
    {3, "Profile Velocity Mode"},    {4, "Torque Profile Mode"},   {6, "Homing Mode"},
    {7, "Interpolated Position Mode"}, {8, "Cyclic Sync Position Mode"},
};

// States of the motion generator: 00..09 position moves, 10..1F velocity moves, 21..2F special
// actions, 30..3A torque.
const CodeText kMotionStates[] = {
    {0x00, "Move Idle"},
    {0x02, "Sim Decel to Rp (CVEL>VI)"},
    {0x03, "Sim Decel to Rp (CVEL<VI)"},
    {0x04, "Going to PntOfNoRtn"},
    {0x05, "Sim Decel to Et"},
    {0x06, "Going to Tp"},
    {0x07, "Toward Tp & past PntOfNoRtn"},
    {0x09, "ToEt & Past PntOfNoRtn"},
    {0x10, "Velocity Idle"},
    {0x12, "Sim Decel To Rp"},
    {0x15, "Sim Decel to Stop"},
    {0x16, "Ramping to New Speed"},
    {0x1F, "At Speed"},
    {0x21, "Not Reverse; Not Idle; Not <Vi speed Shift"},
    {0x22, "Performed Shift Speed within Vi"},
    {0x24, "Performed Reverse or Idle Action"},
    {0x28, "Timer Started, One Time Motor Parameters Need Loading"},
    {0x29, "Timer Started, One Time Motor Parameters Loaded"},
    {0x2F, "Interpolation Time Expired, Maintaining Speed"},
    {0x30, "Torque Idle State"},
    {0x31, "Transit to Torque, I=0"},
    {0x32, "Transit to Torque, I=Hold"},
    {0x35, "Ramping to Torque"},
    {0x36, "I at Torque Cmd"},
    {0x37, "Ramping to I=0"},
    {0x38, "Ramping Torque to I=Hold"},
    {0x39, "Torque Idle, I=0"},
    {0x3A, "Torque Idle, I=Hold"},
};

// Supported drive modes (6502h), in the order they are listed.
const CodeText kSupportedModes[] = {
    {0x01, "Profile_Position, "}, {0x04, "Profile_Velocity, "}, {0x08, "Profile_Torque, "},
    {0x20, "Homing_Mode, "},      {0x80, "Cyclic_Sync_Position"},
};

} // namespace

QString StateName402(int64_t statusword)
{
    // The mask drops bit 4 and everything from bit 7 up. For example 0237h And 6Fh is 27h,
    // "Operation Enabled". States that do not depend on bit 5 need two rows, as 08h and 28h do for
    // "Fault".
    return QString::fromLatin1(lookup(kStates, statusword & 0x6F, "none"));
}

QString HomingStatusText402(int64_t statusword, int64_t mode)
{
    // In other modes bits 10, 12 and 13 mean something else (see kModeBits), so the homing
    // sentences would be wrong there.
    if (mode != 6) return QStringLiteral("none");
    // 1637h And 3400h is 1400h, "completed successfully". With bits 12 and 13 both set (3000h or
    // 3400h) no row fits and the result is "none".
    return QString::fromLatin1(lookup(kHoming, statusword & 0x3400, "none"));
}

QString StatuswordBitsText402(int64_t statusword, int bit, int64_t mode, int64_t factoryConfig,
                              const QString& unitType)
{
    // A bit outside this range would index past kBitBase, so it gets an empty text instead.
    if (bit < 0 || bit > 15) return QString();
    const bool set = (statusword & (int64_t{1} << bit)) != 0;
    const char* text = kBitBase[bit];
    // kBitBase holds nullptr for bits 8 and 14; this line and the next must fill them in before
    // the text is used.
    if (bit == 8) text = (factoryConfig & 0x20) ? "Bit8  = MS" : "Bit8  = AbsRefLost";
    if (bit == 14) text = IsZrkClosedLoop(unitType) ? "Bit14 = Locked Rotor" : "Bit14 = MS";
    // A mode without a row, such as 2 or 7, keeps the text chosen so far. The loop does not stop
    // at a match, so with two rows for one mode the later one would win.
    for (const auto& row : kModeBits) {
        if (row.mode != mode) continue;
        if (bit == 10 && row.bit10) text = row.bit10;
        if (bit == 12 && row.bit12) text = row.bit12;
        if (bit == 13 && row.bit13) text = row.bit13;
    }
    const QString s = QString::fromLatin1(text);
    // This is a case-sensitive search in the finished text, so "OMS" counts as "MS" too. Any new
    // text containing "MS" or "reserved" would lose its ", NOT" form.
    if (s.contains(QStringLiteral("reserved")) || s.contains(QStringLiteral("MS"))) return s;
    return set ? s : s + QStringLiteral(", NOT");
}

// Tries 7 modes, 2 option words, 2 unit types and 2 statuswords, 56 calls in all, and keeps the
// distinct texts. A new input that changes a bit's text has to be added to these lists, or the
// result will lack it. A bit outside 0..15 gives a list with one empty text.
QStringList StatuswordBitTexts402(int bit)
{
    QStringList out;
    const QString unitTypes[] = {QString(), QStringLiteral("ZRK_Closed_Loop")};
    // Mode 0 has no row in kModeBits and so brings in the base texts.
    std::vector<int64_t> modes = {0};
    for (const auto& row : kModeBits) modes.push_back(row.mode);
    for (int64_t mode : modes)
        for (int64_t option : {0, 0x20})
            for (const QString& unit : unitTypes)
                for (int64_t sw : {0, 0xFFFF}) {
                    const QString t = StatuswordBitsText402(sw, bit, mode, option, unit);
                    // Texts stay in the order first met, clear before set: bit 0 gives its ", NOT"
                    // form first, bit 15 just one text.
                    if (!out.contains(t)) out << t;
                }
    return out;
}

QString ModeOfOperationText402(int64_t mode)
{
    // Mode 6 gives "6, Homing Mode", mode 5 gives "5, reserved".
    return QString::number(mode) + QStringLiteral(", ") + QString::fromLatin1(lookup(kModes, mode, "reserved"));
}

QString MotionStateText(int64_t code)
{
    // A code without a row still shows its digits, with nothing after the equals sign.
    return HexFixed(code, 1) + QStringLiteral("h = ") + QString::fromLatin1(lookup(kMotionStates, code, ""));
}

QString ScurveText(int64_t flag)
{
    return HexFixed(flag, 1) + QStringLiteral("h = ") + (flag == 0 ? QStringLiteral("Off") : QStringLiteral("Scurve"));
}

QString SupportedModesText402(int64_t modes)
{
    QString out;
    // Each bit is tested on its own and the separators are part of the row texts: 81h gives
    // "Profile_Position, Cyclic_Sync_Position". Bits without a row add nothing, and 0 gives an
    // empty text.
    for (const auto& row : kSupportedModes)
        if (modes & row.code) out += QString::fromLatin1(row.text);
    return out;
}
