// Unit type: the decision from the version text and the factory option word, the label's click
// cycle, and which objects a firmware version or unit type lacks.
#include <functional>
#include <QMouseEvent>

#include "app/indexgrid.h"
#include "app/indexsupport.h"
#include "fixture.h"
#include "sim/node/simdrive.h"

namespace {

struct DecisionCase {
    const char* version;
    uint32_t options; // 5001h.1
    bool optionsMissing;
    const char* unitType;
    const char* modelSize; // "?" : left as it was
    bool nodeAndBaud;
    bool torque;           // CmdHybrid, grid row 15, mode button "4"
    bool boost;            // grid rows 18 and 19
};

const DecisionCase kDecisions[] = {
    // The boost rows start hidden: only V6 and V7 units show them (unless option bit 40h is set).
    {"V7.23.4", 0x00, false, "ZRK_Open_Loop", "23", true, false, true},
    {"V7.23.4", 0x44, false, "ZRK_Closed_Loop", "23", true, true, false},
    {"V6.1", 0x06, false, "ZRK_Closed_Loop", "17", true, true, true},
    {"V7.0", 0x01, false, "ZRK_Open_Loop", "34", true, false, true},
    {"V7.0", 0x03, false, "ZRK_Open_Loop", "23", true, false, true},
    {"V9.20", 0x06, false, "WPL", "17", true, false, false}, // bit 4 does not count on V9
    {"V5.45", 0x100, false, "Torvex", "?", false, false, false},
    {"V5.45", 0x06, false, "Hybrid", "?", false, true, false},
    {"", 0x00, false, "Hybrid", "?", false, true, false},
    {"v7.1", 0x100, false, "Torvex", "?", false, false, false}, // lower case is no V7 unit
    {"V10.2", 0x04, false, "Hybrid", "?", false, true, false},
    // An aborted option read yields 123456 (1E240h: bit 40h set, bits 4 and 100h clear).
    {"V7.2", 0, true, "ZRK_Open_Loop", "23", true, false, false},
};

struct DecisionTest : ProgramFixture, ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, DecidesAndAdaptsTheMainWindow)
{
    const DecisionCase& c = GetParam();
    Form1& f = f1();
    f.show();
    openPort();
    // Start from the opposite of what is expected, so every control has to be set.
    f.CmdNodeAndBaud->setVisible(!c.nodeAndBaud);
    f.grid->setRowVisible(15, !c.torque);
    f.CmdHybrid->setVisible(!c.torque);
    f.Cmd6060[4]->setVisible(!c.torque);
    f.grid->setRowVisible(18, false);
    f.grid->setRowVisible(19, false);
    app->st.glbModelSize = QStringLiteral("?");
    if (c.optionsMissing) drive->od().remove(0x5001, 1);
    else drive->od().set(0x5001, 1, c.options);
    app->st.glbVersion = QString::fromLatin1(c.version);
    app->st.glbUnitType.clear();

    app->DetermineUnitType();

    EXPECT_EQ(app->st.glbUnitType, QString::fromLatin1(c.unitType));
    EXPECT_EQ(app->st.glbModelSize, QString::fromLatin1(c.modelSize));
    EXPECT_EQ(app->st.glbFactoryConfig, c.optionsMissing ? 123456 : static_cast<int32_t>(c.options));
    EXPECT_EQ(!f.CmdNodeAndBaud->isHidden(), c.nodeAndBaud);
    EXPECT_EQ(!f.CmdHybrid->isHidden(), c.torque);
    EXPECT_EQ(!f.Cmd6060[4]->isHidden(), c.torque);
    for (QWidget* w : {static_cast<QWidget*>(f.LabelIdx[15]), static_cast<QWidget*>(f.TextOfIndex[15]),
                       static_cast<QWidget*>(f.LabelOfIdx[15])})
        EXPECT_EQ(!w->isHidden(), c.torque);
    for (int k : {18, 19}) {
        EXPECT_EQ(!f.TextOfIndex[k]->isHidden(), c.boost) << k;
        EXPECT_EQ(!f.LabelIdx[k]->isHidden(), c.boost) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, DecisionTest, ::testing::ValuesIn(kDecisions));

TEST_F(ProgramFixture, CycleReadingDecidesOnceAndShowsItOnTheNextPass)
{
    drive->setVersion("V7.23.4");
    drive->od().set(0x5001, 1, 0x04);
    f1().show();
    openPort();
    f1().CheckMonitorSdo->setChecked(true);
    app->maxPasses = 2;
    app->PollCanBus();
    EXPECT_EQ(app->st.glbVersion, QStringLiteral("V7.23.4"));
    EXPECT_EQ(app->st.glbUnitType, QStringLiteral("ZRK_Closed_Loop"));
    EXPECT_EQ(f1().Label8glbUnitType->text(), QStringLiteral(" UnitType ZRK_Closed_Loop"));

    // Once known, the unit type stays: no further option read, even when the drive changes.
    drive->od().set(0x5001, 1, 0);
    takeSent();
    app->maxPasses = 1;
    app->PollCanBus();
    for (const CanMsg& m : takeSent())
        EXPECT_FALSE(m.ID == 0x641 && m.DATA[1] == 0x01 && m.DATA[2] == 0x50) << "5001h read again";
    EXPECT_EQ(app->st.glbUnitType, QStringLiteral("ZRK_Closed_Loop"));
}


// The unit type is decided from a version the drive gave, never from a version read that got no
// reply (a drive still restarting): that pass leaves it empty and the next one decides.
TEST_F(ProgramFixture, UnitTypeWaitsForAnAnsweredVersionRead)
{
    struct Case {
        const char* name;
        bool retickDuringTheWait;
    } cases[] = {{"silent drive", false}, {"ticked again while the version read waits", true}};
    f1().show();
    openPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive->setVersion("V7.23.4");
        drive->od().set(0x5001, 1, 0);
        if (f1().CheckMonitorSdo->isChecked()) f1().CheckMonitorSdo->click();
        drive->sdoSilentRequests = -1;
        f1().CheckMonitorSdo->click();
        int doEvents = 0;
        if (c.retickDuringTheWait) {
            pump.onDoEvents = [&] {
                if (++doEvents != 3) return;
                f1().CheckMonitorSdo->click();
                f1().CheckMonitorSdo->click();
            };
        }
        app->maxPasses = 1;
        app->PollCanBus();
        pump.onDoEvents = nullptr;
        EXPECT_TRUE(f1().CheckMonitorSdo->isChecked());
        EXPECT_EQ(app->st.glbUnitType, QString());

        drive->sdoSilentRequests = 0;
        app->PollCanBus();
        EXPECT_EQ(app->st.glbUnitType, QStringLiteral("ZRK_Open_Loop"));
    }

    // An answered empty version text decides as any other text does.
    drive->setVersion("");
    f1().CheckMonitorSdo->click();
    f1().CheckMonitorSdo->click();
    app->PollCanBus();
    EXPECT_EQ(app->st.glbUnitType, QStringLiteral("Hybrid"));
}

// Only a version read that ended as the drive meant it to decides: a read broken off after the
// drive took it (a drive restarting in the middle of the segments) decides nothing and the next
// pass reads again; the drive's own refusal of the read decides as an empty version does.
TEST_F(ProgramFixture, UnitTypeIsDecidedOnlyFromAVersionReadThatEndedAsTheDriveMeantIt)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* decided; // by the pass with the fault
    };
    const Case cases[] = {
        {"segment aborted", [this] { drive->sdoAbortAtSegment = 1; }, ""},
        {"segment unanswered",
         [this] { bus.replyFilter = [](CanMsg& m) { return !(m.ID == 0x5C1 && (m.DATA[0] & 0xE0) == 0x00); }; }, ""},
        {"read refused by the drive",
         [this] { drive->od().find(0x100A, 0)->readGate = [] { return sim::Abort::NoObject; }; }, "Hybrid"},
    };
    f1().show();
    openPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive->setVersion("V7.23.4"); // more than four characters: a segmented upload
        drive->od().set(0x5001, 1, 0);
        if (f1().CheckMonitorSdo->isChecked()) f1().CheckMonitorSdo->click();
        f1().CheckMonitorSdo->click();
        c.fault();
        app->maxPasses = 1;
        app->PollCanBus();
        EXPECT_EQ(app->st.glbUnitType, QString::fromLatin1(c.decided));

        drive->sdoAbortAtSegment = 0;
        bus.replyFilter = nullptr;
        drive->od().find(0x100A, 0)->readGate = nullptr;
        app->PollCanBus();
        EXPECT_EQ(app->st.glbVersion, QStringLiteral("V7.23.4"));
        EXPECT_EQ(app->st.glbUnitType, QString::fromLatin1(*c.decided ? c.decided : "ZRK_Open_Loop"));
    }
}

TEST_F(ProgramFixture, UnitTypeLabelClickCycles)
{
    struct Step {
        const char* before;
        const char* after;
    };
    const Step steps[] = {
        {"Torvex", "Hybrid"},          {"Hybrid", "ZRK_Open_Loop"}, {"ZRK_Open_Loop", "ZRK_Closed_Loop"},
        {"ZRK_Closed_Loop", "WPL"},    {"WPL", "Torvex"},           {"", ""},
        {"ZRK", "ZRK"},
    };
    f1().show();
    for (const Step& s : steps) {
        app->st.glbUnitType = QString::fromLatin1(s.before);
        app->st.glbModelSize = QStringLiteral("34");
        const bool torqueShown = !f1().CmdHybrid->isHidden();
        ClickWidget(f1().Label8glbUnitType);
        EXPECT_EQ(app->st.glbUnitType, QString::fromLatin1(s.after)) << s.before;
        EXPECT_EQ(app->st.glbModelSize, QStringLiteral("34"));
        EXPECT_EQ(!f1().CmdHybrid->isHidden(), torqueShown);
    }
}

struct SupportCase {
    const char* version;
    const char* unitType;
    uint32_t index;
    int sub;
    bool supported;
};

const SupportCase kSupport[] = {
    // empty version: every version row holds
    {"", "", 0x2004, 0, false},
    {"", "", 0x60C2, 0, false},
    {"", "", 0x6081, 0, true}, // in no row
    // row 1 uses less-or-equal
    {"V5.27", "", 0x606C, 0, false},
    {"V5.27.1", "", 0x606C, 0, true},
    {"V5.27.1", "", 0x2031, 0, false},
    // the others use less-than
    {"V5.29", "", 0x2031, 0, true},
    {"V5.29", "", 0x2007, 0, false},
    {"V5.37", "", 0x6084, 0, true},
    {"V5.36.9", "", 0x6085, 0, false},
    {"V5.45", "", 0x60C2, 0, true},
    {"V5.44", "", 0x2038, 1, false},
    // versions compared as text
    {"V10.1", "", 0x2004, 0, false},
    {"V10.1", "", 0x60C2, 0, false},
    {"v5.00", "", 0x2004, 0, true},
    {"V6.", "", 0x60C2, 0, true},
    {"V7.23.4", "", 0x6502, 0, true},
    // sub-index rules
    {"V5.32", "", 0x2008, 1, false},
    {"V5.33", "", 0x2008, 1, true},
    {"V5.33", "", 0x2008, 2, false},
    {"V5.43", "", 0x2008, 2, true},
    {"V5.30", "", 0x2002, 4, false},
    {"V5.30", "", 0x2002, 3, true},
    {"V5.30", "", 0x0501, 0, false},
    {"V5.30", "", 0x5001, 1, true},
    // unit types
    {"V7.23.4", "Hybrid", 0x2032, 0, false},
    {"V7.23.4", "Torvex", 0x2032, 0, true},
    {"V9.1", "Torvex", 0x2701, 0, false},
    {"V5.46", "Hybrid", 0x2702, 0, false},
    {"V5.47", "Hybrid", 0x2703, 0, true},
    {"V5.30", "ZRK_Open_Loop", 0x2701, 0, true},
    {"V5.48", "Hybrid", 0x6071, 0, false},
    {"V5.49", "Hybrid", 0x6071, 0, true},
    {"V5.30", "WPL", 0x6071, 0, true},
    {"V5.30", "Torvex", 0x5161, 3, false},
};

TEST(IndexSupport, VersionAndUnitTypeTable)
{
    for (const SupportCase& c : kSupport)
        EXPECT_EQ(IsIndexSupported(QString::fromLatin1(c.version), QString::fromLatin1(c.unitType), c.index, c.sub),
                  c.supported)
            << c.version << " " << c.unitType << " " << std::hex << c.index << "." << c.sub;
}

} // namespace
