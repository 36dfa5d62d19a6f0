// A window is painted at most once a slot: a change within the slot of the last paint is held and
// still reaches the screen when the slot ends; the user's key or click shows at once.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/paintpacer.h"
#include "fixture.h"
#include "paint_counter.h"
#include "link/clock.h"

namespace {

class PaintPacing : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        value = new QLabel(QStringLiteral("0"));
        box = new QLineEdit;
        layout->addWidget(value);
        layout->addWidget(box);
        window.show();
        Settle();
        value->installEventFilter(&valuePaints);
        box->installEventFilter(&boxPaints);
        clock.advance(1.0); // a quiet while since the window was shown
    }
    // Qt's pending events, and those they post, are handled.
    static void Settle()
    {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
    // A change of the value, with a paint held behind it.
    void holdAPaint()
    {
        value->setText(QStringLiteral("1"));
        Settle();
        ASSERT_EQ(valuePaints.paints, 1) << "a paint after a quiet slot is made at once";
        ASSERT_FALSE(pacer.holds(&window));
        clock.advance(0.004);
        value->setText(QStringLiteral("2"));
        Settle();
        ASSERT_EQ(valuePaints.paints, 1) << "a paint within the slot is held";
        ASSERT_TRUE(pacer.holds(&window));
    }

    FakeClock clock{36000.0, 0};
    PaintPacer pacer{clock};
    QWidget window;
    QLabel* value = nullptr;
    QLineEdit* box = nullptr;
    PaintCounter valuePaints, boxPaints;
};

TEST_F(PaintPacing, AChangeWithinTheSlotIsPaintedWhenTheSlotEnds)
{
    holdAPaint();
    clock.advance((PaintPacer::kSlotMs - 4 - 1) / 1000.0);
    pacer.paintDue();
    Settle();
    EXPECT_EQ(valuePaints.paints, 1) << "not before the slot ends";
    clock.advance(0.0015);
    pacer.paintDue();
    EXPECT_EQ(valuePaints.paints, 2) << "the held paint is made";
    EXPECT_FALSE(pacer.holds(&window));
    // and the next change is paced anew: held within the slot of that paint
    value->setText(QStringLiteral("3"));
    Settle();
    EXPECT_EQ(valuePaints.paints, 2);
    EXPECT_TRUE(pacer.holds(&window));
    clock.advance((PaintPacer::kSlotMs + 0.5) / 1000.0);
    pacer.paintDue();
    EXPECT_EQ(valuePaints.paints, 3);
}

// The user's click and the keys typed after it are painted as they come, held paints or not, and
// the window's other changes are painted with them.
TEST_F(PaintPacing, TheUsersClickAndKeysShowAtOnce)
{
    holdAPaint();
    UserClick(box);
    Settle();
    ASSERT_TRUE(box->hasFocus());
    const int boxBefore = boxPaints.paints;
    EXPECT_GT(valuePaints.paints, 1) << "the held change is painted with the click's";
    EXPECT_FALSE(pacer.holds(&window));
    for (const QString& key : {QStringLiteral("7"), QStringLiteral("8")}) {
        const int before = boxPaints.paints;
        UserTypes(box, key);
        Settle();
        EXPECT_GT(boxPaints.paints, before) << "key " << key.toStdString() << " shown at once";
    }
    EXPECT_EQ(box->text(), QStringLiteral("78"));
    EXPECT_GT(boxPaints.paints, boxBefore);
}

} // namespace
