// Bus work whose transfers belong together runs whole: a click the user makes while one of its
// transfers waits is held until the group has ended, so another procedure's transfers never land
// inside it. The keys, clicks and window activations held meanwhile are delivered afterwards in
// the order the user made them, each to the window and widget it was aimed at. And a register row is written all or nothing: the first byte that cannot be written
// ends the row, and the message list names it.
#include <functional>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QApplication>
#include <optional>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QAbstractEventDispatcher>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface_p.h>
#include <tuple>
#include <xcb/xproto.h>

#include "app/dialogs.h"
#include "app/registers.h"
#include "register_fixture.h"
#include "upgrade/form3.h"
#include "window_input.h"
#include "windows/hardware/form21.h"
#include "windows/hardware/form24.h"
#include "windows/hardware/form27.h"
#include "windows/motion/form10.h"
#include "winsys/windowsystem_hold.h"

namespace {

// A request text of the group: an exact text, or one ending in "=" for a download of any value.
bool Matches(const QString& request, const QString& pattern)
{
    return pattern.endsWith(u'=') ? request.startsWith(pattern) : request == pattern;
}

// --- the user's input waits for the end of the group ----------------------------------------------

TEST(HeldUserInput, WaitsForTheOutermostHoldAndKeepsItsOrder)
{
    TestApp();
    FakeClock clock;
    FakeEventPump pump(clock);
    QWidget window;
    window.setWindowTitle(QStringLiteral("held input"));
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    second->move(0, 40);
    window.show();
    wsinput::Activate(&window);
    wsinput::Click(first);
    pump.DoEvents();
    ASSERT_TRUE(first->hasFocus());

    wsinput::SelectAllAndType(QStringLiteral("ab"));
    {
        const UserInputHold outer(pump);
        {
            const UserInputHold inner(pump);
            pump.DoEvents();
        }
        wsinput::Click(second);
        wsinput::SelectAllAndType(QStringLiteral("cd"));
        pump.DoEvents();
        pump.WaitForInput(5);
        EXPECT_TRUE(first->text().isEmpty()) << "held while any hold lives";
        EXPECT_TRUE(pump.userInputHeld());
    }
    EXPECT_FALSE(pump.userInputHeld());
    pump.DoEvents();
    EXPECT_EQ(first->text(), QStringLiteral("ab"));
    EXPECT_EQ(second->text(), QStringLiteral("cd"));
    EXPECT_TRUE(second->hasFocus());
}

// --- the hold itself: on another Qt, with events Qt sends from inside another, through a box -----

// A window with two boxes, the first focused, on the fake clock.
struct HoldBasics : ::testing::Test {
    FakeClock clock;
    FakeEventPump pump{clock};
    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;

    void SetUp() override
    {
        TestApp();
        window.setWindowTitle(QStringLiteral("held input"));
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        second->move(0, 40);
        window.show();
        wsinput::Activate(&window);
        wsinput::Click(first);
        pump.DoEvents();
        ASSERT_TRUE(first->hasFocus());
    }
    // A "Save" button below the two boxes, shown; the tests connect what it opens.
    QPushButton* addSaveButton()
    {
        auto* save = new QPushButton(QStringLiteral("Save"), &window);
        save->move(0, 80);
        save->show();
        window.resize(320, 160);
        pump.DoEvents();
        return save;
    }
    // A modal box with a focused name box, as a file dialog has, opened from a click's handler:
    // once its own loop runs, the window manager hands it the keyboard, the user types "mp" into
    // it (and what `more` types), and it is accepted. `prepare` runs before it shows, `shown` once
    // it shows and before its loop. Gives what the name box holds at the end.
    QString runBox(const std::function<void(QLineEdit*)>& prepare = {}, const std::function<void()>& shown = {},
                   const std::function<void()>& more = {})
    {
        QDialog box(&window);
        auto* name = new QLineEdit(&box);
        name->setFocus();
        if (prepare) prepare(name);
        QTimer::singleShot(0, &box, [&] {
            wsinput::Activate(&box);
            wsinput::TypeInto(name, QStringLiteral("mp"));
            if (more) more();
            QTimer::singleShot(0, &box, [&] { box.accept(); });
        });
        DeliverHeldUserInputBeforeBox();
        box.setModal(true);
        if (shown) {
            box.show();
            shown();
        }
        box.exec();
        return name->text();
    }
};

// The program takes itself to run on another Qt for one test.
struct OtherQt {
    explicit OtherQt(const char* version) { wshold::SetRunningQtVersion(version); }
    ~OtherQt() { wshold::SetRunningQtVersion(nullptr); }
};

TEST_F(HoldBasics, OnAQtOtherThanTheBuildsTheFilterHoldsTheKeysAndTheHoldsEndDeliversThem)
{
    EXPECT_TRUE(WindowSystemHoldInUse()) << "on the Qt the program was built with";
    {
        const OtherQt other("6.0.0");
        EXPECT_FALSE(WindowSystemHoldInUse());
        {
            const UserInputHold hold(pump);
            wsinput::SelectAllAndType(QStringLiteral("abcd"));
            pump.DoEvents();
            pump.WaitForInput(5);
            pump.DoEvents();
            EXPECT_TRUE(first->text().isEmpty()) << "held while the hold lives";
        }
        EXPECT_EQ(first->text(), QStringLiteral("abcd")) << "delivered, in order, when the hold ends";
    }
    EXPECT_TRUE(WindowSystemHoldInUse());
}

// Newer Qt sends the shortcut override of a key press synchronously through the window system's
// handler, from inside the key's delivery: here the box forwards the override it gets that way.
// It must pass as it comes, without releasing the held keys behind the one being delivered.
TEST_F(HoldBasics, AnEventSentFromInsideAReleasedKeyKeepsTheHeldKeysInOrder)
{
    struct ForwardOverride : QObject {
        int forwarded = 0;
        bool inside = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::ShortcutOverride || inside) return false;
            const auto* k = static_cast<QKeyEvent*>(e);
            inside = true;
            ++forwarded;
            QWindowSystemInterfacePrivate::KeyEvent sync(nullptr, 0, QEvent::ShortcutOverride, k->key(), k->modifiers(),
                                                         k->text());
            QWindowSystemInterfacePrivate::eventHandler->sendEvent(&sync);
            inside = false;
            return false;
        }
    } forward;
    first->installEventFilter(&forward);
    {
        const UserInputHold hold(pump);
        wsinput::SelectAllAndType(QStringLiteral("abcd"));
        pump.DoEvents();
    }
    pump.DoEvents();
    first->removeEventFilter(&forward);
    EXPECT_EQ(first->text(), QStringLiteral("abcd"));
    EXPECT_GE(forward.forwarded, 4) << "the overrides went through the handler";
}

// A procedure that must not be interrupted shows a box while it holds: the keys typed into the
// window behind it before the box came wait through the box (the box blocks that window, Qt would
// drop them) and arrive when the procedure ends; what the user types into the box goes to the box.
TEST_F(HoldBasics, KeysHeldThroughAModalBoxArriveWhenTheProcedureEnds)
{
    QDialog box(&window);
    box.setModal(true);
    auto* boxEdit = new QLineEdit(&box);
    QString boxText;
    {
        const UserInputHold hold(pump);
        wsinput::TypeInto(first, QStringLiteral("ab"));
        pump.DoEvents();
        QTimer::singleShot(0, &box, [&] {
            wsinput::Activate(&box);
            wsinput::Click(boxEdit);
            wsinput::TypeInto(boxEdit, QStringLiteral("xy"));
            QTimer::singleShot(0, &box, [&] {
                boxText = boxEdit->text();
                box.accept();
            });
        });
        box.exec();
        EXPECT_TRUE(first->text().isEmpty()) << "still held after the box";
        wsinput::Activate(&window);
        pump.DoEvents();
    }
    EXPECT_EQ(boxText, QStringLiteral("xy")) << "the box got what was typed into it";
    EXPECT_EQ(first->text(), QStringLiteral("ab")) << "the held keys arrived when the procedure ended";
}

// A click on a button that opens a box (Trace > Save and its file dialog), held with the keys the
// user typed right after it: the platform aimed those keys at the window clicked, the box not being
// there yet. They go to the box, before what the user types into it afterwards, not to the window
// the box blocks (where Qt would drop them).
TEST_F(HoldBasics, KeysTypedRightAfterAHeldClickThatOpensABoxGoToTheBox)
{
    QPushButton* save = addSaveButton();
    QString boxText;
    QObject::connect(save, &QPushButton::clicked, &window, [&] { boxText = runBox(); });
    {
        const UserInputHold hold(pump);
        wsinput::Click(save);
        wsinput::TypeInto(&window, QStringLiteral("/t"));
        pump.DoEvents();
    }
    pump.DoEvents();
    EXPECT_EQ(boxText, QStringLiteral("/tmp"));
    EXPECT_TRUE(first->text().isEmpty()) << "nothing typed into the window behind the box: " << first->text().toStdString();
}

// The same click not held: the keys typed right after it reach Qt after the box has shown but
// before the window manager has handed it the keyboard, still aimed at the window clicked, which
// the box now blocks. They go to the box once it has the keyboard (a file dialog without it takes
// typed text for a selection of its own); once the box has had it, keys for the window it blocks
// go nowhere, as Qt has it.
TEST_F(HoldBasics, KeysTypedBeforeANewBoxHasTheKeyboardGoToTheBox)
{
    struct KeysWhileInactive : QObject {
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && !static_cast<QWidget*>(o)->isActiveWindow()) ++count;
            return false;
        }
    } inactive;
    QPushButton* save = addSaveButton();
    QString boxText;
    QObject::connect(save, &QPushButton::clicked, &window, [&] {
        boxText = runBox(
            [&](QLineEdit* name) {
                name->installEventFilter(&inactive);
                wsinput::TypeInto(&window, QStringLiteral("/t")); // in the platform's queue as the box shows
            },
            {}, [&] { wsinput::TypeInto(&window, QStringLiteral("x")); }); // the box has had the keyboard
    });
    wsinput::Click(save);
    pump.DoEvents();
    EXPECT_EQ(boxText, QStringLiteral("/tmp"));
    EXPECT_EQ(inactive.count, 0) << "keys reached the box before it had the keyboard";
    EXPECT_TRUE(first->text().isEmpty()) << "nothing typed into the window behind the box: " << first->text().toStdString();
}

// The pointer moves over the window clicked while the keys typed straight after the click wait
// for the box: that move waits for the box to go (the box blocks the window), but the keys
// queued behind it still go to the box, before those the user types once the box has the keyboard.
TEST_F(HoldBasics, KeysBehindInputTheBoxBlocksStillGoToTheBoxInOrder)
{
    QPushButton* save = addSaveButton();
    QString boxText;
    QObject::connect(save, &QPushButton::clicked, &window, [&] {
        boxText = runBox([&](QLineEdit*) { // in the platform's queue as the box shows
            wsinput::TypeInto(&window, QStringLiteral("/"));
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window.windowHandle(), QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                QEvent::MouseMove);
            wsinput::TypeInto(&window, QStringLiteral("t"));
        });
    });
    wsinput::Click(save);
    pump.DoEvents();
    EXPECT_EQ(boxText, QStringLiteral("/tmp"));
    EXPECT_TRUE(first->text().isEmpty()) << "nothing typed into the window behind the box: " << first->text().toStdString();
}

// The platform hands over its queued input while the box's activation is being delivered (Qt's
// X11 platform does so on some changes of focus): a key typed after the first ones, still aimed at
// the window the box blocks, goes to the box behind them (Qt would drop it at the window).
TEST_F(HoldBasics, AKeyTheQueueHandsOverDuringTheBoxsActivationGoesToTheBoxInOrder)
{
    struct HandOverOnActivation : QObject {
        QWidget* clicked = nullptr;
        bool done = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::WindowActivate && !done) {
                done = true;
                wsinput::TypeInto(clicked, QStringLiteral("x"));
                QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
            }
            return false;
        }
    } handOver;
    handOver.clicked = &window;
    QPushButton* save = addSaveButton();
    QString boxText;
    QObject::connect(save, &QPushButton::clicked, &window, [&] {
        boxText = runBox([&](QLineEdit* name) {
            name->window()->installEventFilter(&handOver);
            wsinput::TypeInto(&window, QStringLiteral("/t")); // in the platform's queue as the box shows
        });
    });
    wsinput::Click(save);
    pump.DoEvents();
    EXPECT_TRUE(handOver.done);
    EXPECT_EQ(boxText, QStringLiteral("/tmpx"));
    EXPECT_TRUE(first->text().isEmpty()) << first->text().toStdString();
}

// A popup menu has the keyboard while it is open: the X server addresses the keys typed straight
// after choosing one of its items to the menu's window, and the last of them may come after the
// program has closed the menu and let that window go. They go to the window that has the keyboard
// now (Qt's X11 platform drops a key for a window it no longer knows); a key for a window the
// program has stays as it is.
TEST_F(HoldBasics, AKeyTheXServerAddressesToAGoneWindowGoesToTheWindowWithTheKeyboard)
{
    const auto xid = [](const QWindow* w) { return xcb_window_t(w->handle()->winId()); };
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Save"));
    menu->popup(window.mapToGlobal(QPoint(10, 10)));
    pump.DoEvents();
    const xcb_window_t menuId = xid(menu->windowHandle());
    delete menu; // (closed, and its window gone)
    wsinput::Activate(&window);
    pump.DoEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), window.windowHandle());
    for (const auto& [kind, to, expected] : {std::tuple{XCB_KEY_PRESS, menuId, xid(window.windowHandle())},
                                             std::tuple{XCB_KEY_RELEASE, menuId, xid(window.windowHandle())},
                                             std::tuple{XCB_KEY_PRESS, xid(window.windowHandle()), xid(window.windowHandle())}}) {
        xcb_key_press_event_t key{};
        key.response_type = kind;
        key.event = to;
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &key, &result);
        EXPECT_EQ(key.event, expected) << "kind " << int(kind) << ", addressed to " << to;
    }
}

// The same, with bus work between the box's showing and its own loop (cycle reading's tick runs
// its transfers while the box waits for the keyboard, each transfer's wait a pump of its own, most
// of them holding input): the box is still the one the click opened, and the keys go to it.
TEST_F(HoldBasics, KeysTypedBeforeANewBoxHasTheKeyboardGoToTheBoxThroughBusWork)
{
    for (const bool holds : {true, false}) {
        wsinput::Activate(&window);
        QPushButton* save = addSaveButton();
        QString boxText;
        QObject::connect(save, &QPushButton::clicked, &window, [&] {
            boxText = runBox([&](QLineEdit*) { wsinput::TypeInto(&window, QStringLiteral("/t")); }, // queued as it shows
                             [&] {
                                 const std::optional<UserInputHold> hold =
                                     holds ? std::optional<UserInputHold>(std::in_place, pump) : std::nullopt;
                                 pump.DoEvents(); // a transfer's wait
                             });
        });
        wsinput::Click(save);
        pump.DoEvents();
        EXPECT_EQ(boxText, QStringLiteral("/tmp")) << "the wait held input: " << holds;
        EXPECT_TRUE(first->text().isEmpty()) << "nothing typed into the window behind the box: " << first->text().toStdString();
        delete save;
    }
}

// A procedure that shows a box while it holds, with bus work in the box's own loop that holds
// input (a tick's transfer): the keys typed into the box during the transfer wait for its end, and
// reach the box before those typed after it, while the box is up.
TEST_F(HoldBasics, KeysForABoxKeepTheirOrderThroughBusWorkInItsLoop)
{
    QDialog box(&window);
    box.setModal(true);
    auto* name = new QLineEdit(&box);
    name->setFocus();
    QString boxText;
    {
        const UserInputHold procedure(pump);
        QTimer::singleShot(0, &box, [&] {
            wsinput::Activate(&box);
            pump.DoEvents();
            {
                const UserInputHold transfer(pump);
                wsinput::TypeInto(name, QStringLiteral("ab"));
                pump.DoEvents(); // the transfer's wait
            }
            wsinput::TypeInto(name, QStringLiteral("cd"));
            QTimer::singleShot(0, &box, [&] { // (the box's loop takes the keys between the two)
                QTimer::singleShot(0, &box, [&] {
                    boxText = name->text();
                    box.accept();
                });
            });
        });
        box.exec();
    }
    pump.DoEvents();
    EXPECT_EQ(boxText, QStringLiteral("abcd"));
    EXPECT_TRUE(first->text().isEmpty()) << first->text().toStdString();
}

// A held click on a menu's "Save" that opens a box, with the keys the user typed straight after
// it: the menu had the keyboard, so the platform aimed them at the menu's window, which the click
// then closed. They go to the box, once it has the keyboard, not to the closed menu.
TEST_F(HoldBasics, KeysTypedIntoAMenuWhoseHeldClickOpensABoxGoToTheBox)
{
    QMenu menu(&window);
    QAction* save = menu.addAction(QStringLiteral("Save"));
    QString boxText;
    QObject::connect(save, &QAction::triggered, &window, [&] { boxText = runBox(); });
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    pump.DoEvents();
    ASSERT_TRUE(menu.isVisible());
    {
        const UserInputHold hold(pump);
        wsinput::Click(&menu, menu.actionGeometry(save).center());
        wsinput::TypeInto(&menu, QStringLiteral("/t"));
        pump.DoEvents();
    }
    pump.DoEvents();
    EXPECT_EQ(boxText, QStringLiteral("/tmp"));
    EXPECT_TRUE(first->text().isEmpty()) << first->text().toStdString();
}

// Repeat Upgrade's way, run after run in one program run: a click whose handler holds input over
// the whole procedure, which ends with a box that asks (OK, Cancel). The user clicks into another
// window while it runs and types there, a space among the keys; the box opens after them, so none
// of them is its: it stays until the user answers it, and the keys arrive, in order, in the box
// they were typed into once it has been answered.
TEST_F(HoldBasics, KeysTypedDuringAHeldProcedureNeverAnswerTheBoxAtItsEnd)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("script pane"));
    auto* pane = new QLineEdit(&other);
    other.show();
    auto* repeat = new QPushButton(QStringLiteral("Repeat"), &window);
    repeat->move(0, 80);
    repeat->show();
    window.resize(320, 160);
    pump.DoEvents();
    QtDialogs dialogs;
    int run = 0;
    QString typed;
    bool stayed = false;
    int answer = -1;
    QObject::connect(repeat, &QPushButton::clicked, &window, [&] {
        const UserInputHold procedure(pump);
        for (int i = 0; i < 6; ++i) {
            if (i == 2) { // the user goes to the other window and types there
                wsinput::Activate(&other);
                wsinput::Click(pane);
                wsinput::Key(Qt::Key_End, Qt::NoModifier, QString(), other.windowHandle());
                wsinput::TypeInto(pane, QStringLiteral(" typed %1").arg(run));
            }
            const UserInputHold transfer(pump);
            pump.DoEvents(); // a transfer's wait
        }
        QTimer::singleShot(0, &window, [&] { // the box has shown: the window manager hands it the keyboard
            const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            wsinput::Activate(box);
            QTimer::singleShot(0, &window, [&, box] {
                QTimer::singleShot(0, &window, [&, box] { // the user has read it: still up? then OK
                    stayed = box && box->isVisible() && QApplication::activeModalWidget() == box;
                    if (stayed) wsinput::Click(box->button(QMessageBox::Ok));
                });
            });
        });
        answer = dialogs.MsgBox(&window, QStringLiteral("Application Version Determined to be V7.24.0"),
                                MsgBoxButtons::OkCancel, QString());
    });
    for (run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        stayed = false;
        answer = -1;
        wsinput::Activate(&window);
        wsinput::Click(repeat);
        if (run > 1) { // cycle reading ticked again: the click comes while a tick's transfer waits, is held
            // and delivered when the transfer ends
            const UserInputHold tick(pump);
            pump.DoEvents();
        }
        pump.DoEvents();
        pump.DoEvents();
        typed += QStringLiteral(" typed %1").arg(run);
        EXPECT_TRUE(stayed) << "the box went before the user answered it";
        EXPECT_EQ(answer, MsgBoxResult::Ok);
        EXPECT_EQ(pane->text().toStdString(), typed.toStdString());
    }
    EXPECT_TRUE(first->text().isEmpty()) << first->text().toStdString();
}

// The motor registers window (and the device control window) on the simulated drive, with a
// "Read Ram" click that the user makes right after a chosen transfer of a group.
struct HeldClick : RegisterWindowFixture<Form24, 24> {
    void SetUp() override
    {
        RegisterWindowFixture::SetUp();
        f1().show();
        ASSERT_NO_FATAL_FAILURE(openBy("CmdQ7kReg"));
        registerMemory().setDataByte(0x0200, 0x11);
        registerMemory().setDataByte(0x1FFF, 0xC3);
        registerMemory().writes.clear();
        takeSent();
    }
    // The user clicks "Read Ram" when the drive answers the `after`-th transfer of the group
    // that begins with the `occurrence`-th request matching `first` (the click then waits in
    // Qt's input queue, as a real one would).
    void clickReadRamAfter(const QString& first, int occurrence, int after)
    {
        auto replies = std::make_shared<int>(-1);
        auto seen = std::make_shared<int>(0);
        bus.replyFilter = [this, first, occurrence, after, replies, seen](CanMsg& m) {
            if (m.ID != 0x5C1 || bus.sent.empty()) return true;
            if (*replies < 0 && Matches(SdoRequestText(bus.sent.back()), first) && ++*seen == occurrence) *replies = 0;
            if (*replies >= 0 && ++*replies == after)
                wsinput::Click(f1().CmdReadRam);
            return true;
        };
    }
    // The group's requests stand together, in order, among those sent.
    static void ExpectWhole(const QStringList& sent, const QStringList& group, int occurrence)
    {
        qsizetype at = -1;
        for (qsizetype i = 0, seen = 0; i < sent.size() && at < 0; ++i)
            if (Matches(sent[i], group[0]) && ++seen == occurrence) at = i;
        ASSERT_GE(at, 0) << "group not sent";
        for (qsizetype j = 1; j < group.size(); ++j) {
            ASSERT_LT(at + j, sent.size());
            EXPECT_TRUE(Matches(sent[at + j], group[j]))
                << "transfer " << j + 1 << " of the group: " << sent[at + j].toStdString() << ", around it: "
                << sent.mid(at, group.size() + 2).join(QLatin1Char(' ')).toStdString();
        }
    }
};

struct Procedure {
    const char* name;
    int occurrence;                           // the group begins at this match of its first request
    QStringList group;                        // its transfers that belong together
    std::function<void(HeldClick&)> prepare;  // what the user does before
    std::function<void(HeldClick&)> run;      // the turn or click that makes the traffic
    std::function<void(HeldClick&)> outcome;  // what the drive and window show afterwards
};

const Procedure kProcedures[] = {
    {"register row write: 0200h typed 7E", 1,
     {"W5302.1=0200", "R5007.0", "W5007.0=A302", "W5302.2=7E", "W5007.0=0007"},
     [](HeldClick& t) { RetypeText(t.w->grid->TextOfIndex[0], QStringLiteral("7E")); },
     [](HeldClick& t) { t.app->RefreshWindow(24); },
     [](HeldClick& t) {
         EXPECT_EQ(t.registerMemory().dataByte(0x0200), 0x7E) << "0200h written";
         EXPECT_EQ(t.registerMemory().dataByte(0x1FFF), 0xC3) << "RAM 1FFFh untouched";
         ASSERT_EQ(t.registerMemory().writes.size(), 1u);
         EXPECT_EQ(t.registerMemory().writes[0].address, 0x0200u);
     }},
    {"register row read: 0200h", 1,
     {"W5302.1=0200", "R5302.2"},
     [](HeldClick&) {},
     [](HeldClick& t) { t.app->RefreshWindow(24); },
     [](HeldClick& t) { EXPECT_EQ(t.w->grid->TextOfIndex[0]->text(), QStringLiteral("11")) << "not 1FFFh's C3"; }},
    // The hybrid window's turn strobes 2021h in a bracket of its own first.
    {"lead/lag update of the hybrid registers window, Update is On", 2,
     {"R5007.0", "W5007.0=A302", "W5302.1=205D", "R5302.2", "W5302.2=", "W5007.0=0007"},
     [](HeldClick& t) {
         ClickWidget(t.f1().findChild<QPushButton*>(QStringLiteral("CmdPlenor")));
         QPushButton* update = t.app->forms.as<Form21>(21).CmdUpdateLeadLag;
         update->setText(QStringLiteral("Update is Off"));
         ClickWidget(update); // "Update is On": a strobe on every turn
         t.registerMemory().setDataByte(0x205D, 0x58);
     },
     [](HeldClick& t) { t.app->RefreshWindow(21); },
     [](HeldClick& t) {
         std::vector<std::pair<uint32_t, uint32_t>> written; // address, byte
         for (const auto& wr : t.registerMemory().writes) written.emplace_back(wr.address, wr.value);
         const std::vector<std::pair<uint32_t, uint32_t>> expected{{0x2021, 0x01}, {0x205D, 0xD8}};
         EXPECT_EQ(written, expected) << "the strobes into their own registers, none into RAM 1FFFh";
         t.app->forms.as<Form21>(21).hide();
     }},
    {"velocity strobe", 1,
     {"R5007.0", "W5302.1=021B", "W5007.0=A302", "W5302.2=", "W5007.0=0007"},
     [](HeldClick& t) { ClickWidget(t.w->Cmd_Wr_Vstrobe[0]); },
     [](HeldClick& t) { t.app->RefreshWindow(24); },
     [](HeldClick& t) {
         ASSERT_EQ(t.registerMemory().writes.size(), 1u);
         EXPECT_EQ(t.registerMemory().writes[0].address, 0x021Bu);
     }},
    {"controlword change from the device control window", 1,
     {"R6040.0", "W6040.0="},
     [](HeldClick& t) {
         t.f1().CheckMonitorSdo->setChecked(false);
         t.app->forms.as<Form10>(10).show();
     },
     [](HeldClick& t) { ClickWidget(t.app->forms.as<Form10>(10).CmdDsp402[1]); },
     [](HeldClick&) {}},
    {"store to non-volatile memory and its read-back", 1,
     {"W1010.1=65766173", "R1010.1"},
     [](HeldClick& t) { t.f1().CheckMonitorSdo->setChecked(false); },
     [](HeldClick& t) { ClickWidget(t.f1().Cmd1SaveWindow); },
     [](HeldClick& t) { EXPECT_EQ(t.f1().Text1Idx1010h1Status->text(), QStringLiteral("00000001")); }},
    // A text comes in segments: the firmware version the polling tick reads on every pass.
    {"the tick's version read", 1,
     {"R100A.0", "?0000.0"},
     [](HeldClick& t) {
         t.f1().CheckMonitorSdo->setChecked(true);
         t.app->st.glbVersion.clear();
         t.app->maxPasses = 1;
     },
     [](HeldClick& t) { t.app->PollCanBus(); },
     [](HeldClick& t) {
         EXPECT_EQ(t.app->st.glbVersion, QStringLiteral("V7.23.4"));
         t.f1().CheckMonitorSdo->setChecked(false);
     }},
    // A single exchange is a group of its own: the dump a click starts inside its wait would
    // take its reply.
    {"a value written from the main window's grid", 1,
     {"W6081.0=000003E8"},
     [](HeldClick& t) {
         t.f1().CheckMonitorSdo->setChecked(false);
         wsinput::Activate(&t.f1());
         wsinput::Click(t.f1().TextOfIndex[3]);
         wsinput::SelectAllAndType(QStringLiteral("1000\n"));
         t.pump.DoEvents();
         t.app->link.glbWrongIndexReply = 0;
         t.app->link.glbNoReplyTimeouts = 0;
         t.bus.replyDelayMs = 5; // the wait pumps before the reply is in
     },
     [](HeldClick& t) { t.app->RefreshWindow(1); },
     [](HeldClick& t) {
         EXPECT_EQ(t.drive->od().get(0x6081, 0), 1000u);
         EXPECT_EQ(t.app->link.glbWrongIndexReply, 0) << "no exchange took another's reply";
         EXPECT_EQ(t.app->link.glbNoReplyTimeouts, 0);
         t.bus.replyDelayMs = 0;
     }},
    {"upgrade step: 6102 to 5300h and its read-back", 1,
     {"W5300.0=17D6", "R5300.0"},
     [](HeldClick& t) { t.app->forms.as<Form3>(3).show(); },
     [](HeldClick& t) { ClickWidget(t.app->forms.as<Form3>(3).Cmd1WriteToCorruptIdx5300h0With6102); },
     [](HeldClick& t) { EXPECT_EQ(t.app->forms.as<Form3>(3).Text1Idx5300Rd->text(), QStringLiteral("6102")); }},
};

TEST_F(HeldClick, AClickAfterAnyTransferOfAGroupRunsAfterTheGroup)
{
    for (const Procedure& p : kProcedures) {
        // after the group's last reply too: the click then comes while that reply is on its way
        for (int after = 1; after <= p.group.size(); ++after) {
            SCOPED_TRACE(std::string(p.name) + ", click after transfer " + std::to_string(after));
            registerMemory().setDataByte(0x0200, 0x11);
            registerMemory().writes.clear();
            p.prepare(*this);
            takeSent();
            clickReadRamAfter(p.group[0], p.occurrence, after);
            p.run(*this);
            pump.DoEvents(); // the tick's next pump: the held click runs now at the latest
            bus.replyFilter = nullptr;
            const QStringList sent = sdo();
            ExpectWhole(sent, p.group, p.occurrence);
            EXPECT_TRUE(sent.contains(QStringLiteral("W5302.1=1FFF"))) << "the click did run its dump";
            p.outcome(*this);
        }
    }
}

// --- keys and clicks aimed at two windows, held in one group ---------------------------------------

// The motor registers window with its 0226h cell focused, cycle reading ticked, on a drive whose
// replies take a few milliseconds: what the user does inside the window's turn waits in Qt's input
// queue until the group it arrived in has ended.
struct HeldTyping : RegisterWindowFixture<Form24, 24> {
    QLineEdit* cell0226 = nullptr;

    void SetUp() override
    {
        RegisterWindowFixture::SetUp();
        f1().show();
        f1().CheckMonitorSdo->setChecked(true);
        app->st.glbVersion = QStringLiteral("V7.23.4"); // as the tick reads it again
        ASSERT_NO_FATAL_FAILURE(openBy("CmdQ7kReg"));
        for (int k = 0; k < w->grid->rowCount() && !cell0226; ++k)
            if (w->grid->LabelIdx[k]->text() == QStringLiteral("0226h")) cell0226 = cell(k);
        ASSERT_NE(cell0226, nullptr);
        registerMemory().setDataByte(0x0226, 0x34);
        registerMemory().setDataByte(0x0227, 0x12);
        turn();
        ASSERT_EQ(cell0226->text(), QStringLiteral("1234"));
        wsinput::Activate(w);
        wsinput::Click(cell0226);
        pump.DoEvents();
        ASSERT_EQ(QApplication::focusWidget(), cell0226);
        bus.replyDelayMs = 5;
    }
    // `input` is what the user does once the window's turn has begun a group.
    void inputDuringTurn(const std::function<void()>& input)
    {
        bool done = false;
        pump.onDoEvents = [&] {
            if (done || !pump.userInputHeld()) return;
            done = true;
            input();
        };
        turn();
        pump.onDoEvents = nullptr;
        ASSERT_TRUE(done) << "no group in the turn";
        pump.DoEvents(); // the tick's next pump
    }
    uint32_t drive0226() { return registerMemory().dataByte(0x0226) | (registerMemory().dataByte(0x0227) << 8); }
};

struct TypingCase {
    const char* name;
    std::function<void(HeldTyping&)> input;
    std::function<void(HeldTyping&)> outcome;
};

const TypingCase kTyping[] = {
    {"typed and entered, then the main window clicked",
     [](HeldTyping& t) {
         wsinput::SelectAllAndType(QStringLiteral("B46E\n"));
         wsinput::Activate(&t.f1());
         wsinput::Click(t.f1().Label7);
     },
     [](HeldTyping& t) {
         EXPECT_EQ(QApplication::activeWindow(), &t.f1());
         EXPECT_NE(QApplication::focusWidget(), t.cell0226);
     }},
    {"typed and entered, then a box of the main window clicked and typed into",
     [](HeldTyping& t) {
         wsinput::SelectAllAndType(QStringLiteral("B46E\n"));
         wsinput::Activate(&t.f1());
         wsinput::Click(t.f1().Text1Overtime);
         wsinput::SelectAllAndType(QStringLiteral("77"));
     },
     [](HeldTyping& t) {
         EXPECT_EQ(t.f1().Text1Overtime->text(), QStringLiteral("77"));
         EXPECT_EQ(QApplication::focusWidget(), t.f1().Text1Overtime);
     }},
    {"the main window clicked, the register window clicked again, then typed and entered",
     [](HeldTyping& t) {
         wsinput::Activate(&t.f1());
         wsinput::Click(t.f1().Label7);
         wsinput::Activate(t.w);
         wsinput::Click(t.cell0226);
         wsinput::SelectAllAndType(QStringLiteral("B46E\n"));
     },
     [](HeldTyping& t) {
         EXPECT_EQ(QApplication::activeWindow(), t.w);
         EXPECT_EQ(QApplication::focusWidget(), t.cell0226);
     }},
};

struct HeldTypingCase : HeldTyping, ::testing::WithParamInterface<TypingCase> {};

TEST_P(HeldTypingCase, KeysAndClicksReachTheWindowsTheyWereAimedAtInOrder)
{
    const TypingCase& c = GetParam();
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(inputDuringTurn([&] { c.input(*this); }));
    EXPECT_EQ(cell0226->text(), QStringLiteral("B46E")) << "every key in the cell, Enter last";
    turn(); // the write, and the read-back
    EXPECT_EQ(drive0226(), 0xB46Eu);
    EXPECT_EQ(cell0226->text(), QStringLiteral("B46E"));
    c.outcome(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldTypingCase, ::testing::ValuesIn(kTyping),
                         [](const ::testing::TestParamInfo<TypingCase>& i) { return std::to_string(i.index); });

// Two dump buttons clicked inside one group: the first click's dump runs; the second click comes
// while it runs and is refused.
TEST_F(HeldTyping, TwoDumpClicksInOneGroupRunTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(inputDuringTurn([&] {
        wsinput::Activate(&f1());
        wsinput::Click(f1().CmdReadRam);
        wsinput::Click(f1().CmdReadRamRenesas);
        bus.replyDelayMs = 0; // the dump reads 4096 addresses
    }));
    const QStringList sent = sdo();
    EXPECT_TRUE(sent.contains(QStringLiteral("W5302.1=1000")) && sent.contains(QStringLiteral("W5302.1=1FFF")))
        << "the RAM dump ran";
    EXPECT_FALSE(std::any_of(sent.begin(), sent.end(), [](const QString& r) { return r.startsWith(QStringLiteral("W5303.1=")); }))
        << "the second dump did not start";
    EXPECT_EQ(f1().CmdReadRam->text(), QStringLiteral("Read Ram "));
    EXPECT_EQ(f1().CmdReadRamRenesas->text(), QStringLiteral("Read Ram Renesas"));
}

// --- a refresh hands the user's input over between two rows ---------------------------------------

// The motor registers window refreshing on a drive whose replies come late, cycle reading ticked:
// a row's transfers are one group, and what the user does waits for the end of that group only.
struct RefreshHandsOver : RegisterWindowFixture<Form24, 24> {
    void SetUp() override
    {
        RegisterWindowFixture::SetUp();
        f1().show();
        f1().CheckMonitorSdo->setChecked(true);
        app->st.glbVersion = QStringLiteral("V7.23.4");
        ASSERT_NO_FATAL_FAILURE(openBy("CmdQ7kReg"));
        turn();
        takeSent();
    }
    // The registers the turn selected (sub 1 of the data-space window), in order, from `from` on.
    std::vector<uint32_t> selected(qsizetype from = 0)
    {
        std::vector<uint32_t> out;
        for (qsizetype i = from; i < qsizetype(bus.sent.size()); ++i)
            if (bus.sent[i].ID == 0x641) {
                const QString r = SdoRequestText(bus.sent[i]);
                if (r.startsWith(QStringLiteral("W5302.1="))) out.push_back(r.mid(8).toUInt(nullptr, 16));
            }
        return out;
    }
};

struct WaitCase {
    int replyDelayMs;
    double goalMs; // the longest a key may wait
};

class KeyWait : public RefreshHandsOver, public ::testing::WithParamInterface<WaitCase> {};

// Keys typed steadily into the main window's "Set Node Id To" box all through the turn: each shows
// within the length of the group it arrived in.
TEST_P(KeyWait, AKeyTypedDuringTheRefreshShowsWithinItsRowsGroup)
{
    const WaitCase c = GetParam();
    QLineEdit* box = f1().Text1LssNodeId;
    wsinput::Activate(&f1());
    wsinput::Click(box);
    pump.DoEvents();
    ASSERT_EQ(QApplication::focusWidget(), box);
    bus.replyDelayMs = c.replyDelayMs;
    double typedAt = -1, longest = 0;
    int shown = 0;
    QObject::connect(box, &QLineEdit::textEdited, box, [&] {
        longest = std::max(longest, clock.peekMonotonic() * 1000 - typedAt);
        typedAt = -1;
        ++shown;
    });
    pump.onDoEvents = [&] {
        if (typedAt >= 0 || !pump.userInputHeld()) return;
        typedAt = clock.peekMonotonic() * 1000;
        wsinput::Key(shown % 2 ? Qt::Key_Backspace : Qt::Key_7, Qt::NoModifier,
                     shown % 2 ? QStringLiteral("\b") : QStringLiteral("7"));
    };
    turn();
    pump.onDoEvents = nullptr;
    pump.DoEvents();
    QObject::disconnect(box, nullptr, box, nullptr);
    EXPECT_GE(shown, 20) << "keys typed all through the turn";
    EXPECT_LT(longest, c.goalMs) << "the longest wait of a key, ms";
}

INSTANTIATE_TEST_SUITE_P(Delays, KeyWait, ::testing::Values(WaitCase{120, 1000}, WaitCase{20, 200}),
                         [](const ::testing::TestParamInfo<WaitCase>& i) {
                             return std::to_string(i.param.replyDelayMs) + "ms";
                         });

// What the user does in the middle of the turn ends it after the row being read: the window
// closed, or cycle reading unticked.
struct StopCase {
    const char* name;
    std::function<void(RefreshHandsOver&)> act;
};

const StopCase kStops[] = {
    {"the window closed",
     [](RefreshHandsOver& t) { QWindowSystemInterface::handleCloseEvent<wsinput::Async>(t.w->windowHandle()); }},
    {"cycle reading unticked",
     [](RefreshHandsOver& t) {
         wsinput::Activate(&t.f1());
         wsinput::Click(t.f1().CheckMonitorSdo);
     }},
};

class RefreshStops : public RefreshHandsOver, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RefreshStops, AtTheNextRow)
{
    const StopCase& c = GetParam();
    SCOPED_TRACE(c.name);
    bus.replyDelayMs = 120;
    qsizetype at = -1;
    pump.onDoEvents = [&] {
        // inside the group of the fifth row (0204h)
        if (at < 0 && pump.userInputHeld() && selected() == std::vector<uint32_t>{0x200, 0x201, 0x202, 0x203, 0x204}) {
            at = bus.sent.size();
            c.act(*this);
        }
    };
    turn();
    pump.onDoEvents = nullptr;
    ASSERT_GE(at, 0);
    EXPECT_TRUE(selected(at).empty()) << "a row after 0204h was read: " << selected(at).size() << " selections";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshStops, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::to_string(i.index); });

// A value typed into the 0282h cell and entered while the window's refresh reads that row, then
// "Read Ram" clicked 150 ms later, on a drive answering 100 ms late: the dump runs, and the value
// typed is written and shown.
class EnteredThenDump : public RefreshHandsOver, public ::testing::WithParamInterface<int> {};
// (The dump's 4096 reads are answered at once.)

TEST_P(EnteredThenDump, TheEntryIsWritten)
{
    const int row = GetParam(); // the user types while this row is read
    QLineEdit* cell0282 = nullptr;
    for (int k = 0; k < w->grid->rowCount(); ++k)
        if (w->grid->LabelIdx[k]->text() == QStringLiteral("0282h")) cell0282 = cell(k);
    ASSERT_NE(cell0282, nullptr);
    registerMemory().setDataByte(0x0282, 0x8F);
    registerMemory().setDataByte(0x0283, 0x19);
    turn();
    ASSERT_EQ(cell0282->text(), QStringLiteral("198F"));
    const uint32_t rowAddress = w->grid->row(row).index;
    bus.replyDelayMs = 100;
    double typedAt = -1;
    bool clicked = false;
    pump.onDoEvents = [&] {
        if (!pump.userInputHeld()) return;
        if (typedAt < 0 && !bus.sent.empty() &&
            SdoRequestText(bus.sent.back()) == QStringLiteral("W5302.1=%1").arg(rowAddress, 4, 16, QLatin1Char('0')).toUpper()) {
            typedAt = clock.peekMonotonic();
            wsinput::Activate(w);
            wsinput::Click(cell0282);
            wsinput::SelectAllAndType(QStringLiteral("091E\n"));
        } else if (typedAt >= 0 && !clicked && clock.peekMonotonic() - typedAt >= 0.150) {
            clicked = true;
            wsinput::Activate(&f1());
            wsinput::Click(f1().CmdReadRam);
        }
        if (f1().CmdReadRam->text().startsWith(QStringLiteral("Read Ram 4"))) bus.replyDelayMs = 0; // 4096 reads
    };
    turn();
    pump.DoEvents();
    pump.onDoEvents = nullptr;
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(sdo().contains(QStringLiteral("W5302.1=1FFF"))) << "the dump ran";
    turn();
    EXPECT_EQ(registerMemory().dataByte(0x0282) | (registerMemory().dataByte(0x0283) << 8), 0x091Eu);
    EXPECT_EQ(cell0282->text(), QStringLiteral("091E"));
}

INSTANTIATE_TEST_SUITE_P(Rows, EnteredThenDump, ::testing::Values(36)); // while 0282h itself is read

// The same entry with the polling tick running the turns: "Read Ram" clicked while the tick reads
// the firmware version (a segmented upload) just before the window's turn. The dump waits for the
// end of the upload, the version stays what the drive sent, and the window's turn writes the entry.
// (Cut in half, the upload took the dump's replies and ended with no version: the turn then took
// the data-space window for missing and wrote only the selections.)
TEST_F(RefreshHandsOver, AnEntryIsWrittenWhenADumpClickComesDuringTheVersionReadBeforeTheTurn)
{
    int row0282 = -1;
    for (int k = 0; k < w->grid->rowCount(); ++k)
        if (w->grid->LabelIdx[k]->text() == QStringLiteral("0282h")) row0282 = k;
    ASSERT_GE(row0282, 0);
    QLineEdit* cell0282 = cell(row0282);
    registerMemory().setDataByte(0x0282, 0x8F);
    registerMemory().setDataByte(0x0283, 0x19);
    turn();
    ASSERT_EQ(cell0282->text(), QStringLiteral("198F"));
    app->st.glbUnitType = QStringLiteral("ZRK_Open_Loop");
    wsinput::Activate(w);
    wsinput::Click(cell0282);
    wsinput::SelectAllAndType(QStringLiteral("091E\n"));
    pump.DoEvents();
    ASSERT_EQ(w->grid->state(row0282), u'W') << "the entry waits for the window's turn";
    takeSent();

    // The tick's passes refresh windows 1, 2, 4, ..., 23, then 24: the click comes when the drive
    // answers the first transfer of the sixteenth version read.
    constexpr int kTurnOf24 = 16;
    bus.replyDelayMs = 100;
    int versionReads = 0;
    bool clicked = false;
    bus.replyFilter = [&](CanMsg& m) {
        if (m.ID != 0x5C1 || bus.sent.empty()) return true;
        if (SdoRequestText(bus.sent.back()) == QStringLiteral("R100A.0") && ++versionReads == kTurnOf24 && !clicked) {
            clicked = true;
            wsinput::Activate(&f1());
            wsinput::Click(f1().CmdReadRam);
        }
        return true;
    };
    pump.onDoEvents = [&] {
        if (f1().CmdReadRam->text().startsWith(QStringLiteral("Read Ram 4"))) bus.replyDelayMs = 0; // 4096 reads
    };
    app->maxPasses = kTurnOf24;
    app->PollCanBus();
    pump.DoEvents();
    pump.onDoEvents = nullptr;
    bus.replyFilter = nullptr;
    ASSERT_TRUE(clicked);
    const QStringList sent = sdo();
    EXPECT_TRUE(sent.contains(QStringLiteral("W5302.1=1FFF"))) << "the dump ran";
    EXPECT_EQ(app->st.glbVersion, QStringLiteral("V7.23.4"));
    EXPECT_EQ(registerMemory().dataByte(0x0282) | (registerMemory().dataByte(0x0283) << 8), 0x091Eu)
        << "requests of the window's turn: " << sent.mid(sent.lastIndexOf(QStringLiteral("W5302.1=1FFF")) + 1, 40).join(u' ').toStdString();
    EXPECT_EQ(cell0282->text(), QStringLiteral("091E"));
}

// --- register rows: all or nothing ----------------------------------------------------------------

// What goes wrong with the failing byte's write.
enum class RowFault {
    SaveUnread,     // 5007h.0 cannot be read: its bracket does not run
    CodeRefused,    // the drive takes no access code at all: every code write, and so the byte, refused
    CodeLate,       // the reply to the code write comes after its wait (the drive took the code)
    DataRefused,    // the drive answers the byte's write with an abort
    DataLate,       // the reply to the byte's write comes after its wait (the drive took the byte)
    RestoreRefused, // the drive answers the code restore with an abort
};

struct RowWriteCase {
    const char* name;
    const char* button; // opens the window
    int window;
    int row;
    uint32_t object;
    uint32_t address;     // of the row's first byte
    const char* before;   // entered first, with no fault
    const char* typed;
    int failingByte;      // 1 = the row's first byte
    RowFault fault;
    std::vector<uint32_t> written; // data bytes that reached the drive, in order
    const char* shown;    // the read-back
    const char* line;     // the message list's line
};

const RowWriteCase kRowWrites[] = {
    {"U2 row, first byte", "CmdQ7kReg", 24, 6, 0x5302, 0x0206, "BEEF", "3333", 1, RowFault::SaveUnread, {}, "BEEF",
     "Register 0206h: write stopped at byte 1 of 2 (address 0206h), Idx5007h.0 could not be read"},
    {"U2 row, second byte", "CmdQ7kReg", 24, 6, 0x5302, 0x0206, "BEEF", "3333", 2, RowFault::SaveUnread, {0x33}, "BE33",
     "Register 0206h: write stopped at byte 2 of 2 (address 0207h), Idx5007h.0 could not be read"},
    {"factor bound, first byte", "CmdLatticeFactorBounds", 27, 3, 0x5303, 0x01000050, "-2", "256", 1,
     RowFault::SaveUnread, {}, "-2",
     "Register 50h: write stopped at byte 1 of 4 (address 01000050h), Idx5007h.0 could not be read"},
    {"factor bound, second byte", "CmdLatticeFactorBounds", 27, 3, 0x5303, 0x01000050, "-2", "256", 2,
     RowFault::SaveUnread, {0x00}, "-256",
     "Register 50h: write stopped at byte 2 of 4 (address 01000051h), Idx5007h.0 could not be read"},
    {"factor bound, last byte", "CmdLatticeFactorBounds", 27, 3, 0x5303, 0x01000050, "-2", "-5", 4,
     RowFault::SaveUnread, {0xFB, 0xFF, 0xFF}, "-5",
     "Register 50h: write stopped at byte 4 of 4 (address 01000053h), Idx5007h.0 could not be read"},
    {"U2 row, access code refused", "CmdQ7kReg", 24, 6, 0x5302, 0x0206, "BEEF", "3333", 1, RowFault::CodeRefused, {},
     "BEEF", "Register 0206h: write stopped at byte 1 of 2 (address 0206h), the drive refused the access code (Idx5007h.0)"},
    {"U2 row, access code answered late", "CmdQ7kReg", 24, 6, 0x5302, 0x0206, "BEEF", "3333", 1, RowFault::CodeLate,
     {0x33}, "BE33",
     "Register 0206h: write stopped at byte 1 of 2 (address 0206h), no reply in time to the access code (Idx5007h.0)"},
    {"factor bound, byte refused", "CmdLatticeFactorBounds", 27, 3, 0x5303, 0x01000050, "-2", "256", 2,
     RowFault::DataRefused, {0x00, 0x01}, "-65280",
     "Register 50h: write stopped at byte 2 of 4 (address 01000051h), the drive refused the byte"},
    {"U2 row, byte answered late", "CmdQ7kReg", 24, 6, 0x5302, 0x0206, "BEEF", "3333", 2, RowFault::DataLate,
     {0x33, 0x33}, "3333",
     "Register 0206h: write stopped at byte 2 of 2 (address 0207h), no reply in time to the byte"},
    {"U2 row, restore refused", "CmdQ7kReg", 24, 6, 0x5302, 0x0206, "BEEF", "3333", 1, RowFault::RestoreRefused,
     {0x33}, "BE33",
     "Register 0206h: write stopped at byte 1 of 2 (address 0206h), the drive refused the access code restore "
     "(Idx5007h.0)"},
};

struct RowWrite : RegisterFixture, ::testing::WithParamInterface<RowWriteCase> {
    // The reply to one write of the failing byte's bracket (0 the code, 1 the byte, 2 the restore)
    // comes `lateMs` late, or is an abort when lateMs is 0.
    void faultReply(const RowWriteCase& c, int which, double lateMs)
    {
        auto codeWrites = std::make_shared<int>(0);
        auto dataWrites = std::make_shared<int>(0);
        bus.replyFilter = [=, this](CanMsg& m) {
            if (m.ID != 0x5C1 || (m.DATA[0] != 0x60 && m.DATA[0] != 0x80)) return true;
            const uint32_t index = m.DATA[1] | (m.DATA[2] << 8);
            int kind, byte;
            if (index == regwin::kAccessCodeObject) {
                kind = (*codeWrites)++ % 2 == 0 ? 0 : 2;
                byte = (*codeWrites + 1) / 2;
            } else if (index == c.object && m.DATA[3] == regwin::kByteSub) {
                kind = 1;
                byte = ++*dataWrites;
            } else {
                return true;
            }
            if (kind != which || byte != c.failingByte) return true;
            if (lateMs > 0) {
                bus.inject(m, lateMs);
                return false;
            }
            m.DATA[0] = 0x80;
            m.DATA[4] = 0x20; m.DATA[5] = 0x00; m.DATA[6] = 0x00; m.DATA[7] = 0x08;
            return true;
        };
    }
};

TEST_P(RowWrite, StopsAtTheFirstByteThatCannotBeWritten)
{
    const RowWriteCase& c = GetParam();
    ClickWidget(f1().findChild<QPushButton*>(QString::fromLatin1(c.button)));
    VForm& w = app->forms.get(c.window);
    ASSERT_TRUE(w.isVisible());
    IndexGrid* grid = c.window == 24 ? app->forms.as<Form24>(24).grid : app->forms.as<Form27>(27).grid;
    QLineEdit* cell = grid->TextOfIndex[c.row];
    RetypeText(cell, QString::fromLatin1(c.before));
    app->RefreshWindow(c.window);
    ASSERT_EQ(cell->text(), QString::fromLatin1(c.before));

    registerMemory().writes.clear();
    switch (c.fault) {
    case RowFault::SaveUnread:
        registerMemory().failAccessCodeReadAt(c.object, c.address + static_cast<uint32_t>(c.failingByte - 1));
        break;
    case RowFault::CodeRefused:
        drive->od().find(0x5007, 0)->onWrite = [](sim::OdEntry&) { return sim::Abort::General; };
        break;
    case RowFault::CodeLate: faultReply(c, 0, 200); break;
    case RowFault::DataRefused: faultReply(c, 1, 0); break;
    case RowFault::DataLate: faultReply(c, 1, 200); break;
    case RowFault::RestoreRefused: faultReply(c, 2, 0); break;
    }
    const int lines = f1().List1->count();
    RetypeText(cell, QString::fromLatin1(c.typed));
    takeSent();
    app->RefreshWindow(c.window);

    std::vector<uint32_t> written;
    for (const auto& wr : registerMemory().writes) {
        EXPECT_LE(wr.address, c.address + static_cast<uint32_t>(c.failingByte - 1)) << "a byte after the failing one";
        written.push_back(wr.value);
    }
    EXPECT_EQ(written, c.written);
    const QStringList sent = sdo();
    const bool bracketRan = c.fault != RowFault::SaveUnread;
    EXPECT_EQ(sent.count(QStringLiteral("W5007.0=A302")), c.failingByte - (bracketRan ? 0 : 1))
        << "no bracket after the failing byte";
    EXPECT_EQ(cell->text(), QString::fromLatin1(c.shown)) << "read back from the drive";
    ASSERT_GE(f1().List1->count(), lines + 1);
    EXPECT_EQ(f1().List1->item(lines)->text(), QString::fromLatin1(c.line));
    // A reply that comes after its wait has ended is taken by the next read (the read-back) as a
    // reply naming another object, and said so; nothing else follows the row's line.
    const bool late = c.fault == RowFault::CodeLate || c.fault == RowFault::DataLate;
    EXPECT_LE(f1().List1->count(), lines + (late ? 2 : 1));
    for (int i = lines + 1; i < f1().List1->count(); ++i)
        EXPECT_TRUE(f1().List1->item(i)->text().startsWith(QStringLiteral("Err=Mismatch, ExpIndex =")))
            << f1().List1->item(i)->text().toStdString();
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u) << "the access code put back";
}

INSTANTIATE_TEST_SUITE_P(Rows, RowWrite, ::testing::ValuesIn(kRowWrites),
                         [](const ::testing::TestParamInfo<RowWriteCase>& i) { return std::to_string(i.index); });

} // namespace
