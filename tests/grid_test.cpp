// The index grid, driven as a user does: type into a cell, press Enter, click a caption; the
// main window's refresh turn then writes and reads the simulated drive.
#include <optional>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "app/indexgrid.h"
#include "fixture.h"
#include "link/valuehelpers.h"
#include "sim/node/simdrive.h"
#include "window_input.h"

namespace {

// Joins the four data bytes lowest first: E8 03 00 00 gives 0x3E8, which is 1000. It reads all
// four whatever the row's size, so a one-byte row's upper bytes count in the result too. The cast
// on the last byte keeps a value of 0x80 or more from being shifted into the sign bit of an int.
uint32_t downloadValue(const CanMsg& m)
{
    return m.DATA[4] | (m.DATA[5] << 8) | (m.DATA[6] << 16) | (static_cast<uint32_t>(m.DATA[7]) << 24);
}


// The main window open on the simulated drive, cycle reading ticked; each turn() is one tick of
// one pass, which refreshes the main window.
struct MainGridFixture : ProgramFixture {
    RecordingTrace trace;

    // The order matters. The pass limit is set before the first turn, so that the turn ends. The
    // trace sink is attached and the sent list emptied after it, so a test's counts start at zero
    // and do not include the messages of that first read.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        openPort();
        f1().show();
        f1().CheckMonitorSdo->setChecked(true);
        app->maxPasses = 1;
        turn(); // first read of every row; the unit type is decided
        link().setTraceSink(&trace);
        takeSent();
    }
    void turn() { app->PollCanBus(); }
    QLineEdit* cell(int k) { return f1().TextOfIndex[k]; }
    // Keeps the order in which the messages went out and returns copies. It serves for the bus
    // list and for the trace alike, so both can be counted by the same rule.
    std::vector<CanMsg> downloads(const std::vector<CanMsg>& sent, uint32_t index, int sub)
    {
        std::vector<CanMsg> out;
        for (const auto& m : sent)
            if (isDownload(m, index, sub)) out.push_back(m);
        return out;
    }
    // Each match adds 1, so the result is the number of read requests for the object, not merely
    // whether there was one. Tests rely on this to tell a single read from a repeated one.
    int uploadRequests(const std::vector<CanMsg>& sent, uint32_t index, int sub)
    {
        int n = 0;
        for (const auto& m : sent) n += isUploadRequest(m, index, sub);
        return n;
    }
    void enter(int k, const QString& text) { RetypeText(cell(k), text); }
};

struct WriteCase {
    const char* name;
    int row;
    bool hexRow;             // the user clicks the caption to show the row in hexadecimal first
    const char* typed;
    bool clickAfterEnter;    // the display flag is toggled while the entry waits
    // Compared with all four data bytes, not cut to the row's size: 300 typed into a one-byte row
    // is expected here as 300, although the drive then keeps 44.
    std::optional<uint32_t> written; // value of the download, none when nothing may be written
    const char* shownAfter;
};

// Values too large for a row lose their upper bytes. 300 is 0x12C, and its low byte 0x2C reads
// back as 44. 99999999999 less 23 times 2^32 leaves 1215752191, and 1e19 leaves 2313682944. -1000
// goes out as 2^32 - 1000, which is 0xFFFFFC18. The two-byte hex row takes the first four digits
// of "12345", hence 0x1234. The two refused entries read back as 25, the value the drive holds for
// row 7.
const WriteCase kWriteCases[] = {
    {"DecimalWithBlanks", 3, false, " 1000 ", false, 1000u, "1000"},
    {"HexRow", 4, true, "1F4", false, 0x1F4u, "000001F4"},
    {"HexRowTakesTwoDigitsPerByte", 19, true, "12345", false, 0x1234u, "1234"},
    {"NegativeIntoSignedRow", 20, false, "-1000", false, 0xFFFFFC18u, "-1000"},
    {"FractionRounded", 11, false, "12.7", false, 13u, "13"},
    {"EmptyEntry", 7, false, "", false, std::nullopt, "25"},
    {"NotANumber", 7, false, "abc", false, std::nullopt, "25"},
    {"TooLargeForOneByteGoesWithItsLowByte", 6, false, "300", false, 300u, "44"},
    {"TooLargeForFourBytesGoesWithItsLowBytes", 3, false, "99999999999", false, 1215752191u, "1215752191"},
    {"ExponentBeyondEveryWholeNumberType", 3, false, "1e19", false, 2313682944u, "2313682944"},
    // the entry is written as typed, in decimal; the read shows it in hexadecimal
    {"FlagToggledWhileWaiting", 3, false, "100", true, 100u, "00000064"},
};

struct GridWriteTest : MainGridFixture, ::testing::WithParamInterface<WriteCase> {};

// Checks both halves of a write: Enter just marks the cell, and the next turn does the sending and
// the reading. Refused entries take the same path and differ only in that no download goes out.
TEST_P(GridWriteTest, EnterWritesOnTheNextTurnAndReadsBack)
{
    const WriteCase& c = GetParam();
    const GridRow r = f1().grid->row(c.row);
    // The click has to precede the typing, because an entry is read in the base the row shows when
    // Enter is pressed. Clicked first, "1F4" means 0x1F4; in a decimal row it would be no number.
    if (c.hexRow) ClickWidget(f1().LabelOfIdx[c.row]);
    enter(c.row, QString::fromLatin1(c.typed));
    if (c.clickAfterEnter) ClickWidget(f1().LabelOfIdx[c.row]);
    // The third letter of the tag is the cell's state: R while it is polled, W while an entry
    // waits for the turn, blank while the user is typing. Even an empty or unreadable entry
    // reaches W; whether it can be written is decided in the turn.
    EXPECT_EQ(Tag(cell(c.row)), QStringLiteral("RWW"));
    // Besides the check, takeSent() empties the list here, so the list taken after turn() holds
    // that turn's messages alone.
    EXPECT_TRUE(downloads(takeSent(), r.index, r.sub).empty()) << "nothing goes out before the window's turn";

    turn();
    const auto sent = takeSent();
    const auto writes = downloads(sent, r.index, r.sub);
    if (c.written) {
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(downloadValue(writes[0]), *c.written);
        // Bits 2 and 3 of the command byte give the number of unused data bytes. A four-byte row
        // sends 0x23, a two-byte row 0x2B and a one-byte row 0x2F.
        EXPECT_EQ(writes[0].DATA[0], 0x23 | ((4 - r.size) * 4)) << "size of the row";
        EXPECT_EQ(downloads(trace.msgs(), r.index, r.sub).size(), 1u) << "the request is traced";
    } else {
        EXPECT_TRUE(writes.empty());
    }
    // The read follows even when the entry was refused. That is what replaces "abc" or an empty
    // cell with the drive's value.
    EXPECT_EQ(uploadRequests(sent, r.index, r.sub), 1) << "read back in the same pass";
    EXPECT_EQ(cell(c.row)->text(), QString::fromLatin1(c.shownAfter));
    EXPECT_EQ(Tag(cell(c.row)), QStringLiteral("RWR"));
    EXPECT_EQ(f1().grid->cellColour(c.row), f1().grid->windowColour());
}

// The case name becomes the end of the test's name, so each name in the table must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Entries, GridWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key press that does not edit the text must not put the cell into the typing state, or polling
// would stop for it. The drive's value is changed after the Tab to prove that the cell still
// follows it.
TEST_F(MainGridFixture, TabLeavesACellPolled)
{
    cell(3)->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(cell(3), &tab);
    EXPECT_EQ(Tag(cell(3)), QStringLiteral("RWR"));
    drive->od().set(0x6081, 0, 777);
    turn();
    EXPECT_EQ(cell(3)->text(), QStringLiteral("777"));
}

// The tag stays ROR through typing and Enter, so the turn finds nothing to write and goes on
// polling the cell. 4321 is set beforehand to tell a fresh read from text that was merely left
// alone.
TEST_F(MainGridFixture, ReadOnlyRowIgnoresTyping)
{
    drive->od().set(0x5231, 0, 4321);
    enter(13, QStringLiteral("77"));
    EXPECT_EQ(Tag(cell(13)), QStringLiteral("ROR"));
    turn();
    EXPECT_TRUE(downloads(takeSent(), 0x5231, 0).empty());
    EXPECT_EQ(cell(13)->text(), QStringLiteral("4321")) << "the next read replaces what was typed";
    EXPECT_EQ(f1().grid->cellColour(13), f1().grid->windowColour());
}

TEST_F(MainGridFixture, CellBeingTypedIsGreyAndNotPolledUntilEnter)
{
    // With everything selected, the one key replaces the old value, so the cell holds "5" and not
    // the old digits with a 5 added.
    cell(5)->selectAll();
    TypeKeys(cell(5), QStringLiteral("5"));
    // With the third letter blank the turn neither writes nor reads the cell. Otherwise the poll
    // would overwrite the half-typed entry.
    EXPECT_EQ(Tag(cell(5)), QStringLiteral("RW "));
    turn();
    auto sent = takeSent();
    EXPECT_EQ(uploadRequests(sent, 0x6083, 0), 0);
    EXPECT_EQ(cell(5)->text(), QStringLiteral("5"));
    EXPECT_EQ(f1().grid->cellColour(5), GridGrey());

    PressEnter(cell(5));
    turn();
    sent = takeSent();
    ASSERT_EQ(downloads(sent, 0x6083, 0).size(), 1u);
    EXPECT_EQ(drive->od().get(0x6083, 0), 5u);
    EXPECT_EQ(cell(5)->text(), QStringLiteral("5"));
    EXPECT_EQ(f1().grid->cellColour(5), f1().grid->windowColour());
}

// Without the object the read fails, yet the cell keeps its last good value, 123456; grey alone
// tells that it is stale. The colour is decided per row and comes back with the next successful
// read.
TEST_F(MainGridFixture, AbortGreysTheCellAndAGoodReadRestoresIt)
{
    drive->od().remove(0x6083, 0);
    turn();
    EXPECT_EQ(cell(5)->text(), QStringLiteral("123456"));
    EXPECT_EQ(f1().grid->cellColour(5), GridGrey());
    EXPECT_EQ(f1().grid->cellColour(4), f1().grid->windowColour()) << "neighbours keep their colour";

    drive->od().addNumber(0x6083, 0, 4, 777);
    turn();
    EXPECT_EQ(cell(5)->text(), QStringLiteral("777"));
    EXPECT_EQ(f1().grid->cellColour(5), f1().grid->windowColour());
}

TEST_F(MainGridFixture, UnsupportedObjectShowsNaAndIsNeverSent)
{
    // Before V5.37 the drive has no deceleration objects 6084h/6085h.
    drive->setVersion("V5.36");
    // An entry is left waiting on purpose, to show that the version check comes before the write
    // as well as before the read. The entry is dropped and the cell shows "na".
    enter(11, QStringLiteral("4000"));
    turn();
    const auto sent = takeSent();
    EXPECT_TRUE(downloads(sent, 0x6084, 0).empty());
    EXPECT_EQ(uploadRequests(sent, 0x6084, 0), 0);
    EXPECT_EQ(uploadRequests(sent, 0x6085, 0), 0);
    EXPECT_EQ(cell(11)->text(), QStringLiteral("na"));
    EXPECT_EQ(cell(12)->text(), QStringLiteral("na"));
    EXPECT_EQ(f1().grid->cellColour(12), f1().grid->windowColour());
    EXPECT_EQ(uploadRequests(sent, 0x6083, 0), 1) << "older objects are still polled";
}

// Showing "na" leaves the colour as it was. In the test above the cell was in window colour and
// stays so; here an abort greyed it first, and no good read follows to restore it.
TEST_F(MainGridFixture, NaKeepsTheGreyOfAnEarlierAbort)
{
    drive->od().remove(0x6085, 0);
    turn();
    ASSERT_EQ(f1().grid->cellColour(12), GridGrey());
    drive->setVersion("V5.36");
    turn();
    EXPECT_EQ(cell(12)->text(), QStringLiteral("na"));
    EXPECT_EQ(f1().grid->cellColour(12), GridGrey());
}

TEST_F(MainGridFixture, HiddenRowsAreNotTouched)
{
    // V7 open loop: the torque row is hidden; rows 16 and 17 start hidden.
    ASSERT_EQ(app->st.glbUnitType, QStringLiteral("ZRK_Open_Loop"));
    turn();
    auto sent = takeSent();
    EXPECT_EQ(uploadRequests(sent, 0x6071, 0), 0);
    EXPECT_EQ(uploadRequests(sent, 0x2040, 0), 0);
    EXPECT_EQ(uploadRequests(sent, 0x2041, 0), 0);
    // The counter-check: a visible row was polled in the same turn, so the zeros above come from
    // the rows being hidden and not from a turn that did nothing.
    EXPECT_EQ(uploadRequests(sent, 0x607C, 0), 1);

    // Visibility is looked at in each pass, so a row shown later is polled from the next turn on
    // without any further call.
    cell(16)->show();
    turn();
    sent = takeSent();
    EXPECT_EQ(uploadRequests(sent, 0x2040, 0), 1);
}

TEST_F(MainGridFixture, HiddenMainWindowSkipsItsGrid)
{
    f1().hide();
    app->RefreshWindow(1);
    EXPECT_EQ(uploadRequests(takeSent(), 0x6064, 0), 0);
}

TEST_F(MainGridFixture, EntryTypedWhileTheWriteWaitsIsKept)
{
    // The user goes on typing in the same cell while the write waits for its reply.
    bool typed = false;
    pump.onDoEvents = [&] {
        // Acts once, at the moment when the last message on the bus is the write of this row. The
        // flag is set before the keys are typed, so an event loop run in between cannot type a
        // second time.
        if (typed || bus.sent.empty() || !isDownload(bus.sent.back(), 0x6081, 0)) return;
        typed = true;
        TypeKeys(cell(3), QStringLiteral("7"));
    };
    enter(3, QStringLiteral("1000"));
    turn();
    // The hook refers to this test's local variables, so it is removed before they go out of
    // scope.
    pump.onDoEvents = nullptr;
    ASSERT_TRUE(typed);
    // The write already under way carries the old entry, 1000. The key typed meanwhile puts the
    // cell back into the typing state, which keeps the read-back from replacing "10007".
    EXPECT_EQ(drive->od().get(0x6081, 0), 1000u);
    EXPECT_EQ(Tag(cell(3)), QStringLiteral("RW ")) << "still being edited";
    EXPECT_EQ(cell(3)->text(), QStringLiteral("10007"));

    PressEnter(cell(3));
    turn();
    EXPECT_EQ(drive->od().get(0x6081, 0), 10007u);
    EXPECT_EQ(cell(3)->text(), QStringLiteral("10007"));
}

// --- an entry is written in the base the row showed when Enter was pressed -------------------------

// What the user does, through the window system, before the window's turn: each step types into
// the row's cell (clicked into first when it has not the focus; select all, then the keys; "\n"
// is Enter, alone it is only Enter) or, written "@", clicks the row's caption.
struct BaseCase {
    const char* name;
    int row;
    std::vector<const char*> steps;
    const char* shownBefore;         // the cell while the entry waits for the turn
    std::optional<uint32_t> written; // none: nothing may be written
    const char* shownAfter;          // read back; "" for the drive's value in the row's base
};

// While an entry waits, a caption click changes how it is shown but not what is written: 13749 is
// shown as 000035B5 and still goes out as 13749. Text not yet confirmed is left as typed and is
// read in the base shown at Enter, so "100" switched to hexadecimal before Enter is 0x100, or 256.
// Here 300 in the one-byte row is expected as 0x2C, because this test cuts the download to the
// row's size.
const BaseCase kBaseCases[] = {
    {"DecimalEntryThenHexDisplay", 3, {"13749\n", "@"}, "000035B5", 13749u, "000035B5"},
    {"HexEntryThenDecimalDisplay", 3, {"@", "1F4\n", "@"}, "500", 0x1F4u, "500"},
    {"SwitchedThereAndBack", 3, {"13749\n", "@", "@"}, "13749", 13749u, "13749"},
    {"NegativeEntryShownAsItsPattern", 20, {"-1000\n", "@"}, "FFFFFC18", 0xFFFFFC18u, "FFFFFC18"},
    {"HexPatternShownAsASignedNumber", 20, {"@", "FFFFFC18\n", "@"}, "-1000", 0xFFFFFC18u, "-1000"},
    {"OneByteEntryShownByItsLowByte", 6, {"300\n", "@"}, "2C", 0x2Cu, "2C"},
    // "abc" is no decimal number: nothing is written, though it reads as hexadecimal digits
    {"NoNumberStaysAsTypedAndIsNotWritten", 3, {"abc\n", "@"}, "abc", std::nullopt, ""},
    // typed again after the switch: the new entry is in the base the row shows by then
    {"RetypedAfterTheSwitch", 3, {"13749\n", "@", "100\n"}, "100", 0x100u, "00000100"},
    // the switch while the user is still typing: Enter comes after it
    {"SwitchedBeforeEnter", 3, {"100", "@", "\n"}, "100", 0x100u, "00000100"},
};

// GoogleTest finds this function through the type's namespace and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }

struct GridBaseTest : MainGridFixture, ::testing::WithParamInterface<BaseCase> {
    void step(int k, const char* what)
    {
        if (QLatin1String(what) == QLatin1String("@")) {
            UserClick(f1().LabelOfIdx[k]);
            return;
        }
        if (QApplication::focusWidget() != cell(k)) UserClick(cell(k));
        // A step that is only Enter must not select the text, since it confirms what an earlier
        // step typed. Other steps select all, so that their keys replace the old content.
        if (QLatin1String(what) != QLatin1String("\n")) UserKey(cell(k), Qt::Key_A, Qt::ControlModifier);
        UserTypes(cell(k), QString::fromLatin1(what));
    }
};

TEST_P(GridBaseTest, TheTurnWritesTheEntryAsTyped)
{
    const BaseCase& c = GetParam();
    const GridRow r = f1().grid->row(c.row);
    for (const char* s : c.steps) step(c.row, s);
    EXPECT_EQ(cell(c.row)->text().toStdString(), c.shownBefore);
    EXPECT_EQ(Tag(cell(c.row)), QStringLiteral("RWW"));

    turn();
    const auto writes = downloads(takeSent(), r.index, r.sub);
    if (c.written) {
        ASSERT_EQ(writes.size(), 1u);
        // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined. For one
        // byte the mask is (1 << 8) - 1, or 0xFF, which turns 300 into 0x2C.
        EXPECT_EQ(downloadValue(writes[0]) & (r.size == 4 ? 0xFFFFFFFFu : (1u << 8 * r.size) - 1), *c.written);
    } else {
        EXPECT_TRUE(writes.empty());
    }
    // The fallback formats the drive's value in hexadecimal, so a case with an empty text must
    // leave its row in that base. The "abc" case does, by its one caption click.
    const QString after = *c.shownAfter ? QString::fromLatin1(c.shownAfter)
                                        : HexFixed(drive->od().get(r.index, r.sub), r.size);
    EXPECT_EQ(cell(c.row)->text().toStdString(), after.toStdString());
    EXPECT_EQ(Tag(cell(c.row)), QStringLiteral("RWR"));
}

INSTANTIATE_TEST_SUITE_P(Entries, GridBaseTest, ::testing::ValuesIn(kBaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The caption click arrives while the turn is under way, before it reaches the row (replies
// take a few milliseconds, so the earlier rows' reads let the program take the click).
TEST_F(MainGridFixture, CaptionClickedDuringTheTurnLeavesTheEntryDecimal)
{
    UserClick(cell(3));
    UserKey(cell(3), Qt::Key_A, Qt::ControlModifier);
    UserTypes(cell(3), QStringLiteral("13749\n"));
    ASSERT_EQ(Tag(cell(3)), QStringLiteral("RWW"));
    bus.replyDelayMs = 5;
    bool clicked = false;
    QString captionAtWrite;
    pump.onDoEvents = [&] {
        if (!clicked) {
            // Set before the click, because handling the click may run the hook again.
            clicked = true;
            wsinput::Click(f1().LabelOfIdx[3], f1().LabelOfIdx[3]->rect().center());
        }
        // Notes the caption when the row's write is first seen as the last message on the bus. "h
        // Vm" at that point proves that the row was already switched when its entry went out, and
        // the entry is still taken as decimal 13749.
        if (captionAtWrite.isEmpty() && !bus.sent.empty() && isDownload(bus.sent.back(), 0x6081, 0))
            captionAtWrite = f1().LabelOfIdx[3]->text();
    };
    turn();
    pump.onDoEvents = nullptr;
    ASSERT_EQ(captionAtWrite, QStringLiteral("h Vm")) << "the click came before the row's write";
    EXPECT_EQ(drive->od().get(0x6081, 0), 13749u);
    EXPECT_EQ(cell(3)->text(), QStringLiteral("000035B5"));
}

// The first letter of the caption is the display flag, h or d. The click changes the flag, and the
// next read formats the value by it: 0xABCD has eight digits in a four-byte hexadecimal row and is
// 43981 in decimal.
TEST_F(MainGridFixture, CaptionClickTogglesTheDisplayFlag)
{
    drive->od().set(0x6081, 0, 0xABCD);
    ClickWidget(f1().LabelOfIdx[3]);
    EXPECT_EQ(f1().LabelOfIdx[3]->text(), QStringLiteral("h Vm"));
    turn();
    EXPECT_EQ(cell(3)->text(), QStringLiteral("0000ABCD"));
    ClickWidget(f1().LabelOfIdx[3]);
    EXPECT_EQ(f1().LabelOfIdx[3]->text(), QStringLiteral("d Vm"));
    turn();
    EXPECT_EQ(cell(3)->text(), QStringLiteral("43981"));
}

TEST_F(MainGridFixture, TargetPositionEntryMakesAMoveInsteadOfAWrite)
{
    f1().cmdRelAbsN->click();
    ASSERT_EQ(f1().cmdRelAbsN->text(), QStringLiteral("Relative"));
    // Starts from a target other than the entry, so the 5000 found later can only come from this
    // move.
    drive->od().set(0x607A, 0, 0);
    enter(10, QStringLiteral("5000"));
    turn();
    const auto sent = takeSent();
    // One write of the target, by the move, followed by the controlword with new set-point and
    // relative bits.
    const auto targets = downloads(sent, 0x607A, 0);
    // Exactly one write shows that the grid hands the entry to the move and does not also write
    // the row itself.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(downloadValue(targets[0]), 5000u);
    size_t at = 0;
    while (at < sent.size() && !isDownload(sent[at], 0x607A, 0)) ++at;
    // Guards the index below: the search may run to the end of the list, or the target may be the
    // last message.
    ASSERT_LT(at + 1, sent.size());
    ASSERT_TRUE(isDownload(sent[at + 1], 0x6040, 0));
    // The mask 0x70 picks bits 4 to 6. 0x50 has bit 4 (new set-point) and bit 6 (relative) set,
    // and bit 5 (change immediately) clear.
    EXPECT_EQ(downloadValue(sent[at + 1]) & 0x70, 0x50u) << "new set-point, relative, not immediate";
    EXPECT_FALSE(app->st.PendingMovePosition) << "made in the same turn";
    EXPECT_EQ(Tag(cell(10)), QStringLiteral("RWR"));
}

// --- the component as other windows use it ---------------------------------------------------------

struct GridComponentFixture : ProgramFixture {
    QWidget window;
    IndexGrid* grid = nullptr;
    // Has to run before anything else in a test, as grid is null until then. The tests call
    // grid->pass() themselves, so they drive the component without the main window's turn.
    void make(std::span<const GridRowDef> rows, GridOptions options)
    {
        grid = new IndexGrid(*app, rows, options, &window);
        window.show();
    }
};

// 8192 is 0x2000, bit 13. 0xE345 has that bit and 0xC345 has not. The bit keeps its place and is
// not moved down to 1, so the rows show 8192 and 2000, then 0 and 0000.
TEST_F(GridComponentFixture, MaskedRowKeepsOnlyItsBits)
{
    const GridRowDef rows[] = {
        {"Idx2100h.0", "S2M8192", "d Bit13", "ROR"},
        {"Idx2100h.0", "S2M8192", "h Bit13", "ROR"},
    };
    make(rows, GridOptions{});
    drive->od().addNumber(0x2100, 0, 2, 0xE345);
    openPort();
    grid->pass();
    EXPECT_EQ(grid->TextOfIndex[0]->text(), QStringLiteral("8192"));
    EXPECT_EQ(grid->TextOfIndex[1]->text(), QStringLiteral("2000"));
    drive->od().set(0x2100, 0, 0xC345);
    grid->pass();
    EXPECT_EQ(grid->TextOfIndex[0]->text(), QStringLiteral("0"));
    EXPECT_EQ(grid->TextOfIndex[1]->text(), QStringLiteral("0000"));
}

TEST_F(GridComponentFixture, WindowTakesEntriesOfItsOwnRows)
{
    const GridRowDef rows[] = {{"Idx2102h.0", "S4", "d Command", "RWR"}, {"Idx2103h.0", "U2", "d Plain", "RWR"}};
    make(rows, GridOptions{});
    drive->od().addNumber(0x2102, 0, 4, 0);
    drive->od().addNumber(0x2103, 0, 2, 0);
    openPort();
    std::vector<double> taken;
    // The return value decides who handles the entry: true means the window has taken it and the
    // grid writes nothing, false lets the grid write it as usual. So object 2102h stays 0 while
    // 2103h becomes 7, and the taken row still returns to polling.
    grid->takeEntry = [&](const GridRow& r, double v) {
        if (r.index != 0x2102) return false;
        taken.push_back(v);
        return true;
    };
    grid->requestWrite(0, QStringLiteral("-7"));
    grid->requestWrite(1, QStringLiteral("7"));
    takeSent();
    grid->pass();
    const auto sent = takeSent();
    EXPECT_EQ(taken, std::vector<double>{-7});
    EXPECT_EQ(drive->od().get(0x2102, 0), 0u);
    EXPECT_EQ(drive->od().get(0x2103, 0), 7u);
    EXPECT_EQ(Tag(grid->TextOfIndex[0]), QStringLiteral("RWR"));
}

// Two rows read the same byte, 0xF0. The S row takes the top bit as the sign and shows 240 - 256 =
// -16; the U row shows 240.
TEST_F(GridComponentFixture, SignedRowSignExtends)
{
    const GridRowDef rows[] = {{"Idx2101h.0", "S1", "d", "ROR"}, {"Idx2101h.0", "U1", "d", "ROR"}};
    make(rows, GridOptions{});
    drive->od().addNumber(0x2101, 0, 1, 0xF0);
    openPort();
    grid->pass();
    EXPECT_EQ(grid->TextOfIndex[0]->text(), QStringLiteral("-16"));
    EXPECT_EQ(grid->TextOfIndex[1]->text(), QStringLiteral("240"));
}

struct SubCase {
    SubIndexForm form;
    const char* address;
    uint32_t index;
    int sub;
};

// The form decides the base of the digits after the dot: "10" is ten in a decimal form, while "12"
// in TwoHex is 0x12, or 18. The two-digit forms take leading zeros, and TwoHex also takes a single
// digit, as in "A" or "1".
TEST_F(GridComponentFixture, SubIndexForms)
{
    const SubCase cases[] = {
        {SubIndexForm::OneDecimal, "Idx2206h.2", 0x2206, 2},  {SubIndexForm::TwoDecimal, "Idx5520h.10", 0x5520, 10},
        {SubIndexForm::TwoDecimal, "Idx5520h.09", 0x5520, 9}, {SubIndexForm::OneHex, "Idx2007h.1", 0x2007, 1},
        {SubIndexForm::OneHex, "Idx2007h.C", 0x2007, 12},     {SubIndexForm::TwoHex, "Idx5519h.A", 0x5519, 10},
        {SubIndexForm::TwoHex, "Idx5519h.1F", 0x5519, 31},    {SubIndexForm::OneDecimal, "Idx60FFh.0", 0x60FF, 0},
        {SubIndexForm::TwoHex, "Idx5500h.12", 0x5500, 0x12},  {SubIndexForm::TwoHex, "Idx5500h.0A", 0x5500, 10},
        {SubIndexForm::TwoHex, "Idx2014h.1", 0x2014, 1},      {SubIndexForm::TwoDecimal, "Idx5521h.32", 0x5521, 32},
    };
    for (const SubCase& c : cases) {
        // Each case gets its own window and grid. The window is declared first, so the grid is
        // destroyed before it.
        QWidget w;
        GridOptions o;
        o.subIndex = c.form;
        const GridRowDef rows[] = {{c.address, "U1", "d", "ROR"}};
        IndexGrid g(*app, rows, o, &w);
        const GridRow r = g.row(0);
        EXPECT_EQ(r.sub, c.sub) << c.address;
        EXPECT_EQ(r.index, c.index) << c.address;
    }
}

// The caption is the same as in the main window's row, but with the option off a click must leave
// the d flag alone.
TEST_F(GridComponentFixture, WindowWithoutCaptionClickKeepsItsFlags)
{
    const GridRowDef rows[] = {{"Idx6081h.0", "U4", "d Vm", "RWR"}};
    GridOptions o;
    o.captionClickToggles = false;
    make(rows, o);
    ClickWidget(grid->LabelOfIdx[0]);
    EXPECT_EQ(grid->LabelOfIdx[0]->text(), QStringLiteral("d Vm"));
}

TEST_F(GridComponentFixture, ReadGatedByCycleReadingStillWrites)
{
    const GridRowDef rows[] = {{"Idx6081h.0", "U4", "d Vm", "RWR"}};
    GridOptions o;
    o.readNeedsCycleReading = true;
    make(rows, o);
    openPort();
    // The gate is the main window's check box, even for a grid in another window. With it off the
    // pass sends the waiting write and nothing else, not even the read-back, hence exactly one
    // message.
    f1().CheckMonitorSdo->setChecked(false);
    grid->requestWrite(0, QStringLiteral("1234"));
    takeSent();
    grid->pass();
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(isDownload(sent[0], 0x6081, 0));
    EXPECT_EQ(drive->od().get(0x6081, 0), 1234u);

    f1().CheckMonitorSdo->setChecked(true);
    drive->od().set(0x6081, 0, 99);
    grid->pass();
    EXPECT_EQ(grid->TextOfIndex[0]->text(), QStringLiteral("99"));
}

TEST_F(GridComponentFixture, RegisterRowsGoThroughTheWindowsAccessor)
{
    // Stands in for the bus: the grid asks it whether a row is supported, reads through it and
    // hands it whole numbers to write. read() must set ok, as that is how it reports success.
    struct FakeRegisters : GridRowAccess {
        std::vector<std::pair<uint32_t, int64_t>> writes;
        bool supported(const GridRow&) override { return true; }
        double read(const GridRow& r, bool& ok) override
        {
            ok = true;
            return r.index == 0x206E ? 0x55 : 0;
        }
        void write(const GridRow& r, int64_t v) override { writes.emplace_back(r.index, v); }
    };
    const GridRowDef rows[] = {{"206Eh", "U1", "h Reg", "RWR"}, {"87042h", "U2", "d Reg", "RWR"}};
    GridOptions o;
    o.address = AddressForm::RegisterAddress;
    make(rows, o);
    auto access = std::make_unique<FakeRegisters>();
    // The pointer is taken before ownership moves to the grid, so the test can still look at the
    // recorded writes.
    FakeRegisters* regs = access.get();
    grid->setAccess(std::move(access));
    grid->requestWrite(1, QStringLiteral("300"));
    grid->pass();
    ASSERT_EQ(regs->writes.size(), 1u);
    // The outer parentheses are needed because the macro would otherwise split its argument at the
    // commas. The address 87042h needs more than 16 bits and must arrive uncut.
    EXPECT_EQ(regs->writes[0], (std::pair<uint32_t, int64_t>{0x87042, 300}));
    EXPECT_EQ(grid->TextOfIndex[0]->text(), QStringLiteral("55"));
}

// --- request tags ----------------------------------------------------------------------------------

TEST(RequestTag, ServedOnceAndReset)
{
    TestApp();
    QWidget button;
    int served = 0;
    request::Post(&button, QStringLiteral("W"), QStringLiteral("R"));
    // A request is a state of the widget and not a counter, so posting it twice leads to one
    // serving.
    request::Post(&button, QStringLiteral("W"), QStringLiteral("R")); // set twice before the turn
    // A request that does not match is left in place, so the next call with the right spelling
    // still serves it. That call resets the tag to "R", and the third call finds nothing to do.
    EXPECT_FALSE(request::Serve(&button, QStringLiteral("w"), QStringLiteral("R"), [&] { ++served; }))
        << "exact, case-sensitive";
    EXPECT_TRUE(request::Serve(&button, QStringLiteral("W"), QStringLiteral("R"), [&] { ++served; }));
    EXPECT_FALSE(request::Serve(&button, QStringLiteral("W"), QStringLiteral("R"), [&] { ++served; }));
    EXPECT_EQ(served, 1);
    EXPECT_EQ(Tag(&button), QStringLiteral("R"));
}

TEST(RequestTag, RequestPostedWhileServingWaitsForTheNextTurn)
{
    TestApp();
    QWidget button;
    int served = 0;
    request::Post(&button, QStringLiteral("Execute"), QString());
    request::Serve(&button, QStringLiteral("Execute"), QString(), [&] {
        ++served;
        // This works because the tag is reset before the action runs. If the reset came
        // afterwards, it would wipe out the second click.
        request::Post(&button, QStringLiteral("Execute"), QString()); // the user clicks again during the bus wait
    });
    EXPECT_EQ(Tag(&button), QStringLiteral("Execute"));
    request::Serve(&button, QStringLiteral("Execute"), QString(), [&] { ++served; });
    EXPECT_EQ(served, 2);
    EXPECT_EQ(Tag(&button), QString());
}

// The last argument names the property that holds the request, here the button's own text instead
// of its tag. The caption "Clear-ing" is the request, and serving it puts "Clear" back.
TEST(RequestTag, CaptionRequests)
{
    TestApp();
    QPushButton clear(QStringLiteral("Clear-ing"));
    bool cleared = false;
    EXPECT_TRUE(request::Serve(&clear, QStringLiteral("Clear-ing"), QStringLiteral("Clear"), [&] { cleared = true; },
                               "text"));
    EXPECT_TRUE(cleared);
    EXPECT_EQ(clear.text(), QStringLiteral("Clear"));
}

} // namespace
