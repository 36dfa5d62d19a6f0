// Windows that set themselves up when activated do it again when the user comes back to them from
// another window of the program, after the shared state they follow has changed meanwhile.
#include "fixture.h"
#include "upgrade/form3.h"
#include "windows/motion/form10.h"
#include "windows/motion/form4.h"
#include "windows/profile/form6.h"

namespace {

struct ActivationTest : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        activate(&f1());
    }
    // The window system makes a window the active one.
    static void activate(QWidget* w)
    {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(w, &e);
    }
    // The user goes to the main window and then back to w.
    void backFromMainWindow(QWidget* w)
    {
        activate(&f1());
        activate(w);
    }
    // The user clicks the main window's unit-type label until it names `unit`.
    void clickUnitTypeTo(const QString& unit)
    {
        for (int i = 0; i < 5 && app->st.glbUnitType != unit; ++i) ClickWidget(f1().Label8glbUnitType);
        ASSERT_EQ(app->st.glbUnitType, unit);
    }
};

TEST_F(ActivationTest, UnitWindowsFollowAUnitTypeChangedWhileTheyWereOpen)
{
    app->st.glbUnitType = QStringLiteral("ZRK_Closed_Loop");
    Form10& f10 = app->forms.as<Form10>(10);
    Form6& f6 = app->forms.as<Form6>(6);
    for (VForm* w : {static_cast<VForm*>(&f10), static_cast<VForm*>(&f6)}) {
        w->show();
        activate(w);
    }
    ASSERT_TRUE(f10.Label1[7]->isVisibleTo(&f10)); // locked-rotor row: not on WPL units
    ASSERT_TRUE(f6.Label13->isVisibleTo(&f6));     // ZRK rows

    clickUnitTypeTo(QStringLiteral("WPL"));
    backFromMainWindow(&f10);
    EXPECT_FALSE(f10.Label1[7]->isVisibleTo(&f10));
    EXPECT_FALSE(f10.ComboXXXXhX[7]->isVisibleTo(&f10));
    backFromMainWindow(&f6);
    EXPECT_FALSE(f6.Label13->isVisibleTo(&f6));
    EXPECT_FALSE(f6.Cmd2HelpMap->isVisibleTo(&f6));

    app->st.glbUnitType = QStringLiteral("Hybrid");
    Form4& f4 = app->forms.as<Form4>(4);
    f4.show();
    activate(&f4);
    ASSERT_TRUE(f4.Cmd4HelpConfigGPIO->isEnabled());
    clickUnitTypeTo(QStringLiteral("ZRK_Open_Loop"));
    backFromMainWindow(&f4);
    EXPECT_FALSE(f4.Cmd4HelpConfigGPIO->isEnabled());
}

TEST_F(ActivationTest, UpgradeWindowTakesTheNodeIdTypedInTheMainWindowOnReturn)
{
    Form3& f3 = app->forms.as<Form3>(3);
    f3.show();
    activate(&f3);
    ASSERT_EQ(f3.Text1UpgradeNodeId->text(), QStringLiteral("41"));

    // The user types another node id on the main window and comes back.
    f1().Text1_NodeId->clear();
    TypeKeys(f1().Text1_NodeId, QStringLiteral("22"));
    backFromMainWindow(&f3);
    EXPECT_EQ(f3.Text1UpgradeNodeId->text(), QStringLiteral("22"));
    EXPECT_EQ(link().glbNodeId, 0x22);

    // Back from a message box or file dialog of its own, the window keeps its message line.
    f3.Label4->setText(QStringLiteral("Do not change baud. Unit is communicating!"));
    activate(&f3);
    EXPECT_EQ(f3.Label4->text(), QStringLiteral("Do not change baud. Unit is communicating!"));
}

} // namespace
