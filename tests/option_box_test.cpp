// Drop-down boxes whose pick is written to the drive, turned with the mouse wheel as a user does:
// over a box the user has not clicked into, the wheel changes nothing (it scrolls the window, if
// the window scrolls); in a box the user has clicked into, a notch steps from the value the box
// shows, which is what the drive holds, not from whatever item was picked last; and leaving the
// box picks nothing.
#include <functional>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/optioncombo.h"
#include "mainwin_helpers.h"
#include "sim/node/presets.h"
#include "windows/motion/form10.h"
#include "windows/motion/form11.h"
#include "windows/motion/form4.h"
#include "windows/profile/form7.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

struct OptionBoxFixture : MainWindowFixture {
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        sim::ApplyPreset(*drive, sim::UnitModel::ZRK_Closed_Loop);
        app->st.glbVersion = QString::fromLatin1(sim::PresetOf(sim::UnitModel::ZRK_Closed_Loop).version);
        app->st.glbUnitType = QStringLiteral("ZRK_Closed_Loop");
    }
    // Downloads to the object since the last call.
    QStringList writesTo(uint32_t index)
    {
        const QString prefix = QStringLiteral("W%1=").arg(index, 4, 16, QLatin1Char('0')).toUpper();
        QStringList out;
        for (const QString& r : SdoRequests(takeSent()))
            if (r.startsWith(prefix)) out << r;
        return out;
    }
};

// A box of a window, the value the drive holds, the item that value shows as and the item one
// notch down from it.
struct BoxCase {
    const char* name;
    int window;
    std::function<QComboBox*(OptionBoxFixture&)> box;
    uint32_t index;
    int sub;
    std::function<void(OptionBoxFixture&)> driveHolds; // sets the drive's value
    const char* shown;
    const char* oneDown;
    const char* writtenOneDown; // the download a pick of oneDown makes
    bool enterWrites;           // the box is written when the user presses Enter, not on a pick
};

const BoxCase kBoxes[] = {
    // mode 3 set with the main window's "Write Idx6060"
    {"ModeOfOperation", 11, [](OptionBoxFixture& t) { return t.app->forms.as<Form11>(11).Combo6060_Mode; }, 0x6060, 0,
     [](OptionBoxFixture& t) {
         UserClick(t.f1().Cmd6060[1]); // "3"
         t.app->RefreshWindow(1);
         ASSERT_EQ(t.od(0x6061), 3u);
     },
     "3 = Profile Velocity", "4 = Profile Torque", "W6060=04", false},
    {"QuickStopOptionCode", 10, [](OptionBoxFixture& t) { return t.app->forms.as<Form10>(10).ComboXXXXhX[0]; }, 0x605A, 0,
     [](OptionBoxFixture& t) { t.drive->od().set(0x605A, 0, 5); },
     "5 = Slow down on slow down ramp and stay in QUICK STOP", "6 = Slow down on quick stop ramp  and stay in QUICK STOP",
     "W605A=0006", false},
    {"FollowingErrorReaction", 10, [](OptionBoxFixture& t) { return t.app->forms.as<Form10>(10).ComboXXXXhX[8]; },
     0x2712, 0, [](OptionBoxFixture& t) { t.drive->od().set(0x2712, 0, 3); },
     "3 = Main Fault is set, Bridge is to Disable (Path 14)",
     "4 = Bridge is to Disable (Path 9), Send Emcy Message", "W2712=0004", false},
    {"HomingMethod", 4, [](OptionBoxFixture& t) { return t.app->forms.as<Form4>(4).Combo6098_HomingMode; }, 0x6098, 0,
     [](OptionBoxFixture& t) { t.drive->od().set(0x6098, 0, 17); }, "17 = Neg<--, ->Neg__", "18 = -->Pos, __Pos<-",
     "W6098=12", false},
    {"MotorConfiguration", 7,
     [](OptionBoxFixture& t) { return t.app->forms.as<Form7>(7).Combo5004h1_MotorConfigParam; }, 0x5004, 1,
     [](OptionBoxFixture& t) {
         t.drive->od().set(0x5004, 1, 0x2EAA5F11);
         t.drive->od().set(0x5007, 0, 41730); // the factory access code: the drive takes the write
         UserClick(t.app->forms.as<Form7>(7).Cmd500xh0Read);
     },
     "2EAA5F11 = ZRK17 all",
     "22AF5AAA = ZRK23 all", "W5004=22AF5AAA", true},
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

struct OptionBoxWheel : OptionBoxFixture, ::testing::WithParamInterface<BoxCase> {
    QComboBox* combo = nullptr;
    void SetUp() override
    {
        OptionBoxFixture::SetUp();
        const BoxCase& c = GetParam();
        app->forms.get(c.window).show();
        combo = c.box(*this);
        // The box's own selection stands at an item the drive does not hold: its first.
        combo->setCurrentIndex(0);
        ASSERT_NO_FATAL_FAILURE(c.driveHolds(*this));
        turn();
        ASSERT_EQ(Std(combo->currentText()), c.shown);
        takeSent();
    }
    void turn() { app->RefreshWindow(GetParam().window); }
};

TEST_P(OptionBoxWheel, NotClickedIntoTheWheelChangesNothing)
{
    const BoxCase& c = GetParam();
    const uint32_t held = od(c.index, c.sub);
    const QString tag = Tag(combo);
    for (int notches : {-1, 1, -3}) {
        UserWheel(combo, notches);
        EXPECT_EQ(Std(combo->currentText()), c.shown) << notches << " notches";
        EXPECT_EQ(Tag(combo), tag);
    }
    turn();
    EXPECT_TRUE(writesTo(c.index).isEmpty());
    EXPECT_EQ(od(c.index, c.sub), held);
    EXPECT_EQ(Std(combo->currentText()), c.shown);
}

TEST_P(OptionBoxWheel, ClickedIntoANotchStepsFromTheValueShown)
{
    const BoxCase& c = GetParam();
    UserClick(combo);
    ASSERT_TRUE(combo->hasFocus());
    ASSERT_EQ(Std(combo->currentText()), c.shown) << "the click picks nothing";
    UserWheel(combo, -1);
    EXPECT_EQ(Std(combo->currentText()), c.oneDown);
    if (c.enterWrites) UserKey(combo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    turn();
    EXPECT_EQ(writesTo(c.index).join(u' ').toStdString(), c.writtenOneDown);
    EXPECT_EQ(Std(combo->currentText()), c.oneDown) << "read back";

    // And back up from there, to the value first shown.
    UserWheel(combo, 1);
    EXPECT_EQ(Std(combo->currentText()), c.shown);
}

// Leaving the box, by Tab or for another window, picks nothing: the box shows the drive's value
// and no write follows.
TEST_P(OptionBoxWheel, LeavingTheBoxPicksNothing)
{
    const BoxCase& c = GetParam();
    const QString tag = Tag(combo);
    UserClick(combo);
    UserKey(combo, Qt::Key_Tab);
    ASSERT_FALSE(combo->hasFocus());
    UserClick(combo);
    UserClick(f1().Label3); // the main window
    ASSERT_EQ(QApplication::activeWindow(), &f1());
    EXPECT_EQ(Tag(combo), tag);
    turn();
    EXPECT_TRUE(writesTo(c.index).isEmpty());
    EXPECT_EQ(Std(combo->currentText()), c.shown);
}

TEST_P(OptionBoxWheel, ArrowKeysStepFromTheValueShown)
{
    const BoxCase& c = GetParam();
    UserClick(combo);
    UserKey(combo, Qt::Key_Down);
    EXPECT_EQ(Std(combo->currentText()), c.oneDown);
}

INSTANTIATE_TEST_SUITE_P(Boxes, OptionBoxWheel, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// A box shown by the window's own focus (the window opened or came back), not by the user's
// click, does not take the wheel; a box that shows no item (a value no item stands for) steps
// nowhere.
TEST_F(OptionBoxFixture, FocusWithTheWindowOrAValueWithoutItemTakesNoStep)
{
    auto& f11 = app->forms.as<Form11>(11);
    f11.show();
    QComboBox* combo = f11.Combo6060_Mode;
    combo->setFocus();
    ActivateWindow(&f11);
    ASSERT_TRUE(combo->hasFocus());
    drive->od().set(0x6060, 0, 3);
    app->RefreshWindow(11);
    takeSent();
    UserWheel(combo, -1);
    EXPECT_EQ(Std(combo->currentText()), "3 = Profile Velocity");
    EXPECT_EQ(Tag(combo), QStringLiteral("R"));

    drive->od().set(0x6060, 0, 12);
    app->RefreshWindow(11);
    ASSERT_EQ(Std(combo->currentText()), "12");
    UserClick(combo);
    UserWheel(combo, -1);
    UserKey(combo, Qt::Key_Down);
    EXPECT_EQ(Std(combo->currentText()), "12");
    EXPECT_EQ(Tag(combo), QStringLiteral("R"));
    app->RefreshWindow(11);
    EXPECT_TRUE(writesTo(0x6060).isEmpty());
}

// In a window that scrolls, the wheel over a box the user has not clicked into scrolls the window;
// once the user has clicked into the box, the wheel steps the box and the window stays.
TEST(OptionBoxScroll, TheWheelScrollsTheWindowUntilTheBoxIsClickedInto)
{
    TestApp();
    const char* const items[] = {"0 = No action", "1 = Fault signal", "2 = Disable voltage command"};
    const OptionComboDef def{"Idx6007h.0", items, 2};
    QWidget window;
    window.resize(300, 120);
    auto* area = new QScrollArea(&window);
    (new QVBoxLayout(&window))->addWidget(area);
    auto* content = new QWidget;
    content->setMinimumSize(250, 1000);
    QComboBox* combo = MakeOptionCombo(def, QStringLiteral("1 = Fault signal"), content);
    combo->move(5, 5);
    auto* other = new QPushButton(QStringLiteral("other"), content);
    other->move(5, 60);
    area->setWidget(content);
    window.show();
    ActivateWindow(&window);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    UserWheel(combo, -1);
    EXPECT_GT(bar->value(), 0) << "the window scrolled";
    EXPECT_EQ(Std(combo->currentText()), "1 = Fault signal");
    EXPECT_EQ(Tag(combo), QStringLiteral("R"));

    bar->setValue(0);
    UserClick(combo);
    UserWheel(combo, -1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(Std(combo->currentText()), "2 = Disable voltage command");
    EXPECT_EQ(Tag(combo), QStringLiteral("W"));

    // The user clicks elsewhere: the box no longer takes the wheel.
    SetTag(combo, QStringLiteral("R"));
    UserClick(other);
    UserWheel(combo, 1);
    EXPECT_EQ(Std(combo->currentText()), "2 = Disable voltage command");
    EXPECT_EQ(Tag(combo), QStringLiteral("R"));
}

} // namespace
