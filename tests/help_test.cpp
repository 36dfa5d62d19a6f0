// The help window, its topics and the two diagram windows, driven from the main window.
#include <map>
#include <vector>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>

#include "app/twipscanvas.h"
#include "app/form16.h"
#include "app/form17.h"
#include "app/form18.h"
#include "app/help.h"
#include "fixture.h"
#include <qpa/qwindowsysteminterface.h>

namespace {

// Each test starts with the main window shown, clicks its help buttons and checks the window that
// opens: Form16 for help texts, Form17 and Form18 for the two diagrams. Forms are reached by
// number through app->forms, so help() names the same Form16 whether it is showing or hidden.
// Clicks replace the text and size of that one window, while closing it hides it and raises
// app->st.HelpWindowClosed. The unit type in app->st.glbUnitType decides which topic lines and
// diagram parts appear. Form18 differs: closing it removes it, and the next click builds another.
struct HelpTest : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
    }
    Form16& help() { return app->forms.as<Form16>(16); }
};

// The outer sizes (twips) a window had each time it was shown.
struct ShowSizes : QObject {
    std::vector<std::pair<int, int>> sizes;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            // The cast is unchecked, so this filter may be installed on a Form16 only.
            auto* help = static_cast<Form16*>(o);
            sizes.emplace_back(help->outerWidthTwips(), help->outerHeightTwips());
        }
        // False lets the event travel on to the window; true would swallow it.
        return false;
    }
};

// Compares the first three letters, case included: "WPLx" matches, while "WP" and an empty type do
// not, because left(3) of a shorter string is the whole string.
bool IsWpl(const QString& unitType) { return unitType.left(3) == QStringLiteral("WPL"); }
// Only the middle line carries a condition; the plain strings on either side show for every unit
// type, which proves that a dropped line leaves no gap.
const HelpLine kMixedLines[] = {"common", {"wpl only", IsWpl}, "end"};
constexpr HelpTopic kMixed = MakeHelpTopic(kMixedLines, 3000, 2000, HelpLines::AsGiven);

} // namespace

TEST_F(HelpTest, AbsoluteReferenceTopicIsShownExactlyWithItsSize)
{
    ClickWidget(f1().Cmd1_AbsRefLost);
    ASSERT_TRUE(help().isVisible());
    EXPECT_EQ(help().windowTitle(), "Help Window");
    EXPECT_EQ(help().helpText(),
              "\r\n"
              "Absolute (Multiturn) Units (ZRKAA) only\r\n"
              "  Idx6041, Bit8, Absolute Reference Lost\r\n"
              "    Manufacturer Specific\r\n"
              "      0   Absolute (Multiturn) reference is known.\r\n"
              "      1   Absolute Reference has been lost\r\n"
              "\r\n"
              "    The bit is equivalent (set) on (Idx2841h & 0xC5)\r\n"
              "    - Bit can be cleared by rehoming the unit.\r\n"
              "    - OR using Multiturn Status Idx2840h,\r\n"
              "      to clear appropiate Idx2841h status bits.\r\n"
              "      (advanced users).");
    // Sizes are in twips, 15 to a pixel. 5910 x 3285 is exactly 394 x 219 pixels, so the outer
    // size can be compared without allowing for rounding.
    EXPECT_EQ(help().outerWidthTwips(), 5910);
    EXPECT_EQ(help().outerHeightTwips(), 3285);
    EXPECT_TRUE(help().RichTextBox1Help->isReadOnly());
    // columns line up: a blank is as wide as any letter
    const QFontMetricsF m(help().RichTextBox1Help->font());
    EXPECT_EQ(m.horizontalAdvance("    "), m.horizontalAdvance("iWm."));
}

TEST_F(HelpTest, EachMainWindowHelpButtonReplacesTextAndSizeAndKeepsThePlace)
{
    // The line count and the first and last line together show that a topic replaced the former
    // text whole, with nothing left over from a longer one.
    struct Case {
        QPushButton* button;
        const char* first;
        const char* last;
        int lines;
        int width, height;
    } cases[] = {
        {f1().Cmd1_Help_Velocity_Filter, "", "     10   Based on Encoder readings, Tau=  32ms, FIR", 12, 7080, 3360},
        {f1().Cmd1Help_LSS_Baudrate, "Layer Setting Services (Baudrate activation)",
         "    : The new baud rate will take effect upon a power cycle.", 10, 7290, 3045},
        {f1().Cmd1HelpRollover, "", "  Note: The converse is true in the negative direction.", 36, 8265, 8400},
        {f1().Cmd1_AbsRefLost, "", "      (advanced users).", 12, 5910, 3285},
    };
    // The longest topic comes first and the window is then moved by hand, so that every later
    // click has old text to clear and a place to keep.
    ClickWidget(f1().Cmd1HelpRollover);
    help().move(123, 45);
    for (const Case& c : cases) {
        ClickWidget(c.button);
        // split keeps empty parts, so a topic that begins with a line break has "" as its first
        // line, and that line is counted.
        const QStringList lines = help().helpText().split("\r\n");
        EXPECT_EQ(lines.size(), c.lines) << c.last;
        EXPECT_EQ(lines.first(), c.first) << c.last;
        EXPECT_EQ(lines.last(), c.last);
        EXPECT_EQ(help().outerWidthTwips(), c.width) << c.last;
        EXPECT_EQ(help().outerHeightTwips(), c.height) << c.last;
        EXPECT_EQ(help().pos(), QPoint(123, 45)) << c.last;
    }
    // the roll-back text keeps its column layout
    ClickWidget(f1().Cmd1HelpRollover);
    EXPECT_TRUE(help().helpText().contains("\r\n  8/8 2147483647    maximum positive value the counter can handle.\r\n"));
}

// The help window opens at its topic's size, whatever it showed before: it has that size when it
// shows (a window sized after it shows is mapped by the window manager at its earlier size first).
TEST_F(HelpTest, TheHelpWindowOpensAtItsTopicsSize)
{
    struct Case {
        QPushButton* button;
        bool closeAfter; // the user closes the help window before the next button
        int width, height;
    } cases[] = {
        {f1().Cmd1_AbsRefLost, true, 5910, 3285}, // the first help window of the start
        {f1().Cmd1HelpRollover, true, 8265, 8400},
        {f1().Cmd1_AbsRefLost, false, 5910, 3285},
        {f1().Cmd1Help_LSS_Baudrate, true, 7290, 3045}, // a new size while it shows
        {f1().Cmd1_Help_Velocity_Filter, false, 7080, 3360},
    };
    // Installed before the first click, so that the very first showing is recorded too. Fetching
    // the window through help() does not show it.
    ShowSizes shows;
    help().installEventFilter(&shows);
    std::vector<std::pair<int, int>> opened;
    // Tells whether the next click has to open the window or finds it open. It starts true, since
    // nothing has been shown yet.
    bool hidden = true;
    for (const Case& c : cases) {
        UserClick(c.button);
        // Lets events still waiting in the queue arrive before the size is read.
        QApplication::processEvents();
        ASSERT_TRUE(help().isVisible());
        // Four of the five clicks open the window. The fourth finds it open, because the third
        // case has closeAfter false, so its 7290 x 3045 must be reached by resizing and adds no
        // entry here.
        if (hidden) opened.emplace_back(c.width, c.height);
        EXPECT_EQ(help().outerWidthTwips(), c.width) << c.button->objectName().toStdString();
        EXPECT_EQ(help().outerHeightTwips(), c.height) << c.button->objectName().toStdString();
        hidden = c.closeAfter;
        if (c.closeAfter) {
            // the window manager's close button
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(help().windowHandle());
            ASSERT_FALSE(help().isVisible());
        }
    }
    // Compares order and number as well as sizes: a showing at the previous topic's size, a
    // missing one or an extra one while the window is open would all fail.
    EXPECT_EQ(shows.sizes, opened);
}

TEST_F(HelpTest, ClosingTheHelpWindowHidesItAndSetsTheStopFlag)
{
    EXPECT_FALSE(app->st.HelpWindowClosed);
    ClickWidget(f1().Cmd1Help_LSS_Baudrate);
    // The address is kept to prove below that the next help reuses this window and does not build
    // a second one.
    Form16* shown = &help();
    shown->close();
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(app->st.HelpWindowClosed);
    EXPECT_TRUE(app->forms.exists(16)); // only hidden: the same window comes back
    // a scan clears the flag when it starts; the next help shows the same window again
    app->st.HelpWindowClosed = false;
    ClickWidget(f1().Cmd1_AbsRefLost);
    EXPECT_EQ(&help(), shown);
    EXPECT_TRUE(help().isVisible());
    // Showing help must not raise the flag by itself; only closing does.
    EXPECT_FALSE(app->st.HelpWindowClosed);
    help().close();
    help().close(); // closing again leaves it closed and the flag set
    EXPECT_TRUE(app->st.HelpWindowClosed);
}

// The box size is worked out from the outer window size, each direction on its own, and a
// direction with no room left keeps its former value.
TEST_F(HelpTest, TextBoxFollowsTheWindowAndKeepsItsLastSizeWhenTooSmall)
{
    ClickWidget(f1().Cmd1HelpRollover);
    QWidget* box = help().RichTextBox1Help;
    // outer size less 175 x 550 twips
    EXPECT_EQ(box->width(), (8265 - 175) / 15);
    EXPECT_EQ(box->height(), (8400 - 550) / 15);
    EXPECT_TRUE(help().rect().contains(box->geometry()));
    // resize() sets the inner size in pixels, so the frame constants are added to get back to the
    // outer size the rule starts from.
    help().resize(300, 200);
    EXPECT_EQ(box->width(), (300 * 15 + Form16::kFrameWidthTwips - 175) / 15);
    EXPECT_EQ(box->height(), (200 * 15 + Form16::kFrameHeightTwips - 550) / 15);
    const QSize last = box->size();
    help().resize(2, 3); // less than 175 x 550 twips outside
    EXPECT_EQ(box->size(), last);
    // The height has room again and follows at once, although the width is still too small.
    help().resize(2, 300); // only the width keeps its last value
    EXPECT_EQ(box->width(), last.width());
    EXPECT_EQ(box->height(), (300 * 15 + Form16::kFrameHeightTwips - 550) / 15);
}

TEST_F(HelpTest, ScanProgressLinesAppendToTheShownText)
{
    // Calls ShowHelp with a ready text, with no topic table or button. The text ends in a line
    // break, so the first appended line starts on a line of its own.
    ShowHelp(*app, "Scanning\r\n", 5000, 3000, HelpLines::FitWidth);
    EXPECT_TRUE(help().linesFitWidth());
    help().appendLine("Node 1: none");
    EXPECT_FALSE(help().linesFitWidth()) << "appended lines are not the topic's own";
    help().appendLine("Node 2: found");
    // appendLine puts the line break after each line, not before it, so the text is ready for the
    // next line.
    EXPECT_EQ(help().helpText(), "Scanning\r\nNode 1: none\r\nNode 2: found\r\n");
    // 5000 twips are 333.3 pixels; the window takes 333, which is 333 * 15 = 4995 twips.
    EXPECT_EQ(help().outerWidthTwips(), 4995); // whole pixels
}

TEST_F(HelpTest, LinesOfATopicFollowTheUnitType)
{
    struct Case {
        const char* unit;
        const char* text;
    } cases[] = {
        {"WPL", "common\r\nwpl only\r\nend"},
        {"Torvex", "common\r\nend"},
        {"", "common\r\nend"},
    };
    // The same constant topic is shown each time: its conditions are tested on showing, against
    // the unit type just set, and not when the topic is made.
    for (const Case& c : cases) {
        app->st.glbUnitType = c.unit;
        ShowHelpTopic(*app, kMixed);
        EXPECT_EQ(help().helpText(), c.text) << c.unit;
    }
}

TEST_F(HelpTest, TimingDiagramShowsTheT5PartsOnlyForWplUnits)
{
    // The captions are read before the window is first shown, so they belong to its construction
    // and do not depend on the unit type.
    Form17& f17 = app->forms.as<Form17>(17);
    EXPECT_EQ(f17.windowTitle(), "Help Window: Bridge, Brake, and Encoder Timings to Operation_Enable");
    EXPECT_EQ(f17.Label34->text(), "t5 Bridge Pin Disable to BrakeOn");
    EXPECT_EQ(f17.Label35->text(), "Idx2034h2 ");
    struct Case {
        const char* unit;
        bool t5;
    } cases[] = {{"WPL", true}, {"ZRK_Open_Loop", false}, {"Torvex", false}, {"", false}, {"WPLx", true},
                 {"WP", false}, {"Hybrid", false}};
    for (const Case& c : cases) {
        app->st.glbUnitType = c.unit;
        // Hiding first makes the next show() a real showing, at which the window looks at the unit
        // type again. show() on a window already visible would do nothing.
        f17.hide();
        f17.show();
        // isVisible() is also false while the window itself is hidden, so the labels can be
        // checked only after show().
        for (QWidget* w : {static_cast<QWidget*>(f17.Label33), static_cast<QWidget*>(f17.Label34),
                           static_cast<QWidget*>(f17.Label35), static_cast<QWidget*>(f17.Label36)})
            EXPECT_EQ(w->isVisible(), c.t5) << c.unit << " " << w->objectName().toStdString();
        for (const char* line : Form17::kT5Lines) {
            // Proves that the drawing has an element of this name, so that a false visibility in
            // the next check means a hidden line and not an absent one.
            ASSERT_TRUE(f17.canvas->hasElement(line)) << line;
            EXPECT_EQ(f17.canvas->isElementVisible(line), c.t5) << c.unit << " " << line;
        }
    }
    // activated again after the unit type changed
    app->st.glbUnitType = "WPL";
    // The last case left the t5 parts hidden. The event is sent directly, with no hide and show
    // between, so the labels can only reappear through the window's handling of activation.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&f17, &activate);
    EXPECT_TRUE(f17.Label33->isVisible());
    // closing only hides it
    f17.close();
    EXPECT_TRUE(app->forms.exists(17));
    EXPECT_FALSE(f17.isVisible());
}

TEST_F(HelpTest, ResetAndStoreHelpIsMadeAnewAfterEachClose)
{
    ClickWidget(f1().Cmd1HelpResetAndNMT);
    ASSERT_TRUE(app->forms.isVisible(18));
    // A QPointer turns null when its object is deleted, which is how the test below sees the old
    // window go without touching freed memory.
    QPointer<Form18> first = &app->forms.as<Form18>(18);
    EXPECT_EQ(first->windowTitle(), "Help Window: NMT Resets, PowerOn, Store, Restore, Default Values");
    EXPECT_EQ(first->Text1->toPlainText(),
              "Note:\nReturn To Factory Default (Except NodeId and Baud): \nCan be accomplished via 3 steps.\n"
              "1) Initiate Restore Command\n2) Initiate an NMT Reset Application (or Cycle Power)\n"
              "3) Initiate Store to Non-Volatile Memory (NVM)\n");
    // the drawing's texts, each as often as it stands in the diagram
    std::map<QString, int> shown;
    // findChildren searches all levels, so labels inside nested containers are counted too.
    for (const QLabel* l : first->findChildren<QLabel*>()) ++shown[l->text()];
    const std::pair<const char*, int> drawn[] = {
        {"Object Dictionary  Current Value", 1}, {"Non-Volatile Memory (NVM) Value", 1}, {"Default Value", 1},
        {"Default Values", 1}, {"No Change", 2}, {"<===", 4}, {"===>", 1},
        {"Power On    OR ------------------------------------> Reset Application", 4},
        {"Initiate NMT               Reset Application CobId=000, Data=81", 1}};
    // Looking up an absent text adds it with a count of 0, so a text missing from the drawing
    // fails the comparison instead of going unnoticed.
    for (const auto& [text, times] : drawn) EXPECT_EQ(shown[QString::fromLatin1(text)], times) << text;
    first->close();
    // The form leaves the table as soon as it is closed, before the object itself is deleted.
    EXPECT_FALSE(app->forms.exists(18));
    // Deletion is only posted by the close, and such events wait for the event loop. Sending them
    // here makes it happen now.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ClickWidget(f1().Cmd1HelpResetAndNMT);
    ASSERT_TRUE(app->forms.isVisible(18));
    // a second click while it is open keeps the same window
    Form18* second = &app->forms.as<Form18>(18);
    ClickWidget(f1().Cmd1HelpResetAndNMT);
    EXPECT_EQ(&app->forms.as<Form18>(18), second);
}
