/*
 * Turns raw register values into the texts shown behind a row's description. Two tables, one for
 * the hybrid logic and one for the FPGA, pair a register number with a decoding function, and the
 * public functions search them for the first match. The decoders join pieces looked up by bit or
 * by masked code with numbers scaled to physical units. Nothing is remembered between calls, so a
 * text depends on the register and its value alone.
 */
#include "windows/hardware/hybriddecode.h"

#include <span>

#include "app/decode.h"
#include "link/format.h"
#include "link/valuehelpers.h"

namespace {

// Input filter times by a 4-bit code (codes 10-15 have none).
const ValueText kFilterTimes[] = {
    {0, "50 ns"},  {1, "150 ns"}, {2, "200 ns"}, {3, "300 ns"}, {4, "500 ns"},
    {5, "900 ns"}, {6, "1.7 us"}, {7, "3.3 us"}, {8, "6.5 us"}, {9, "12.9 us"},
};
// Encoder line counts by bits 3-0 (9-15 have none).
const ValueText kLineCounts[] = {
    {0, ", 100 lines", 0x0F},  {1, ", 200 lines", 0x0F},  {2, ", 250 lines", 0x0F},
    {3, ", 256 lines", 0x0F},  {4, ", 400 lines", 0x0F},  {5, ", 500 lines", 0x0F},
    {6, ", 512 lines", 0x0F},  {7, ", 1000 lines", 0x0F}, {8, ", 1024 lines", 0x0F},
};

const BitText kPwmCtl[] = {{0x40, " . LrTimeOutEn_NOT . .; . . . ", " . LrTimeOutEn . . ; . . . "}, {0x01, "DrEn", "DrEn NOT"}};
const BitText kFaultBit[] = {{0x01, "FAULT", "Fault NOT"}};
const BitText kMselr[] = {{0x80, "Ini.707", "IniOnStep"}};
const BitText kMiscBits[] = {{0x40, ", MU_Active", ",          "}, {0x20, ", OpCur Varbl", ", OpCur Fixed"}};
// Bit 3 matters just when bit 4 is set, so codes 00h and 08h share a text. The trailing blanks pad
// the names to one width, which keeps the text behind them in place when the mode changes.
const ValueText kMiscMode[] = {
    {0x00, ", AntiStall    ", 0x18}, {0x08, ", AntiStall    ", 0x18},
    {0x10, ", Torque Stoped", 0x18}, {0x18, ", Torque Mode  ", 0x18},
};
// Bit 1 switches the make-up on and bit 0 then picks its kind, so codes 0 and 1 both read as off.
const ValueText kMiscMakeUp[] = {
    {0, ",, MakeUp Off     ", 0x03}, {1, ",, MakeUp Off     ", 0x03},
    {2, ",, MakeUp MaxFreq ", 0x03}, {3, ",, MakeUp at MuFrq", 0x03},
};
const BitText kCalFailedBits[] = {{0, "StartCal,"}, {0x40, "CalFailed "}};
const ValueText kCalQuadrant[] = {
    {0x00, ",Quad0; ,,", 0x30}, {0x10, ",Quad1; ,,", 0x30}, {0x20, ",Quad2; ,,", 0x30}, {0x30, ",Quad3; ,,", 0x30},
};
const ValueText kCalMode[] = {
    {0, "NoOffsetMinzation, HstCalTime", 0x03}, {1, "NoOffsetMinzation, SsmCalTime", 0x03},
    {2, "OffsetMination, HstCalTime", 0x03},    {3, "OffsetMinzation, SsmCalTime", 0x03},
};
const BitText kStat[] = {
    {0x80, "Cal_Done!!!!", "Calibrating!"},
    {0x10, ", , , AS_Active    ", ", , , AS_Active NOT"},
    {0x08, "; LrTm Flt, x, x, x", "; LrTm NOT, x, x, x"},
};

// Factors of the velocity (10 000 000 / 2^24) and acceleration (10^14 / 2^40) registers.
constexpr double kVelocityFactor = 0.596046447;
constexpr double kAccelerationFactor = 90.94947018;

// The filter table has no masks of its own, so each 4-bit code is cut out before the lookup. 42h
// gives 500 ns for the encoder pins (code 4) and 200 ns for step and direction (code 2).
QString filters(uint32_t v)
{
    return QStringLiteral("EncPinInFlt=") + ValueTextOf((v >> 4) & 0x0F, kFilterTimes) +
           QStringLiteral(", StepDirInAndEncInFlt=") + ValueTextOf(v & 0x0F, kFilterTimes);
}
QString mselr(uint32_t v)
{
    return BitTexts(v, kMselr) + ((v & 0x1F) == 7 ? QStringLiteral(", MSEL=256") : QStringLiteral(", MSEL<>256"));
}
QString misc(uint32_t v)
{
    return BitTexts(v, kMiscBits) + ValueTextOf(v, kMiscMode) + ValueTextOf(v, kMiscMakeUp);
}
QString cal(uint32_t v) { return BitTexts(v, kCalFailedBits) + ValueTextOf(v, kCalQuadrant) + ValueTextOf(v, kCalMode); }
// Bit 7 is the enable, bits 6-5 choose 1.1, 1.3, 1.5 or 1.7 steps, bit 4 the step angle and bits
// 3-0 the line count. D8h reads "AsEn, 1.5 Steps, 1.8 Deg, 1024 lines".
QString asset(uint32_t v)
{
    return QString::fromLatin1(v & 0x80 ? "AsEn" : "AsEn NOT") + QStringLiteral(", ") +
           vb::Format(1.1 + 0.2 * ((v >> 5) & 3), QStringLiteral("0.0")) + QStringLiteral(" Steps, ") +
           vb::Format(v & 0x10 ? 1.8 : 0.9, QStringLiteral("0.0")) + QStringLiteral(" Deg") +
           ValueTextOf(v, kLineCounts);
}
QString makeUpFrequency(uint32_t v)
{
    // The period is 50 ns a count plus 100 ns, which also keeps the divisor above zero. A value of
    // 998 gives 50000 ns, or 20 kHz.
    return vb::Format(1e9 / (50.0 * v + 100.0), QStringLiteral("#,###.0 Hz"));
}
QString milliseconds(uint32_t v) { return vb::Format(v, QStringLiteral("# ms")); }
QString velocity(uint32_t v) { return vb::Format(v * kVelocityFactor, QStringLiteral("0")); }
QString acceleration(uint32_t v) { return vb::Format(v * kAccelerationFactor, QStringLiteral("0")); }

// The decoder is a plain function pointer, so a lambda in the tables must not capture anything.
struct RegisterDecoder {
    uint32_t reg;
    QString (*text)(uint32_t);
};
const RegisterDecoder kRegisterDecoders[] = {
    {0x2003, [](uint32_t v) { return BitTexts(v, kPwmCtl); }},
    {0x203A, [](uint32_t v) { return BitTexts(v, kFaultBit); }},
    {0x2042, filters},
    {0x2043, mselr},
    {0x2044, [](uint32_t v) { return BitTexts(v, kFaultBit); }},
    {0x205B, makeUpFrequency},
    {0x205D, misc},
    {0x205E, asset},
    {0x2061, milliseconds},
    {0x2064, milliseconds},
    {0x2063, cal},
    {0x2066, [](uint32_t v) { return BitTexts(v, kStat); }},
    {0x2008, velocity},
    {0x200C, velocity},
    {0x201C, velocity},
    {0x2010, acceleration},
    {0x2014, acceleration},
};

} // namespace

// No value means the register has no decoder, which a caller can tell apart from a decoder that
// returns an empty text.
std::optional<QString> HybridRegisterText(uint32_t reg, uint32_t value)
{
    for (const RegisterDecoder& d : kRegisterDecoders)
        if (d.reg == reg) return d.text(value);
    return std::nullopt;
}

// --- the FPGA's registers ------------------------------------------------------------------------------

namespace {

const BitText kLatticeMsel[] = {{0x80, "Ini.707", "IniOnStep"}};
// One code of bits 6-5 is known here; latticeMsel supplies the error text for the other three.
const ValueText kLatticeDac[] = {{0x40, ", LT1661", 0x60}};
const ValueText kEncoderPins[] = {
    {0x00, ", EncAB=00b, ", 0x60}, {0x20, ", EncAB=01b, ", 0x60}, {0x40, ", EncAB=10b, ", 0x60}, {0x60, ", EncAB=11b, ", 0x60},
};
const BitText kAltStat[] = {{0x10, "VgIdle, ", "VgIdle_NOT, "}, {0x01, "FAULT", "Fault_NOT"}};
const BitText kLatticePwmCtl[] = {
    {0x01, "DrEn", "DrEn_NOT"}, {0x40, " . No_LrFltEn . .; . . . ", " . LrTimerIsEn . .; . . . "}};
const BitText kStepIo[] = {
    {0x80, "InvDir,"}, {0x40, "InvStep,"}, {0x20, "InvDirOut,"}, {0x10, "EwFix; "}, {0x08, "MwFix,"},
    {0x04, "VgPinn->IndexerMode,", "VgPinn->MdmMode(error),"},
};
// Code 3 has no entry.
const ValueText kClockIn[] = {
    {0, "SelClkIn->Step&&Dir", 0x03}, {1, "SelClkIn->EncA&&B", 0x03}, {2, "SelClkIn->StepUpDown", 0x03}};
const BitText kLatticeMiscBits[] = {{0x40, ", MU_Active", ",          "}, {0x20, ", OpCur_Varbl", ", OpCur_Fixed"}};
const ValueText kLatticeMiscMode[] = {
    {0x00, ", AntiStall    ", 0x18}, {0x08, ", AntiStall    ", 0x18},
    {0x10, ", Torque_Stoped", 0x18}, {0x18, ", Torque_Mode  ", 0x18},
};
const ValueText kLatticeMakeUp[] = {
    {0, ",, MakeUp_Off     ", 0x03}, {1, ",, MakeUp_Off     ", 0x03},
    {2, ",, MakeUp_MaxFreq ", 0x03}, {3, ",, MakeUp_at_MuFrq", 0x03},
};

// The FPGA counts with a 12 MHz clock; the make-up frequency register is in 6 MHz / 65536 steps.
constexpr double kFpgaClockHz = 12000000.0;

QString captureFilters(uint32_t v)
{
    return QStringLiteral("CaptureInFlt=") + ValueTextOf((v >> 4) & 0x0F, kFilterTimes) +
           QStringLiteral(", StepDirInAndEncInFlt=") + ValueTextOf(v & 0x0F, kFilterTimes);
}
// Unlike mselr, this names the resolution for the other codes too; code 7 is answered here without
// asking StepResolutionFromCode.
QString latticeMsel(uint32_t v)
{
    const QString res = (v & 0x1F) == 7 ? QStringLiteral(", MSEL=256")
                                        : QStringLiteral(", MSEL=") + QString::number(StepResolutionFromCode(v & 0x1F));
    return BitTexts(v, kLatticeMsel) + ValueTextOf(v, kLatticeDac, QStringLiteral(", D/A=Error")) + res;
}
QString altStat(uint32_t v) { return ValueTextOf(v, kEncoderPins) + BitTexts(v, kAltStat); }
QString stepIo(uint32_t v) { return BitTexts(v, kStepIo) + ValueTextOf(v, kClockIn); }
// The period is v + 2 clocks, so 0 gives 6 MHz and 1198 gives 10 kHz. The sum is made in floating
// point, since an unsigned one would wrap round for the largest values.
QString stepRate(uint32_t v) { return vb::Format(kFpgaClockHz / (v + 2.0), QStringLiteral("#,###,##0 Hz")); }
// Uses the low 16 bits; 0100h gives 256 * 6000000 / 65536 = 23437.5 Hz.
QString makeUpRate(uint32_t v) { return vb::Format((v & 0xFFFF) * 6000000.0 / 65536.0, QStringLiteral("#,##0.0 Hz")); }
QString tripWidth(uint32_t v)
{
    // The width is v + 1 clocks: a value of 11 gives 12 clocks of the 12 MHz clock, 1000 ns.
    return vb::Format((v + 1.0) / kFpgaClockHz * 1000000000.0, QStringLiteral("#,###,### nS"));
}
// The bits are tested by rank. Bit 3 overrides bit 7 for output 3; for outputs 1 and 2 a clear bit
// 1 settles the text, then a set bit 2, and bits 6 and 5 count after that. 42h reads "Ot3*, Ot2,
// Ot1*, x; ".
QString encoderOutputs(uint32_t v)
{
    QString s = QString::fromLatin1(v & 0x08 ? "Ot3=TripOut, " : v & 0x80 ? "Ot3, " : "Ot3*, ");
    if (!(v & 0x02)) return s + QStringLiteral("Ot2=T, Ot1=T, x;");
    if (v & 0x04) return s + QStringLiteral("Ot2,Ot1=EncB,A ");
    return s + QString::fromLatin1(v & 0x40 ? "Ot2, " : "Ot2*, ") + QString::fromLatin1(v & 0x20 ? "Ot1, x; " : "Ot1*, x; ");
}
QString latticeMisc(uint32_t v)
{
    return BitTexts(v, kLatticeMiscBits) + ValueTextOf(v, kLatticeMiscMode) + ValueTextOf(v, kLatticeMakeUp);
}

// Some registers share the hybrid decoders, narrowed where needed: 26h takes the low 16 bits as
// milliseconds and 2Ah shows just the quadrant.
const RegisterDecoder kLatticeDecoders[] = {
    {0x30, captureFilters},
    {0x31, latticeMsel},
    {0x32, altStat},
    {0x83, [](uint32_t v) { return BitTexts(v, kLatticePwmCtl); }},
    {0x36, stepIo},
    {0x37, stepRate},
    {0x1C, makeUpRate},
    {0x39, tripWidth},
    {0x38, encoderOutputs},
    {0x2A, [](uint32_t v) { return ValueTextOf(v, kCalQuadrant); }},
    {0x26, [](uint32_t v) { return milliseconds(v & 0xFFFF); }},
    {0x2B, [](uint32_t v) { return BitTexts(v, kStat); }},
    {0x29, asset},
    {0x28, latticeMisc},
    {0x34, [](uint32_t v) { return BitTexts(v, kFaultBit); }},
};

} // namespace

std::optional<QString> LatticeRegisterText(uint32_t reg, uint32_t value)
{
    for (const RegisterDecoder& d : kLatticeDecoders)
        if (d.reg == reg) return d.text(value);
    return std::nullopt;
}

// These are the registers decoded by latticeMisc and asset, so the numbers must follow any change
// of theirs in kLatticeDecoders.
bool LatticeTextAfterBlank(uint32_t reg) { return reg == 0x28 || reg == 0x29; }
