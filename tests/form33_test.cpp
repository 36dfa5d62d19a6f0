// The multiturn PMX window on the simulated drive: its rows, the position, point and octant
// decoders, the needle on the dial, the average and field strength, and the ramp buttons.
#include <QKeyEvent>
#include <QPushButton>

#include "app/colours.h"
#include "register_fixture.h"
#include "windows/multiturn/form33.h"

namespace {

// Drives the multiturn PMX window against a simulated drive and checks what it shows and what it
// sends. SetUp opens the window through its button on the first form and borrows a pointer to it
// from the program's form list, so the tests act on the same window the program refreshes. A test
// puts raw values into the drive's object dictionary with set, calls turn for one or more refresh
// passes, then looks at cells, captions, labels or the needle. Values in the drive reach the
// screen on a turn, while clicks and keys act on a cell at once.
struct PmxWindow : RegisterFixture {
    Form33* w = nullptr;

    void SetUp() override
    {
        RegisterFixture::SetUp();
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("Cmd1_MultiturnPmx")));
        w = &app->forms.as<Form33>(33);
        ASSERT_TRUE(w->isVisible());
    }
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(33);
    }
    QLineEdit* cell(int k) { return w->grid->TextOfIndex[k]; }
    QString caption(int k) { return w->grid->LabelOfIdx[k]->text(); }
    void set(uint32_t index, int sub, uint32_t v) { drive->od().set(index, sub, v); }
    // The needle's end as an offset from its start.
    std::pair<int, int> needle()
    {
        // Subtracting the start removes the dial's centre, so the expected offsets depend on the
        // needle's angle and length alone.
        const TwipsCanvas::Line l = w->canvas->line(QStringLiteral("Line33Ecnts"));
        return {l.x2 - l.x1, l.y2 - l.y1};
    }
};

TEST_F(PmxWindow, RowsAddressTheirTwoDigitSubIndices)
{
    ASSERT_EQ(w->grid->rowCount(), 28);
    // Sub-index 16 comes first, in row 7, and sub-index 1 follows in row 8. From there the
    // sub-index is the row less 7, so row 22 holds 15.
    EXPECT_EQ(w->grid->row(7).index, 0x5400u);
    EXPECT_EQ(w->grid->row(7).sub, 16);
    EXPECT_EQ(w->grid->row(8).sub, 1);
    EXPECT_EQ(w->grid->row(22).sub, 15);
    EXPECT_EQ(w->grid->row(26).sub, 4);
    // A cell holds a question mark until its first read.
    EXPECT_EQ(cell(0)->text(), QStringLiteral("?"));
    turn();
    EXPECT_EQ(cell(0)->text(), QStringLiteral("03"));
    EXPECT_EQ(cell(7)->text(), QStringLiteral("-900"));
    // 74565 is 12345h, which needs more than 16 bits, so a read cut to two bytes would fail here.
    EXPECT_EQ(cell(27)->text(), QStringLiteral("74565"));
    EXPECT_EQ(w->Text33HopHonAvg->text(), QStringLiteral("290.")) << "4640 / 16";
    EXPECT_EQ(w->Text33MagField_kAm->text(), QStringLiteral("64.5")) << "1000 x 10/125 x 3300/4096";
}

TEST_F(PmxWindow, PositionDirectionAndPoint)
{
    struct Case {
        uint32_t value;
        const char* caption;
        const char* counter;
        int point;
    };
    // Bits 7 to 2 are the signed position, bit 1 the direction and bit 0 Pp. B7h is 101101 11b:
    // 101101b is 45, less 64 is -19, with Dir=1 and Pp=1. The low two bits together choose the
    // point, here 3, and the counter's letter: 0 gives M, 1 K, 2 L and 3 J.
    const Case cases[] = {
        {0xB7, "h  Pos(5:0)= -19\r\nDir=1=CW, Pp=1", "J-19", 3},
        {0x04, "h  Pos(5:0)= 1\r\nDir=0=CCW, Pp=0", "M1", 0},
        {0x7D, "h  Pos(5:0)= 31\r\nDir=0=CCW, Pp=1", "K31", 1},
        {0x82, "h  Pos(5:0)= -32\r\nDir=1=CW, Pp=0", "L-32", 2},
        {0xEC, "h  Pos(5:0)= -5\r\nDir=0=CCW, Pp=0", "M-5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        set(0x5430, 0, c.value);
        turn(2); // the caption is rebuilt, not appended
        EXPECT_EQ(caption(Form33::kRowPosition), QString::fromLatin1(c.caption));
        EXPECT_EQ(w->Text33PositionCounter->text(), QString::fromLatin1(c.counter));
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(w->Label33Point[j]->isEnabled(), j == c.point) << j;
            EXPECT_EQ(BackColourOf(w->Label33Point[j]), j == c.point ? colour::LightGreen : colour::HighlightText);
            EXPECT_TRUE(w->Label33Point[j]->isVisible());
        }
    }
    // Shown in decimal, the caption keeps its "d".
    ClickWidget(w->grid->LabelOfIdx[Form33::kRowPosition]);
    turn();
    EXPECT_TRUE(caption(Form33::kRowPosition).startsWith(QStringLiteral("d  Pos(5:0)= -5")));
    // 236 is ECh, the value left by the last case.
    EXPECT_EQ(cell(Form33::kRowPosition)->text(), QStringLiteral("236"));
}

TEST_F(PmxWindow, FieldStrengthFromTheGainAndTheLargestSample)
{
    struct Case {
        const char* name;
        // The gain code is the top three bits: 60h is 011 00000b, code 3. The low bits set in 1Fh
        // must not matter, so it is still code 0.
        uint32_t gain;
        // Goes into sub-index 9 while the other fifteen samples are 100. For 1000 the average is
        // (1500 + 1000) / 16 = 156.25, shown as 156.3; for -2000 it is -31.25, shown as -31.3. The
        // field uses the magnitude, so -2000 counts as 2000.
        int largest;
        bool gainRead;
        const char* field;
        const char* average;
    };
    const Case cases[] = {
        {"gain code 3", 0x60, 1000, true, "64.5", "156.3"},     // 1000 x 10/125 x 3300/4096; 2500 / 16
        {"gain code 0", 0x1F, -2000, true, "435.5", "-31.3"},   // 2000 x 10/37 x 3300/4096
        {"gain code 7", 0xE0, 500, true, "7.4", "125."},        // 500 x 10/544 x 3300/4096
        {"gain row not read", 0x60, 1000, false, ".", "156.3"}, // no gain factor: 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(0x5428, 0, c.gain);
        // The mask stores a negative sample as 16-bit two's complement: -2000 becomes F830h.
        for (int s = 1; s <= 16; ++s) set(0x5400, s, static_cast<uint32_t>(s == 9 ? c.largest : 100) & 0xFFFF);
        // A key without Enter leaves the cell in editing, so the pass skips reading it and the
        // gain is unknown.
        if (!c.gainRead) TypeKeys(cell(Form33::kRowGain), QStringLiteral("1"));
        turn();
        EXPECT_EQ(w->Text33MagField_kAm->text(), QString::fromLatin1(c.field));
        EXPECT_EQ(w->Text33HopHonAvg->text(), QString::fromLatin1(c.average));
        // Ends the edit, so that a case added after this one starts with the gain row readable.
        w->grid->setAllRead();
    }
    EXPECT_EQ(PmxGainFactor(3).value_or(-1), 0.08);
    // Three bits give codes 0 to 7, so 8 has no factor.
    EXPECT_FALSE(PmxGainFactor(8).has_value());
}

TEST_F(PmxWindow, NeedleOnTheDialForTheEncoderCounts)
{
    const TwipsCanvas::Circle dial = w->canvas->circle(QStringLiteral("Shape33Circle"));
    EXPECT_EQ(dial.width, 1935);
    struct Case {
        int e;
        int dx, dy;
    };
    // Count 0 points 45 degrees up to the right and 1000 counts turn the needle 90 degrees
    // anticlockwise, with y growing downwards. The offsets are multiples of 120: the radius 1935 /
    // 2 = 967.5 gives 960, and its diagonal part, about 684, gives 720. 3500 lands where -500
    // does, 4000 counts apart.
    const Case cases[] = {
        {1000, -720, -720}, // up and to the left
        {0, 720, -720},     // up and to the right
        {-500, 960, 0},
        {500, 0, -960},
        {1500, -960, 0},
        {3500, 960, 0}, // one turn is 4000 counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        set(0x5401, 3, static_cast<uint32_t>(c.e) & 0xFFFF);
        turn();
        EXPECT_EQ(needle(), (std::pair<int, int>{c.dx, c.dy}));
        const TwipsCanvas::Line l = w->canvas->line(QStringLiteral("Line33Ecnts"));
        EXPECT_EQ(l.x1 % 120, 0);
        EXPECT_EQ(l.y1 % 120, 0);
    }
    // The centre rounded to 120 twips, halves to even.
    EXPECT_EQ(PmxNeedle({0, 0, 240, 240}, 1000).x1, 120);
    EXPECT_EQ(PmxNeedle({0, 0, 120, 360}, 1000).x1, 0) << "60 rounds to the even 0";
    EXPECT_EQ(PmxNeedle({0, 0, 120, 360}, 1000).y1, 240) << "180 rounds to the even 240";
}

TEST_F(PmxWindow, OctantMarks)
{
    // 1, 4 and 8 each enable one mark, while 0 and 9 lie just outside the range and must enable
    // none.
    for (uint32_t octant : {1u, 4u, 8u, 0u, 9u}) {
        SCOPED_TRACE(octant);
        set(0x5401, 4, octant);
        turn();
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(w->LabelOctant[j]->isEnabled(), static_cast<uint32_t>(j + 1) == octant) << j;
            EXPECT_TRUE(w->LabelOctant[j]->isVisible());
        }
    }
    // An abort shows its value, which the decoder sees like any other.
    set(0x5401, 4, 2);
    // Enables mark 2 first, so that the abort below has a lit mark to put out.
    turn();
    // Reading a removed object aborts, and the 123456 then shown matches no octant.
    drive->od().remove(0x5401, 4);
    turn();
    EXPECT_EQ(cell(Form33::kRowOctant)->text(), QStringLiteral("123456"));
    for (QLabel* l : w->LabelOctant) EXPECT_FALSE(l->isEnabled());
}

TEST_F(PmxWindow, RampButtonsQueueTheirCodesForTheRampRegister)
{
    RecordingTrace trace;
    link().setTraceSink(&trace);
    // Leaves an unfinished entry in the cell, which the button must replace instead of adding to
    // it.
    TypeKeys(cell(Form33::kRowRamp), QStringLiteral("12"));
    ClickWidget(w->Cmd33WrFC);
    EXPECT_EQ(cell(Form33::kRowRamp)->text(), QStringLiteral("FC"));
    EXPECT_EQ(Tag(cell(Form33::kRowRamp)), QStringLiteral("RWW"));
    // The click changes just the cell and its tag; the write goes out on this pass.
    turn();
    EXPECT_EQ(drive->od().get(0x5429, 0), 0xFCu);
    ClickWidget(w->Cmd33WrFD);
    turn();
    link().setTraceSink(nullptr);
    EXPECT_EQ(drive->od().get(0x5429, 0), 0xFDu);
    EXPECT_EQ(cell(Form33::kRowRamp)->text(), QStringLiteral("FD"));
    QStringList traced;
    for (const CanMsg& m : trace.msgs()) traced << SdoRequestText(m);
    EXPECT_EQ(traced, (QStringList{"W5429.0=FC", "W5429.0=FD"})) << "writes traced, reads not";
}

} // namespace
