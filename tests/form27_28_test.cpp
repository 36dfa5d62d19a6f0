// The Lattice factor bounds and indexer registers windows on the simulated drive: byte-wise
// register rows through the memory window, the row order of a turn, the velocity strobe, the
// flag names, scales and position differences.
#include <QKeyEvent>
#include <QPushButton>

#include "register_fixture.h"
#include "sim/fpga/lattice.h"
#include "windows/hardware/form27.h"
#include "windows/hardware/form28.h"

namespace {

// Shared by both window tests: it finds the simulated Lattice device once and adds helpers to open
// a window, type into a cell and look up what reached a given memory address.
struct LatticeGridFixture : RegisterFixture {
    sim::LatticeFpga* fpga = nullptr;

    void SetUp() override
    {
        // The base set-up has to run first, because the search below goes through the drive it
        // provides.
        RegisterFixture::SetUp();
        fpga = drive->find<sim::LatticeFpga>();
        ASSERT_NE(fpga, nullptr);
    }
    // Clicks the named button on the main form, then fetches the form by its number, so button and
    // number must belong together. The write log and the sent frames are emptied at the end, which
    // lets a test count only the traffic of its own turns. The check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    VForm* open(const char* button, int number)
    {
        ClickWidget(f1().findChild<QPushButton*>(QString::fromLatin1(button)));
        VForm* f = &app->forms.get(number);
        EXPECT_TRUE(f->isVisible());
        mem->writes.clear();
        takeSent();
        return f;
    }
    // Replaces the whole text the way a user would: the old text is selected and erased with
    // Backspace, the new one is typed, and Enter finishes the entry. Without the erase step the
    // outcome would depend on how the cell treats typing over a selection.
    static void enter(QLineEdit* cell, const QString& text)
    {
        cell->selectAll();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QApplication::sendEvent(cell, &erase);
        TypeKeys(cell, text);
        PressEnter(cell);
    }
    // Data bytes written at a memory address, in order.
    std::vector<uint32_t> writesAt(uint32_t address)
    {
        std::vector<uint32_t> out;
        for (const auto& wr : mem->writes)
            if (wr.object == 0x5303 && wr.address == address) out.push_back(wr.value);
        return out;
    }
};

// --- factor bounds ---------------------------------------------------------------------------------

struct FactorBounds : LatticeGridFixture {
    Form27* w = nullptr;
    void SetUp() override
    {
        LatticeGridFixture::SetUp();
        // The cast is unchecked; it holds only as long as number 27 is a Form27.
        w = static_cast<Form27*>(open("CmdLatticeFactorBounds", 27));
    }
    // Runs one refresh pass by hand, so that the frames and writes seen afterwards can be tied to
    // a known number of turns.
    void turn() { app->RefreshWindow(27); }
    QLineEdit* cell(int k) { return w->grid->TextOfIndex[k]; }
};

TEST_F(FactorBounds, RowsReadByteByByteWithRegister40hLast)
{
    for (int k = 0; k < 10; ++k) EXPECT_EQ(cell(k)->text(), QStringLiteral("?"));
    EXPECT_EQ(w->grid->LabelIdx[9]->text(), QStringLiteral("40h"));
    EXPECT_LT(w->grid->rowTop(9), w->grid->rowTop(0)) << "register 40h stands at the top";
    turn();
    const QStringList sent = sdo();
    // Ten rows of four bytes, with two frames for each byte: the address goes to 5303.1, then the
    // byte is read from 5303.2.
    ASSERT_EQ(sent.size(), 80);
    EXPECT_EQ(sent.mid(0, 8), (QStringList{"W5303.1=01000044", "R5303.2", "W5303.1=01000045", "R5303.2",
                                           "W5303.1=01000046", "R5303.2", "W5303.1=01000047", "R5303.2"}));
    // Frames 72 to 79 belong to the tenth row (9 x 8 = 72). Register 40h is therefore read last,
    // although its row is displayed above row 0.
    EXPECT_EQ(sent.mid(72, 8), (QStringList{"W5303.1=01000040", "R5303.2", "W5303.1=01000041", "R5303.2",
                                            "W5303.1=01000042", "R5303.2", "W5303.1=01000043", "R5303.2"}));
    EXPECT_EQ(cell(9)->text(), QStringLiteral("-1"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("1000"));
    // Rows start out as signed decimals, so 80000000h appears as -2147483648 and FFFFFFFFh as -1.
    EXPECT_EQ(cell(8)->text(), QStringLiteral("-2147483648"));
    // Clicking the label switches that row to hexadecimal; the new form is checked after the next
    // turn.
    ClickWidget(w->grid->LabelOfIdx[9]);
    turn();
    EXPECT_EQ(cell(9)->text(), QStringLiteral("FFFFFFFF"));
}

TEST_F(FactorBounds, EntriesAreWrittenByteByByteEachInItsOwnBracket)
{
    struct Case {
        int k;
        bool toHex;
        const char* entry;
        uint32_t reg;
        // Bytes in rising address order, lowest byte first: 70000 is 00011170h and goes out as 70,
        // 11, 01, 00.
        std::vector<uint32_t> bytes;
        const char* shown;
    };
    const Case cases[] = {
        {3, false, "-2", 0x50, {0xFE, 0xFF, 0xFF, 0xFF}, "-2"},
        {4, true, "100", 0x54, {0x00, 0x01, 0x00, 0x00}, "00000100"}, // taken as hexadecimal
        {9, false, "70000", 0x40, {0x70, 0x11, 0x01, 0x00}, "70000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The switch must come before the entry, since the row's current base decides how the text
        // is read: "100" then means 100h, giving the bytes 00, 01, 00, 00.
        if (c.toHex) ClickWidget(w->grid->LabelOfIdx[c.k]);
        enter(cell(c.k), QString::fromLatin1(c.entry));
        // Emptied between Enter and the turn, so the bytes counted below can only come from the
        // refresh pass.
        mem->writes.clear();
        takeSent();
        turn();
        std::vector<uint32_t> written;
        for (uint32_t i = 0; i < 4; ++i) {
            const std::vector<uint32_t> at = writesAt(0x01000000 + c.reg + i);
            ASSERT_EQ(at.size(), 1u) << i;
            written.push_back(at[0]);
        }
        EXPECT_EQ(written, c.bytes);
        EXPECT_EQ(cell(c.k)->text(), QString::fromLatin1(c.shown));
        const QStringList sent = sdo();
        // A302 written to 5007.0 opens a bracket and 0007 closes it. Four of each show that the
        // bracket is not held open across the bytes of a register.
        EXPECT_EQ(sent.count(QStringLiteral("W5007.0=A302")), 4) << "one bracket per byte";
        EXPECT_EQ(sent.count(QStringLiteral("W5007.0=0007")), 4);
        // Number formatting yields lower-case hex digits, hence the conversion before searching;
        // for register 50h the text is W5303.1=01000050.
        const qsizetype first = sent.indexOf(QStringLiteral("W5303.1=%1").arg(0x01000000 + c.reg, 8, 16, QLatin1Char('0')).toUpper());
        ASSERT_GE(first, 0);
        // The address is selected before the bracket opens; only the data byte goes out inside it.
        EXPECT_EQ(sent.mid(first, 6), (QStringList{sent[first], "R5007.0", "W5007.0=A302",
                                                   QStringLiteral("W5303.2=%1").arg(c.bytes[0], 2, 16, QLatin1Char('0')).toUpper(),
                                                   "W5007.0=0007", sent[first + 5]}));
    }
    // Not a number: the four selections go out, no data byte, and the register is read back.
    enter(cell(2), QStringLiteral("12x"));
    mem->writes.clear();
    takeSent();
    turn();
    EXPECT_TRUE(mem->writes.empty());
    EXPECT_EQ(cell(2)->text(), QStringLiteral("1700"));
    // Each bracket begins by reading 5007.0, so a count of zero means that none was opened.
    EXPECT_EQ(sdo().count(QStringLiteral("R5007.0")), 0);
}

// --- indexer registers ----------------------------------------------------------------------------------

struct IndexerWindow : LatticeGridFixture {
    Form28* w = nullptr;
    void SetUp() override
    {
        LatticeGridFixture::SetUp();
        w = static_cast<Form28*>(open("CmdLatticeIndexerRegisters", 28));
    }
    void turn() { app->RefreshWindow(28); }
};

TEST_F(IndexerWindow, AddressesAboveFFFFhAreUsedUnchanged)
{
    EXPECT_EQ(w->TextOfIndex(2)->text(), QStringLiteral("?"));
    turn();
    const QStringList sent = sdo();
    EXPECT_EQ(sent.value(0), QStringLiteral("W5303.1=0100002C")) << "row 2 first";
    // Short register numbers go out with 01000000h added, as with 2Ch above, while 87042h must
    // reach the drive as it stands.
    EXPECT_TRUE(sent.contains(QStringLiteral("W5303.1=00087042")));
    EXPECT_FALSE(sent.contains(QStringLiteral("W5303.1=01000042")));
    EXPECT_EQ(w->TextOfIndex(4)->text(), QStringLiteral("01"));
    EXPECT_EQ(w->TextOfIndex(6)->text(), QStringLiteral("05"));
    EXPECT_EQ(w->TextOfIndex(11)->text(), QStringLiteral("00001000"));
    EXPECT_EQ(w->TextOfIndex(25)->text(), QStringLiteral("-200"));
    // 5007.0 still holds 7, the value that closes a bracket, after a turn without entries.
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u);
}

TEST_F(IndexerWindow, DecodedLabels)
{
    // One register value and the caption it must produce: the value is stored with the given size
    // in bytes, and k is the row whose label is compared.
    struct Case {
        uint32_t reg;
        int size;
        uint32_t value;
        int k;
        const char* caption;
    };
    // Flag names run from the highest bit down, and each but the lowest bit's brings its own
    // comma: 88h has bits 7 and 3 set and ends in a comma, while 7Fh includes bit 0 and does not.
    // Velocities and accelerations are scaled and rounded: 400h (1024) gives 67055, about 65.48
    // per count, so a count of 1 shows 65.
    const Case cases[] = {
        {0x2C, 1, 0x88, 2, "h ASIFLG = AS_Cal_Done, Locked_Rotor, "},
        {0x2C, 1, 0x98, 2, "h ASIFLG = AS_Cal_Done, AS_Active, Locked_Rotor, "},
        {0x2C, 1, 0x00, 2, "h ASIFLG = "},
        {0x2D, 1, 0x7F, 3, "h ASIMSK = Zero_Cross, AS_Active, Locked_Rotor, Max_Cnt, Lag_Limit, Lead_Lmt"},
        {0xA8, 1, 0x0F, 9, "h VELIFLG = Msdt_Done, Decel_Done, Acc_Done, Vel_Trip"},
        {0xA9, 1, 0x02, 10, "h VELMSK = Acc_Done, "},
        {0xDC, 1, 0x1F, 26, "h IDXIFLG Interupt Flag = Enc_Indx, Capture, Decel_Pos, End_Pos, Trip_Pos_Out"},
        {0xDD, 1, 0x08, 27, "h IDXIMSK Interupt Mask = Capture, "},
        {0xD8, 1, 0x00, 23, "h IDXCTRL = Lat_Rslt=0(step), Inv_Capt=0, Eie=0(rise), Cmp_Sel=0(step)"},
        {0xD8, 1, 0x0F, 23, "h IDXCTRL = Lat_Rslt=1(encoder), Inv_Capt=1, Eie=1(fall), Cmp_Sel=1(encoder)"},
        {0xDA, 1, 0x00, 19, "h IDXSPCTL = Auto Off"},
        {0xDA, 1, 0x01, 19, "h IDXSPCTL = Auto On"},
        {0x94, 4, 0x10, 12, "h VELHI = 6"},
        {0x90, 4, 0x1000, 11, "h VELLOW = 1465"},
        {0xA0, 4, 0, 16, "h VELCVEL = 0"},
        {0x98, 4, 0x400, 13, "h VELDEC = 67055"},
        {0x9C, 4, 1, 14, "h VELACC = 65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        fpga->setReg(c.reg, c.value, c.size);
        turn();
        turn();
        EXPECT_EQ(w->LabelOfIdx(c.k)->text(), QString::fromLatin1(c.caption));
    }
    // These bytes lie outside the Lattice registers, so they are set by full address. The IRQ2
    // enable is bit 2: 04h has just that bit set, and FBh has every bit except that one.
    const struct {
        uint32_t address;
        uint8_t value;
        int k;
        const char* caption;
    } icu[] = {
        {0x87042, 0x00, 4, "h ICU.IR[66] =    0 ==> Interrupt NOT being requested"},
        {0x87042, 0x01, 4, "h ICU.IR[66] =    1 ==> Interrupt IS requested"},
        {0x87208, 0x04, 5, "h ICU.IER[8].IRQ2 =    1 ==> Interrupt Enabled"},
        {0x87208, 0xFB, 5, "h ICU.IER[8].IRQ2 =    0 ==> Interrupt Disabled"},
    };
    for (const auto& c : icu) {
        mem->setMemByte(c.address, c.value);
        turn();
        EXPECT_EQ(w->LabelOfIdx(c.k)->text(), QString::fromLatin1(c.caption));
    }
    EXPECT_EQ(w->LabelOfIdx(6)->text(), QStringLiteral("h IPR(ICU, IRQ2)"));
}

TEST_F(IndexerWindow, PositionDifferencesFromThisTurnsValuesOnly)
{
    EXPECT_EQ(w->Text28_IdxPos_to_IdxPot->text(), QStringLiteral("Text1"));
    EXPECT_EQ(w->Text28_IdxPos_to_IdxEnt->text(), QStringLiteral("Text1"));
    // The position is 100 and is the minuend in both boxes: 100 - 150 = -50 and 100 - 400 = -300.
    fpga->setReg(0xCC, 100, 4);
    fpga->setReg(0xC8, 150, 4);
    fpga->setReg(0xC4, 400, 4);
    turn();
    EXPECT_EQ(w->Text28_IdxPos_to_IdxPot->text(), QStringLiteral("-50"));
    EXPECT_EQ(w->Text28_IdxPos_to_IdxEnt->text(), QStringLiteral("-300"));

    // IDXPOT being edited: not read this turn, so it counts as 0.
    QLineEdit* pot = w->TextOfIndex(20);
    pot->setFocus();
    // A key typed without Enter leaves the row in editing, which keeps it out of the next read.
    TypeKeys(pot, QStringLiteral("9"));
    turn();
    EXPECT_EQ(w->Text28_IdxPos_to_IdxPot->text(), QStringLiteral("100"));
    EXPECT_EQ(w->Text28_IdxPos_to_IdxEnt->text(), QStringLiteral("-300"));
    // IDXPOS being edited: the boxes keep their texts.
    enter(pot, QStringLiteral("150"));
    QLineEdit* pos = w->TextOfIndex(21);
    pos->setFocus();
    TypeKeys(pos, QStringLiteral("5"));
    // Changed so that a recalculation would show: with the position at 100, the second box would
    // turn from -300 to 100.
    fpga->setReg(0xC4, 0, 4);
    turn();
    EXPECT_EQ(w->Text28_IdxPos_to_IdxPot->text(), QStringLiteral("100"));
    EXPECT_EQ(w->Text28_IdxPos_to_IdxEnt->text(), QStringLiteral("-300"));
}

TEST_F(IndexerWindow, VelocityStrobeEveryTurnAfterTheRowsWrite)
{
    // Row 8 stands for register A5h, the same one the strobe writes, so both writes appear under
    // one address.
    enter(w->TextOfIndex(8), QStringLiteral("1"));
    turn();
    EXPECT_EQ(writesAt(0x010000A5), (std::vector<uint32_t>{0x01, 0x01})) << "the typed byte, then the strobe";
    const QStringList sent = sdo();
    const qsizetype select = sent.indexOf(QStringLiteral("W5303.1=010000A5"));
    ASSERT_GE(select, 0);
    // Five frames for the typed byte, six for the strobe and two for the read. The strobe selects,
    // reads and writes back inside a single bracket, unlike the typed byte, whose address is
    // selected beforehand.
    EXPECT_EQ(sent.mid(select, 13),
              (QStringList{"W5303.1=010000A5", "R5007.0", "W5007.0=A302", "W5303.2=01", "W5007.0=0007", // the write
                           "R5007.0", "W5007.0=A302", "W5303.1=010000A5", "R5303.2", "W5303.2=01",
                           "W5007.0=0007",                                                       // the strobe
                           "W5303.1=010000A5", "R5303.2"}))                                      // the read
        << "the typed byte, the strobe in one bracket, then the row is read";
    // The simulated device counts the typed 01 as a strobe too, hence two after one turn.
    EXPECT_EQ(fpga->velocityStrobes, 2);

    // A row being edited is neither written nor read, but the strobe goes out.
    mem->writes.clear();
    w->TextOfIndex(8)->setFocus();
    TypeKeys(w->TextOfIndex(8), QStringLiteral("7"));
    turn();
    // The unfinished 7 must not appear here; the single 01 is the strobe's own write.
    EXPECT_EQ(writesAt(0x010000A5), std::vector<uint32_t>{0x01});

    // A strobe whose read fails writes nothing back.
    bus.replyFilter = [](CanMsg& m) {
        const uint32_t index = m.DATA[1] | (m.DATA[2] << 8);
        return !(m.ID == 0x5C1 && index == 0x5303 && m.DATA[3] == 2 && (m.DATA[0] & 0xE0) == 0x40);
    };
    mem->writes.clear();
    turn();
    EXPECT_TRUE(writesAt(0x010000A5).empty());
    // The bracket has to be closed even when the read inside it fails, or 5007.0 would be left at
    // A302.
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u);
}

TEST_F(IndexerWindow, EditedRowKeepsItsLabelAndHiddenWindowDoesNothing)
{
    fpga->setReg(0x2C, 0x88);
    turn();
    QLineEdit* flags = w->TextOfIndex(2);
    flags->setFocus();
    TypeKeys(flags, QStringLiteral("0"));
    // The register changes while the row is being edited; the label must go on showing the flags
    // of 88h, the last value read.
    fpga->setReg(0x2C, 0x00);
    mem->writes.clear();
    turn();
    EXPECT_EQ(w->LabelOfIdx(2)->text(), QStringLiteral("h ASIFLG = AS_Cal_Done, Locked_Rotor, "));
    EXPECT_TRUE(writesAt(0x0100002C).empty());
    w->close();
    // Drops whatever closing the window sent, so that the empty list below speaks for the turn
    // alone.
    takeSent();
    turn();
    EXPECT_TRUE(sdo().isEmpty());
}

} // namespace
