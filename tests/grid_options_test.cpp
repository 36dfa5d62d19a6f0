// The index grid's options and hooks as the register windows use them, on a grid of a few rows
// in a plain window, against the simulated drive (or a recording row accessor where the window
// brings its own).
#include <optional>
#include <string>
#include <vector>
#include <QKeyEvent>
#include <QWidget>

#include "app/indexgrid.h"
#include "app/settings.h"
#include "fixture.h"
#include "sim/simdrive.h"

namespace {

// Each match adds 1, as the bool converts to an int, so the result is the number of frames for
// which match holds at this index and sub-index.
int count(const std::vector<CanMsg>& sent, bool (*match)(const CanMsg&, uint32_t, int), uint32_t index, int sub)
{
    int n = 0;
    for (const auto& m : sent) n += match(m, index, sub);
    return n;
}
// The pointer goes into the vector passed in, so callers keep the result of takeSent() in a local
// for as long as they look at the frame. Without a matching download it is null, which the tests
// check before using it.
const CanMsg* firstDownload(const std::vector<CanMsg>& sent, uint32_t index, int sub)
{
    for (const auto& m : sent)
        if (isDownload(m, index, sub)) return &m;
    return nullptr;
}

// The base for the tests here. A test calls make() with its rows and options, sets accessor and
// hooks on the new grid, and then runs pass() by hand. Hooks and accessor belong to one grid, so
// they have to be set again after another make().
struct OptionsFixture : ProgramFixture {
    QWidget window;
    IndexGrid* grid = nullptr;
    // Declared after window so that it is destroyed before it. As a child of window it would
    // otherwise be deleted by the window first and a second time by this pointer.
    std::unique_ptr<QWidget> holder;

    void make(std::span<const GridRowDef> rows, GridOptions options)
    {
        // Tests that loop over cases call make() repeatedly: the assignment deletes the former
        // holder with its child widgets, so cells fetched from an earlier grid must not be used
        // after this.
        holder = std::make_unique<QWidget>(&window);
        grid = new IndexGrid(*app, rows, options, holder.get());
        window.show();
    }
    QLineEdit* cell(int k) { return grid->TextOfIndex[k]; }
    void enter(int k, const QString& text) { RetypeText(cell(k), text); }
};

// A window's own row accessor that records the order of what the pass does.
struct RecordingAccess : GridRowAccess {
    // Held by reference so that the hooks of a test can append to the same vector; the order
    // between accessor calls and hook calls then shows in one list.
    std::vector<std::string>& log;
    // Row number and value of each entry handed over; an empty optional is an entry that could not
    // be read as a number.
    std::vector<std::pair<int, std::optional<int64_t>>> entries;
    bool isSupported = true;
    bool readOk = true;
    double value = 7;
    explicit RecordingAccess(std::vector<std::string>& l) : log(l) {}
    bool supported(const GridRow&) override { return isSupported; }
    double read(const GridRow& r, bool& ok) override
    {
        // Logged before the outcome is set, so a read that is made to fail appears in the log too.
        // The value is returned in either case, which lets a test see what the grid does with the
        // number of a failed read.
        log.push_back("read " + std::to_string(r.k));
        ok = readOk;
        return value;
    }
    void write(const GridRow& r, int64_t) override { log.push_back("write " + std::to_string(r.k)); }
    // Logs a word of its own and does not pass on to write(), so the log tells an entry that came
    // through this step from a plain write.
    void writeEntry(const GridRow& r, std::optional<int64_t> v) override
    {
        entries.emplace_back(r.k, v);
        log.push_back("entry " + std::to_string(r.k));
    }
};

// --- write step and hooks ---------------------------------------------------------------------------

TEST_F(OptionsFixture, RegisterWriteStepGetsEveryEntryNumberOrNot)
{
    // One hexadecimal and one decimal row: "zz" is no number in base 16, while "300" must arrive
    // as 300 and not as 300h.
    const GridRowDef rows[] = {{"2045h", "U1", "h SP_CTL", "RWR"}, {"87042h", "U2", "d Reg", "RWR"}};
    GridOptions o;
    o.address = AddressForm::RegisterAddress;
    make(rows, o);
    std::vector<std::string> log;
    auto access = std::make_unique<RecordingAccess>(log);
    // Taken before the move, since the grid owns the accessor afterwards. The pointer is good as
    // long as the grid keeps this accessor.
    RecordingAccess* regs = access.get();
    grid->setAccess(std::move(access));
    enter(0, QStringLiteral("zz"));
    enter(1, QStringLiteral("300"));
    grid->pass();
    ASSERT_EQ(regs->entries.size(), 2u);
    EXPECT_EQ(regs->entries[0], (std::pair<int, std::optional<int64_t>>{0, std::nullopt}))
        << "an entry that is no number still reaches the accessor, which selects its addresses";
    EXPECT_EQ(regs->entries[1], (std::pair<int, std::optional<int64_t>>{1, 300}));
    // The address has five hexadecimal digits, so it must not be cut to the 16 bits of an object
    // index.
    EXPECT_EQ(grid->row(1).index, 0x87042u);
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("RWR"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("07")) << "read back in the same pass";
}

// Four rows cover the ways through a pass: one with an entry to write, one being typed in, one
// hidden and one merely polled. Accessor and hooks share a log, so the order within a row is
// checked as well as which steps a row gets.
TEST_F(OptionsFixture, RowActionsRunBetweenWriteAndReadAndAfterTheRead)
{
    const GridRowDef rows[] = {
        {"Idx2100h.0", "U1", "d written", "RWR"},
        {"Idx2101h.0", "U1", "d typing", "RWR"},
        {"Idx2102h.0", "U1", "d hidden", "RWR", "0", nullptr, true},
        {"Idx2103h.0", "U1", "d polled", "ROR"},
    };
    GridOptions o;
    o.visibleRowsOnly = true;
    make(rows, o);
    std::vector<std::string> log;
    grid->setAccess(std::make_unique<RecordingAccess>(log));
    grid->betweenWriteAndRead = [&](const GridRow& r) { log.push_back("between " + std::to_string(r.k)); };
    grid->afterRead = [&](const GridRow& r) { log.push_back("after " + std::to_string(r.k)); };
    grid->rowRead = [&](const GridRow& r, double) { log.push_back("decode " + std::to_string(r.k)); };
    enter(0, QStringLiteral("5"));
    TypeKeys(cell(1), QStringLiteral("9"));
    // The hidden row even has a write waiting, yet nothing with a 2 may appear in the log: neither
    // its entry nor the step between write and read.
    grid->requestWrite(2, QStringLiteral("1"));
    grid->pass();
    // Row 1 is being edited, so it gets the step between write and read but no read, and with that
    // no afterRead and no decoding. Row 3 has nothing to write and still gets the step before its
    // read.
    const std::vector<std::string> expected = {"entry 0",  "between 0", "read 0",    "after 0", "decode 0", "between 1",
                                               "between 3", "read 3",   "after 3", "decode 3"};
    EXPECT_EQ(log, expected);
}

// Unlike afterRead, afterReadStep does not depend on a read having taken place. The first pass has
// reads switched on and the second has them off; in both the visible rows 0, 1 and 3 get the step
// and hidden row 2 does not.
TEST_F(OptionsFixture, AfterReadStepRunsForEveryRowTheWayItsReadStepWent)
{
    const GridRowDef rows[] = {
        {"Idx2100h.0", "U1", "d polled", "RWR"},
        {"Idx2101h.0", "U1", "d typing", "RWR"},
        {"Idx2102h.0", "U1", "d hidden", "RWR", "0", nullptr, true},
        {"Idx2103h.0", "U1", "d polled", "RWR"},
    };
    GridOptions o;
    o.visibleRowsOnly = true;
    o.readNeedsCycleReading = true;
    make(rows, o);
    std::vector<std::string> log;
    grid->setAccess(std::make_unique<RecordingAccess>(log));
    grid->afterReadStep = [&](const GridRow& r) { log.push_back("step " + std::to_string(r.k)); };
    grid->rowRead = [&](const GridRow& r, double) { log.push_back("decode " + std::to_string(r.k)); };
    TypeKeys(cell(1), QStringLiteral("9"));
    f1().CheckMonitorSdo->setChecked(true);
    grid->pass();
    EXPECT_EQ(log, (std::vector<std::string>{"read 0", "step 0", "decode 0", "step 1", "read 3", "step 3",
                                             "decode 3"}))
        << "a row being edited gets the step without a read; before the decoder";
    log.clear();
    f1().CheckMonitorSdo->setChecked(false); // reads gated off: the step still comes
    grid->pass();
    EXPECT_EQ(log, (std::vector<std::string>{"step 0", "step 1", "step 3"}));
}

struct DecodeCase {
    const char* name;
    bool supported;
    bool readOk;
    bool decodeAborted;
    const char* shown;
    bool decoded;
};

TEST_F(OptionsFixture, DecoderRunsOnlyAfterANumberWasShown)
{
    // The third and fourth cases differ in decodeAborted alone: the accessor reports failure but
    // returns 7, the cell shows it both times, and the option decides whether the decoder runs. In
    // the second case the option is set as well, to show that it does not bring a row without
    // support to the decoder.
    const DecodeCase cases[] = {
        {"GoodRead", true, true, false, "7", true},
        {"NotSupported", false, true, true, "na", false},
        {"AbortSkipped", true, false, false, "7", false},
        {"AbortDecodedWhereTheWindowAsks", true, false, true, "7", true},
    };
    for (const DecodeCase& c : cases) {
        const GridRowDef rows[] = {{"Idx2100h.0", "U1", "d Row =", "RWR", "?"}};
        GridOptions o;
        o.decodeAbortedReads = c.decodeAborted;
        make(rows, o);
        std::vector<std::string> log;
        auto access = std::make_unique<RecordingAccess>(log);
        access->isSupported = c.supported;
        access->readOk = c.readOk;
        grid->setAccess(std::move(access));
        bool decoded = false;
        grid->rowRead = [&](const GridRow&, double) { decoded = true; };
        grid->pass();
        EXPECT_EQ(cell(0)->text(), QString::fromLatin1(c.shown)) << c.name;
        EXPECT_EQ(decoded, c.decoded) << c.name;
    }
}

// Typing is made to happen in the middle of a read: the event hook runs while the grid waits for
// the reply. The number that then arrives must neither reach the decoder nor end the editing.
TEST_F(OptionsFixture, NoDecodingWhenTheUserTypesDuringTheRead)
{
    const GridRowDef rows[] = {{"Idx2100h.0", "U1", "d Row =", "RWR", "?"}};
    make(rows, GridOptions{});
    drive->od().addNumber(0x2100, 0, 1, 3);
    openPort();
    bool decoded = false;
    grid->rowRead = [&](const GridRow&, double) { decoded = true; };
    pump.onDoEvents = [&] {
        // Both conditions are needed: the upload request must be the last frame sent, so the read
        // is under way, and the row must still be in state R, so the key is typed once and not
        // again at each later turn of the event loop.
        if (!bus.sent.empty() && isUploadRequest(bus.sent.back(), 0x2100, 0) && grid->state(0) == u'R')
            TypeKeys(cell(0), QStringLiteral("4"));
    };
    grid->pass();
    pump.onDoEvents = nullptr;
    EXPECT_FALSE(decoded);
    // The third character of the tag is the row's state: R for polled, W for a write that waits,
    // and a blank while the user is editing.
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("RW "));
}

// --- entries: no range test, sizes, sub-indices, trace ------------------------------------------------

TEST_F(OptionsFixture, EntriesBeyondTheRowsSizePassTheirLowBytes)
{
    // "300" into a one-byte row is passed with size 1; the drive keeps the low byte.
    const GridRowDef rows[] = {{"Idx5520h.01", "U1", "d", "RWR"}, {"Idx5520h.02", "S2", "d", "RWR"}};
    GridOptions o;
    o.subIndex = SubIndexForm::TwoDecimal;
    make(rows, o);
    drive->od().addNumber(0x5520, 1, 1, 0);
    drive->od().addNumber(0x5520, 2, 2, 0);
    openPort();
    const int linesBefore = f1().List1->count();
    // 300 is 12Ch, so its low byte 2Ch reads back as 44. 40000 fits two bytes, but the row is
    // signed: it reads back as 40000 - 65536 = -25536.
    enter(0, QStringLiteral("300"));
    enter(1, QStringLiteral("40000"));
    // Drops the frames sent so far, so that what is taken after the pass comes from the pass
    // alone.
    takeSent();
    grid->pass();
    const auto sent = takeSent();
    const CanMsg* a = firstDownload(sent, 0x5520, 1);
    const CanMsg* b = firstDownload(sent, 0x5520, 2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->DATA[0], 0x2F) << "size 1";
    EXPECT_EQ(a->DATA[4], 300 & 0xFF);
    EXPECT_EQ(b->DATA[0], 0x2B) << "size 2";
    EXPECT_EQ(b->DATA[4] | (b->DATA[5] << 8), 40000);
    EXPECT_EQ(cell(0)->text(), QStringLiteral("44"));
    EXPECT_EQ(cell(1)->text(), QStringLiteral("-25536"));
    EXPECT_EQ(f1().List1->count(), linesBefore) << "no message: the entry is not refused";
}

struct SizeCase {
    const char* unit;
    int cmd;          // expedited download command byte: size of the write
    const char* typed;
    uint32_t written; // the entry as taken: 2 x size + 3 characters
    const char* hexShown;
};

// The size decides three things here: the download command, how many typed characters count, and
// the width of the hexadecimal text. With size 1 five characters of "1234567" count, giving 12345
// = 3039h, shown as 39; with size 2 seven count, giving 1234567 = 12D687h, shown as D687.
TEST_F(OptionsFixture, RowSizeByUnitType)
{
    // Locked-rotor reaction: one byte, except on units of the ZRK or WPL family.
    const SizeCase cases[] = {
        {"Hybrid", 0x2F, "1234567", 12345, "39"},
        {"Torvex", 0x2F, "2", 2, "02"},
        {"", 0x2F, "2", 2, "02"},
        {"ZRK_Open_Loop", 0x2B, "1234567", 1234567, "D687"},
        {"WPL", 0x2B, "3", 3, "0003"},
    };
    for (const SizeCase& c : cases) {
        GridRowDef def{"Idx2711h.0", "U2", "d LR Reaction =", "RWR"};
        // The size of 1 holds for the units in sizeOn; on the others the row falls back to the two
        // bytes of its type U2.
        def.size = 1;
        def.sizeOn = kAllUnits & ~kZrkOrWpl;
        const GridRowDef rows[] = {def};
        make(rows, GridOptions{});
        // The object is built anew for each case, as its size in the drive has to agree with the
        // size the row is expected to write.
        drive->od().removeIndex(0x2711);
        drive->od().addNumber(0x2711, 0, c.cmd == 0x2F ? 1 : 2, 0); // the drive's own size of the object
        openPort();
        app->st.glbUnitType = QString::fromLatin1(c.unit);
        enter(0, QString::fromLatin1(c.typed));
        takeSent();
        grid->pass();
        const auto sent = takeSent();
        const CanMsg* w = firstDownload(sent, 0x2711, 0);
        ASSERT_TRUE(w) << c.unit;
        EXPECT_EQ(w->DATA[0], c.cmd) << c.unit;
        // Three data bytes are compared although the command announces one or two: the frame
        // carries the whole number taken from the entry, and the cut to the object's size shows in
        // the value read back.
        EXPECT_EQ(w->DATA[4] | (w->DATA[5] << 8) | (w->DATA[6] << 16), c.written) << c.unit;
        ClickWidget(grid->LabelOfIdx[0]);
        grid->pass();
        EXPECT_EQ(cell(0)->text(), QString::fromLatin1(c.hexShown)) << c.unit << ": width of the hexadecimal text";
    }
}

TEST_F(OptionsFixture, RowsAddressTheirOwnSubIndex)
{
    // Register 00h of the sensor lives in sub 12h, register 12h in sub 13h.
    GridRowDef r00{"Idx5500h.00", "S1", "h ", "RWR"};
    // An explicit sub wins over the digits in the row's text. The text ".00" alone would address
    // sub 0, which is why the test also checks that sub 0 is not requested.
    r00.sub = 0x12;
    GridRowDef r12{"Idx5500h.12", "S1", "h =", "RWR"};
    r12.sub = 0x13;
    // The middle row sets no sub, so its text counts: "0A" read as hexadecimal is sub 10.
    const GridRowDef rows[] = {r00, {"Idx5500h.0A", "S1", "h ", "RWR"}, r12};
    GridOptions o;
    o.subIndex = SubIndexForm::TwoHex;
    make(rows, o);
    drive->od().addNumber(0x5500, 0x12, 1, 0x11);
    drive->od().addNumber(0x5500, 0x0A, 1, 0x22);
    drive->od().addNumber(0x5500, 0x13, 1, 0x33);
    openPort();
    enter(2, QStringLiteral("44"));
    takeSent();
    grid->pass();
    const auto sent = takeSent();
    EXPECT_EQ(cell(0)->text(), QStringLiteral("11"));
    EXPECT_EQ(cell(1)->text(), QStringLiteral("22"));
    EXPECT_EQ(cell(2)->text(), QStringLiteral("44"));
    EXPECT_EQ(count(sent, isDownload, 0x5500, 0x13), 1);
    EXPECT_EQ(count(sent, isUploadRequest, 0x5500, 0), 0);
    EXPECT_EQ(count(sent, isUploadRequest, 0x5500, 0x12), 1);
}

// The same write is done with the option on and off. The drive must hold 9 both times, so the
// option changes what the trace sees and not what is sent.
TEST_F(OptionsFixture, TracedWritesByOption)
{
    for (bool traced : {true, false}) {
        RecordingTrace trace;
        const GridRowDef rows[] = {{"Idx5520h.01", "U1", "d", "RWR"}};
        GridOptions o;
        o.subIndex = SubIndexForm::TwoDecimal;
        o.traceWrites = traced;
        make(rows, o);
        // Without this the 9 written in the first round would still be in the drive, and the
        // second round could not show that its own write arrived.
        drive->od().removeIndex(0x5520);
        drive->od().addNumber(0x5520, 1, 1, 0);
        openPort();
        link().setTraceSink(&trace);
        enter(0, QStringLiteral("9"));
        grid->pass();
        // The trace lives for one round of the loop, so the link must let go of it before it is
        // destroyed.
        link().setTraceSink(nullptr);
        EXPECT_EQ(drive->od().get(0x5520, 1), 9u);
        EXPECT_EQ(count(trace.msgs(), isDownload, 0x5520, 1), traced ? 1 : 0) << traced;
        EXPECT_EQ(count(trace.msgs(), isUploadRequest, 0x5520, 1), 0) << "reads are never traced";
    }
}

// --- values shown ------------------------------------------------------------------------------------

struct FoldCase {
    uint32_t stored;
    bool fold;
    const char* decimal;
    const char* hex;
};

// Two rows show the same object, one in decimal and one in hexadecimal. With the fold, values from
// 80000000h up have 2^32 taken off: FFFFFFFEh is 4294967294 - 4294967296 = -2. 7FFFFFFFh is the
// largest value left as it is, and the hexadecimal text keeps the bit pattern in all cases.
TEST_F(OptionsFixture, SignFoldShowsHighValuesNegative)
{
    const FoldCase cases[] = {
        {0x80000000u, true, "-2147483648", "80000000"}, {0xFFFFFFFEu, true, "-2", "FFFFFFFE"},
        {0x7FFFFFFFu, true, "2147483647", "7FFFFFFF"},  {0x80000000u, false, "2147483648", "80000000"},
    };
    for (const FoldCase& c : cases) {
        const GridRowDef rows[] = {{"Idx5001h.1", "U4", "d =", "RWR"}, {"Idx5001h.1", "U4", "h =", "RWR"}};
        GridOptions o;
        o.signFold = c.fold;
        make(rows, o);
        drive->od().set(0x5001, 1, c.stored);
        openPort();
        std::vector<double> decoded;
        grid->rowRead = [&](const GridRow&, double v) { decoded.push_back(v); };
        grid->pass();
        EXPECT_EQ(cell(0)->text(), QString::fromLatin1(c.decimal)) << c.stored;
        EXPECT_EQ(cell(1)->text(), QString::fromLatin1(c.hex)) << c.stored;
        ASSERT_EQ(decoded.size(), 2u);
        EXPECT_EQ(QString::number(decoded[0], 'f', 0), QString::fromLatin1(c.decimal)) << "the decoder sees it too";
    }
}

// --- visibility and placement by unit type ----------------------------------------------------------

struct LayoutCase {
    const char* unit;
    bool calibrationShown;
    int runTop; // twips
};

// One row is hidden on some units and the other moves. The cases switch to and from the ZRK names
// on a single grid, so a layout must also undo what the one before it did, and the empty unit name
// is laid out like a unit outside that family.
TEST_F(OptionsFixture, RowsShownAndPlacedByUnitType)
{
    GridRowDef calibration{"Idx2203h.0", "U1", "d %Calibration Current", "RWR"};
    calibration.top = 2760;
    calibration.shownOn = kAllUnits & ~kUnitZrk;
    GridRowDef run{"Idx2204h.0", "U1", "d %Run Current", "RWR"};
    run.top = 3000;
    // topOn replaces top on the units in placedOn; elsewhere the row stays at 3000.
    run.topOn = 2520;
    run.placedOn = kUnitZrk;
    const GridRowDef rows[] = {calibration, run};
    GridOptions o;
    o.placeByTwips = true;
    o.visibleRowsOnly = true;
    make(rows, o);
    EXPECT_EQ(grid->rowTop(0), 2760);
    const LayoutCase cases[] = {
        {"ZRK_Closed_Loop", false, 2520}, {"ZRK", false, 2520}, {"WPL", true, 3000},
        {"Hybrid", true, 3000},           {"", true, 3000},     {"ZRK_Open_Loop", false, 2520},
    };
    for (const LayoutCase& c : cases) {
        grid->layoutByUnit(QString::fromLatin1(c.unit));
        // isHidden() tells whether the control itself was hidden, whatever the state of its
        // parents.
        EXPECT_EQ(!cell(0)->isHidden(), c.calibrationShown) << c.unit;
        EXPECT_EQ(grid->LabelIdx[0]->isHidden(), cell(0)->isHidden()) << "all three controls";
        EXPECT_EQ(grid->rowTop(1), c.runTop) << c.unit;
        EXPECT_EQ(grid->LabelOfIdx[1]->y(), settings::Pixels(c.runTop));
    }
}

// visibleRowsOnly goes by whether a row is hidden for the unit, not by whether it can be seen: the
// second row starts at 12000 twips, beyond the window's width of 10440, and is still read.
TEST_F(OptionsFixture, HiddenRowIsNeitherReadNorWrittenButARowOutsideTheWindowIsPolled)
{
    GridRowDef hybridOnly{"Idx2205h.0", "U1", "d %Hold Current", "RWR"};
    hybridOnly.shownOn = kUnitHybrid;
    GridRowDef farRight{"Idx2204h.0", "U1", "d %Run Current", "RWR"};
    farRight.left = 12000;
    const GridRowDef rows[] = {hybridOnly, farRight};
    GridOptions o;
    o.placeByTwips = true;
    o.visibleRowsOnly = true;
    make(rows, o);
    window.resize(settings::Pixels(10440), 400);
    openPort();
    grid->layoutByUnit(QStringLiteral("Torvex"));
    enter(0, QStringLiteral("77"));
    ASSERT_EQ(Tag(cell(0)), QStringLiteral("RWW"));
    drive->od().set(0x2204, 0, 33);
    takeSent();
    grid->pass();
    const auto sent = takeSent();
    EXPECT_EQ(count(sent, isDownload, 0x2205, 0), 0);
    EXPECT_EQ(count(sent, isUploadRequest, 0x2205, 0), 0);
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("RWW")) << "the request waits while the row is hidden";
    EXPECT_EQ(cell(1)->text(), QStringLiteral("33"));

    // Once the unit shows the row again, the entry kept from before is written without being typed
    // anew.
    grid->layoutByUnit(QStringLiteral("Hybrid"));
    grid->pass();
    EXPECT_EQ(drive->od().get(0x2205, 0), 77u);
}

// --- cell tags ---------------------------------------------------------------------------------------

TEST_F(OptionsFixture, StateOnlyCellTags)
{
    // In this mode the tag is the state letter alone, with no leading pair for the access, so the
    // rows start with "R" and not "RWR".
    const GridRowDef rows[] = {{"Idx1400h.3", "U2", "d Inhibit Time (.1ms)", "R"}, {"Idx1400h.5", "U2", "d", "R"}};
    GridOptions o;
    o.cellTags = CellTags::StateOnly;
    make(rows, o);
    drive->od().removeIndex(0x1400);
    drive->od().addNumber(0x1400, 3, 2, 0);
    drive->od().addNumber(0x1400, 5, 2, 20);
    openPort();
    cell(0)->selectAll();
    TypeKeys(cell(0), QStringLiteral("123456789012345"));
    EXPECT_EQ(Tag(cell(0)), QString()) << "an empty tag while typing";
    takeSent();
    grid->pass();
    EXPECT_EQ(count(takeSent(), isUploadRequest, 0x1400, 3), 0);
    EXPECT_EQ(cell(1)->text(), QStringLiteral("20"));
    PressEnter(cell(0));
    // Two limits apply to the 15 digits typed: the cell keeps 11 characters, and the write takes
    // the first 7 of them (2 x 2 + 3), 1234567. The object has two bytes and so holds the low
    // word, D687h = 54919.
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("W"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("12345678901"));
    grid->pass();
    EXPECT_EQ(drive->od().get(0x1400, 3), 1234567u & 0xFFFF) << "first 2 x size + 3 characters, low bytes";
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("R"));
    EXPECT_TRUE(grid->requestWrite(1, QStringLiteral("50")));
    EXPECT_EQ(Tag(cell(1)), QStringLiteral("W"));
}

// --- value buttons -----------------------------------------------------------------------------------

struct BitsCase {
    const char* name;
    const char* typeTag;
    const char* caption;
    const char* shown;
    const char* after;            // cell text after the click
    // Empty where the click must not lead to a download.
    std::optional<uint32_t> written;
};

// The bit is set in the number the cell shows, read and written back in the row's own base:
// hexadecimal 05 becomes 15, decimal 5 becomes 5 + 16 = 21. A bit already set leaves the text
// alone but is still written. A text that is no number stays, and the row goes to the editing
// state instead of being written.
TEST_F(OptionsFixture, SetBitsButtonWorksInTheRowsDisplayBase)
{
    const BitsCase cases[] = {
        {"HexByte", "U1", "h SP_CTL", "05", "15", 0x15},
        {"HexBitAlreadySet", "U1", "h SP_CTL", "1F", "1F", 0x1F},
        {"DecimalRowStaysTheSameNumberPlusTheBit", "U1", "d SP_CTL", "5", "21", 21},
        {"HexWord", "U2", "h Ctl", "0100", "0110", 0x110},
        {"NotANumberIsHeld", "U1", "h SP_CTL", "na", "na", std::nullopt},
    };
    for (const BitsCase& c : cases) {
        const GridRowDef rows[] = {{"Idx2100h.0", c.typeTag, c.caption, "RWR", c.shown}};
        GridOptions o;
        o.readNeedsCycleReading = true; // the pass only writes: the cell shows what was written
        make(rows, o);
        drive->od().removeIndex(0x2100);
        // The digit of the type tag is the size in bytes: '1' - '0' is 1 for U1, and U2 gives 2.
        drive->od().addNumber(0x2100, 0, c.typeTag[1] - '0', 0);
        openPort();
        f1().CheckMonitorSdo->setChecked(false);
        EXPECT_TRUE(grid->requestSetBits(0, 0x10)) << c.name;
        EXPECT_EQ(cell(0)->text(), QString::fromLatin1(c.after)) << c.name;
        EXPECT_EQ(grid->state(0), c.written ? u'W' : u' ') << c.name;
        takeSent();
        grid->pass();
        const auto sent = takeSent();
        const CanMsg* w = firstDownload(sent, 0x2100, 0);
        EXPECT_EQ(w != nullptr, c.written.has_value()) << c.name;
        if (w && c.written) { EXPECT_EQ(drive->od().get(0x2100, 0), *c.written) << c.name; }
    }
}

// The O in the middle of "ROR" marks a row that takes no writes. Both requests answer false and
// leave text and state as they were, so nothing is queued for a later pass.
TEST_F(OptionsFixture, ValueButtonsLeaveReadOnlyRowsAlone)
{
    const GridRowDef rows[] = {{"Idx2100h.0", "U2", "d", "ROR", "12"}};
    make(rows, GridOptions{});
    EXPECT_FALSE(grid->requestWrite(0, QStringLiteral("01")));
    EXPECT_FALSE(grid->requestSetBits(0, 1));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("12"));
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("ROR"));
}

// A row being edited is normally left alone by the pass. The button's value takes the place of the
// typed text and puts the row up for writing, and after the pass the row is polled again.
TEST_F(OptionsFixture, ValueButtonOverwritesAnEntryBeingTyped)
{
    const GridRowDef rows[] = {{"Idx5505h.0", "U2", "d usI2cPvlCmd", "RWR"}};
    make(rows, GridOptions{});
    drive->od().addNumber(0x5505, 0, 2, 0);
    openPort();
    TypeKeys(cell(0), QStringLiteral("9"));
    EXPECT_TRUE(grid->requestWrite(0, QStringLiteral("11")));
    grid->pass();
    EXPECT_EQ(drive->od().get(0x5505, 0), 11u);
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("RWR"));
}

// --- reads gated by cycle reading, colours -----------------------------------------------------------

TEST_F(OptionsFixture, UntickingCycleReadingStopsTheReadsOfTheRestOfThePass)
{
    const GridRowDef rows[] = {
        {"Idx5520h.01", "U1", "d", "RWR", "?"},
        {"Idx5520h.02", "U1", "d", "RWR", "?"},
        {"Idx5520h.03", "U1", "d", "RWR", "?"},
    };
    GridOptions o;
    o.subIndex = SubIndexForm::TwoDecimal;
    o.readNeedsCycleReading = true;
    o.colourStep = true;
    make(rows, o);
    for (int s = 1; s <= 3; ++s) drive->od().addNumber(0x5520, s, 1, 10 * s);
    openPort();
    f1().CheckMonitorSdo->setChecked(true);
    TypeKeys(cell(2), QStringLiteral("5")); // being edited: would turn grey if read
    enter(1, QStringLiteral("99"));
    // Unticks the box at the moment the request for the first row has gone out. That read still
    // completes and shows 10, while rows 2 and 3 find reading switched off later in the same pass.
    pump.onDoEvents = [&] {
        if (!bus.sent.empty() && isUploadRequest(bus.sent.back(), 0x5520, 1)) f1().CheckMonitorSdo->setChecked(false);
    };
    takeSent();
    grid->pass();
    pump.onDoEvents = nullptr;
    const auto sent = takeSent();
    EXPECT_EQ(cell(0)->text(), QStringLiteral("10"));
    EXPECT_EQ(count(sent, isDownload, 0x5520, 2), 1) << "writes are not gated";
    EXPECT_EQ(count(sent, isUploadRequest, 0x5520, 2), 0);
    EXPECT_EQ(count(sent, isUploadRequest, 0x5520, 3), 0);
    // 99 is the text as entered, not a value read back: the row was written, but its read was
    // skipped.
    EXPECT_EQ(cell(1)->text(), QStringLiteral("99"));
    EXPECT_EQ(grid->cellColour(2), grid->windowColour()) << "no colour change while reads are gated off";
}

} // namespace

namespace {
// The last value of a row is the set of units on which it is active. Run is active on all, Hold on
// those outside the ZRK and WPL families, and Options on those two families.
const GridRowDef kActiveRows[] = {
    {"Idx2204h.0", "U1", "d Run", "RWR", "0", nullptr, false, kAllUnits},
    {"Idx2205h.0", "U1", "d Hold", "RWR", "0", nullptr, false, kAllUnits & ~kZrkOrWpl},
    {"Idx5001h.1", "U4", "h Options", "RWR", "0", nullptr, false, kZrkOrWpl},
};
} // namespace

// An inactive row differs from a hidden one: its labels disappear, but the cell stays visible and
// is disabled. The pass sends no request for it. One grid goes through all three units, so rows
// are switched on again as well as off.
TEST_F(OptionsFixture, InactiveRowsKeepTheirCellInPlaceAndAreNotTouched)
{
    openPort();
    GridOptions o;
    o.enabledRowsOnly = true;
    make(kActiveRows, o);
    struct Case {
        const char* unitType;
        bool holdActive, optionsActive;
    };
    for (const Case c : {Case{"WPL", false, true}, Case{"Hybrid", true, false}, Case{"", true, false}}) {
        SCOPED_TRACE(c.unitType);
        grid->activateByUnit(QString::fromLatin1(c.unitType));
        EXPECT_TRUE(grid->LabelIdx[0]->isVisible());
        EXPECT_EQ(grid->LabelIdx[1]->isVisible(), c.holdActive);
        EXPECT_EQ(grid->LabelOfIdx[2]->isVisible(), c.optionsActive);
        EXPECT_TRUE(grid->TextOfIndex[1]->isVisible()) << "the cell stays in place";
        EXPECT_EQ(grid->TextOfIndex[1]->isEnabled(), c.holdActive);
        takeSent();
        grid->pass();
        const auto sent = takeSent();
        EXPECT_EQ(count(sent, isUploadRequest, 0x2204, 0), 1);
        EXPECT_EQ(count(sent, isUploadRequest, 0x2205, 0), c.holdActive ? 1 : 0);
        EXPECT_EQ(count(sent, isUploadRequest, 0x5001, 1), c.optionsActive ? 1 : 0);
    }
}
