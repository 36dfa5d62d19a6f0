// The grid options of the motion and factory windows, seen through the windows as the user opens
// them from the main window: which captions toggle the display on a click, the Read buttons, the
// reads that wait for cycle reading, and what becomes of an entry when its window closes.
#include <QPushButton>

#include "app/indexgrid.h"
#include "fixture.h"
#include "sim/node/presets.h"
#include "window_input.h"

namespace {

struct GridWindows : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        openPort();
        f1().CheckMonitorSdo->setChecked(true); // ticking it empties version and unit type
        sim::ApplyPreset(*drive, sim::UnitModel::ZRK_Closed_Loop);
        app->st.glbVersion = QString::fromLatin1(sim::PresetOf(sim::UnitModel::ZRK_Closed_Loop).version);
        app->st.glbUnitType = QStringLiteral("ZRK_Closed_Loop");
    }
    // Opens window n with its main-window button; its grid.
    IndexGrid* open(const char* button, int n)
    {
        ClickWidget(f1().findChild<QPushButton*>(QString::fromLatin1(button)));
        VForm& w = app->forms.get(n);
        EXPECT_TRUE(w.isVisible()) << button;
        return w.findChild<IndexGrid*>();
    }
    static int rowOf(IndexGrid* g, const char* address)
    {
        for (int k = 0; k < g->rowCount(); ++k)
            if (g->LabelIdx[k]->text() == QLatin1String(address)) return k;
        ADD_FAILURE() << "no row " << address;
        return 0;
    }
    static uint32_t indexOf(const char* address) { return QString::fromLatin1(address).mid(3, 4).toUInt(nullptr, 16); }
    static int subOf(const char* address) { return QString::fromLatin1(address).mid(9, 1).toInt(); }
};

TEST_F(GridWindows, CaptionClickTogglesTheDisplayOnlyWhereTheWindowHasTheHandler)
{
    struct Case {
        const char* button;
        int window;
        const char* address;
        uint32_t value;
        const char* caption;       // as designed
        const char* afterClick;    // caption after the user's click
        const char* shownAfterTurn; // the value as the next turn shows it
    } cases[] = {
        // the homing, factory and factor group windows keep their flags as designed
        {"Cmd1DisplayIOwindow", 4, "Idx2009h.0", 3, "h Out2,1 Fault Latch", "h Out2,1 Fault Latch", "03"},
        {"Cmd1_MotorConfiguration", 7, "Idx5303h.1", 0x1234, "h Memory Address", "h Memory Address", "00001234"},
        {"CmdFactorGroup", 14, "Idx6092h.1", 10, "d Feed", "d Feed", "10"},
        // the other grid windows toggle
        {"CmdPosVelCntrl", 11, "Idx6081h.0", 10, "d Profile Velocity", "h Profile Velocity", "0000000A"},
        {"CmdEncoderStepperIn", 36, "Idx6081h.0", 10, "d Profile Velocity", "h Profile Velocity", "0000000A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        IndexGrid* g = open(c.button, c.window);
        ASSERT_NE(g, nullptr);
        const int k = rowOf(g, c.address);
        drive->od().set(indexOf(c.address), subOf(c.address), c.value);
        ASSERT_EQ(g->LabelOfIdx[k]->text(), QString::fromLatin1(c.caption));
        ClickWidget(g->LabelOfIdx[k]);
        EXPECT_EQ(g->LabelOfIdx[k]->text(), QString::fromLatin1(c.afterClick));
        app->RefreshWindow(c.window);
        EXPECT_EQ(g->TextOfIndex[k]->text(), QString::fromLatin1(c.shownAfterTurn));
    }
}

TEST_F(GridWindows, ReadButtonsEndEditingAndReReadEveryRow)
{
    struct Case {
        const char* button;
        int window;
        const char* readButton;
        const char* address;
        const char* typed; // "\n" at the end: the user pressed Enter, a write waits
    } cases[] = {
        {"CmdPosVelCntrl", 11, "Cmd11Read", "Idx607Ah.0", "123"},
        {"CmdPosVelCntrl", 11, "Cmd11Read", "Idx6081h.0", "77\n"},
        {"CmdFactorGroup", 14, "Cmd14Read", "Idx6092h.1", "123"},
        {"CmdFactorGroup", 14, "Cmd14Read", "Idx608Fh.1", "77\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.readButton) + " " + c.address);
        IndexGrid* g = open(c.button, c.window);
        ASSERT_NE(g, nullptr);
        const int k = rowOf(g, c.address);
        const uint32_t index = indexOf(c.address);
        const int sub = subOf(c.address);
        drive->od().set(index, sub, 500);
        app->RefreshWindow(c.window);
        ASSERT_EQ(g->TextOfIndex[k]->text(), QStringLiteral("500"));

        g->TextOfIndex[k]->clear();
        TypeKeys(g->TextOfIndex[k], QString::fromLatin1(c.typed));
        if (!QString::fromLatin1(c.typed).endsWith(u'\n')) {
            app->RefreshWindow(c.window);
            EXPECT_EQ(g->TextOfIndex[k]->text(), QString::fromLatin1(c.typed)) << "a cell being edited is not polled";
        }
        ClickWidget(app->forms.get(c.window).findChild<QPushButton*>(QString::fromLatin1(c.readButton)));
        for (int r = 0; r < g->rowCount(); ++r) EXPECT_EQ(g->state(r), u'R') << r;
        takeSent();
        app->RefreshWindow(c.window);
        const auto sent = takeSent();
        EXPECT_EQ(g->TextOfIndex[k]->text(), QStringLiteral("500"));
        EXPECT_EQ(drive->od().get(index, sub), 500u);
        for (const CanMsg& m : sent) EXPECT_FALSE(isDownload(m, index, sub));
        int reads = 0;
        for (const CanMsg& m : sent) reads += m.ID == 0x641 && m.DATA[0] == 0x40;
        EXPECT_GE(reads, g->rowCount()) << "every row read again";
    }
}

TEST_F(GridWindows, EncoderInWindowReadsOnlyWhileCycleReadingIsTicked)
{
    IndexGrid* g = open("CmdEncoderStepperIn", 36);
    ASSERT_NE(g, nullptr);
    const int velocityRow = rowOf(g, "Idx6081h.0");
    drive->od().set(0x607C, 0, 44);
    app->RefreshWindow(36);
    RetypeText(g->TextOfIndex[velocityRow], QStringLiteral("2500"));
    // The user clears cycle reading while the turn waits for the minimum limit.
    pump.onDoEvents = [&] {
        if (!bus.sent.empty() && isUploadRequest(bus.sent.back(), 0x607D, 1)) f1().CheckMonitorSdo->setChecked(false);
    };
    drive->od().set(0x607C, 0, 55);
    takeSent();
    app->RefreshWindow(36);
    pump.onDoEvents = nullptr;
    const auto sent = takeSent();
    auto uploads = [&](uint32_t index, int sub) {
        int n = 0;
        for (const CanMsg& m : sent) n += isUploadRequest(m, index, sub);
        return n;
    };
    EXPECT_EQ(uploads(0x607D, 1), 1);
    EXPECT_EQ(uploads(0x607D, 2), 0);
    EXPECT_EQ(uploads(0x607C, 0), 0);
    EXPECT_EQ(uploads(0x6081, 0), 0);
    EXPECT_EQ(g->TextOfIndex[rowOf(g, "Idx607Ch.0")]->text(), QStringLiteral("44")) << "not read again";
    EXPECT_EQ(drive->od().get(0x6081, 0), 2500u) << "the write is not gated";
    EXPECT_EQ(g->state(velocityRow), u'R');
    EXPECT_EQ(g->TextOfIndex[velocityRow]->text(), QStringLiteral("2500"));
}

// The position/velocity window opened with its main-window button, its profile velocity row read
// as 500; then the user enters 7 into the row (the row waits to be written).
struct EntryWaiting : GridWindows {
    QPushButton* button = nullptr;
    VForm* w = nullptr;
    IndexGrid* g = nullptr;
    int k = 0;
    QLineEdit* cell = nullptr;

    void SetUp() override
    {
        GridWindows::SetUp();
        button = f1().findChild<QPushButton*>(QStringLiteral("CmdPosVelCntrl"));
        UserClick(button);
        w = &app->forms.get(11);
        ASSERT_TRUE(w->isVisible());
        g = w->findChild<IndexGrid*>();
        k = rowOf(g, "Idx6081h.0");
        cell = g->TextOfIndex[k];
        drive->od().set(0x6081, 0, 500);
        app->RefreshWindow(11);
        ASSERT_EQ(cell->text(), QStringLiteral("500"));
        UserClick(cell);
        UserKey(cell, Qt::Key_A, Qt::ControlModifier);
        UserTypes(cell, QStringLiteral("7\n"));
        ASSERT_EQ(g->state(k), u'W');
    }
};

// The window closed before the entry was written; the drive's value changed meanwhile; the window
// opened again. The entry is not written on the new opening: the drive keeps its value and the
// row shows it.
struct ClosedEntryCase {
    const char* name;
    bool duringTurn;      // the window is closed while its turn reads an earlier row, else before the turn
    bool cycleReadingOff; // the user unticks cycle reading after the entry, and ticks it after reopening
};

const ClosedEntryCase kClosedEntries[] = {
    {"closed while its turn reads an earlier row", true, false},
    {"closed before its turn", false, false},
    {"closed while cycle reading is off", false, true},
};

class ClosedEntry : public EntryWaiting, public ::testing::WithParamInterface<ClosedEntryCase> {};

TEST_P(ClosedEntry, IsNotWrittenWhenTheWindowOpensAgain)
{
    const ClosedEntryCase& c = GetParam();
    SCOPED_TRACE(c.name);
    QCheckBox* cycleReading = f1().CheckMonitorSdo;
    if (c.cycleReadingOff) {
        UserClick(cycleReading, CheckBoxSquare(cycleReading));
        ASSERT_FALSE(cycleReading->isChecked()) << "the user unticked cycle reading";
    }
    const auto close = [&] { QWindowSystemInterface::handleCloseEvent<wsinput::Async>(w->windowHandle()); };
    if (c.duringTurn) {
        bus.replyDelayMs = 20;
        bool closed = false;
        pump.onDoEvents = [&] {
            if (!closed && !bus.sent.empty() && isUploadRequest(bus.sent.back(), 0x6064, 0)) {
                closed = true;
                close();
            }
        };
        app->RefreshWindow(11);
        pump.onDoEvents = nullptr;
        bus.replyDelayMs = 0;
        ASSERT_TRUE(closed);
    } else {
        close();
        pump.DoEvents();
    }
    ASSERT_FALSE(w->isVisible());
    ASSERT_EQ(drive->od().get(0x6081, 0), 500u) << "not written before the window closed";

    drive->od().set(0x6081, 0, 9);
    takeSent();
    UserClick(button);
    ASSERT_TRUE(w->isVisible());
    if (c.cycleReadingOff) UserClick(cycleReading, CheckBoxSquare(cycleReading));
    ASSERT_TRUE(cycleReading->isChecked());
    app->maxPasses = 29; // a round of the refresh cycle: every window's turn
    app->PollCanBus();
    for (const CanMsg& m : takeSent()) EXPECT_FALSE(isDownload(m, 0x6081, 0)) << "the entry was written";
    EXPECT_EQ(drive->od().get(0x6081, 0), 9u);
    EXPECT_EQ(cell->text(), QStringLiteral("9"));
    EXPECT_EQ(g->state(k), u'R');
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedEntry, ::testing::ValuesIn(kClosedEntries),
                         [](const ::testing::TestParamInfo<ClosedEntryCase>& i) { return std::to_string(i.index); });

// A window minimized, not closed, keeps its turns: the entry waiting is written.
TEST_F(EntryWaiting, OfAMinimizedWindowIsWritten)
{
    wsinput::State(w, Qt::WindowMinimized);
    pump.DoEvents();
    ASSERT_TRUE(w->isMinimized());
    app->RefreshWindow(11);
    EXPECT_EQ(drive->od().get(0x6081, 0), 7u);
    EXPECT_EQ(cell->text(), QStringLiteral("7"));
}

} // namespace
