// A request a window leaves for its next turn ends when the user closes the window. Each kind of
// request is asked twice as the user asks it (clicks, keys, Enter through the window system): once
// with the window left open, where the next round of the refresh cycle serves it and its frame goes
// on the bus; once with the window closed before its turn, opened again (or, for the homing
// window, left closed) and two rounds let run, where its frame must not go on the bus.
#include <functional>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/indexgrid.h"
#include "fixture.h"
#include "sim/node/presets.h"
#include "window_input.h"
#include "windows/hardware/form21.h"
#include "windows/hardware/form24.h"
#include "windows/motion/form10.h"
#include "windows/motion/form11.h"
#include "windows/motion/form4.h"
#include "windows/profile/form7.h"
#include "windows/profile/form8.h"
#include "trace/form9.h"

namespace {

struct WindowRequests : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        openPort();
        tickCycleReading(true); // ticking it empties version and unit type
        takeSent();
    }
    // The user ticks or unticks "Cycle Reading of Indexes" on its square.
    void tickCycleReading(bool on)
    {
        QCheckBox* box = f1().CheckMonitorSdo;
        if (box->isChecked() != on) UserClick(box, CheckBoxSquare(box));
        ASSERT_EQ(box->isChecked(), on);
    }
    void useUnit(sim::UnitModel model, const char* unitType)
    {
        sim::ApplyPreset(*drive, model);
        app->st.glbVersion = QString::fromLatin1(sim::PresetOf(model).version);
        app->st.glbUnitType = QString::fromLatin1(unitType);
    }
    // A round of the refresh cycle: every window's turn.
    void round()
    {
        app->maxPasses = 29;
        app->PollCanBus();
    }
    template <class T> T& form(int n) { return app->forms.as<T>(n); }
    // The user selects the text of a box, types `text` over it and presses Enter.
    static void enter(QWidget* box, const QString& text)
    {
        UserClick(box);
        UserKey(box, Qt::Key_A, Qt::ControlModifier);
        UserTypes(box, text + QStringLiteral("\n"));
    }
    // The user clicks into a drop-down list and steps with the arrow key to the next item, or from
    // the second item back to the first (the list shows the drive's value).
    static void pickNext(QComboBox* box)
    {
        const QString shown = box->currentText();
        UserClick(box);
        UserKey(box, box->findText(shown) == 1 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_NE(box->currentText(), shown) << "the user picked another item";
    }
};

// SDO downloads (expedited, segmented or block, their first frame) of the program to index:sub.
bool Download(const CanMsg& m, uint32_t index, int sub) { return isDownload(m, index, sub); }
// The byte written to the register window's byte sub-index (the expedited download's first data byte).
bool RegisterByte(const CanMsg& m, uint8_t mask) { return isDownload(m, 0x5302, 2) && (m.DATA[4] & mask) == mask; }

struct RequestCase {
    const char* name;
    int window;
    const char* button;                         // the main window's button that opens it
    std::function<void(WindowRequests&)> setUp; // the unit and the drive's state before the window opens
    std::function<void(WindowRequests&)> ask;   // the user's request
    std::function<bool(WindowRequests&, const CanMsg&)> frame; // a frame that serves it
    bool askedWithCycleReadingOff = false; // unticked while asking; ticked again once the window is closed
    bool reopened = true;                  // the window is opened again after its close
    std::function<void(WindowRequests&)> opened = nullptr; // the user's steps once the window first opens
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

void Zrk(WindowRequests& t) { t.useUnit(sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop"); }
// The register windows: a firmware with the register-window objects and a factory access code.
void Registers(WindowRequests& t)
{
    t.app->st.glbVersion = QStringLiteral("V7.23.4");
    t.drive->od().set(0x5007, 0, 7);
}
// The factory window: the access code that lets the drive take its writes.
void Factory(WindowRequests& t)
{
    Zrk(t);
    t.drive->od().set(0x5007, 0, 41730);
}
// The PDO window: RxPDO 1 maps the controlword.
void Pdo(WindowRequests& t)
{
    Zrk(t);
    t.drive->od().set(0x1600, 0, 1);
    t.drive->od().set(0x1600, 1, 0x60400010);
}

QPushButton* StateButton(Form10& w, const char* caption)
{
    for (QPushButton* b : w.CmdDsp402)
        if (b->text() == QLatin1String(caption)) return b;
    ADD_FAILURE() << "no button " << caption;
    return w.CmdDsp402[0];
}

// The device control window's option list of row k, its drive value 0.
RequestCase OptionRow(const char* name, int k)
{
    return {name, 10, "CmdDeviceCntrl",
            [](WindowRequests& t) {
                Zrk(t);
                for (uint32_t index : {0x605A, 0x605B, 0x605C, 0x605D, 0x605E, 0x6007, 0x2711, 0x2712})
                    t.drive->od().set(index, 0, 0);
                t.drive->od().set(0x2007, 1, 0);
            },
            [k](WindowRequests& t) { WindowRequests::pickNext(t.form<Form10>(10).ComboXXXXhX[k]); },
            [k](WindowRequests& t, const CanMsg& m) {
                const QString address = t.form<Form10>(10).LabelIdxXXXXhX[k]->text(); // "Idx605Ah.0"
                return Download(m, address.mid(3, 4).toUInt(nullptr, 16), address.mid(9, 1).toInt());
            }};
}

const RequestCase kRequests[] = {
    // device control
    {"SwitchOnAndEnableOperation", 10, "CmdDeviceCntrl", Zrk,
     [](WindowRequests& t) { UserClick(StateButton(t.form<Form10>(10), "Switch On + Enable Operation")); },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x6040, 0); }},
    {"EveryStateButton", 10, "CmdDeviceCntrl", Zrk,
     [](WindowRequests& t) {
         for (QPushButton* b : t.form<Form10>(10).CmdDsp402) UserClick(b);
     },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x6040, 0); }},
    OptionRow("QuickStopOption605A", 0),
    OptionRow("ShutdownOption605B", 1),
    OptionRow("DisableOperationOption605C", 2),
    OptionRow("HaltOption605D", 3),
    OptionRow("FaultReactionOption605E", 4),
    OptionRow("AbortConnectionOption6007", 5),
    OptionRow("InhibitSwitchReaction2007", 6),
    OptionRow("LockedRotorReaction2711", 7),
    OptionRow("FollowingErrorReaction2712", 8),
    // position and velocity status
    {"ModesOfOperationList6060", 11, "CmdPosVelCntrl",
     [](WindowRequests& t) {
         Zrk(t);
         t.drive->od().set(0x6060, 0, 1);
     },
     [](WindowRequests& t) { WindowRequests::pickNext(t.form<Form11>(11).Combo6060_Mode); },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x6060, 0); }},
    {"GridEntry6081", 11, "CmdPosVelCntrl", Zrk,
     [](WindowRequests& t) {
         IndexGrid* g = t.form<Form11>(11).findChild<IndexGrid*>();
         for (int k = 0; k < g->rowCount(); ++k)
             if (g->LabelIdx[k]->text() == QLatin1String("Idx6081h.0")) WindowRequests::enter(g->TextOfIndex[k], "7");
     },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x6081, 0); }},
    // homing and I/O
    {"HomingMethodList6098", 4, "Cmd1DisplayIOwindow",
     [](WindowRequests& t) {
         Zrk(t);
         t.drive->od().set(0x6098, 0, 17);
     },
     [](WindowRequests& t) { WindowRequests::pickNext(t.form<Form4>(4).Combo6098_HomingMode); },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x6098, 0); }},
    // The window's turn works hidden: never opened again, its request must still end. The first
    // click starts homing, the second (the caption then reads "Stop Homing") stops it.
    {"StartStopHomingWithCycleReadingOff", 4, "Cmd1DisplayIOwindow", Zrk,
     [](WindowRequests& t) { UserClick(t.form<Form4>(4).Cmd4_StartStopHoming); },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x6040, 0); }, true, false},
    // PDOs
    {"SendPdo", 8, "Cmd1DisplayPDOs", Pdo, [](WindowRequests& t) { UserClick(t.form<Form8>(8).CmdSendPdo1); },
     [](WindowRequests&, const CanMsg& m) { return m.ID == 0x241u; }},
    {"SendPdoRemoteRequest", 8, "Cmd1DisplayPDOs", Pdo,
     [](WindowRequests& t) { UserClick(t.form<Form8>(8).CmdSendPdo1AutoRtr); },
     [](WindowRequests&, const CanMsg& m) { return m.ID == 0x1C1u; }},
    {"PdoCell1400Sub2", 8, "Cmd1DisplayPDOs", Pdo,
     [](WindowRequests& t) { WindowRequests::enter(t.form<Form8>(8).Text1400h_PdoConsumComm[2], "254"); },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x1400, 2); }},
    // factory configuration
    {"FactoryOptionsBox5001", 7, "Cmd1_MotorConfiguration", Factory,
     [](WindowRequests& t) { WindowRequests::enter(t.form<Form7>(7).Text5001h1_ConfigOptions, "00000004"); },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x5001, 1); }},
    {"FactorySerialNumberBox5002", 7, "Cmd1_MotorConfiguration", Factory,
     [](WindowRequests& t) { WindowRequests::enter(t.form<Form7>(7).Text5002h1_AsciiSerialNumber, "SN42"); },
     [](WindowRequests&, const CanMsg& m) { return Download(m, 0x5002, 1); }},
    {"FactoryWrite", 7, "Cmd1_MotorConfiguration", Factory,
     [](WindowRequests& t) { UserClick(t.form<Form7>(7).Cmd500xh0Write); },
     [](WindowRequests&, const CanMsg& m) {
         for (uint32_t index = 0x5001; index <= 0x5005; ++index)
             if (Download(m, index, 1)) return true;
         return false;
     },
     false, true, [](WindowRequests& t) { UserClick(t.form<Form7>(7).Cmd500xh0Read); }},
    // message screen
    {"MessageScreenFrame", 9, "Command1",
     [](WindowRequests& t) {
         Zrk(t);
         Form9& w = t.form<Form9>(9);
         for (int k = 0; k < 8; ++k) w.TextTxMisc[k]->setText(QStringLiteral("0"));
         w.TextTxMisc[8]->setText(QStringLiteral("123")); // the identifier (hexadecimal)
         w.TextTxMisc[9]->setText(QStringLiteral("2"));
         w.TextTxMisc[10]->setText(QStringLiteral("0"));
     },
     [](WindowRequests& t) { UserClick(t.form<Form9>(9).CmdSendMsg[0]); },
     [](WindowRequests&, const CanMsg& m) { return m.ID == 0x123u; }},
    {"MessageScreenSync", 9, "Command1", Zrk, [](WindowRequests& t) { UserClick(t.form<Form9>(9).CmdSendMsg[3]); },
     [](WindowRequests&, const CanMsg& m) { return m.ID == 0x80u; }},
    {"MessageScreenScriptNotYetBegun", 9, "Command1",
     [](WindowRequests& t) {
         Zrk(t);
         t.form<Form9>(9).RichTextBox1_MsgBd[0]->setText(QStringLiteral("rd 2345 07"));
     },
     [](WindowRequests& t) { UserClick(t.form<Form9>(9).CmdSendScript); },
     [](WindowRequests&, const CanMsg& m) { return isUploadRequest(m, 0x2345, 7); }},
    // register windows
    {"VelocityStrobe", 24, "CmdQ7kReg", Registers,
     [](WindowRequests& t) { UserClick(t.form<Form24>(24).Cmd_Wr_Vstrobe[0]); },
     [](WindowRequests&, const CanMsg& m) { return isDownload(m, 0x5302, 2) && m.DATA[4] == 0x20; }},
    {"LeadLagUpdateOnce", 21, "CmdPlenor", Registers,
     [](WindowRequests& t) {
         QPushButton* b = t.form<Form21>(21).CmdUpdateLeadLag;
         UserClick(b); // "Update is On"
         UserClick(b); // "Update Once"
         ASSERT_EQ(b->text(), QStringLiteral("Update Once"));
     },
     [](WindowRequests&, const CanMsg& m) { return RegisterByte(m, 0x80); }},
    {"LeadLagUpdateOn", 21, "CmdPlenor", Registers,
     [](WindowRequests& t) {
         // standing: served on every turn, left on until the user turns it off
         QPushButton* b = t.form<Form21>(21).CmdUpdateLeadLag;
         for (int i = 0; i < 3 && b->text() != QLatin1String("Update is On"); ++i) UserClick(b);
         ASSERT_EQ(b->text(), QStringLiteral("Update is On"));
     },
     [](WindowRequests&, const CanMsg& m) { return RegisterByte(m, 0x80); }},
    {"LeadLagClearing", 21, "CmdPlenor", Registers,
     [](WindowRequests& t) {
         QPushButton* b = t.form<Form21>(21).CmdClearLeadLag;
         UserClick(b);
         ASSERT_EQ(b->text(), QStringLiteral("Clear-ing"));
     },
     [](WindowRequests&, const CanMsg& m) { return RegisterByte(m, 0x84); }},
};

struct RequestOfAClosedWindow : WindowRequests, ::testing::WithParamInterface<RequestCase> {
    VForm* w = nullptr;
    void open()
    {
        UserClick(f1().findChild<QPushButton*>(QString::fromLatin1(GetParam().button)));
        w = &app->forms.get(GetParam().window);
        ASSERT_TRUE(w->isVisible());
    }
    void ask()
    {
        const RequestCase& c = GetParam();
        if (c.askedWithCycleReadingOff) {
            ASSERT_NO_FATAL_FAILURE(tickCycleReading(false));
        }
        ASSERT_NO_FATAL_FAILURE(c.ask(*this));
    }
    // The frames sent since the last call that serve the request.
    int served()
    {
        int n = 0;
        for (const CanMsg& m : takeSent()) n += GetParam().frame(*this, m);
        return n;
    }
};

TEST_P(RequestOfAClosedWindow, IsNotServedAfterTheClose)
{
    const RequestCase& c = GetParam();
    c.setUp(*this);
    ASSERT_NO_FATAL_FAILURE(open());
    if (c.opened) {
        ASSERT_NO_FATAL_FAILURE(c.opened(*this));
    }
    round(); // the window shows the drive's state
    takeSent();

    // The window stays open: the request is served on its turn.
    ASSERT_NO_FATAL_FAILURE(ask());
    ASSERT_NO_FATAL_FAILURE(tickCycleReading(true));
    round();
    EXPECT_GT(served(), 0) << "the request of a window left open is served";
    round();
    takeSent();

    // The user asks again and closes the window before its turn.
    ASSERT_NO_FATAL_FAILURE(ask());
    QWindowSystemInterface::handleCloseEvent<wsinput::Async>(w->windowHandle());
    pump.DoEvents();
    ASSERT_FALSE(app->forms.isVisible(c.window));
    ASSERT_NO_FATAL_FAILURE(tickCycleReading(true));
    if (c.reopened) {
        ASSERT_NO_FATAL_FAILURE(open());
    }
    round();
    round();
    EXPECT_EQ(served(), 0) << "the request went on the bus after its window was closed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RequestOfAClosedWindow, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<RequestCase>& i) { return std::string(i.param.name); });

// A minimized window is not closed: its request is served on its turn.
TEST_F(WindowRequests, OfAMinimizedWindowIsServed)
{
    Zrk(*this);
    UserClick(f1().findChild<QPushButton*>(QStringLiteral("CmdDeviceCntrl")));
    Form10& w = form<Form10>(10);
    ASSERT_TRUE(w.isVisible());
    round();
    takeSent();
    UserClick(StateButton(w, "Switch On + Enable Operation"));
    wsinput::State(&w, Qt::WindowMinimized);
    pump.DoEvents();
    ASSERT_TRUE(w.isMinimized());
    round();
    int written = 0;
    for (const CanMsg& m : takeSent()) written += Download(m, 0x6040, 0);
    EXPECT_GT(written, 0);
}

} // namespace
