// The DS301 window on the simulated drive: identity texts, the grid's decoders (error history and
// error code names, profile and modes, encoder-mapping checks), the buttons through the window,
// the unit-type layout; the code-name tables; the simulated error history with its EMCY frame.
#include <cstring>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "app/cia402_texts.h"
#include "app/colours.h"
#include "app/form16.h"
#include "app/layoutkit.h"
#include "app/twips.h"
#include "fixture.h"
#include "sdo_fixture.h"
#include "sim/ds301/errors.h"
#include "sim/node/presets.h"
#include "windows/profile/errortexts.h"
#include "windows/profile/form6.h"

namespace {

// --- the code names ------------------------------------------------------------------------------

TEST(ErrorTexts, HistoryEntriesByWholeValueLowWordAndUnitFamily)
{
    // One history value, the unit type as the program knows it, and the expected name. The type
    // decides the over-temperature entries: ZRK types and WPL get the Bridge and Board names,
    // others and an empty type the plain ones.
    struct Case {
        uint32_t value;
        const char* unitType;
        const char* text;
    };
    // Three kinds of match occur. 8110h needs a known detail word, so 0020h is named and 0001h is
    // not. 7306h, 7322h and 5115h are named whatever the high word holds. A set top bit does not
    // hinder the match: 80208110h reads like 00208110h.
    const Case cases[] = {
        {0x80208110, "Torvex", "CAN Overrun Rx Driver"},
        {0x00208110, "Torvex", "CAN Overrun Rx Driver"},
        {0x00008110, "", "CAN Overrun Rx"},
        {0x00018110, "Torvex", ""},           // known low word, unknown detail: no name
        {0x00308110, "ZRK_Closed_Loop", ""},
        {0x00104210, "Torvex", "OverTemp Warn"},
        {0x00104210, "Hybrid", "OverTemp Warn"},
        {0x00104210, "", "OverTemp Warn"},    // unit type not yet known: the other units' texts
        {0x00104210, "ZRK_Closed_Loop", "Bridge OverTemp Warn"},
        {0x00104210, "WPL", "Bridge OverTemp Warn"},
        {0x00084210, "Torvex", "OverTemp Err"},
        {0x00084210, "ZRK", "Bridge OverTemp Err"},
        {0x000F4210, "Hybrid", ""},
        {0x000F4210, "ZRK_Open_Loop", "Board OverTemp Warn"},
        {0x00074210, "WPL", "Board OverTemp Err"},
        {0x12347306, "Torvex", "MultiTurn_Encoder2_Issue"},
        {0xFFFF7322, "Torvex", "MultiTurn_Encoder2_Issue"},
        {0xABCD5115, "ZRK", "Internal Pvl Cap Low"},
        {0x00147121, "Torvex", "Locked Rotor"},
        {0x00157121, "Torvex", ""},
        {0x0009FF01, "Torvex", "Calculation Warn"},
        {0x00158611, "Torvex", "Follow_Err_React_Emcy"},
        {0x00000000, "Torvex", ""},           // an empty slot
        {0x0001E240, "Torvex", ""},           // the abort value 123456 a failed read shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value << " on " << c.unitType);
        EXPECT_EQ(ErrorHistoryText(c.value, QString::fromLatin1(c.unitType)), QString::fromLatin1(c.text));
    }
}

TEST(ErrorTexts, ErrorCodesMatchTheWholeValue)
{
    // No part of the value is ignored here: 00208110h has no name although 8110h has one. The
    // texts differ from the history's as well, 7306h ending in Pvl instead of Issue.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x7306, "MultiTurn_Encoder2_Pvl"}, {0x4210, "OverTemp Warn/Err"}, {0x3110, "Voltage Limit Warn"},
        {0x8110, "CAN Overrun"}, {0xFF11, "Hardware Clock"}, {0x00208110, ""}, {0x7320, ""}, {0, ""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ErrorCodeText(value), QString::fromLatin1(text)) << std::hex << value;
}

TEST(Ds301Decoders, VersionOrderAndMappingFigure)
{
    // The parts are filled with zeros so that plain text comparison gives the version order.
    // Unpadded, V7.9 would sort after V7.23.4 because 9 is greater than 2.
    EXPECT_EQ(FormatVersionText(QStringLiteral("V7.23.4")), QStringLiteral("V07.23.004"));
    EXPECT_LT(FormatVersionText(QStringLiteral("V7.9")), FormatVersionText(QStringLiteral("V7.23.4")));
    EXPECT_LT(FormatVersionText(QStringLiteral("V7.23.3")), FormatVersionText(QStringLiteral("V7.23.4")));
    EXPECT_GT(FormatVersionText(QStringLiteral("V9.04.1")), FormatVersionText(QStringLiteral("V7.23.4")));
    // Text that is not a version comes back unchanged.
    EXPECT_EQ(FormatVersionText(QStringLiteral("boot")), QStringLiteral("boot"));
    // The spread is limited: a huge sum of squares gives the figure of 7 counts.
    EXPECT_DOUBLE_EQ(MapStdDevFigure(1e9, 0), MapStdDevFigure(14000 * 100.0 + 1, 0));
    // The sync value is subtracted before the figure is worked out, and the result must not be
    // negative for a sum just above it.
    EXPECT_GE(MapStdDevFigure(1200, 1000), 0.0);
    // Below the sync value the difference wraps by one map turn.
    EXPECT_DOUBLE_EQ(MapStdDevFigure(0, 100), MapStdDevFigure(15900, 0));
}

// --- the window on the simulated drive -----------------------------------------------------------

struct CapturedTrace : TraceSink {
    // Stores text lines of whatever kind and drops frames; the mapping test counts lines only.
    QStringList lines;
    void TraceCanMsg(int, const QString&, const CanMsg&, double) override {}
    void TraceText(int, const QString& text) override { lines << text; }
};

struct Ds301Window : ProgramFixture {
    Form6* w = nullptr;
    sim::ErrorHistory* errors = nullptr;

    // The port is opened and the unit type set before the window is shown, because its layout
    // follows the type. The final takeSent() removes the requests of this preparation from what
    // the tests count.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        openPort();
        errors = drive->find<sim::ErrorHistory>();
        ASSERT_NE(errors, nullptr);
        useUnit(sim::UnitModel::Torvex, "Torvex");
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("VerifyMiscIndexes")));
        w = &app->forms.as<Form6>(6);
        ASSERT_TRUE(w->isVisible());
        takeSent();
    }
    // Changes both sides together: the preset gives the simulated drive its objects, and
    // glbUnitType is what the program believes it is connected to. With only one changed, the
    // window would show rows that do not fit the drive.
    void useUnit(sim::UnitModel model, const char* unitType)
    {
        sim::ApplyPreset(*drive, model);
        app->st.glbUnitType = QString::fromLatin1(unitType);
    }
    // One refresh pass of this window, called directly instead of by the polling tick, so a test
    // knows exactly how many passes have run.
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(6);
    }
    QLineEdit* cell(int k) { return w->grid->TextOfIndex[k]; }
    QString caption(int k) { return w->grid->LabelOfIdx[k]->text(); }
    QPushButton* button(const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // SDO downloads (index, sub, value) the program sent since the last call.
    std::vector<std::tuple<uint32_t, int, uint32_t>> downloads()
    {
        std::vector<std::tuple<uint32_t, int, uint32_t>> out;
        for (const CanMsg& m : takeSent()) {
            // The mask drops the bits that tell how many data bytes are unused, so expedited
            // writes of each size pass: 2Fh for one byte gives 23h, as does 2Bh for two. An upload
            // request, 40h, stays 40h and is skipped.
            if (m.ID != 0x641 || (m.DATA[0] & 0xE3) != 0x23) continue;
            // Low byte first. The top byte is widened to unsigned before the shift, since a value
            // from 80h up would not fit a signed int. All four bytes are taken, so short writes
            // compare equal only with zeros in the rest.
            const uint32_t v = m.DATA[4] | (m.DATA[5] << 8) | (m.DATA[6] << 16) | (uint32_t(m.DATA[7]) << 24);
            out.emplace_back(uint32_t(m.DATA[1] | (m.DATA[2] << 8)), m.DATA[3], v);
        }
        return out;
    }
    // Types like a user and ends with Enter. The tests call turn() afterwards to let a pass handle
    // the entry.
    void enter(int k, const QString& text)
    {
        cell(k)->clear();
        TypeKeys(cell(k), text);
        PressEnter(cell(k));
    }
};

TEST_F(Ds301Window, OnePassShowsIdentityProfileAndBootVersion)
{
    drive->setVersion("V7.30.1");
    turn();
    EXPECT_EQ(w->Text1008h_DeviceName->text(), QStringLiteral("Vantor sim drive"));
    EXPECT_EQ(w->Text1009h_HdwVerion->text(), QStringLiteral("HW1.0"));
    EXPECT_EQ(w->Text100A_SoftVerion->text(), QStringLiteral("V7.30.1"));
    EXPECT_EQ(app->st.glbVersion, QStringLiteral("V7.30.1"));
    EXPECT_EQ(caption(Form6::kRow1000), QStringLiteral("h Device_Type = DspProfile 402"));
    // The low word 0192h is 402 in decimal, the profile number that the caption names.
    EXPECT_EQ(cell(Form6::kRow1000)->text(), QStringLiteral("00020192"));
    EXPECT_EQ(cell(2)->text(), QStringLiteral("000002AB")) << "vendor id in hex";
    EXPECT_EQ(caption(Form6::kRow6502), QStringLiteral("h Supported_Modes = ") + SupportedModesText402(0xAD));
    EXPECT_EQ(app->st.Value5008Sub1, 5);
    EXPECT_EQ(app->st.BootVersion, 24);
    // Rows are numbered from 0, so the last one is 42, where the second result of the lattice test
    // stands.
    EXPECT_EQ(w->grid->rowCount(), 43);

    // The boot-loader version follows the drive's 5008h sub 2.
    drive->od().set(0x5008, 2, 31);
    turn();
    EXPECT_EQ(app->st.BootVersion, 31);
}

TEST_F(Ds301Window, FaultsRaisedOnTheDriveAreNamedNewestFirst)
{
    // The second argument holds bits for the error register. 10h from here and the generic bit 01h
    // together give the 11h checked below.
    errors->raise(0x00208110, 0x10);
    errors->raise(0x12347306);
    turn();
    EXPECT_EQ(cell(Form6::kRow1003Count)->text(), QStringLiteral("2"));
    EXPECT_EQ(cell(Form6::kRow1003First)->text(), QStringLiteral("12347306"));
    EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("h Error= MultiTurn_Encoder2_Issue"));
    // The older fault has moved down one slot, and the slot behind it is empty, so its caption
    // keeps the prefix without a name.
    EXPECT_EQ(caption(Form6::kRow1003First + 1), QStringLiteral("h Error= CAN Overrun Rx Driver"));
    EXPECT_EQ(caption(Form6::kRow1003First + 2), QStringLiteral("h Error= "));
    // The error code 603Fh follows the latest fault and takes its name from the other table, hence
    // Pvl here and Issue in the history.
    EXPECT_EQ(caption(Form6::kRow603F), QStringLiteral("h Error code= MultiTurn_Encoder2_Pvl"));
    EXPECT_EQ(cell(7)->text(), QStringLiteral("11")) << "error register: generic and communication";

    // Any number of passes leave one prefix and one text.
    turn(10);
    EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("h Error= MultiTurn_Encoder2_Issue"));
    // The display flag toggled by a click: the text is rebuilt behind the new prefix.
    ClickWidget(w->grid->LabelOfIdx[Form6::kRow1003First]);
    // After the click the value is shown in decimal behind a "d" prefix. The name must survive
    // this, so it cannot be derived from the text as if it were always hexadecimal.
    turn(3);
    EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("d Error= MultiTurn_Encoder2_Issue"));
    EXPECT_EQ(cell(Form6::kRow1003First)->text(), QString::number(0x12347306));
}

TEST_F(Ds301Window, OverTemperatureNamesFollowTheUnitFamily)
{
    errors->raise(0x00104210, 0x08);
    turn();
    EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("h Error= OverTemp Warn"));
    // The fault stays in the drive's history while the family changes. The next pass must rename
    // the same value, so names may not be kept from an earlier pass.
    useUnit(sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop");
    turn();
    EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("h Error= Bridge OverTemp Warn"));
    // The error code has one text for all families, because 4210h alone does not tell which part
    // is too hot.
    EXPECT_EQ(caption(Form6::kRow603F), QStringLiteral("h Error code= OverTemp Warn/Err"));
}

TEST_F(Ds301Window, ClearIdx1003WritesZeroOnTheNextPass)
{
    errors->raise(0x00008130);
    errors->raise(0x00008140);
    turn();
    EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("h Error= Recovered from BusOff"));
    // Called for its side effect: it empties the record, so the check after the click sees new
    // frames only.
    downloads();

    ClickWidget(button("Cmd6_Idx1003h_Clear"));
    EXPECT_TRUE(downloads().empty()) << "the button only leaves the request";
    EXPECT_EQ(cell(Form6::kRow1003Count)->text(), QStringLiteral("0"));
    // The click has put 0 into the count cell; the write leaves with this pass, and the same pass
    // reads the now empty history back.
    turn();
    const auto sent = downloads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_tuple(0x1003u, 0, 0u));
    EXPECT_TRUE(errors->history().empty());
    for (int k = Form6::kRow1003First; k <= Form6::kRow1003Last; ++k) {
        EXPECT_EQ(caption(k), QStringLiteral("h Error= ")) << k;
        EXPECT_EQ(cell(k)->text(), QStringLiteral("00000000")) << k;
    }
    // R says that the row is back to reading. If the write request remained, the next pass would
    // clear newly raised faults again.
    EXPECT_EQ(w->grid->state(Form6::kRow1003Count), u'R');
}

TEST_F(Ds301Window, ClearIdx1003WaitsWhileTheCountCellIsReadOnly)
{
    // The tag marks the count cell as read-only. The click still leaves its request, but the pass
    // must not send it.
    SetTag(cell(Form6::kRow1003Count), QStringLiteral("ROR"));
    ClickWidget(button("Cmd6_Idx1003h_Clear"));
    turn();
    EXPECT_TRUE(downloads().empty());
}

TEST_F(Ds301Window, Test40RunsTheLatticeTestAndShowsItsResults)
{
    // The results are placed in the simulation beforehand; the drive delivers them once the test
    // mode is written.
    errors->walking0Result = 0x08000000;
    errors->walking1Result = 0x00000001;
    ClickWidget(button("Cmd6_Idx5010_00_Test40"));
    turn();
    const auto sent = downloads();
    ASSERT_EQ(sent.size(), 1u);
    // The mode is written as decimal 40 to 5010h sub 0. Both results are on display after this one
    // pass, so they are read behind the write.
    EXPECT_EQ(sent[0], std::make_tuple(0x5010u, 0, 40u));
    EXPECT_EQ(cell(Form6::kRow5010)->text(), QStringLiteral("40"));
    EXPECT_EQ(cell(41)->text(), QStringLiteral("08000000"));
    EXPECT_EQ(cell(42)->text(), QStringLiteral("00000001"));

    ClickWidget(button("Command1"));
    ASSERT_TRUE(app->forms.isVisible(16));
}

TEST_F(Ds301Window, SpiStatusLatchesRedUntilClear)
{
    // A Torvex unit lacks the encoder side: its SPI read has nothing to disagree with.
    drive->od().set(0x5164, 1, 77);
    turn();
    EXPECT_EQ(cell(Form6::kRow5160)->text(), QStringLiteral("na"));
    EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub1)), colour::WindowText);
    // Set back to an agreeing value before the type changes, or the SPI row would turn red in the
    // next pass and spoil the steps below.
    drive->od().set(0x5164, 1, 10);

    useUnit(sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop");
    turn();
    const QString spiSub1Caption = caption(Form6::kRow5164Sub1);
    EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub2)), colour::WindowText);
    EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub1)), colour::WindowText) << "SPI and Lattice agree";

    // The steps build on each other: each row states the status set for one pass and what the row
    // shows after it, including what is left from earlier rows.
    struct Step {
        uint32_t status;
        const char* caption;
        uint32_t colour;
    };
    const Step steps[] = {
        {0x3C, "h Spi Get_Status = ", colour::WindowText},
        {0x00, "h Spi Get_Status = Spi Error", colour::LightRed},
        {0x3C, "h Spi Get_Status = Spi Error", colour::LightRed}, // latched
        {0xBC, "h Spi Get_Status = Mag Strength Err", colour::LightRed},
        {0x3C, "h Spi Get_Status = Mag Strength Err", colour::LightRed},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << s.status);
        drive->od().set(0x5164, 2, s.status);
        turn();
        // The first step checks just the start of the caption, as nothing has been latched yet;
        // the later ones compare the full text.
        if (s.status == 0x3C && s.colour == colour::WindowText) {
            EXPECT_TRUE(caption(Form6::kRow5164Sub2).startsWith(QStringLiteral("h Spi Get_Status =")));
        } else {
            EXPECT_EQ(caption(Form6::kRow5164Sub2), QString::fromLatin1(s.caption));
        }
        EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub2)), s.colour);
    }

    ClickWidget(button("Cmd6_Clear"));
    EXPECT_EQ(caption(Form6::kRow5164Sub2), QStringLiteral("h Spi Get_Status ="));
    EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub2)), colour::WindowText);
    EXPECT_EQ(caption(Form6::kRow5164Sub1), spiSub1Caption) << "the caption without \"=\" is left alone";
    // The drive still reports 3Ch, so two more passes must leave the row as Clear left it. A latch
    // that had not been reset would bring the red back here.
    turn(2);
    EXPECT_EQ(caption(Form6::kRow5164Sub2), QStringLiteral("h Spi Get_Status ="));
    EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub2)), colour::WindowText);
}

TEST_F(Ds301Window, ClearTakesTheRedOffTheSpiReadRowToo)
{
    useUnit(sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop");
    drive->od().set(0x5160, 0, 12);
    // The values 12 and 13 are both within the map, so the red comes from the comparison alone.
    drive->od().set(0x5164, 1, 13); // the SPI read disagrees with the Lattice value
    turn();
    ASSERT_EQ(ForeColourOf(cell(Form6::kRow5164Sub1)), colour::LightRed);
    const QString label = caption(Form6::kRow5164Sub1);
    ClickWidget(button("Cmd6_Clear"));
    EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub1)), colour::WindowText);
    EXPECT_EQ(caption(Form6::kRow5164Sub1), label);
    EXPECT_TRUE(downloads().empty()) << "nothing is written to the drive";
    turn();
    // Unlike the status row this one is not latched: the colour is worked out anew in each pass,
    // and 12 against 13 still differs.
    EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub1)), colour::LightRed) << "the next pass compares again";
}

TEST_F(Ds301Window, MappingRowsAndTheirChecks)
{
    useUnit(sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop");
    // The raw value counts hundredths of an encoder count: 250 is shown as 2.50.
    drive->od().set(0x5161, 0, 250);
    turn();
    EXPECT_EQ(caption(Form6::kRow5161), QStringLiteral("d Timken Quad0 Map Value = 2.50 Ecnts"));
    EXPECT_EQ(caption(Form6::kRow5165), QStringLiteral("d Timken Map Not Stored = 0.00 Ecnts"));
    EXPECT_TRUE(caption(Form6::kRow551CSub1).endsWith(QStringLiteral(" Ecnts")));
    EXPECT_TRUE(caption(Form6::kRow551CSub1).startsWith(QStringLiteral("d StdDevSumSqNeg = ")));

    // The encoder side beyond its map, and the SPI read that disagrees with it, are red.
    struct Case {
        uint32_t mps160, spi;
        uint32_t mpsColour, spiColour;
    };
    // The limit lies between 159 and 160: the map has positions 0 to 159. Limit and comparison are
    // separate checks, so 160 on both sides reddens the encoder row alone, and 200 against 10
    // reddens both.
    const Case cases[] = {
        {10, 10, colour::WindowText, colour::WindowText},
        {159, 10, colour::WindowText, colour::LightRed},
        {160, 160, colour::LightRed, colour::WindowText},
        {200, 10, colour::LightRed, colour::LightRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mps160 << " / " << c.spi);
        drive->od().set(0x5160, 0, c.mps160);
        drive->od().set(0x5164, 1, c.spi);
        turn();
        EXPECT_EQ(ForeColourOf(cell(Form6::kRow5160)), c.mpsColour);
        EXPECT_EQ(ForeColourOf(cell(Form6::kRow5164Sub1)), c.spiColour);
    }

    // The valid-data-bit pair by firmware version and test mode.
    struct Pair {
        const char* version;
        uint32_t testMode, neg, pos;
        bool red;
    };
    // V7.23.4 expects FFh and 7Fh in normal operation but 3Fh twice in test mode 24. V7.9.1
    // expects 7Fh twice. It must count as the older version although 9 is greater than 2 as text.
    const Pair pairs[] = {
        {"V7.23.4", 0, 0xFF, 0x7F, false},
        {"V7.23.4", 0, 0x3F, 0x3F, true},
        {"V7.23.4", 24, 0x3F, 0x3F, false},
        {"V7.23.4", 24, 0xFF, 0x7F, true},
        {"V7.9.1", 0, 0xFF, 0x7F, true},
        {"V7.9.1", 0, 0x7F, 0x7F, false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.version << " mode " << p.testMode << std::hex << " " << p.neg << "/" << p.pos);
        drive->setVersion(p.version);
        drive->od().set(0x5010, 0, p.testMode);
        drive->od().set(0x5162, 1, p.neg);
        drive->od().set(0x5162, 2, p.pos);
        turn();
        const uint32_t want = p.red ? colour::LightRed : colour::WindowText;
        // The two cells are judged as a pair: one wrong value colours both.
        EXPECT_EQ(ForeColourOf(cell(Form6::kRow5162Sub1)), want);
        EXPECT_EQ(ForeColourOf(cell(Form6::kRow5162Sub2)), want);
    }
}

TEST_F(Ds301Window, MappingRunSummaryGoesToTheTrace)
{
    useUnit(sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop");
    drive->od().set(0x5161, 0, 250);
    // The sink lives on the stack and the link keeps a bare pointer, so the link is given a null
    // sink before the test ends.
    CapturedTrace trace;
    link().setTraceSink(&trace);
    // Test mode and the number of lines so far. Mode 25 alone writes nothing, each entry of 27
    // after it adds one line, and 0 ends the run, so the last 27 leaves the count at 2.
    const std::pair<const char*, int> steps[] = {{"25", 0}, {"27", 1}, {"27", 2}, {"0", 2}, {"27", 2}};
    for (const auto& [mode, lines] : steps) {
        SCOPED_TRACE(mode);
        enter(Form6::kRow5010, QString::fromLatin1(mode));
        turn();
        EXPECT_EQ(trace.lines.size(), lines);
    }
    ASSERT_FALSE(trace.lines.isEmpty());
    EXPECT_TRUE(trace.lines.front().startsWith(u'\'')) << "a comment line for the script generator";
    // The raw 250 appears in the trace with three decimals, one more than in the caption.
    EXPECT_TRUE(trace.lines.front().contains(QStringLiteral("Quad0 Map 2.500")));
    link().setTraceSink(nullptr);
}

TEST_F(Ds301Window, ZrkRowsAndWidthByUnitType)
{
    // WPL shares the over-temperature names with the ZRK types, but not these rows or the greater
    // width.
    struct Case {
        sim::UnitModel model;
        const char* unitType;
        bool zrk;
    };
    const Case cases[] = {
        {sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop", true},
        {sim::UnitModel::ZRK_Open_Loop, "ZRK_Open_Loop", true},
        {sim::UnitModel::WPL, "WPL", false},
        {sim::UnitModel::Torvex, "Torvex", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitType);
        // Hiding and opening again is needed because the layout is chosen when the window is
        // shown, not in a refresh pass.
        w->hide();
        useUnit(c.model, c.unitType);
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("VerifyMiscIndexes")));
        // The check runs over the whole ZRK block, while 6502h, which each of these units has,
        // must stay visible.
        for (int k = Form6::kRow5160; k <= Form6::kRowZrkLast; ++k) EXPECT_EQ(cell(k)->isVisible(), c.zrk) << k;
        EXPECT_TRUE(cell(Form6::kRow6502)->isVisible());
        EXPECT_EQ(w->Label13->isVisible(), c.zrk);
        EXPECT_EQ(w->Cmd2HelpMap->isVisible(), c.zrk);
        EXPECT_EQ(WidthTwips(w), c.zrk ? Form6::kZrkWidthTwips : Form6::kOtherWidthTwips);
    }
}

// At the width the unit type gives the window, the rows with their longest decoded texts and the
// side buttons all show without scrolling sideways: a cell shows its value whole, a caption its
// text (the modes caption on as many lines as it takes), a button lies inside the visible width.
TEST_F(Ds301Window, RowsAndSideButtonsShowWholeAtTheUnitTypesWidth)
{
    // the error history's longest name, and every mode the modes caption can name
    const ErrorHistoryRow* longest = &ErrorHistoryTable().front();
    // Longer names are taken from entries valid for any family, since the same fault is raised on
    // all four unit types and must be named on each.
    for (const ErrorHistoryRow& r : ErrorHistoryTable())
        if (r.family == ErrorFamily::Any && std::strlen(r.text) > std::strlen(longest->text)) longest = &r;
    struct Case {
        sim::UnitModel model;
        const char* unitType;
    };
    const Case cases[] = {
        {sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop"},
        {sim::UnitModel::WPL, "WPL"},
        {sim::UnitModel::Torvex, "Torvex"},
        {sim::UnitModel::Hybrid, "Hybrid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitType);
        w->hide();
        useUnit(c.model, c.unitType);
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("VerifyMiscIndexes")));
        // With all sixteen bits set, the modes caption reaches its greatest length.
        drive->od().set(0x6502, 0, 0xFFFF);
        errors->raise(longest->value);
        turn();
        // Lets pending layout events run first; otherwise the sizes measured below could be those
        // from before the long texts.
        QApplication::processEvents();
        EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("h Error= ") + QString::fromLatin1(longest->text));
        auto* scroll = w->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the window scrolls sideways";
        const int shown = scroll->viewport()->width();
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (!b->isVisibleTo(w)) continue;
            // The right edge is converted to the coordinates of the scrolled content, because a
            // button may sit inside nested widgets whose own x says nothing about the visible
            // width.
            const int right = b->mapTo(scroll->widget(), QPoint(b->width(), 0)).x();
            EXPECT_LE(right, shown) << b->text().toStdString();
        }
        for (int k = 0; k < w->grid->rowCount(); ++k) {
            if (!cell(k)->isVisibleTo(w)) continue;
            EXPECT_LE(layoutkit::TextRoom(cell(k), cell(k)->text()), cell(k)->width()) << cell(k)->text().toStdString();
            QLabel* cap = w->grid->LabelOfIdx[k];
            // Measures the text in a box as wide as the label and practically without a height
            // limit. A wrapped caption grows downwards and can fail by height, an unwrapped one by
            // width.
            const QRect need = cap->fontMetrics().boundingRect(QRect(0, 0, cap->width(), 100000),
                                                               cap->wordWrap() ? Qt::TextWordWrap : 0, cap->text());
            EXPECT_LE(need.width(), cap->width()) << cap->text().toStdString();
            EXPECT_LE(need.height(), cap->height()) << cap->text().toStdString();
        }
        EXPECT_EQ(WidthTwips(w), c.unitType[0] == 'Z' ? Form6::kZrkWidthTwips : Form6::kOtherWidthTwips)
            << "the unit type's width holds the rows";
    }
}

TEST_F(Ds301Window, ThePollingTickRefreshesTheWindowOnItsTurn)
{
    errors->raise(0x00158611);
    int turns = 0;
    // Counts refreshes of window 6 only, since the cycle serves other windows as well.
    app->onRefreshWindow = [&turns](int n) { turns += n == 6; };
    f1().CheckMonitorSdo->setChecked(true);
    // Enough passes for the cycle to come round to this window, and a bound that ends the loop. No
    // refresh is called directly, so the captions below come from the cycle.
    app->maxPasses = 40;
    app->PollCanBus();
    EXPECT_GE(turns, 1);
    EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("h Error= Follow_Err_React_Emcy"));
    EXPECT_EQ(caption(Form6::kRow603F), QStringLiteral("h Error code= Follow_Err_React_Emcy"));
}

TEST_F(Ds301Window, HelpButtonsShowTheirTopics)
{
    Form16& help = app->forms.as<Form16>(16);
    ClickWidget(button("Command1"));
    ASSERT_TRUE(help.isVisible());
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("b31 Cs7N")));
    EXPECT_EQ(help.outerWidthTwips(), 4740);
    EXPECT_EQ(help.outerHeightTwips(), 5235);

    // The error codes list names the over-temperature entries of the unit's family only.
    ClickWidget(button("Cmd7ErrorCodes"));
    // The line is compared from the code to the line end, so a Bridge entry cannot pass for the
    // plain name. Entries that ignore the high word are listed with xxxx in its place.
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("00104210  OverTemp Warn\r\n")));
    EXPECT_FALSE(help.helpText().contains(QStringLiteral("Bridge OverTemp Warn")));
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("xxxx7306  MultiTurn_Encoder2_Issue")));
    useUnit(sim::UnitModel::WPL, "WPL");
    // The list is put together at the click, so the button has to be pressed again after the
    // change of type.
    ClickWidget(button("Cmd7ErrorCodes"));
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("00104210  Bridge OverTemp Warn")));

    const char* const topics[] = {"Cmd6Help", "Cmd6_Idx1018Help", "Cmd6HelpErrorRegister1001h", "Cmd6HelpError",
                                  "Cmd6HelpCobIdEmergencyObject1014h", "Cmd6HelpNodeGuard100Ch_100Dh", "Cmd6HelpMap2",
                                  "Cmd2HelpMap", "Cmd6Help_PvlMapValueDefinition", "Cmd6Help_Timken",
                                  "Cmd6Help_TimkenMps160", "Cmd7Help_TestMode_Idx5010h",
                                  "Cmd7Help_TestMode_Idx5010h_Pt1", "Cmd7Help_TestMode_Idx5010h_Pt2",
                                  "Cmd7Help_TestMode_Idx5010h_Pt3"};
    QStringList seen;
    for (const char* name : topics) {
        SCOPED_TRACE(name);
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr);
        // click() works on hidden buttons too, which matters here because Cmd2HelpMap is not
        // visible on this unit type.
        b->click();
        EXPECT_FALSE(seen.contains(help.helpText())) << "each button its own topic";
        seen << help.helpText();
    }
    EXPECT_TRUE(seen[1].contains(QStringLiteral("000002AB"))) << "the vendor id of the identity object";
}

TEST_F(Ds301Window, HiddenWindowDoesNoBusWork)
{
    w->hide();
    turn();
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(Ds301Window, AbortedReadIsDecodedLikeAnyValue)
{
    drive->od().set(0x1003, 0, 1);
    // A write-only entry makes the drive abort the read of the first slot, while the count still
    // says that there is one.
    drive->od().addNumber(0x1003, 1, 4, 0, sim::Access::WO);
    turn();
    // 0001E240h is 123456, the number a failed read leaves. It goes through the same decoder as a
    // real value, which finds no name for it; the grey colour is what marks it as aborted.
    EXPECT_EQ(cell(Form6::kRow1003First)->text(), QStringLiteral("0001E240"));
    EXPECT_EQ(caption(Form6::kRow1003First), QStringLiteral("h Error= "));
    EXPECT_EQ(w->grid->cellColour(Form6::kRow1003First), GridGrey()) << "the grid greys an aborted read";
    EXPECT_NE(w->grid->cellColour(Form6::kRow1003Count), GridGrey());
}

// --- the simulated error history -----------------------------------------------------------------

struct SimErrors : SdoLink {
    sim::ErrorHistory* errors = nullptr;
    std::vector<CanMsg> fromNode;
    void SetUp() override
    {
        SdoLink::SetUp();
        sim::SetUpStandardDrive(drive);
        errors = drive.find<sim::ErrorHistory>();
        auto through = drive.send;
        // Records each frame from the drive and then hands it on. Without the second step the link
        // would not get its SDO replies. It is put in place after the standard set-up, so fromNode
        // starts empty.
        drive.send = [this, through](const CanMsg& m) {
            fromNode.push_back(m);
            if (through) through(m);
        };
    }
};

TEST_F(SimErrors, FaultEntersHistoryAndSendsEmcy)
{
    ASSERT_NE(errors, nullptr);
    // The detail word runs from 1 to 10, so each fault is distinct. Eight are kept, numbers 3 to
    // 10: entry 1 is 000A8110h and entry 8 is 00038110h, while the first two have dropped out.
    for (uint32_t i = 1; i <= 10; ++i) errors->raise(0x00010000u * i + 0x8110, 0x10);
    EXPECT_EQ(link.SdoReadIndex(0x1003, 0, false), 8) << "the history holds eight entries";
    EXPECT_EQ(link.SdoReadIndex(0x1003, 1, false), 0x000A8110) << "newest first";
    EXPECT_EQ(link.SdoReadIndex(0x1003, 8, false), 0x00038110);
    // The register joins the raised bit 10h with the generic bit 01h.
    EXPECT_EQ(link.SdoReadIndex(0x1001, 0, false), 0x11);
    EXPECT_EQ(link.SdoReadIndex(0x603F, 0, false), 0x8110);
    ASSERT_EQ(fromNode.size(), 10u + 5u) << "ten EMCY frames and the five SDO replies";
    // The tenth frame from the drive, sent by the last fault before any SDO reply was recorded.
    const CanMsg& emcy = fromNode[9];
    EXPECT_EQ(uint32_t{emcy.ID}, 0xC1u);
    // Error code 8110h with its low byte first, then the register 11h, then the detail word 000Ah
    // in the same byte order, and zeros up to eight bytes. The identifier C1h is 80h plus node
    // 41h.
    EXPECT_EQ(bytesOf(emcy), (std::vector<int>{0x10, 0x81, 0x11, 0x0A, 0x00, 0, 0, 0}));

    // Only 0 clears; the entries themselves are read-only.
    EXPECT_NE(link.SdoWriteIndex(0x1003, 0, 3, 1, false), 0);
    EXPECT_NE(link.SdoWriteIndex(0x1003, 1, 0, 4, false), 0);
    EXPECT_EQ(errors->history().size(), 8u);
    EXPECT_EQ(link.SdoWriteIndex(0x1003, 0, 0, 1, false), 0);
    EXPECT_TRUE(errors->history().empty());
    EXPECT_EQ(link.SdoReadIndex(0x1003, 1, false), 0);

    // An EMCY object marked invalid sends nothing; the history still takes the fault.
    fromNode.clear();
    // Bit 31 of the identifier object marks the EMCY message as not valid; the remaining bits keep
    // C1h. fromNode is emptied once more afterwards because this write is itself answered by a
    // frame.
    EXPECT_EQ(link.SdoWriteIndex(0x1014, 0, 0x800000C1, 4, false), 0);
    fromNode.clear();
    errors->raise(0x00147121);
    EXPECT_TRUE(fromNode.empty());
    EXPECT_EQ(errors->history(), std::vector<uint32_t>{0x00147121});
}

} // namespace
