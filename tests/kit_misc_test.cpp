// Sample statistics, recorded message boxes, twips geometry and the twips canvas.
#include <gtest/gtest.h>
#include <cmath>
#include <QLabel>
#include <QPushButton>

#include "app/dialogs.h"
#include "app/twips.h"
#include "app/twipscanvas.h"
#include "link/stats.h"

namespace {

// Checks small helpers against figures worked out by hand: deviation and a fixed-size sample ring,
// a message box service answered from a script, twips arithmetic on Qt widgets, and two painted
// widgets. Each test builds its own objects and shares no state with the others. Widgets are
// placed in twips and checked in Qt's pixels; painting is checked on grabbed images, without
// showing a window.
TEST(KitStats, PopulationDeviation)
{
    EXPECT_EQ(CalcStdDev({}), 0);
    // The mean is 40 / 8 = 5 and the squared distances add up to 32, so the result is the root of
    // 32 / 8 = 4.
    const double eight[] = {2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_DOUBLE_EQ(CalcStdDev(eight), 2.0); // population: divided by 8, not 7
    const double same[] = {3, 3, 3};
    EXPECT_EQ(CalcStdDev(same), 0);
    const double one[] = {-5};
    EXPECT_EQ(CalcStdDev(one), 0);
}

TEST(KitStats, RingFillsFromSlotOneAndCountsEmptySlotsAsZero)
{
    SampleRing ring(16);
    ring.push(16);
    // The index names the slot written last, so slot 0 stays empty until the ring wraps.
    EXPECT_EQ(ring.index(), 1);
    EXPECT_EQ(ring.samples()[1], 16);
    EXPECT_EQ(ring.mean(), 1); // 16 / 16 slots
    for (int i = 2; i <= 16; ++i) ring.push(i);
    EXPECT_EQ(ring.index(), 0); // the 16th sample goes to slot 0
    EXPECT_EQ(ring.samples()[0], 16);
    ring.push(100); // then slot 1 again
    EXPECT_EQ(ring.samples()[1], 100);
    // Forty pushes go round all 16 slots at least twice, so no older sample, the 100 included,
    // still counts.
    for (int i = 0; i < 40; ++i) ring.push(7);
    EXPECT_EQ(ring.mean(), 7);
    EXPECT_EQ(ring.stdDev(), 0);
    // 1 goes to slot 1 and 3 to slot 0; both lie 1 from the mean of 2, so the deviation is 1.
    SampleRing two(2);
    two.push(1);
    two.push(3);
    EXPECT_EQ(two.mean(), 2);
    EXPECT_EQ(two.stdDev(), 1);
}

TEST(KitDialogs, EveryMessageBoxIsRecordedWithTitleAndButtons)
{
    ScriptedDialogs d;
    // The first box takes this answer; the second finds none left and returns Ok.
    d.answers = {MsgBoxResult::No};
    EXPECT_EQ(d.MsgBox(nullptr, QStringLiteral("Start over?"), MsgBoxButtons::YesNo, QStringLiteral("Sequence Test")),
              MsgBoxResult::No);
    // Through the base type, left-out arguments take the defaults declared in Dialogs: OkOnly and
    // an empty title, as boxes[1] shows.
    Dialogs& asService = d;
    EXPECT_EQ(asService.MsgBox(nullptr, QStringLiteral("Done")), MsgBoxResult::Ok);
    ASSERT_EQ(d.boxes.size(), 2u);
    EXPECT_EQ(d.boxes[0].prompt, QStringLiteral("Start over?"));
    EXPECT_EQ(d.boxes[0].title, QStringLiteral("Sequence Test"));
    EXPECT_EQ(d.boxes[0].buttons, MsgBoxButtons::YesNo);
    EXPECT_EQ(d.boxes[1].title, QString());
    EXPECT_EQ(d.boxes[1].buttons, MsgBoxButtons::OkOnly);
    EXPECT_EQ(d.shown, (QStringList{QStringLiteral("Start over?"), QStringLiteral("Done")}));
}

TEST(KitDialogs, AnIconAddedToTheButtonsIsToldApart)
{
    struct Case {
        int style, buttons, icon;
    } cases[] = {
        {MsgBoxButtons::OkOnly, MsgBoxButtons::OkOnly, MsgBoxIcon::None},
        {MsgBoxButtons::OkOnly | MsgBoxIcon::Critical, MsgBoxButtons::OkOnly, MsgBoxIcon::Critical},
        {MsgBoxButtons::YesNo | MsgBoxIcon::Question, MsgBoxButtons::YesNo, MsgBoxIcon::Question},
        {MsgBoxButtons::OkCancel | MsgBoxIcon::Exclamation, MsgBoxButtons::OkCancel, MsgBoxIcon::Exclamation},
        {MsgBoxButtons::YesNo | MsgBoxIcon::Information, MsgBoxButtons::YesNo, MsgBoxIcon::Information},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsgBoxButtonsOf(c.style), c.buttons) << c.style;
        EXPECT_EQ(MsgBoxIconOf(c.style), c.icon) << c.style;
    }
    ScriptedDialogs d;
    d.MsgBox(nullptr, QStringLiteral("Stop"), MsgBoxButtons::OkOnly | MsgBoxIcon::Critical, QStringLiteral("T"));
    // The icon alone is expected because OkOnly adds no bits to it.
    EXPECT_EQ(d.boxes[0].buttons, MsgBoxIcon::Critical); // recorded as given
}

TEST(KitTwips, ControlsArePlacedAndMeasuredInTwips)
{
    EXPECT_EQ(Pixels(1440), 96);
    EXPECT_EQ(Twips(96), 1440);
    EXPECT_EQ(Pixels(14), 0); // less than a pixel
    // The parent is declared first so that the button is destroyed before it; otherwise the parent
    // would delete an object on the stack.
    QWidget parent;
    QPushButton b(&parent);
    // One pixel is 15 twips, so 150 gives 10, 300 gives 20, 1500 gives 100 and 450 gives 30.
    PlaceTwips(&b, 150, 300, 1500, 450);
    EXPECT_EQ(b.geometry(), QRect(10, 20, 100, 30));
    // All four are set before any is read back, so a setter that disturbed another's value would
    // show. Multiples of 15 survive the trip through whole pixels.
    SetLeftTwips(&b, 600);
    SetTopTwips(&b, 75);
    SetWidthTwips(&b, 3000);
    SetHeightTwips(&b, 150);
    EXPECT_EQ(LeftTwips(&b), 600);
    EXPECT_EQ(TopTwips(&b), 75);
    EXPECT_EQ(WidthTwips(&b), 3000);
    EXPECT_EQ(HeightTwips(&b), 150);
}

TEST(KitTwipsCanvas, LinesMoveAndElementsShowAndHideByName)
{
    TwipsCanvas canvas;
    canvas.resize(400, 300);
    canvas.addCircle(QStringLiteral("Shape33Circle"), {1200, 600, 1935, 1935});
    canvas.addLine(QStringLiteral("Line33Ecnts"), {0, 0, 0, 0}, 0x0000FF, 2);
    canvas.addLine(QStringLiteral("Line39"), {100, 100, 2000, 100});
    QLabel* t5 = canvas.addLabel(QStringLiteral("Label33"), QStringLiteral("t5"), 150, 1500, 3000, 255);
    EXPECT_EQ(t5->geometry(), QRect(10, 100, 200, 17));
    EXPECT_EQ(canvas.label(QStringLiteral("Label33")), t5);

    // A needle moved from the circle's centre.
    canvas.setLine(QStringLiteral("Line33Ecnts"), {2160, 1560, 1440, 840});
    const TwipsCanvas::Line n = canvas.line(QStringLiteral("Line33Ecnts"));
    EXPECT_EQ((std::array{n.x1, n.y1, n.x2, n.y2}), (std::array{2160, 1560, 1440, 840}));
    const TwipsCanvas::Circle c = canvas.circle(QStringLiteral("Shape33Circle"));
    EXPECT_EQ((std::array{c.left, c.top, c.width, c.height}), (std::array{1200, 600, 1935, 1935}));

    // One line, one label and one circle: the same calls must find a name whichever kind of
    // element carries it.
    for (const char* name : {"Line39", "Label33", "Shape33Circle"}) {
        const QString nm = QString::fromLatin1(name);
        EXPECT_TRUE(canvas.isElementVisible(nm)) << name;
        canvas.setElementVisible(nm, false);
        EXPECT_FALSE(canvas.isElementVisible(nm)) << name;
        canvas.setElementVisible(nm, true);
        EXPECT_TRUE(canvas.isElementVisible(nm)) << name;
    }
    EXPECT_FALSE(canvas.hasElement(QStringLiteral("Line40")));
    canvas.setLine(QStringLiteral("Line40"), {1, 2, 3, 4}); // an unknown name changes nothing
    canvas.setElementVisible(QStringLiteral("Line40"), false);
    // It paints with hidden and shown elements alike.
    canvas.setElementVisible(QStringLiteral("Line39"), false);
    EXPECT_FALSE(canvas.grab().isNull());
}

TEST(KitTwipsCanvas, LampsShowOnAndOff)
{
    Lamp lamp;
    lamp.resize(14, 14);
    EXPECT_FALSE(lamp.isOn());
    const QImage off = lamp.grab().toImage();
    lamp.setOn(true);
    EXPECT_TRUE(lamp.isOn());
    const QImage on = lamp.grab().toImage();
    EXPECT_NE(on.pixelColor(7, 7), off.pixelColor(7, 7)); // filled in the middle
    lamp.setColour(0x0000FF);
    EXPECT_EQ(lamp.colour(), 0x0000FFu);
    // The lamp is still on, so its middle shows the new colour. Red sits in the lowest byte of the
    // number, so 0x0000FF is painted as pure red.
    EXPECT_EQ(lamp.grab().toImage().pixelColor(7, 7), QColor(0xFF, 0, 0));
}

} // namespace
