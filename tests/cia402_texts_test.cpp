// Words for CiA 402 values, checked against tables of statuswords and codes.
#include <gtest/gtest.h>

#include "app/cia402_texts.h"

namespace {

// The statusword is 64 bits wide so that a table can hold values outside an unsigned 16-bit word,
// such as negative readings.
struct StateCase {
    int64_t statusword;
    const char* state;
};

TEST(Cia402Texts, StateNameMasksSixFh)
{
    // Bit 5 decides only some states: 0x07 is Quick Stop Active and 0x27 Operation Enabled, but
    // 0x00 and 0x20 give the same name, as do 0x08 and 0x28. For example 0x0637 & 0x6F = 0x27, and
    // 123456 = 0x1E240 leaves 0x40. A masked value that matches no state, such as 0x01 or 0x67,
    // must give "none".
    const StateCase cases[] = {
        {0x0637, "Operation Enabled"},      // bits 9, 10 and 4 take no part
        {0x0250, "Switch On Disabled"},     {0x0018, "Fault"},
        {0x0031, "Ready to Switch On"},     {0x0001, "none"},
        {0x0000, "Not ready to Switch On"}, {0x0020, "Not ready to Switch On"},
        {0x0060, "Switch On Disabled"},     {0x0233, "Switched On"},
        {0x0007, "Quick Stop Active"},      {0x002F, "Fault Reaction Active"},
        {0x000F, "Fault Reaction Active"},  {0x0028, "Fault"},
        {123456, "Switch On Disabled"},     // the value an abort reads as
        {-32729, "Operation Enabled"},      // 8027h read signed
        {0x0067, "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(StateName402(c.statusword), QString::fromLatin1(c.state)) << std::hex << c.statusword;
}

TEST(Cia402Texts, HomingStatusOnlyInHomingMode)
{
    // In mode 6 the rows cover all eight combinations of bits 13, 12 and 10. Bits 13 and 12 set
    // together give "none" whatever bit 10 is. 0x0027 has none of the three set and still has a
    // text of its own.
    struct Case {
        int64_t sw, mode;
        const char* text;
    } cases[] = {
        {0x1400, 6, "Homing procedure is completed successfully"},
        {0x1400, 1, "none"},
        {0x3400, 6, "none"},
        {0x3000, 6, "none"},
        {0x0027, 6, "Homing procedure is in progress"},
        {0x0427, 6, "Homing procedure is interrupted or not started"},
        {0x1000, 6, "Homing is attained, but target is not reached"},
        {0x2000, 6, "Homing error, velocity is not 0"},
        {0x2400, 6, "Homing error, velocity is 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(HomingStatusText402(c.sw, c.mode), QString::fromLatin1(c.text));
}

// A clear bit adds ", NOT" to its name, but MS, OMS and reserved read the same whether set or
// clear.
TEST(Cia402Texts, StatuswordBitTexts)
{
    struct Case {
        // Negative words are sign-extended: -32768 has bit 15 set, and -1 has every bit set.
        int64_t sw;
        int bit;
        // The mode changes the meaning of bits 10, 12 and 13: a clear bit 12 is "Set-point Ack,
        // NOT" in mode 1 but "Speed is 0, NOT" in mode 3.
        int64_t mode;
        // Matters to bit 8 here: 0x20 turns AbsRefLost into MS.
        int64_t factory;
        // Matters to bit 14 here: only the closed-loop unit names it Locked Rotor.
        const char* unit;
        const char* text;
    } cases[] = {
        {0, 2, 1, 0, "", "Bit2  = Operation Enabled, NOT"},
        {4, 2, 1, 0, "", "Bit2  = Operation Enabled"},
        {0x1000, 12, 1, 0, "", "Bit12 = Set-point Ack"},
        {0, 12, 1, 0, "", "Bit12 = Set-point Ack, NOT"},
        {0, 12, -4, 0, "", "Bit12 = Set-point Ack, NOT"},
        {0, 12, 7, 0, "", "Bit12 = OMS"},
        {0x1000, 13, 4, 0, "", "Bit13 = OMS"},
        {0, 10, 8, 0, "", "Bit10 = reserved"},
        {0x2000, 13, 3, 0, "", "Bit13 = Max Slippage Reached"},
        {0, 12, 3, 0, "", "Bit12 = Speed is 0, NOT"},
        {0x2000, 13, 6, 0, "", "Bit13 = Homing Error"},
        {0x1000, 12, 8, 0, "", "Bit12 = Target Position Used"},
        {0, 10, 0, 0, "", "Bit10 = Target Reached, NOT"},
        {-32768, 15, 1, 0, "", "Bit15 = MS"},
        {0, 8, 1, 0, "", "Bit8  = AbsRefLost, NOT"},
        {0x100, 8, 1, 0x20, "", "Bit8  = MS"},
        {0, 14, 1, 0, "ZRK_Closed_Loop", "Bit14 = Locked Rotor, NOT"},
        {0x4000, 14, 1, 0, "ZRK_Closed_Loop", "Bit14 = Locked Rotor"},
        {0, 14, 1, 0, "ZRK_Open_Loop", "Bit14 = MS"},
        {0, 14, 1, 0, "", "Bit14 = MS"},
        {-1, 5, 1, 0, "", "Bit5  = Not Quick Stop"},
        {0, 11, 1, 0, "", "Bit11 = Internal Limit Active, NOT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatuswordBitsText402(c.sw, c.bit, c.mode, c.factory, QString::fromLatin1(c.unit)),
                  QString::fromLatin1(c.text))
            << "bit " << c.bit << " mode " << c.mode;
}

TEST(Cia402Texts, ModesMotionStatesScurveAndSupportedModes)
{
    EXPECT_EQ(ModeOfOperationText402(-4), QStringLiteral("-4, Manual EncoderIn Mode"));
    EXPECT_EQ(ModeOfOperationText402(1), QStringLiteral("1, Profile Position Mode"));
    EXPECT_EQ(ModeOfOperationText402(8), QStringLiteral("8, Cyclic Sync Position Mode"));
    for (int m : {0, -1, 5}) EXPECT_EQ(ModeOfOperationText402(m), QString::number(m) + QStringLiteral(", reserved"));

    EXPECT_EQ(MotionStateText(31), QStringLiteral("1Fh = At Speed"));
    // A code without a text keeps its number and leaves the rest empty.
    EXPECT_EQ(MotionStateText(1), QStringLiteral("01h = "));
    EXPECT_EQ(MotionStateText(0x3A), QStringLiteral("3Ah = Torque Idle, I=Hold"));
    EXPECT_EQ(MotionStateText(0), QStringLiteral("00h = Move Idle"));

    EXPECT_EQ(ScurveText(0), QStringLiteral("00h = Off"));
    EXPECT_EQ(ScurveText(1), QStringLiteral("01h = Scurve"));

    EXPECT_EQ(SupportedModesText402(0xA5),
              QStringLiteral("Profile_Position, Profile_Velocity, Homing_Mode, Cyclic_Sync_Position"));
    // 0x0D sets bits 0, 2 and 3. The separator after Profile_Torque stays although no name
    // follows, so callers get a trailing comma and space.
    EXPECT_EQ(SupportedModesText402(0x0D), QStringLiteral("Profile_Position, Profile_Velocity, Profile_Torque, "));
    // Bits 1 and 6 add no name. QString() equals any empty string, so this checks for emptiness,
    // not for null.
    EXPECT_EQ(SupportedModesText402(0x42), QString());
}

} // namespace
