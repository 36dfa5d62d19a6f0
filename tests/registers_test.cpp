// Register access through the register-window objects: the access-code bracket, the byte-wise
// register rows of the index grid and their per-window variants, on the simulated drive's
// memories.
#include <QKeyEvent>
#include <QWidget>

#include "app/registers.h"
#include "register_fixture.h"

namespace {

// Builds a grid of register rows on demand and collects what it decodes. `holder` is a child of
// `window` and is declared after it, so it is destroyed first; the other way round, `window` would
// delete it and the unique_ptr would delete it again.
struct RegisterRows : RegisterFixture {
    QWidget window;
    std::unique_ptr<QWidget> holder;
    IndexGrid* grid = nullptr;
    // Row number and value of each successful read, in order; a row that ends in "na" adds
    // nothing. make() does not clear it.
    std::vector<std::pair<int, double>> decoded;

    // Replaces the previous grid together with its holder, so cells fetched earlier must not be
    // used after another make(). The grid's own write tracing is off, which leaves in a trace just
    // what the row options ask for.
    void make(std::span<const GridRowDef> rows, const RegisterRowOptions& o = {})
    {
        holder = std::make_unique<QWidget>(&window);
        GridOptions g;
        g.address = AddressForm::RegisterAddress;
        g.traceWrites = false;
        grid = new IndexGrid(*app, rows, g, holder.get());
        grid->setAccess(MakeRegisterRowAccess(*app, o));
        grid->rowRead = [this](const GridRow& r, double v) { decoded.emplace_back(r.k, v); };
        window.show();
    }
    QLineEdit* cell(int k) { return grid->TextOfIndex[k]; }
    // Only changes the cell's text; the bytes go out at the next grid->pass(), which then reads
    // the row back.
    void enter(int k, const QString& text) { RetypeText(cell(k), text); }
};

// --- the bracket ---------------------------------------------------------------------------------------

TEST_F(RegisterRows, TwoByteRowWriteAt0100hSendsOneBracketPerByteLittleEndian)
{
    const GridRowDef rows[] = {{"0100h", "U2", "h Reg", "RWR"}};
    make(rows);
    enter(0, QStringLiteral("1234"));
    grid->pass();
    // 1234h goes out as 34h to 0100h and 12h to 0101h. Each byte selects its address, saves the
    // access code (the 7 from SetUp), writes A302h, then the data, and puts 0007h back. The
    // read-back needs selections but no access code.
    EXPECT_EQ(sdo(), (QStringList{
                         "W5302.1=0100", "R5007.0", "W5007.0=A302", "W5302.2=34", "W5007.0=0007",
                         "W5302.1=0101", "R5007.0", "W5007.0=A302", "W5302.2=12", "W5007.0=0007",
                         "W5302.1=0100", "R5302.2", "W5302.1=0101", "R5302.2",
                     }));
    EXPECT_EQ(mem->dataValue(0x100, 2), 0x1234u);
    EXPECT_EQ(cell(0)->text(), QStringLiteral("1234"));
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("RWR"));
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u) << "the saved access value is back";
    EXPECT_EQ(mem->refusedWrites, 0);
}

TEST_F(RegisterRows, BracketStyleTracesItsWritesAndRunsAStepBeforeTheCode)
{
    RecordingTrace trace;
    link().setTraceSink(&trace);
    const RegisterWindow win(*app, regwin::kDataSpaceWindow);
    // As a signed 16-bit number 9ABCh is -25924, so the restore must cut it back to two bytes and
    // not send a sign-extended value.
    drive->od().set(0x5007, 0, 0x9ABC); // read signed it is negative; the same two bytes go back
    takeSent();
    AccessCodeStyle style;
    style.trace = true;
    style.signedRead = true;
    // The last argument runs after the old code is saved and before A302h is written, which is why
    // the selection of 021Bh stands second in the expected requests.
    EXPECT_TRUE(WithAccessCode(link(), [&] { win.write(regwin::kByteSub, 0x5A, 1, true); }, style,
                               [&] { win.select(0x021B); }));
    link().setTraceSink(nullptr);
    EXPECT_EQ(sdo(), (QStringList{"R5007.0", "W5302.1=021B", "W5007.0=A302", "W5302.2=5A", "W5007.0=9ABC"}));
    QStringList traced;
    for (const CanMsg& m : trace.msgs()) traced << SdoRequestText(m);
    EXPECT_EQ(traced, (QStringList{"W5007.0=A302", "W5302.2=5A", "W5007.0=9ABC"}))
        << "the bracket's writes; the selection made untraced, the read never";
    EXPECT_EQ(drive->od().get(0x5007, 0), 0x9ABCu);
    EXPECT_EQ(mem->dataByte(0x021B) & 0x0F, 0x0Au);

    // Register rows with a traced write step: every write of it, none of the read step.
    RecordingTrace rows;
    link().setTraceSink(&rows);
    RegisterRowOptions o;
    // 88321h does not fit in 16 bits, so this row goes through 5303h, whose address selection
    // carries four bytes.
    o.object = regwin::kMemoryWindow;
    o.traceSelections = true;
    o.bracket.trace = true;
    const GridRowDef r[] = {{"88321h", "U1", "h Reg", "RWR"}};
    make(r, o);
    enter(0, QStringLiteral("02"));
    grid->pass();
    link().setTraceSink(nullptr);
    traced.clear();
    for (const CanMsg& m : rows.msgs()) traced << SdoRequestText(m);
    // The selection is traced through traceSelections, the other three through bracket.trace. The
    // same address is selected again for the read-back, but that one stays out of the trace.
    EXPECT_EQ(traced, (QStringList{"W5303.1=00088321", "W5007.0=A302", "W5303.2=02", "W5007.0=9ABC"}));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("02"));
}

TEST_F(RegisterRows, SaveReadOfTheAccessCodeThatFailsStopsTheWholeBracket)
{
    struct Case {
        const char* what;
        std::function<void(RegisterRows&)> fault;
    };
    // Two ways for the read of 5007h to fail: the object is gone and the drive aborts, or its
    // replies are dropped and the request goes unanswered.
    const Case cases[] = {
        {"abort", [](RegisterRows& f) { f.drive->od().remove(0x5007, 0); }},
        {"no reply", [](RegisterRows& f) { f.silence(0x5007); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive->od().set(0x5007, 0, 7);
        c.fault(*this);
        takeSent();
        bool ran = false;
        EXPECT_FALSE(WithAccessCode(link(), [&] { ran = true; }));
        EXPECT_FALSE(ran);
        // With no saved value there is nothing to put back, so the bracket must not send any
        // download at all: neither the code nor a restore.
        for (const QString& r : sdo()) EXPECT_FALSE(r.startsWith(QStringLiteral("W"))) << r.toStdString();

        // A register row write: the address goes out, no data and no invented restore (E240h).
        const GridRowDef rows[] = {{"0100h", "U1", "h Reg", "RWR"}};
        make(rows);
        const uint8_t before = mem->dataByte(0x100);
        enter(0, QStringLiteral("5A"));
        grid->pass();
        const QStringList sent = sdo();
        // A row selects its address before its bracket begins, so this request is sent even though
        // the bracket then stops.
        EXPECT_TRUE(sent.contains(QStringLiteral("W5302.1=0100")));
        for (const QString& r : sent) {
            EXPECT_FALSE(r.startsWith(QStringLiteral("W5007"))) << r.toStdString();
            EXPECT_FALSE(r.startsWith(QStringLiteral("W5302.2"))) << r.toStdString();
        }
        EXPECT_EQ(mem->dataByte(0x100), before);
        bus.replyFilter = nullptr;
        // Undoes the first case's removal, so that the next one again starts with a two-byte 5007h
        // holding 7.
        if (!drive->od().find(0x5007, 0)) drive->od().addNumber(0x5007, 0, 2, 7);
    }
}

TEST_F(RegisterRows, StrobeWhoseReadFailsWritesNothingBack)
{
    RegisterWindow win(*app, regwin::kDataSpaceWindow);
    EXPECT_TRUE(win.setBits(0x2021, 0x01));
    EXPECT_EQ(mem->velocityStrobes, 1);
    // Making subindex 2 write-only lets the selection succeed and only the read of the byte abort.
    drive->od().find(0x5302, 2)->access = sim::Access::WO; // the byte read aborts
    takeSent();
    EXPECT_FALSE(win.setBits(0x2021, 0x01));
    // setBits reads the byte, sets the bits and writes it back, all inside the bracket. Without
    // the read there is no value to build on, so W5302.2 is missing, yet the access code is still
    // put back.
    EXPECT_EQ(sdo(), (QStringList{"R5007.0", "W5007.0=A302", "W5302.1=2021", "R5302.2", "W5007.0=0007"}));
    EXPECT_EQ(mem->velocityStrobes, 1);
}

// --- rows ------------------------------------------------------------------------------------------------

TEST_F(RegisterRows, EntriesAreWrittenByteByByteAndReadBackInTheRowsForm)
{
    struct Case {
        const char* type;
        const char* caption;
        const char* entry;
        uint32_t stored;    // the register's bytes afterwards, little-endian
        const char* shown;
    };
    // The type sets how many bytes are stored and how they are shown, the caption's "d" or "h" the
    // number base. 65534 in an S2 decimal row is stored as FFFEh and comes back as -2, while the
    // hexadecimal row shows the same bytes as FFFE.
    const Case cases[] = {
        {"S4", "d Reg", "-2", 0xFFFFFFFE, "-2"},
        {"U4", "d Reg", "4294967295", 0xFFFFFFFF, "4294967295"},
        {"U4", "h Reg", "FFFFFFFF", 0xFFFFFFFF, "FFFFFFFF"},
        {"S2", "d Reg", "65534", 0xFFFE, "-2"},
        {"S2", "h Reg", "FFFE", 0xFFFE, "FFFE"},
        {"U3", "d Reg", "16777215", 0xFFFFFF, "16777215"},
        {"U3", "h Reg", "ABCDEF", 0xABCDEF, "ABCDEF"},
        {"U1", "h Reg", "12345", 0x12, "12"},         // a hexadecimal row takes 2n characters
        {"U1", "d Reg", "1234567", 57, "57"},         // a decimal row 2n + 3: 12345, low byte 39h
        {"U1", "h Reg", "80", 0x80, "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.entry);
        // No case expects 0Fh, so a row that wrote nothing would not pass by chance.
        mem->setDataValue(0x300, 0x0F, 4);
        const GridRowDef rows[] = {{"0300h", c.type, c.caption, "RWR"}};
        make(rows);
        enter(0, QString::fromLatin1(c.entry));
        grid->pass();
        // The digit in the type is the byte count: "U3" gives 3.
        const int n = c.type[1] - '0';
        EXPECT_EQ(mem->dataValue(0x300, n), c.stored);
        EXPECT_EQ(cell(0)->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(RegisterRows, EntryThatIsNoNumberSendsOnlyTheAddressSelections)
{
    // Low byte first, 02h lies at 2006h and 01h at 2007h; the decimal row reads them as 1 * 256 +
    // 2 = 258.
    mem->setDataValue(0x2006, 0x0102, 2);
    const GridRowDef rows[] = {{"2006h", "U2", "d CURDLY", "RWR"}};
    make(rows);
    enter(0, QStringLiteral("abc"));
    grid->pass();
    // The write step still selects both byte addresses but opens no bracket, so neither the access
    // code nor data is sent. The last four requests are the read-back.
    EXPECT_EQ(sdo(), (QStringList{"W5302.1=2006", "W5302.1=2007", "W5302.1=2006", "R5302.2", "W5302.1=2007",
                                  "R5302.2"}));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("258")) << "the read puts the register's value back";
    EXPECT_EQ(Tag(cell(0)), QStringLiteral("RWR"));
}

TEST_F(RegisterRows, FirmwareWithoutTheObjectShowsNaAndWritesNothing)
{
    app->st.glbVersion = QStringLiteral("V5.40"); // before 5302h
    const GridRowDef rows[] = {{"2045h", "U1", "h SP_CTL", "RWR"}, {"2008h", "U4", "h AS_VELLOW = ", "RWR"}};
    make(rows);
    enter(0, QStringLiteral("15"));
    grid->pass();
    const QStringList sent = sdo();
    for (const QString& r : sent) EXPECT_TRUE(r.startsWith(QStringLiteral("W5302.1"))) << r.toStdString();
    // One selection for the U1 row's write, one for its read and four for the U4 row's read: 6
    // requests, none of which reads or writes data.
    EXPECT_EQ(sent.size(), 1 + 1 + 4) << "selections of the write and of both reads";
    EXPECT_EQ(cell(0)->text(), QStringLiteral("na"));
    EXPECT_EQ(cell(1)->text(), QStringLiteral("na"));
    EXPECT_TRUE(decoded.empty()) << "no decoder after na";
    EXPECT_EQ(mem->dataByte(0x2045), 0x05);
}

TEST_F(RegisterRows, AbortedByteReadShowsNaAndIsNotDecoded)
{
    const GridRowDef rows[] = {{"2045h", "U1", "h SP_CTL", "RWR"}, {"2044h", "U1", "h AS_STAT<0> = ", "RWR"}};
    make(rows);
    grid->pass();
    EXPECT_EQ(cell(0)->text(), QStringLiteral("05"));
    ASSERT_EQ(decoded.size(), 2u);
    // The first pass decoded both rows; emptying the list leaves it to show only what the failing
    // pass adds.
    decoded.clear();
    drive->od().find(0x5302, 2)->access = sim::Access::WO;
    grid->pass();
    EXPECT_EQ(cell(0)->text(), QStringLiteral("na")) << "not E240h's low byte";
    EXPECT_TRUE(decoded.empty());
}

TEST_F(RegisterRows, WindowVariantsMapAddressesAndReadInOneTransfer)
{
    // 206Eh is written at 206Ch and read at 206Eh.
    const RegisterWriteAt encMap[] = {{0x206E, 0x206C}};
    RegisterRowOptions o;
    o.writeAt = encMap;
    const GridRowDef rows[] = {{"206Eh", "U1", "d ENCMAP", "RWR"}};
    make(rows, o);
    enter(0, QStringLiteral("99"));
    grid->pass();
    const QStringList sent = sdo();
    // writeAt changes the address of the write step only, so the first request selects 206Ch and
    // the closing read selects 206Eh.
    EXPECT_EQ(sent.first(), QStringLiteral("W5302.1=206C"));
    EXPECT_EQ(sent.mid(sent.size() - 2), (QStringList{"W5302.1=206E", "R5302.2"}));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("99"));

    // FPGA registers: one selection of 01000000h + (r And FFh), one read by size.
    struct Case {
        const char* reg;
        const char* type;
        QStringList reads;
    };
    // Only the low byte of the register number is kept: 190h becomes 01000090h. The size picks the
    // subindex read: 1 byte uses 2, 2 bytes use 3, 4 bytes use 4. Three bytes have no such
    // subindex, so that row sends its selection alone and shows "na".
    const Case cases[] = {
        {"02h", "U2", {"W5303.1=01000002", "R5303.3"}},
        {"190h", "U4", {"W5303.1=01000090", "R5303.4"}},
        {"20h", "U1", {"W5303.1=01000020", "R5303.2"}},
        {"21h", "U3", {"W5303.1=01000021"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        RegisterRowOptions l;
        l.object = regwin::kMemoryWindow;
        l.map = RegisterMap::LatticeBase;
        l.wholeTransfer = true;
        const GridRowDef lrows[] = {{c.reg, c.type, "h Reg", "RWR"}};
        make(lrows, l);
        // Nothing was entered, so the pass consists of the read alone.
        grid->pass();
        EXPECT_EQ(sdo(), c.reads);
        if (c.reads.size() == 1) { EXPECT_EQ(cell(0)->text(), QStringLiteral("na")); }
    }
    // Address selections of the write step traced (the bracket and the reads are not).
    RecordingTrace trace;
    link().setTraceSink(&trace);
    RegisterRowOptions traced;
    traced.object = regwin::kMemoryWindow;
    traced.traceSelections = true;
    const GridRowDef trows[] = {{"87042h", "U2", "h Reg", "RWR"}};
    make(trows, traced);
    enter(0, QStringLiteral("0102"));
    grid->pass();
    // The sink is a local of this test, so it is detached before it goes out of scope.
    link().setTraceSink(nullptr);
    // A U2 row selects once per byte, 87042h and 87043h, which gives two frames; bracket.trace was
    // left unset, so the access code writes do not appear.
    ASSERT_EQ(trace.frames.size(), 2u);
    EXPECT_EQ(SdoRequestText(trace.frames[0].msg), QStringLiteral("W5303.1=00087042"));
    EXPECT_EQ(SdoRequestText(trace.frames[1].msg), QStringLiteral("W5303.1=00087043"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("0102"));

    // This map folds only registers up to FFFFh into the 01000000h range, keeping the low byte
    // (1234h gives 34h); a larger one such as 87042h passes through unchanged.
    EXPECT_EQ(MapRegister(RegisterMap::LatticeBaseUpToFFFF, 0x1234), 0x01000034u);
    EXPECT_EQ(MapRegister(RegisterMap::LatticeBaseUpToFFFF, 0x87042), 0x87042u);
}

} // namespace
