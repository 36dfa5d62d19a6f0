// The Pvl flow window on the simulated drive: 64 byte rows in blocks of eight, reads gated by
// cycle reading row by row, traced writes of the low byte, and the colour step.
#include <QKeyEvent>
#include <QPushButton>

#include "app/colours.h"
#include "register_fixture.h"
#include "windows/multiturn/form37.h"

namespace {

// Checks the Pvl flow window, a grid of 64 bytes held in two objects of 32 sub-indices each. SetUp
// opens the window and ticks the monitor box on the first form, because the grid reads the drive
// only while that box is set; writes go out regardless. Tests change the drive's objects or enter
// text in a cell, run turn, and then compare the cells, the frames sent, the trace or the cell
// colours.
struct PvlFlowWindow : RegisterFixture {
    Form37* w = nullptr;

    void SetUp() override
    {
        RegisterFixture::SetUp();
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("Cmd37_PvlFlow")));
        w = &app->forms.as<Form37>(37);
        ASSERT_TRUE(w->isVisible());
        f1().CheckMonitorSdo->setChecked(true);
    }
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(37);
    }
    QLineEdit* cell(int k) { return w->grid->TextOfIndex[k]; }
    // Clears the old text before typing and finishes with Enter, which queues the value for the
    // next turn.
    void enter(int k, const QString& text)
    {
        cell(k)->selectAll();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QApplication::sendEvent(cell(k), &erase);
        TypeKeys(cell(k), text);
        PressEnter(cell(k));
    }
};

TEST_F(PvlFlowWindow, SixtyFourRowsInBlocksOfEight)
{
    ASSERT_EQ(w->grid->rowCount(), 64);
    struct Case {
        int k;
        const char* address;
        uint32_t index;
        int sub;
    };
    // Row k maps to object 5520h + k / 32 and sub-index k % 32 + 1: row 40 gives 5521h and 9. The
    // sub-index in the label is decimal, so .10 is ten.
    const Case cases[] = {
        {0, "Idx5520h.01", 0x5520, 1},  {9, "Idx5520h.10", 0x5520, 10}, {31, "Idx5520h.32", 0x5520, 32},
        {32, "Idx5521h.01", 0x5521, 1}, {40, "Idx5521h.09", 0x5521, 9}, {63, "Idx5521h.32", 0x5521, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w->grid->LabelIdx[c.k]->text(), QString::fromLatin1(c.address));
        EXPECT_EQ(w->grid->row(c.k).index, c.index);
        EXPECT_EQ(w->grid->row(c.k).sub, c.sub);
        EXPECT_EQ(w->grid->LabelOfIdx[c.k]->text(), QStringLiteral("d"));
        EXPECT_EQ(cell(c.k)->text(), QStringLiteral("?"));
    }
    // Each column: sub-index 32 on top, then 1..31, a wider gap after 7, 15 and 23.
    for (int col = 0; col < 2; ++col) {
        const int base = 32 * col;
        // The distance from sub-index 1 to 2 serves as the normal spacing that the other gaps are
        // measured against.
        const int step = w->grid->rowTop(base + 1) - w->grid->rowTop(base + 0);
        EXPECT_LT(w->grid->rowTop(base + 31), w->grid->rowTop(base + 0)) << "32 above 1";
        EXPECT_EQ(w->grid->rowTop(base + 0) - w->grid->rowTop(base + 31), step);
        for (int s = 2; s <= 31; ++s) {
            // Row base + s - 1 holds sub-index s, so this is the gap just above s. The wide ones
            // come before 8, 16 and 24, which keeps each block of eight on screen together, with
            // 32 leading the first.
            const int gap = w->grid->rowTop(base + s - 1) - w->grid->rowTop(base + s - 2);
            if (s == 8 || s == 16 || s == 24) EXPECT_GT(gap, step) << s;
            else EXPECT_EQ(gap, step) << s;
        }
    }
    EXPECT_GT(w->grid->LabelIdx[32]->x(), w->grid->TextOfIndex[0]->x()) << "5521h to the right";
    EXPECT_EQ(w->grid->rowTop(32), w->grid->rowTop(0));

    turn();
    EXPECT_EQ(cell(40)->text(), QStringLiteral("73")) << "5521h.9";
    EXPECT_EQ(cell(9)->text(), QStringLiteral("70")) << "5520h.10";
}

TEST_F(PvlFlowWindow, EntriesAreTracedAndPassTheirLowByte)
{
    struct Case {
        const char* typed;
        bool hex;
        const char* sent;
        uint32_t stored;
        const char* shown;
    };
    // The value is cut to its low byte: 300 is 12Ch, so 2Ch goes out and reads back as 44, and -1
    // becomes FFh, or 255. The trace is hexadecimal in both display modes.
    const Case cases[] = {
        {"300", false, "W5520.9=2C", 44, "44"}, // passed with size 1, no range test
        {"ff", true, "W5520.9=FF", 255, "FF"},
        {"-1", false, "W5520.9=FF", 255, "255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The first letter of the caption tells the present base. A click toggles it, so it is
        // clicked only when the case needs the other one.
        const bool hex = w->grid->LabelOfIdx[8]->text().startsWith(u'h');
        if (hex != c.hex) ClickWidget(w->grid->LabelOfIdx[8]);
        RecordingTrace trace;
        link().setTraceSink(&trace);
        enter(8, QString::fromLatin1(c.typed));
        turn();
        link().setTraceSink(nullptr);
        QStringList traced;
        for (const CanMsg& m : trace.msgs()) traced << SdoRequestText(m);
        EXPECT_EQ(traced, QStringList{QString::fromLatin1(c.sent)});
        EXPECT_EQ(drive->od().get(0x5520, 9), c.stored);
        EXPECT_EQ(cell(8)->text(), QString::fromLatin1(c.shown)) << "read back in the same turn";
    }
    drive->od().set(0x5520, 9, 10);
    // The last case left the row in decimal, so one click gives hexadecimal.
    ClickWidget(w->grid->LabelOfIdx[8]); // to hexadecimal
    turn();
    // Hexadecimal bytes are padded to two digits.
    EXPECT_EQ(cell(8)->text(), QStringLiteral("0A"));
}

TEST_F(PvlFlowWindow, ClearingCycleReadingMidPassLeavesTheRestUnread)
{
    // Row 50 is 5521h sub-index 19, far behind the row where reading is switched off.
    enter(50, QStringLiteral("7")); // written whether or not reads go on
    // The hook runs whenever the program pumps events during the pass. It unticks the box once the
    // request for sub-index 10 is the last frame sent, so that read still completes and the next
    // row is the first to see the change.
    pump.onDoEvents = [&] {
        if (!bus.sent.empty() && SdoRequestText(bus.sent.back()) == QStringLiteral("R5520.10"))
            f1().CheckMonitorSdo->setChecked(false);
    };
    takeSent();
    turn();
    // The hook must not stay active after the pass it was made for.
    pump.onDoEvents = nullptr;
    const QStringList sent = sdo();
    EXPECT_EQ(cell(9)->text(), QStringLiteral("70"));
    EXPECT_EQ(cell(10)->text(), QStringLiteral("?"));
    EXPECT_EQ(cell(63)->text(), QStringLiteral("?"));
    EXPECT_FALSE(sent.contains(QStringLiteral("R5520.11")));
    EXPECT_TRUE(sent.contains(QStringLiteral("W5521.19=07")));
    EXPECT_EQ(drive->od().get(0x5521, 19), 7u);
    // The tag has moved on from waiting to written, although no read-back followed.
    EXPECT_EQ(Tag(cell(50)), QStringLiteral("RWR"));
    EXPECT_EQ(cell(50)->text(), QStringLiteral("7")) << "not read back with reading off";
}

TEST_F(PvlFlowWindow, ColourStep)
{
    turn();
    EXPECT_EQ(w->grid->cellColour(3), w->grid->windowColour());
    TypeKeys(cell(3), QStringLiteral("1")); // being edited: neither read nor written, grey
    drive->od().remove(0x5520, 5);          // an abort: 123456 on grey
    takeSent();
    turn();
    const QStringList sent = sdo();
    // Row 3 is sub-index 4.
    EXPECT_FALSE(sent.contains(QStringLiteral("R5520.4")));
    EXPECT_EQ(w->grid->cellColour(3), GridGrey());
    EXPECT_EQ(cell(4)->text(), QStringLiteral("123456"));
    EXPECT_EQ(w->grid->cellColour(4), GridGrey());
    drive->od().addNumber(0x5520, 5, 1, 35);
    // Ends the edit in row 3, so the next pass reads it again and both rows return to the window
    // colour.
    w->grid->setAllRead();
    turn();
    EXPECT_EQ(cell(4)->text(), QStringLiteral("35"));
    EXPECT_EQ(w->grid->cellColour(4), w->grid->windowColour());
    EXPECT_EQ(w->grid->cellColour(3), w->grid->windowColour());
}

} // namespace
