// Decoded descriptions, bit and value tables, status labels.
#include <gtest/gtest.h>
#include <QLabel>

#include "app/colours.h"
#include "app/decode.h"

namespace {

// Covers the texts that explain register values. A caption such as "h Error=" has a fixed part,
// and the decoded text behind it is replaced each time a value is decoded. The plain functions
// build the new string, while the Set forms apply it to a label and must give the same result
// however often they run. Bit and value tables turn a number into that text, and ShowStatus turns
// one bit into a caption with a background colour.
TEST(KitDecode, TheDescriptionKeepsItsOwnPartUpToTheFirstEquals)
{
    // The part up to and including the first equals sign stays, then come one blank and the text.
    // Blanks already behind the sign are dropped, so "h AS_IOF = " gains no second one. Later
    // equals signs belong to the old text and go with it. With no sign nothing is kept, hence "
    // x".
    struct {
        const char* caption;
        const char* text;
        const char* expected;
    } cases[] = {
        {"h AS_IOF = ", "EncPinInFlt=50 ns", "h AS_IOF = EncPinInFlt=50 ns"},
        {"h Error=", "", "h Error= "},
        {"h Error= CAN Overrun Rx", "Locked Rotor", "h Error= Locked Rotor"},
        {"d Error= old", "new", "d Error= new"},     // the display flag stays
        {"h AS_MSELR = Ini.707, MSEL=256", "IniOnStep, MSEL<>256", "h AS_MSELR = IniOnStep, MSEL<>256"},
        {"no equals sign", "x", " x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionWithText(QString::fromLatin1(c.caption), QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.expected))
            << c.caption;

    // Cut at the blank before " = ".
    EXPECT_EQ(CaptionWithTextAfterBlank(QStringLiteral("h ASSET =  "), QStringLiteral("AsEn")),
              QStringLiteral("h ASSET = AsEn"));
    // All that follows the equals sign is old text, commas and blanks included; "h ASMISC" stays
    // and the sign is written anew.
    EXPECT_EQ(CaptionWithTextAfterBlank(QStringLiteral("h ASMISC = ,          , OpCur_Fixed"), QStringLiteral(", MU_Active")),
              QStringLiteral("h ASMISC = , MU_Active"));
    // No blank before an equals sign means no part to keep, so the whole caption gives way.
    EXPECT_EQ(CaptionWithTextAfterBlank(QStringLiteral("ASSET"), QStringLiteral("AsEn")), QStringLiteral("= AsEn"));
}

TEST(KitDecode, DescriptionPaddedToTheColumnOfTheText)
{
    struct Case {
        const char* caption;
        // Counted from 1: column 25 leaves 24 characters in front of the text. "h ICSR2 =" has 9,
        // so 15 blanks follow. Column 5 with nothing to keep gives 4 blanks, and column 10 cuts a
        // longer caption to its first 9 characters.
        int column;
        const char* expected;
    };
    const Case cases[] = {
        {"h ICSR2 =0 2 4 6", 25, "h ICSR2 =               Tx"},
        {"d ICSR2 = old text", 25, "d ICSR2 =               Tx"},
        {"h A very long register name =", 10, "h A very Tx"}, // cut, as the column says
        {"h no equals", 5, "    Tx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionWithTextInColumn(QString::fromLatin1(c.caption), QStringLiteral("Tx"), c.column),
                  QString::fromLatin1(c.expected))
            << c.caption;
}

TEST(KitDecode, ALabelDecodedManyTimesShowsOneText)
{
    // The first text has equals signs of its own, the hard case. On the design "h IOFx" one pass
    // leaves " CaptureInFlt=900 ns, ..."; taking that sign for the caption's would keep "
    // CaptureInFlt=" and add the text again at each pass.
    const QString texts[] = {QStringLiteral("CaptureInFlt=900 ns, StepDirInAndEncInFlt="), QStringLiteral("")};
    for (const char* design : {"h IOFx = ", "h IOFx", "", "h Error="}) {
        for (const QString& text : texts) {
            QLabel label(QString::fromLatin1(design));
            SetCaptionWithText(&label, text);
            // The first pass sets the standard: the test asks that repeating changes nothing,
            // whatever the text looks like.
            const QString once = label.text();
            for (int pass = 0; pass < 10; ++pass) SetCaptionWithText(&label, text);
            EXPECT_EQ(label.text(), once) << "design \"" << design << "\" text \"" << qPrintable(text) << "\"";
        }
    }
    QLabel asset(QStringLiteral("h ASSET =  "));
    for (int pass = 0; pass < 10; ++pass) SetCaptionWithTextAfterBlank(&asset, QStringLiteral("AsEn, 1.7 Steps"));
    EXPECT_EQ(asset.text(), QStringLiteral("h ASSET = AsEn, 1.7 Steps"));
    QLabel noBlank(QStringLiteral("ASMISC"));
    for (int pass = 0; pass < 3; ++pass) SetCaptionWithTextAfterBlank(&noBlank, QStringLiteral("x = y"));
    // After the first pass the label reads "= x = y". The second sign is part of the text, and a
    // cut there would lengthen the label each time.
    EXPECT_EQ(noBlank.text(), QStringLiteral("= x = y"));
}

TEST(KitDecode, ToggledDisplayFlagSurvivesAndTheTextIsReplaced)
{
    QLabel label(QStringLiteral("h Error="));
    SetCaptionWithText(&label, QStringLiteral("CAN Overrun Rx"));
    // Changes the label directly, so the next decoding has to start from the text now shown and
    // not from a remembered caption.
    label.setText(QStringLiteral("d") + label.text().mid(1)); // the user's click on the description
    SetCaptionWithText(&label, QStringLiteral("Locked Rotor"));
    EXPECT_EQ(label.text(), QStringLiteral("d Error= Locked Rotor"));
    // A window that sets a new design caption gets the text behind it.
    label.setText(QStringLiteral("d MaxTorque Speed is 12M/(x+2) ="));
    SetCaptionWithText(&label, QStringLiteral("6000000 uStep/s"));
    EXPECT_EQ(label.text(), QStringLiteral("d MaxTorque Speed is 12M/(x+2) = 6000000 uStep/s"));
}

// A status byte with set and clear texts, highest bit first, advice lines for some set bits only
// and a fixed text.
const BitText kStatusByte[] = {
    {0x80, "PvlPreOrStrtErr,", "PvlPreOrStrtOk, "},
    {0x40, "PvlPwrLostErr,", "PvlPwrLostOk, "},
    {0x02, "x,      ", "x,      "},
    {0x01, "MtCalcErr", "MtCalcOK "},
    {0x00, "|"},
    {0x40, "\r\n--Check/Replace External Battery"},
    {0x01, "\r\n--Unit may not be mapped properly"},
    {0x30, " both"}, // a group: all its bits
};

TEST(KitDecode, BitTablesJoinTheirTextsInTableOrder)
{
    // With no bit set, each entry that has a clear text gives it, and entries without one give
    // nothing. The mask 0x00 matches any value, so "|" appears in both results.
    EXPECT_EQ(BitTexts(0x00, kStatusByte), QStringLiteral("PvlPreOrStrtOk, PvlPwrLostOk, x,      MtCalcOK |"));
    // 0x41 sets 0x40 and 0x01. Each stands twice in the table, once for its state and once for its
    // advice, and both entries speak, in the order of the table and not of the bits.
    EXPECT_EQ(BitTexts(0x41, kStatusByte),
              QStringLiteral("PvlPreOrStrtOk, PvlPwrLostErr,x,      MtCalcErr|\r\n--Check/Replace External Battery"
                             "\r\n--Unit may not be mapped properly"));
    // 0x10 & 0x30 is 0x10, only half of the group, so its text stays away; 0x30 has both bits.
    EXPECT_EQ(BitTexts(0x10, kStatusByte).endsWith(QStringLiteral(" both")), false);
    EXPECT_EQ(BitTexts(0x30, kStatusByte).endsWith(QStringLiteral(" both")), true);
}

// Whole values, low-word values and a two-bit field.
const ValueText kHistory[] = {
    {0x00208110, "CAN Overrun Rx Driver"},
    {0x80208110, "CAN Overrun Rx Driver"},
    {0x00008110, "CAN Overrun Rx"},
    {0x7306, "MultiTurn_Encoder2_Issue", 0xFFFF},
};
// The third value is the mask laid over the number before comparing. 0x38 keeps bits 3 to 5: 0x4F
// & 0x38 is 0x08, which reads "36uA, ", and 0x10 matches no entry.
const ValueText kBatteryCurrent[] = {
    {0x00, "72uA, ", 0x38}, {0x08, "36uA, ", 0x38}, {0x30, "3uA, ", 0x38}, {0x38, "2.5uA, ", 0x38},
};

TEST(KitDecode, ValueTablesMatchWholeValuesOrFields)
{
    // Entries without a mask compare the whole number, so 0x00018110 is not taken for 0x00008110.
    // The entry with mask 0xFFFF ignores the upper word, so 0x12347306 still matches 0x7306.
    struct {
        std::span<const ValueText> table;
        uint32_t value;
        const char* text;
    } cases[] = {
        {kHistory, 0x80208110, "CAN Overrun Rx Driver"},
        {kHistory, 0x00208110, "CAN Overrun Rx Driver"},
        {kHistory, 0x00018110, ""}, // an unknown upper word names nothing
        {kHistory, 0x12347306, "MultiTurn_Encoder2_Issue"},
        {kHistory, 0, ""},
        {kBatteryCurrent, 0x4F, "36uA, "},
        {kBatteryCurrent, 0xF8, "2.5uA, "},
        {kBatteryCurrent, 0x10, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueTextOf(c.value, c.table), QString::fromLatin1(c.text)) << std::hex << c.value;
    // The third argument is the text for a value found nowhere in the table; without it the result
    // is empty.
    EXPECT_EQ(ValueTextOf(0x10, kBatteryCurrent, QStringLiteral("Unknown")), QStringLiteral("Unknown"));
}

TEST(KitDecode, StatusLabelsShowCaptionAndColourOfTheBit)
{
    // The look for a clear bit comes first and the look for a set bit second; swapping them would
    // show the opposite state.
    const StatusBit bridge{0x01, {"Bridge is OFF", colour::LightRed}, {"Bridge is ON", colour::LightGreen}};
    QLabel label(QStringLiteral("BridgeOn/Off"));
    // Only the masked bit counts: 0x81 and 0x80 share the top bit and differ in 0x01, which alone
    // decides.
    ShowStatus(&label, 0x81, bridge);
    EXPECT_EQ(label.text(), QStringLiteral("Bridge is ON"));
    EXPECT_EQ(BackColourOf(&label), colour::LightGreen);
    ShowStatus(&label, 0x80, bridge);
    EXPECT_EQ(label.text(), QStringLiteral("Bridge is OFF"));
    EXPECT_EQ(BackColourOf(&label), colour::LightRed);
    // This form takes a look directly, for states that do not come from a single bit.
    ShowStatus(&label, StatusLook{"RUN", colour::LightGreen});
    EXPECT_EQ(label.text(), QStringLiteral("RUN"));
}

} // namespace
