// A procedure that a click starts is made of groups of transfers that belong together; a click or
// key the user makes while it runs waits for the group it came in, and runs before the next group
// begins, as it does while cycle reading refreshes a window: it never waits for the procedure's
// end. Every click here is made through the window system's queue, the procedure's own one too.
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <tuple>

#include "fixture.h"
#include "window_input.h"
#include "windows/motion/form10.h"
#include "windows/profile/form5.h"

namespace {

// The main window shown and active on the simulated drive, the port open.
struct MainWindowOpen : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        openPort();
        wsinput::Activate(&f1());
        pump.DoEvents();
    }
};

// The main window on the simulated drive, the port open. While a procedure runs, the user clicks
// "CAN_Status" as the program sends a frame, and again as soon as that click has run: each click
// comes while a group waits for its reply (or at least has begun), at every point of the
// procedure in turn, up to its 400th frame (a dump repeats the same group thousands of times).
constexpr long kClickedFrames = 400;

struct ClickDuringProcedure : MainWindowOpen {
    // What a click went through before its handler ran: the time (fake ms) and the groups of
    // transfers that began meanwhile.
    struct Wait {
        double ms;
        long groups;
        long frame;   // the frame (of the procedure's, counted from 1) the click came at
        long ranAt;   // the frames sent when it ran
    };
    std::vector<Wait> waits;
    bool clickWaits = false;
    double clickedMs = 0;
    long clickedGroups = 0;
    long clickedFrame = 0;
    long frames = 0;

    void SetUp() override
    {
        MainWindowOpen::SetUp();
        QObject::connect(f1().CAN_StatusKey, &QPushButton::clicked, f1().CAN_StatusKey, [this] {
            if (!clickWaits) return;
            clickWaits = false;
            waits.push_back({clock.peekMonotonic() * 1000 - clickedMs, pump.groups - clickedGroups, clickedFrame, frames});
        });
    }
    // Runs `procedure` (the user's click on its button, or a turn of the tick); the drive answers,
    // or stays silent.
    void clickWhile(const std::function<void()>& procedure, bool silent)
    {
        if (silent) bus.replyFilter = [](CanMsg&) { return false; };
        bus.onProgramFrame = [this](const CanMsg&) {
            ++frames;
            if (clickWaits || frames > kClickedFrames) return;
            clickWaits = true;
            clickedMs = clock.peekMonotonic() * 1000;
            clickedGroups = pump.groups;
            clickedFrame = frames;
            wsinput::Click(f1().CAN_StatusKey);
        };
        procedure();
        bus.onProgramFrame = nullptr;
        pump.DoEvents(); // the tick's next pump: a click still waiting runs now
        bus.replyFilter = nullptr;
    }
    const Wait& longest() const
    {
        return *std::max_element(waits.begin(), waits.end(), [](const Wait& a, const Wait& b) { return a.ms < b.ms; });
    }
};

struct ClickedProcedure {
    const char* name;
    std::function<void(ClickDuringProcedure&)> run; // what the user does to start it, prepared
};

void PrintTo(const ClickedProcedure& p, std::ostream* out) { *out << p.name; }

void UserStarts(ClickDuringProcedure& t, QWidget* button)
{
    wsinput::Activate(button);
    wsinput::Click(button);
    t.pump.DoEvents();
}

const ClickedProcedure kClickedProcedures[] = {
    {"Read Parameters and Save to File", [](ClickDuringProcedure& t) { UserStarts(t, t.f1().Cmd1_StoreSetup); }},
    {"Store To NVM", [](ClickDuringProcedure& t) { UserStarts(t, t.f1().Cmd1SaveWindow); }},
    {"ReStore Defaults", [](ClickDuringProcedure& t) { UserStarts(t, t.f1().Cmd1LoadWindow); }},
    {"Save/Restore Parameters: Save to NVM",
     [](ClickDuringProcedure& t) {
         auto& f5 = t.app->forms.as<Form5>(5);
         f5.show();
         UserStarts(t, f5.Cmd5_SaveToNVM);
         f5.hide();
     }},
    {"SequenceTest",
     [](ClickDuringProcedure& t) {
         t.dialogs.defaultAnswer = MsgBoxResult::Cancel; // a round that fails ends the test
         UserStarts(t, t.f1().Cmd_SequenceTest);
     }},
    {"Read Ram", [](ClickDuringProcedure& t) { UserStarts(t, t.f1().CmdReadRam); }},
    {"Read Nvm Flash", [](ClickDuringProcedure& t) { UserStarts(t, t.f1().CmdReadNvmFlash); }},
    {"Read Ram Renesas", [](ClickDuringProcedure& t) { UserStarts(t, t.f1().CmdReadRamRenesas); }},
    {"Operation_Toggle", [](ClickDuringProcedure& t) { UserStarts(t, t.f1().cmdOperToggle); }},
    {"device control: Switch On + Enable Operation",
     [](ClickDuringProcedure& t) {
         auto& f10 = t.app->forms.as<Form10>(10);
         f10.show();
         UserStarts(t, f10.CmdDsp402[1]);
         f10.hide();
     }},
    // The exercise cycle's moves are made by the main window's turns of the tick.
    {"exercise cycle",
     [](ClickDuringProcedure& t) {
         t.f1().Text1CycleTimeS->setText(QStringLiteral("0")); // a move on every turn
         t.drive->od().set(0x6060, 0, 1); // profile position
         t.drive->od().set(0x6061, 0, 1);
         UserStarts(t, t.f1().Cmd1Exercise);
         t.f1().CheckMonitorSdo->setChecked(true);
         t.app->maxPasses = 6;
         t.app->PollCanBus();
         t.f1().CheckMonitorSdo->setChecked(false);
     }},
};

struct ClickDuring : ClickDuringProcedure, ::testing::WithParamInterface<std::tuple<ClickedProcedure, bool>> {};

TEST_P(ClickDuring, AProcedureRunsAClickMadeDuringItBeforeItsNextGroup)
{
    const auto& [procedure, silent] = GetParam();
    ASSERT_NO_FATAL_FAILURE(clickWhile([&] { procedure.run(*this); }, silent));
    ASSERT_FALSE(waits.empty()) << "no click during the procedure";
    EXPECT_FALSE(clickWaits) << "a click never ran";
    for (const Wait& w : waits)
        EXPECT_EQ(w.groups, 0) << "a click at frame " << w.frame << " of " << frames << " ran after " << w.groups
                               << " more groups, " << w.ms << " ms later (" << w.ranAt << " frames sent by then)";
    // The figures, for the record (--gtest_output=xml): the longest wait of a click.
    RecordProperty("frames", int(frames));
    RecordProperty("clicks", int(waits.size()));
    RecordProperty("longest_wait_ms", QString::number(longest().ms, 'f', 1).toStdString());
    RecordProperty("longest_wait_at_frame", int(longest().frame));
    RecordProperty("longest_wait_ran_at_frame", int(longest().ranAt));
}

INSTANTIATE_TEST_SUITE_P(Procedures, ClickDuring, ::testing::Combine(::testing::ValuesIn(kClickedProcedures), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ClickedProcedure, bool>>& i) {
                             std::string name = std::get<0>(i.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + (std::get<1>(i.param) ? "_silent_drive" : "_answering_drive");
                         });

// --- what the user's input between two groups may do ------------------------------------------

// The main window on the simulated drive, the port open: the user starts a long procedure with a
// click and, as the program sends its `at`-th frame, does something else in the main window.
struct BetweenGroups : MainWindowOpen {
    void run(QWidget* button, int at, const std::function<void(BetweenGroups&)>& input)
    {
        takeSent();
        int frames = 0;
        bus.onProgramFrame = [&](const CanMsg&) {
            if (++frames == at) input(*this);
        };
        wsinput::Click(button);
        pump.DoEvents();
        bus.onProgramFrame = nullptr;
        pump.DoEvents();
    }
    // The SDO requests sent, by node (their identifier) and kind (upload requests of index `index`).
    long uploads(uint32_t id, uint32_t index) const
    {
        return std::count_if(bus.sent.begin(), bus.sent.end(), [&](const CanMsg& m) {
            return m.ID == id && m.DATA[0] == 0x40 && (index == 0 || uint32_t(m.DATA[1] | (m.DATA[2] << 8)) == index);
        });
    }
};

void ClickClose(BetweenGroups& t) { wsinput::Click(t.f1().CAN_CloseKey); }
void EnterNode7(BetweenGroups& t)
{
    wsinput::Click(t.f1().Text1_NodeId);
    wsinput::SelectAllAndType(QStringLiteral("7\n"));
}

struct BetweenGroupsCase {
    const char* name;
    QPushButton* Form1::*button;
    std::function<void(BetweenGroups&)> input;
    std::function<void(BetweenGroups&)> outcome;
};

void PrintTo(const BetweenGroupsCase& c, std::ostream* out) { *out << c.name; }

void ClosedAfterwards(BetweenGroups& t)
{
    EXPECT_TRUE(t.f1().Label2->text().startsWith(QStringLiteral("Closed"))) << t.f1().Label2->text().toStdString();
    EXPECT_EQ(t.app->st.CloseAfterPass, false);
}

const BetweenGroupsCase kBetweenGroups[] = {
    {"CAN_Close during Read Parameters and Save to File: the reads go on, then the port closes",
     &Form1::Cmd1_StoreSetup, ClickClose,
     [](BetweenGroups& t) {
         EXPECT_EQ(t.uploads(0x641, 0), 44);
         EXPECT_EQ(t.link().glbNoReplyTimeouts, 0);
         ClosedAfterwards(t);
     }},
    {"a node id entered during Read Parameters and Save to File takes effect after the reads",
     &Form1::Cmd1_StoreSetup, EnterNode7,
     [](BetweenGroups& t) {
         EXPECT_EQ(t.uploads(0x641, 0), 44);
         EXPECT_EQ(t.uploads(0x607, 0), 0);
         EXPECT_EQ(t.link().glbNodeId, 7);
     }},
    {"CAN_Close during Read Ram: the dump reads every address, then the port closes", &Form1::CmdReadRam, ClickClose,
     [](BetweenGroups& t) {
         EXPECT_EQ(t.uploads(0x641, 0x5302), 4096);
         EXPECT_EQ(t.link().glbNoReplyTimeouts, 0);
         ClosedAfterwards(t);
     }},
    {"a node id entered during Read Ram takes effect after the dump", &Form1::CmdReadRam, EnterNode7,
     [](BetweenGroups& t) {
         EXPECT_EQ(t.uploads(0x641, 0x5302), 4096);
         EXPECT_EQ(t.uploads(0x607, 0), 0);
         EXPECT_EQ(t.link().glbNodeId, 7);
     }},
    {"CAN_Close during SequenceTest: every round passes, then the port closes", &Form1::Cmd_SequenceTest, ClickClose,
     [](BetweenGroups& t) {
         EXPECT_TRUE(t.dialogs.shown.isEmpty()) << t.dialogs.shown.join(QLatin1Char('|')).toStdString();
         ClosedAfterwards(t);
     }},
};

struct BetweenGroupsOf : BetweenGroups, ::testing::WithParamInterface<BetweenGroupsCase> {};

TEST_P(BetweenGroupsOf, TheRunningProcedureIsNotBroken)
{
    const BetweenGroupsCase& c = GetParam();
    dialogs.defaultAnswer = MsgBoxResult::Cancel;
    ASSERT_NO_FATAL_FAILURE(run(f1().*c.button, 3, c.input));
    c.outcome(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, BetweenGroupsOf, ::testing::ValuesIn(kBetweenGroups),
                         [](const ::testing::TestParamInfo<BetweenGroupsCase>& i) { return std::to_string(i.index); });

} // namespace

// --- several inputs held in one group take effect in the order made -----------------------------

// The main window on the simulated drive, the port open, the device-control window shown: the user
// starts a procedure of the main window and, as it sends its first frame, clicks two or three
// buttons with bus work of their own (or a button, then enters a node id): all of them are held in
// that group, and their transfers go out in the order of the clicks.
struct HeldInOneGroup : MainWindowOpen {
    Form10* f10 = nullptr;
    void SetUp() override
    {
        MainWindowOpen::SetUp();
        f10 = &app->forms.as<Form10>(10);
        f10->show();
        pump.DoEvents();
    }
    // The control words written to 6040h on node `id` since the last takeSent, in order.
    std::vector<int> controlWords(uint32_t id = 0x641)
    {
        std::vector<int> words;
        for (const CanMsg& m : takeSent())
            if (m.ID == id && (m.DATA[0] & 0xE0) == 0x20 && m.DATA[1] == 0x40 && m.DATA[2] == 0x60) words.push_back(m.DATA[4] & 0x8F);
        return words;
    }
};

// A button the user clicks: a device-control transition (its row), or one of the main window's.
struct Button {
    int transition = -1;
    QPushButton* Form1::*main = nullptr;
};
constexpr Button kEnable{2}, kShutdown{0}, kSwitchOn{1};
const Button kToggle{-1, &Form1::cmdOperToggle}, kToggleBack{-1, &Form1::CmdOperToggleBack};

struct HeldInOneGroupCase {
    const char* name;
    QPushButton* Form1::*procedure;
    std::vector<Button> clicks; // clicked, in order
    std::vector<int> words;     // the control words written, in order (bits 0-3 and 7)
};

void PrintTo(const HeldInOneGroupCase& c, std::ostream* out) { *out << c.name; }

const HeldInOneGroupCase kHeldInOneGroup[] = {
    {"Store To NVM, then Switch On + Enable Operation and Shutdown", &Form1::Cmd1SaveWindow, {kEnable, kShutdown}, {0x0F, 0x0E}},
    {"Store To NVM, then Switch On + Enable Operation, Shutdown and Switch On", &Form1::Cmd1SaveWindow,
     {kEnable, kShutdown, kSwitchOn}, {0x0F, 0x0E, 0x07}},
    {"ReStore Defaults, then Switch On + Enable Operation and Shutdown", &Form1::Cmd1LoadWindow, {kEnable, kShutdown}, {0x0F, 0x0E}},
    {"ReStore Defaults, then Shutdown, Switch On and Switch On + Enable Operation", &Form1::Cmd1LoadWindow,
     {kShutdown, kSwitchOn, kEnable}, {0x06, 0x07, 0x0F}},
    {"Store To NVM, then Switch On + Enable Operation, Operation_Toggle and Toggle Back", &Form1::Cmd1SaveWindow,
     {kEnable, kToggle, kToggleBack}, {0x0F, 0x06, 0x0B}},
};

struct HeldInOneGroupOf : HeldInOneGroup, ::testing::WithParamInterface<HeldInOneGroupCase> {};

TEST_P(HeldInOneGroupOf, TheClicksTransfersGoOutInClickOrder)
{
    const HeldInOneGroupCase& c = GetParam();
    dialogs.defaultAnswer = MsgBoxResult::Cancel;
    takeSent();
    int frames = 0;
    bus.onProgramFrame = [&](const CanMsg&) {
        if (++frames != 1) return;
        for (const Button& b : c.clicks) {
            QPushButton* button = b.main ? f1().*b.main : f10->CmdDsp402[std::size_t(b.transition)];
            wsinput::Activate(button);
            wsinput::Click(button);
        }
    };
    wsinput::Click(f1().*c.procedure);
    pump.DoEvents();
    bus.onProgramFrame = nullptr;
    pump.DoEvents();
    EXPECT_EQ(controlWords(), c.words);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldInOneGroupOf, ::testing::ValuesIn(kHeldInOneGroup),
                         [](const ::testing::TestParamInfo<HeldInOneGroupCase>& i) { return std::to_string(i.index); });

// A click on Switch On + Enable Operation, then a node id entered, both held in Store To NVM's
// first group: the click's transfers go to the node in effect when it was made.
TEST_F(HeldInOneGroup, AClickThenANodeIdEntryHeldInOneGroupKeepTheirOrder)
{
    dialogs.defaultAnswer = MsgBoxResult::Cancel;
    takeSent();
    int frames = 0;
    bus.onProgramFrame = [&](const CanMsg&) {
        if (++frames != 1) return;
        wsinput::Activate(f10);
        wsinput::Click(f10->CmdDsp402[2]);
        wsinput::Activate(&f1());
        wsinput::Click(f1().Text1_NodeId);
        wsinput::SelectAllAndType(QStringLiteral("42\n"));
    };
    wsinput::Click(f1().Cmd1SaveWindow);
    pump.DoEvents();
    bus.onProgramFrame = nullptr;
    pump.DoEvents();
    EXPECT_EQ(controlWords(0x641), std::vector<int>{0x0F}) << "the click's write went to the node in effect when it was made";
    EXPECT_EQ(link().glbNodeId, 0x42); // (the box takes hexadecimal)
}
