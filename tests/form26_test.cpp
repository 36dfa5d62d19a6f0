// The Lattice registers window on the simulated drive: its refresh pass with one transfer per
// row, the lead/lag requests, the map statistics, the decoders and status labels, the
// commutation and lead/lag check, the clear-fault button and the help text.
#include <QKeyEvent>
#include <QPushButton>

#include "app/colours.h"
#include "app/form16.h"
#include "register_fixture.h"
#include "sim/fpga/lattice.h"
#include "windows/hardware/form21.h"
#include "windows/hardware/form26.h"

namespace {

// Sets register values in the simulated FPGA, runs refresh passes and checks the bus traffic, the
// bytes written, the cell texts and the label colours. A pass goes through the rows in order, and
// some rows use what others left: the microsteps from MSEL feed the lead/lag row, which takes the
// map value of the pass before. Pending work lives in the widgets themselves, as button captions
// for the lead/lag requests and as cell tags for typed values. SetUp() empties both logs last, so
// a test sees its own traffic.
struct LatticeWindow : RegisterWindowFixture<Form26, 26> {
    sim::LatticeFpga* fpga = nullptr;

    void SetUp() override
    {
        RegisterWindowFixture::SetUp();
        fpga = drive->find<sim::LatticeFpga>();
        ASSERT_NE(fpga, nullptr);
        // A fatal assertion in a called function ends just that function, so the macro is needed
        // to end SetUp() too when openBy() fails.
        ASSERT_NO_FATAL_FAILURE(openBy("CmdLatticeRegisters"));
        mem->writes.clear();
        takeSent();
    }
    // Data bytes written to FPGA register r, in order.
    std::vector<uint32_t> writesAt(uint32_t r)
    {
        std::vector<uint32_t> out;
        for (const auto& wr : mem->writes)
            if (wr.object == 0x5303 && wr.address == 0x01000000 + r) out.push_back(wr.value);
        return out;
    }
    // The caption is the state of the request, so setting the text arms or disarms the strobe
    // without clicking through the cycle.
    void setUpdate(const char* caption) { w->CmdUpdateLeadLag->setText(QString::fromLatin1(caption)); }
};

TEST_F(LatticeWindow, OneSelectionAndOneReadPerRowBySize)
{
    // The word is stored low byte first: 3Ah in register 3Ah and 02h in the next one. Read as
    // single bytes they show 58 and 2, read as a word 023Ah.
    fpga->setReg(0x3A, 0x023A, 2);
    turn();
    const QStringList sent = sdo();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first(), QStringLiteral("R5161.0")) << "the calibration value before the first row";
    struct Case {
        const char* select;
        const char* read;
    };
    // The sub-index of the read follows the row's size: 2 for one byte, 3 for a word, 4 for four
    // bytes.
    const Case cases[] = {
        {"W5303.1=01000000", "R5303.2"}, // CURRUNAS, one byte
        {"W5303.1=01000002", "R5303.3"}, // CURDLY, a word
        {"W5303.1=01000090", "R5303.4"}, // VELLOW, four bytes
        {"W5303.1=01000020", "R5303.4"}, // AS_MTRLL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        const qsizetype at = sent.indexOf(QString::fromLatin1(c.select));
        ASSERT_GE(at, 0);
        // The read has to come directly after its selection, before another row selects a
        // different address. value() returns an empty string past the end of the list, so a
        // missing read fails the comparison instead of crashing.
        EXPECT_EQ(sent.value(at + 1), QString::fromLatin1(c.read));
        EXPECT_EQ(sent.count(QString::fromLatin1(c.select)), 1);
    }
    // Row 44 reads ENCMAPZC and QUADMAPZC as one word after rows 21 and 22 read them one by one.
    const qsizetype word = sent.lastIndexOf(QStringLiteral("W5303.1=0100003A"));
    // Row 21 selects the same address earlier in the pass, which is why the selection was searched
    // from the end of the list.
    EXPECT_EQ(sent.value(word + 1), QStringLiteral("R5303.3"));
    EXPECT_EQ(cell(44)->text(), QStringLiteral("023A"));
    EXPECT_EQ(cell(21)->text(), QStringLiteral("58"));
    EXPECT_EQ(cell(22)->text(), QStringLiteral("2"));
    EXPECT_EQ(cell(15)->text(), QStringLiteral("16776960")) << "AS_MTRLL 00FFFF00h, signed four bytes";
    EXPECT_EQ(cell(42)->text(), QStringLiteral("-2")) << "AS_CALMOV FFFEh, signed word";
    EXPECT_EQ(w->TextCalibrtionValue->text(), QStringLiteral("78.84"));
    EXPECT_EQ(w->Text26_MapStatus->text(), QStringLiteral("0003"));
    EXPECT_EQ(w->Text26_MapDeltaEst->text(), QStringLiteral("-3"));
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u);
}

TEST_F(LatticeWindow, TypedValueIsWrittenByteByByteAndReadBackInTheSamePass)
{
    // A fresh window strobes, which would add writes to ASCAL and ASMISC in the same pass.
    setUpdate("Update is Off");
    enter(2, QStringLiteral("-1")); // CURDLY, decimal U2
    enter(12, QStringLiteral("12345678")); // VELHI, hex U4
    turn();
    // -1 in an unsigned word is 65535, FFFFh, so both bytes go out as FFh.
    EXPECT_EQ(writesAt(0x02), std::vector<uint32_t>{0xFF});
    EXPECT_EQ(writesAt(0x03), std::vector<uint32_t>{0xFF});
    // 12345678h goes out low byte first: 78h to register 94h and 12h to register 97h.
    EXPECT_EQ(writesAt(0x94), std::vector<uint32_t>{0x78});
    EXPECT_EQ(writesAt(0x97), std::vector<uint32_t>{0x12});
    EXPECT_EQ(cell(2)->text(), QStringLiteral("65535"));
    EXPECT_EQ(cell(12)->text(), QStringLiteral("12345678"));
    EXPECT_EQ(Tag(cell(12)), QStringLiteral("RWR"));
    enter(41, QStringLiteral("77")); // SINCOS_IDX is read-only
    // Enter in a read-only row makes no write pending: the tag still ends in R, and the next pass
    // replaces the typed 77 with the register's own 10.
    EXPECT_EQ(Tag(cell(41)), QStringLiteral("ROR"));
    turn();
    EXPECT_TRUE(writesAt(0x24).empty());
    EXPECT_EQ(cell(41)->text(), QStringLiteral("10"));
}

TEST_F(LatticeWindow, LeadLagRequestsByCaption)
{
    EXPECT_EQ(w->CmdUpdateLeadLag->text(), QStringLiteral("Update is On")) << "a fresh window strobes";
    struct Case {
        const char* update;
        const char* clear;
        std::vector<uint32_t> ascal, asmisc;
        const char* updateAfter;
        const char* clearAfter;
    };
    // An update sets bit 2 of ASCAL, 11h to 15h, and bit 7 of ASMISC, 58h to D8h. A clear sets the
    // bits 84h in ASMISC, so the result is DCh with or without the update strobe before it.
    // "Update Once" turns itself off at the ASCAL row, before the pass reaches ASMISC.
    const Case cases[] = {
        {"Update is On", "Clear", {0x15}, {0xD8}, "Update is On", "Clear"},
        {"Update Once", "Clear", {0x15}, {}, "Update is Off", "Clear"}, // ASCAL first: no ASMISC strobe
        {"Update is Off", "Clear", {}, {}, "Update is Off", "Clear"},
        {"Update is On", "Clear-ing", {0x15}, {0xD8, 0xDC}, "Update is On", "Clear"},
        {"Update is Off", "Clear-ing", {}, {0xDC}, "Update is Off", "Clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.update << " / " << c.clear);
        // Strobes of an earlier case may have left their bits in the registers, so both start from
        // the same bytes again.
        fpga->setReg(0x2A, 0x11);
        fpga->setReg(0x28, 0x58);
        setUpdate(c.update);
        w->CmdClearLeadLag->setText(QString::fromLatin1(c.clear));
        mem->writes.clear();
        turn();
        EXPECT_EQ(writesAt(0x2A), c.ascal);
        EXPECT_EQ(writesAt(0x28), c.asmisc);
        EXPECT_EQ(w->CmdUpdateLeadLag->text(), QString::fromLatin1(c.updateAfter));
        EXPECT_EQ(w->CmdClearLeadLag->text(), QString::fromLatin1(c.clearAfter));
    }
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u);

    // The bracket of a request, around the row's own register.
    setUpdate("Update Once");
    takeSent();
    turn();
    const QStringList sent = sdo();
    // The access code is saved, replaced and put back around the selection, the read and the
    // write. ASCAL still holds the 11h set for the last case, which wrote nothing there, so the
    // strobe byte is 15h.
    const QStringList expected = {"R5007.0", "W5007.0=A302", "W5303.1=0100002A", "R5303.2", "W5303.2=15", "W5007.0=0007"};
    const qsizetype at = sent.indexOf(QStringLiteral("W5303.1=0100002A"));
    // The bracket begins two messages before the selection, so a smaller index would make the
    // start of mid() negative.
    ASSERT_GE(at, 2);
    EXPECT_EQ(sent.mid(at - 2, expected.size()), expected);

    // The caption cycles by clicks.
    setUpdate("Update is On");
    // Three clicks lead back to the starting caption, so the cycle has these three states.
    const char* const cycle[] = {"Update Once", "Update is Off", "Update is On"};
    for (const char* next : cycle) {
        ClickWidget(w->CmdUpdateLeadLag);
        EXPECT_EQ(w->CmdUpdateLeadLag->text(), QString::fromLatin1(next));
    }
    ClickWidget(w->CmdClearLeadLag);
    EXPECT_EQ(w->CmdClearLeadLag->text(), QStringLiteral("Clear-ing"));
    ClickWidget(w->CmdClearLeadLag);
    EXPECT_EQ(w->CmdClearLeadLag->text(), QStringLiteral("Clear"));
}

TEST_F(LatticeWindow, UserEditOfAsMiscIsWrittenBeforeTheRequestReadsItBack)
{
    setUpdate("Update is Off");
    w->CmdClearLeadLag->setText(QStringLiteral("Clear-ing"));
    // The typed 03h is written first. The request then reads the register back and sets 84h in it,
    // which gives 87h; built on an older byte, it would undo the edit.
    enter(Form26::kRowAsMisc, QStringLiteral("03"));
    turn();
    EXPECT_EQ(writesAt(0x28), (std::vector<uint32_t>{0x03, 0x87}));
}

TEST_F(LatticeWindow, RequestWhoseReadFailedWritesNothingAndIsUsedUp)
{
    // Byte reads of the memory window go unanswered: the request has no byte to build on.
    bus.replyFilter = [](CanMsg& m) {
        const uint32_t index = m.DATA[1] | (m.DATA[2] << 8);
        // False drops the reply. 5C1h is the CANopen reply identifier 580h plus node 41h, byte 3
        // is the sub-index, and 40h in the top three bits of byte 0 marks the answer to a read.
        // Confirmations of writes carry another code there and still get through, as do the word
        // and four-byte reads.
        return !(m.ID == 0x5C1 && index == 0x5303 && m.DATA[3] == 2 && (m.DATA[0] & 0xE0) == 0x40);
    };
    setUpdate("Update Once");
    w->CmdClearLeadLag->setText(QStringLiteral("Clear-ing"));
    turn();
    // With no byte read there is nothing to set the bits in; writing the bits alone would clear
    // the rest of the register.
    EXPECT_TRUE(writesAt(0x28).empty());
    EXPECT_TRUE(writesAt(0x2A).empty());
    EXPECT_EQ(w->CmdUpdateLeadLag->text(), QStringLiteral("Update is Off")) << "used up all the same";
    EXPECT_EQ(w->CmdClearLeadLag->text(), QStringLiteral("Clear"));
    EXPECT_EQ(cell(Form26::kRowAsMisc)->text(), QStringLiteral("na"));
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u);

    // An access code that cannot be saved is never "restored": no bracket at all.
    bus.replyFilter = nullptr;
    setUpdate("Update Once");
    // Without a reply for 5007h the old access code is unknown, and a pass that wrote A302h would
    // have nothing to put back. The count of refused writes below also shows that the strobe was
    // not tried without the code.
    silence(0x5007);
    takeSent();
    turn();
    EXPECT_TRUE(writesAt(0x2A).empty());
    EXPECT_EQ(mem->refusedWrites, 0);
    for (const QString& s : sdo()) EXPECT_FALSE(s.startsWith(QStringLiteral("W5007"))) << s.toStdString();
    EXPECT_EQ(w->CmdUpdateLeadLag->text(), QStringLiteral("Update is Off"));
    bus.replyFilter = nullptr;
    // The drive answers again here, so a request that had been kept would now write 15h.
    turn();
    EXPECT_TRUE(writesAt(0x2A).empty()) << "the request was used up";
    setUpdate("Update Once");
    turn();
    EXPECT_EQ(writesAt(0x2A), std::vector<uint32_t>{0x15});
}

TEST_F(LatticeWindow, MapZeroCrossFolds)
{
    struct Case {
        uint32_t quad, zc;
        double w;
    };
    // The quadrant shifts the value first: 0 by -20, 1 by +20, 2 by nothing and 3 by +40. Folds
    // are steps of 80, down and then up. The downward folds stop after two, so 250 in quadrant 3
    // ends at 130, although 120 in quadrant 1 is still folded down to 40 and lifted again.
    const Case cases[] = {
        {0, 0, 60},     // -20, one fold up
        {3, 250, 130},  // 290 -> 210 -> 130: two folds, still above the window
        {2, 58, 58},    // in the window
        {1, 100, 120},  // 120 -> 40 folded down, then back up
        {0, 10, 70},    // -10 + 80
        {5, 200, 120},  // another quadrant: unshifted; 200 -> 120 -> 40, then up again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quad << ", " << c.zc);
        // The argument has the layout of the word in row 44: quadrant in the high byte, position
        // in the low byte.
        EXPECT_DOUBLE_EQ(MapZeroCross(c.quad << 8 | c.zc), c.w);
    }
}

TEST_F(LatticeWindow, MapRingAveragesThirtyTwoPasses)
{
    fpga->setReg(0x3A, 0x0240, 2); // quadrant 2, 64
    turn();
    // One value of 64 in a ring of 32 slots: 64 / 32 = 2.00.
    EXPECT_EQ(w->Text26_StatsL->text(), QStringLiteral("002.00")) << "the empty slots count as 0";
    EXPECT_EQ(w->Text26_StatsH->text(), QStringLiteral("000.00"));
    // With these 31 passes the ring is full, so the average reaches the value itself.
    turn(31);
    EXPECT_EQ(w->Text26_StatsL->text(), QStringLiteral("064.00"));
    fpga->setReg(0x3A, 0x0260, 2); // 96
    turn();
    // One 64 gives way to 96: (31 x 64 + 96) / 32 = 65.
    EXPECT_EQ(w->Text26_StatsL->text(), QStringLiteral("065.00")) << "one slot replaced";
    // A row being edited is not read and adds nothing.
    cell(Form26::kRowMapZc)->setFocus();
    TypeKeys(cell(Form26::kRowMapZc), QStringLiteral("1"));
    // Another 96 would raise the average to 66, so an unchanged 65.00 shows that the ring was not
    // fed.
    turn();
    EXPECT_EQ(w->Text26_StatsL->text(), QStringLiteral("065.00"));
}

TEST_F(LatticeWindow, CalibrationValueAsHundredths)
{
    const struct {
        uint32_t raw;
        const char* shown;
    } cases[] = {{7884, "78.84"}, {5880, "58.80"}, {12345, "123.45"}};
    // 58.80 checks that the trailing zero is kept, and 123.45 that three digits fit before the
    // point.
    for (const auto& c : cases) {
        drive->od().set(0x5161, 0, c.raw);
        turn();
        EXPECT_EQ(w->TextCalibrtionValue->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(LatticeWindow, DecodedTextsOfTheRegisters)
{
    // The update strobe would set bits in ASCAL and ASMISC during the passes and so change two of
    // the registers decoded below.
    setUpdate("Update is Off");
    struct Case {
        uint32_t reg;
        int size;
        uint32_t value;
        int row;
        const char* caption;
    };
    // Captions are compared whole, so padding blanks count. In MSEL the low four bits choose the
    // microsteps: 7 gives 256, 6 gives 128, and 0Eh gives 0, so bit 3 takes part. The TS texts fit
    // 12,000,000 / (n + 2): 0 gives 6,000,000 Hz and 10 gives 1,000,000 Hz. The ASMUFRQ text fits
    // 1998 x 6,000,000 / 65,536 = 182,922.4 Hz.
    const Case cases[] = {
        {0x30, 1, 0x5A, 3, "h IOFx = CaptureInFlt=900 ns, StepDirInAndEncInFlt="},
        {0x30, 1, 0x18, 3, "h IOFx = CaptureInFlt=150 ns, StepDirInAndEncInFlt=6.5 us"},
        {0x31, 1, 0xC7, 4, "h MSEL = Ini.707, LT1661, MSEL=256"},
        {0x31, 1, 0x0E, 4, "h MSEL = IniOnStep, D/A=Error, MSEL=0"},
        {0x31, 1, 0x46, 4, "h MSEL = IniOnStep, LT1661, MSEL=128"},
        {0x32, 1, 0x5A, 5, "h ALT_STAT<0> = , EncAB=10b, VgIdle, Fault_NOT"},
        {0x32, 1, 0x21, 5, "h ALT_STAT<0> = , EncAB=01b, VgIdle_NOT, FAULT"},
        {0x83, 1, 0x41, 10, "h PWMCTL = DrEn . No_LrFltEn . .; . . . "},
        {0x83, 1, 0x00, 10, "h PWMCTL = DrEn_NOT . LrTimerIsEn . .; . . . "},
        {0x36, 1, 0x84, 23, "h STEP_IO = InvDir,VgPinn->IndexerMode,SelClkIn->Step&&Dir"},
        {0x36, 1, 0x7B, 23, "h STEP_IO = InvStep,InvDirOut,EwFix; MwFix,VgPinn->MdmMode(error),"},
        {0x36, 1, 0x06, 23, "h STEP_IO = VgPinn->IndexerMode,SelClkIn->StepUpDown"},
        {0x37, 1, 0, 24, "d TS = 6,000,000 Hz"},
        {0x37, 1, 10, 24, "d TS = 1,000,000 Hz"},
        {0x1C, 2, 1998, 28, "d ASMUFRQ = 182,922.4 Hz"},
        {0x39, 1, 11, 30, "d TRIP_WTH = 1,000 nS"},
        {0x38, 1, 0x08, 31, "h ENCIO = Ot3=TripOut, Ot2=T, Ot1=T, x;"},
        {0x38, 1, 0x86, 31, "h ENCIO = Ot3, Ot2,Ot1=EncB,A "},
        {0x38, 1, 0x62, 31, "h ENCIO = Ot3*, Ot2, Ot1, x; "},
        {0x38, 1, 0x02, 31, "h ENCIO = Ot3*, Ot2*, Ot1*, x; "},
        {0x2A, 1, 0x31, 32, "h ASCAL = ,Quad3; ,,"},
        {0x26, 2, 250, 33, "d ASLRTIME = 250 ms"},
        {0x2B, 1, 0x90, 34, "h ASSTAT = Cal_Done!!!!, , , AS_Active    ; LrTm NOT, x, x, x"},
        {0x2B, 1, 0x08, 34, "h ASSTAT = Calibrating!, , , AS_Active NOT; LrTm Flt, x, x, x"},
        {0x29, 1, 0xF3, 37, "h ASSET = AsEn, 1.7 Steps, 1.8 Deg, 256 lines"},
        {0x29, 1, 0x0C, 37, "h ASSET = AsEn NOT, 1.1 Steps, 0.9 Deg"},
        {0x28, 1, 0x00, 38, "h ASMISC = ,          , OpCur_Fixed, AntiStall    ,, MakeUp_Off     "},
        {0x28, 1, 0x7B, 38, "h ASMISC = , MU_Active, OpCur_Varbl, Torque_Mode  ,, MakeUp_at_MuFrq"},
        {0x28, 1, 0x12, 38, "h ASMISC = ,          , OpCur_Fixed, Torque_Stoped,, MakeUp_MaxFreq "},
        {0x34, 1, 0x01, 39, "h FLT_FLG = FAULT"},
        {0x34, 1, 0x00, 39, "h FLT_FLG = Fault NOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        fpga->setReg(c.reg, c.value, c.size);
        turn(2); // replaced on every pass, never appended
        EXPECT_EQ(caption(c.row), QString::fromLatin1(c.caption));
    }
    // A toggled display flag survives the rewrite; the cell follows the flag.
    ClickWidget(w->grid->LabelOfIdx[Form26::kRowAsMisc]);
    turn();
    EXPECT_EQ(caption(Form26::kRowAsMisc), QStringLiteral("d ASMISC = ,          , OpCur_Fixed, Torque_Stoped,, MakeUp_MaxFreq "));
    // The last ASMISC case left 12h in the register, which is 18 in decimal.
    EXPECT_EQ(cell(Form26::kRowAsMisc)->text(), QStringLiteral("18"));
}

TEST_F(LatticeWindow, StatusLabelsAndRunCurrent)
{
    fpga->setReg(0x32, 0x1E); // on step, hold current, on index, Vg idle, no fault
    fpga->setReg(0x2B, 0x0B); // not calibrated, locked rotor, lag and lead limits
    fpga->setReg(0x83, 0x00);
    turn();
    const LabelLook set[] = {
        {w->LabelPlenorFault, "Plenor OK", colour::LightGreen},
        {w->LabelOnFullStep, "OnStep", colour::LightGreen},
        {w->LabelHoldCur, "Hold Cur", colour::LightGrey},
        {w->LabelOnEncoderIndex, "OnIndexMark", colour::LightGreen},
        {w->LabelVgIdle, "Vg Idle", colour::LightGrey},
        {w->LabelPlenorCalibrationFailed, "Cal Not Done!", colour::LightRed},
        {w->LabelLockedRotorStatus, "Locked Rotor Timeout", colour::LightRed},
        {w->LabelLagLimit, "Lag Limit", colour::LightRed},
        {w->LabelLeadLimit, "Lead Limit", colour::LightRed},
        {w->LabelBridgeStatus, "Bridge is OFF", colour::LightRed},
    };
    ExpectLooks(set);
    // The opposite picture: 32h keeps just its fault bit, 2Bh just bit 7 for a finished
    // calibration, and bit 0 of 83h turns the bridge on. The ten labels all have to change, so a
    // label with a fixed text would fail one of the two lists.
    fpga->setReg(0x32, 0x01);
    fpga->setReg(0x2B, 0x80);
    fpga->setReg(0x83, 0x01);
    turn();
    const LabelLook clear[] = {
        {w->LabelPlenorFault, "Plenor Fault", colour::LightRed},
        {w->LabelOnFullStep, "OffStep", colour::LightGrey},
        {w->LabelHoldCur, "Run Cur", colour::LightGreen},
        {w->LabelOnEncoderIndex, "OffIndexMark", colour::LightGrey},
        {w->LabelVgIdle, "Vg Running", colour::LightGreen},
        {w->LabelPlenorCalibrationFailed, "Cal Done", colour::LightGreen},
        {w->LabelLockedRotorStatus, "No Locked Rotor", colour::LightGreen},
        {w->LabelLagLimit, "NoLag Limit", colour::LightGreen},
        {w->LabelLeadLimit, "NoLead Limit", colour::LightGreen},
        {w->LabelBridgeStatus, "Bridge is ON", colour::LightGreen},
    };
    ExpectLooks(clear);

    // Run current 100 %: the threshold is Fix((436 x 100 + 135) / 256) = 170.
    drive->od().set(0x2204, 0, 100);
    // 43735 / 256 is 170.8 and is cut to 170. A CURRUNAS of 170 still counts as RUN and 171 is
    // BOOST, so the value has to exceed the threshold.
    const struct {
        uint32_t curRunAs;
        const char* shown;
        uint32_t colour;
    } runs[] = {{170, "RUN", colour::LightGreen}, {171, "BOOST", colour::LightRed}, {0, "RUN", colour::LightGreen}};
    for (const auto& r : runs) {
        fpga->setReg(0x00, r.curRunAs);
        turn();
        EXPECT_EQ(w->LabelHoldRunBoost->text(), QString::fromLatin1(r.shown)) << r.curRunAs;
        EXPECT_EQ(BackColourOf(w->LabelHoldRunBoost), r.colour);
        EXPECT_EQ(caption(Form26::kRowCurRunAs), QStringLiteral("h CURRUNAS")) << "no caption change";
    }
    // A run current that cannot be read is no threshold: the indicator keeps its look.
    fpga->setReg(0x00, 171);
    turn();
    ASSERT_EQ(w->LabelHoldRunBoost->text(), QStringLiteral("BOOST"));
    silence(0x2204);
    // With a threshold, 0 would switch the label to RUN. BOOST staying while the cell takes its 00
    // shows that just the comparison was skipped.
    fpga->setReg(0x00, 0);
    turn();
    EXPECT_EQ(w->LabelHoldRunBoost->text(), QStringLiteral("BOOST"));
    EXPECT_EQ(cell(Form26::kRowCurRunAs)->text(), QStringLiteral("00"));
}

TEST_F(LatticeWindow, LeadLagCheckFromTheFpgaRows)
{
    setUpdate("Update is Off");
    // 5880 means 58.80 encoder counts, the zero point from which the rotor position is measured
    // below.
    drive->od().set(0x5161, 0, 5880);
    fpga->setReg(0x31, 0xC7);     // 256 microsteps
    fpga->setReg(0x3C, 170);      // ENCMAPx
    fpga->setReg(0x2A, 0x00);     // quadrant 0, polarity as measured
    fpga->setReg(0x24, 10);       // SINCOS_IDX
    fpga->setReg(0x36, 0x00);
    fpga->setReg(0x83, 0x00);     // bridge off
    fpga->setReg(0x20, 0x00200000, 4); // bit 21 set: -14680064
    turn();
    // Bit 21 makes the value negative: 200000h - 1000000h = -14680064, and divided by 25600 this
    // is -573.440 counts.
    EXPECT_EQ(w->TextAs2018_MotorLeadLagEncoderCnts->text(), QStringLiteral("-573.440"));
    EXPECT_EQ(w->TextMps160[0]->text(), QString()) << "no map read before row 15 yet";
    // The map value is read after the lead/lag row, so it takes a second pass to reach these
    // boxes.
    turn();
    EXPECT_EQ(w->TextMps160[0]->text(), QStringLiteral("170"));
    // 170 modulo 80 is 10. The rotor is at (10 - 58.8) x 12.8 = -624.64, plus 1024 = 399.36
    // microsteps. The stator is at -10, from SINCOS_IDX in quadrant 0, so the two are 409.36
    // apart.
    EXPECT_EQ(w->TextMps160[1]->text(), QStringLiteral("10"));
    EXPECT_EQ(w->TextCommutatingAt->text(), QStringLiteral("-10.000"));
    EXPECT_EQ(w->TextRotor_uSteps->text(), QStringLiteral("399.360"));
    EXPECT_EQ(w->TextRotorMinusStator_uSteps->text(), QStringLiteral("409.360"));
    EXPECT_EQ(w->Lbl26_StatorMinusRotor->text(), QStringLiteral("uSteps = 32.0 Ecnts"));
    // 409.36 / 12.8 = 31.98125 encoder counts, and times 25600 this gives the register value
    // 818720.
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Ecnts->text(), QStringLiteral("31.981"));
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Reg->text(), QStringLiteral("818720"));
    EXPECT_EQ(BackColourOf(w->TextRotorMinusStator_uSteps), colour::WindowBackground) << "bridge off";
    EXPECT_EQ(BackColourOf(w->TextSyncError), colour::WindowBackground);
    EXPECT_EQ(w->Label18[1]->text(), QStringLiteral("----------> /25600 -->"));

    // Polarities: ASCAL bit 3 negates, STEP_IO bits 4 and 3 negate once more.
    const struct {
        uint32_t ascal, stepIo;
        const char* ecnts;
        const char* reg;
        const char* mtrll;
        const char* rd;
    } polarities[] = {
        {0x08, 0x00, "-31.981", "-818720", "<bit 3> MTR_LL Polarity x(-1)", "<bit 4,3> Rd=0, x(1)"},
        {0x08, 0x18, "31.981", "818720", "<bit 3> MTR_LL Polarity x(-1)", "<bit 4,3> Rd=1, x(-1)"},
        {0x00, 0x18, "-31.981", "-818720", "<bit 3> MTR_LL Polarity x(1)", "<bit 4,3> Rd=1, x(-1)"},
        {0x00, 0x10, "31.981", "818720", "<bit 3> MTR_LL Polarity x(1)", "<bit 4,3> Rd=0, x(1)"},
    };
    // Rd is 1 when bits 4 and 3 of STEP_IO are both set, so 10h alone does not negate. With ASCAL
    // 08h and STEP_IO 18h the two negations cancel out and 31.981 stays positive.
    for (const auto& p : polarities) {
        SCOPED_TRACE(p.ecnts);
        fpga->setReg(0x2A, p.ascal);
        fpga->setReg(0x36, p.stepIo);
        // One pass is enough for these two registers, unlike the map value, which lags by one.
        turn();
        EXPECT_EQ(w->Text_MTR_LL_Ideal_Ecnts->text(), QString::fromLatin1(p.ecnts));
        EXPECT_EQ(w->Text_MTR_LL_Ideal_Reg->text(), QString::fromLatin1(p.reg));
        EXPECT_EQ(w->LabelMtrllPolarity->text(), QString::fromLatin1(p.mtrll));
        EXPECT_EQ(w->LabelRdPolarity->text(), QString::fromLatin1(p.rd));
    }

    // 128 microsteps: the measured lead/lag and the ideal register value scale with them.
    fpga->setReg(0x2A, 0x10); // quadrant 1
    fpga->setReg(0x36, 0x00);
    fpga->setReg(0x31, 0x06);
    fpga->setReg(0x20, 25600, 4);
    fpga->setReg(0x83, 0x01); // bridge on
    turn();
    // At 128 microsteps the divisor is 12800, so 25600 means 2 counts; at 256 it would mean 1.
    EXPECT_EQ(w->TextAs2018_MotorLeadLagEncoderCnts->text(), QStringLiteral("2.000"));
    EXPECT_EQ(w->Label18[1]->text(), QStringLiteral("----------> /12800 -->"));
    EXPECT_EQ(w->Label19[1]->text(), QStringLiteral("---- x12800 <---"));
    // Quadrant 1 moves the stator back by 256 microsteps, from -10 to -266.
    EXPECT_EQ(w->TextCommutatingAt->text(), QStringLiteral("-266.000"));
    EXPECT_EQ(w->TextQuadrantCommutation->text(), QStringLiteral("1"));
    // rotor 399.36 - stator -266 = 665.36 -> -358.64; ideal -28.019 counts, register -358.64 x 1000
    EXPECT_EQ(w->TextRotorMinusStator_uSteps->text(), QStringLiteral("-358.640"));
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Reg->text(), QStringLiteral("-358640"));
    EXPECT_EQ(BackColourOf(w->TextRotorMinusStator_uSteps), colour::LightRed) << "|d| of 128 or more";
    EXPECT_EQ(BackColourOf(w->TextSyncError), colour::LightRed);
    for (int q : {0, 2, 3}) EXPECT_EQ(BackColourOf(w->LabelCommutationQuad[q]), colour::LightGrey);
    EXPECT_EQ(BackColourOf(w->LabelCommutationQuad[1]), colour::LightGreen);

    // In the window: rotor and stator 4 microsteps apart, and the measured lead/lag matching.
    fpga->setReg(0x2A, 0x00);
    fpga->setReg(0x24, 0);
    fpga->setReg(0x3C, 69);  // mod 80: 69; (69 - 58.8) x 12.8 = 130.56
    fpga->setReg(0x31, 0xC7);
    // Two passes let the new map value arrive. With the stator at 0 the difference is 130.56, just
    // past the limit of 128, so the box turns red.
    turn(2);
    EXPECT_EQ(BackColourOf(w->TextRotorMinusStator_uSteps), colour::LightRed);
    fpga->setReg(0x3C, 63); // (63 - 58.8) x 12.8 = 53.76: ideal 4.2 counts = 107520
    // 107520 / 25600 = 4.2 counts, exactly the ideal value, so the sync error becomes 0.000.
    fpga->setReg(0x20, 107520, 4);
    turn(2);
    EXPECT_EQ(w->TextRotorMinusStator_uSteps->text(), QStringLiteral("53.760"));
    EXPECT_EQ(w->TextSyncError->text(), QStringLiteral("0.000"));
    EXPECT_EQ(BackColourOf(w->TextRotorMinusStator_uSteps), colour::LightGreen);
    EXPECT_EQ(BackColourOf(w->TextSyncError), colour::LightGreen);

    // The bridge flag belongs to one pass: a PWMCTL row being edited leaves the boxes plain.
    cell(Form26::kRowPwmCtl)->setFocus();
    TypeKeys(cell(Form26::kRowPwmCtl), QStringLiteral("4"));
    // Register 83h still holds 1, but the row is not read while it is edited, so this pass has no
    // sign that the bridge is on and colours nothing.
    turn();
    EXPECT_EQ(BackColourOf(w->TextSyncError), colour::WindowBackground);
}

TEST_F(LatticeWindow, IdealRegisterFollowsTheMicrostepsThePassLeft)
{
    setUpdate("Update is Off");
    drive->od().set(0x5161, 0, 5880);
    fpga->setReg(0x3C, 170);
    fpga->setReg(0x2A, 0x00);
    fpga->setReg(0x24, 10);
    fpga->setReg(0x31, 0x0E); // a code without microsteps
    // Code 0Eh leaves 0 microsteps, which the lead/lag row replaces with 256: 31.98125 x 25600 =
    // 818720. The second pass is for the map value.
    turn(2);
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Reg->text(), QStringLiteral("818720")) << "taken as 256 by the lead/lag row";
    // The lead/lag row being edited leaves the pass's 0 in place: no register value to aim at.
    cell(Form26::kRowMtrLl)->setFocus();
    TypeKeys(cell(Form26::kRowMtrLl), QStringLiteral("1"));
    // Nothing replaces the 0 now. The ideal value in counts does not depend on the microsteps and
    // stays at 31.981, while its register value is multiplied by 0.
    turn();
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Ecnts->text(), QStringLiteral("31.981"));
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Reg->text(), QStringLiteral("0"));
    // 128 microsteps from MSEL, still without the lead/lag row: half the register value.
    fpga->setReg(0x31, 0x06);
    turn();
    // The factor is now 128 x 100: 31.98125 x 12800 = 409360.
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Reg->text(), QStringLiteral("409360"));
}

TEST_F(LatticeWindow, LeadLagValuesAreSharedWithTheHybridRegistersWindow)
{
    setUpdate("Update is Off");
    fpga->setReg(0x3C, 99); // ENCMAPx
    turn();
    ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("CmdPlenor")));
    Form21& hybrid = app->forms.as<Form21>(21);
    hybrid.grid->TextOfIndex[Form21::kRowEncMap]->setFocus(); // its own map row is not read
    // A digit without Enter keeps the row in editing during the refresh, so the 99 shown
    // afterwards cannot come from this window's own read.
    TypeKeys(hybrid.grid->TextOfIndex[Form21::kRowEncMap], QStringLiteral("1"));
    app->RefreshWindow(21);
    EXPECT_EQ(hybrid.TextMps160[0]->text(), QStringLiteral("99")) << "the map value the Lattice window left";
    // 99 - 80 = 19, the same remainder modulo 80 that the Lattice window shows.
    EXPECT_EQ(hybrid.TextMps160[1]->text(), QStringLiteral("19"));
}

TEST_F(LatticeWindow, LeadLagRingAveragesTheLast32Values)
{
    setUpdate("Update is Off");
    fpga->setReg(0x31, 0xC7);
    // At 256 microsteps 25600 units are one encoder count, so this is 32 counts, and one such
    // entry in 32 slots averages to 1.
    fpga->setReg(0x20, 25600 * 32, 4); // 32 counts
    turn();
    EXPECT_EQ(w->TextMtrLL_Avg->text(), QStringLiteral("1")) << "the 31 empty entries count as 0";
    turn(31);
    EXPECT_EQ(w->TextMtrLL_Avg->text(), QStringLiteral("32"));
    fpga->setReg(0x20, 0, 4);
    // Sixteen zeros replace half of the ring: 16 x 32 / 32 = 16.
    turn(16);
    EXPECT_EQ(w->TextMtrLL_Avg->text(), QStringLiteral("16"));
}

TEST_F(LatticeWindow, ClearFaultSetsBit4InTheCellsOwnBase)
{
    setUpdate("Update is Off");
    struct Case {
        uint8_t before;
        bool decimal;
        const char* shownAfterClick;
        uint32_t written;
    };
    // The button sets bit 4, value 16, in the number that the cell shows, so the base matters. 25h
    // is shown as 37 in a decimal row and becomes 53, 35h; read as hexadecimal, 37 would already
    // have the bit and would not change.
    const Case cases[] = {
        {0x0F, false, "1F", 0x1F},
        {0xE5, false, "F5", 0xF5},
        {0x05, true, "21", 0x15}, // a decimal row: 5 becomes 21, its other bits kept
        {0x25, true, "53", 0x35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownAfterClick);
        fpga->setReg(0x33, c.before);
        const bool isDecimal = caption(Form26::kRowSpCtl).startsWith(u'd');
        // A click toggles the base, so it is made only when the row is not yet in the base this
        // case needs, whatever the case before left.
        if (isDecimal != c.decimal) ClickWidget(w->grid->LabelOfIdx[Form26::kRowSpCtl]);
        // Loads the cell with the new byte in the chosen base, which the button then works from.
        turn();
        mem->writes.clear();
        // Reset after the pass and just before the click, so a count of 1 belongs to this one
        // write.
        fpga->faultClears = 0;
        ClickWidget(w->CmdClearFault_SpCtl);
        EXPECT_EQ(cell(Form26::kRowSpCtl)->text(), QString::fromLatin1(c.shownAfterClick));
        // The last letter of the tag is the cell's state: W for a pending write, R for a row that
        // is read, and a blank for a held cell that is neither read nor written.
        EXPECT_EQ(Tag(cell(Form26::kRowSpCtl)), QStringLiteral("RWW"));
        turn();
        EXPECT_EQ(writesAt(0x33), std::vector<uint32_t>{c.written});
        EXPECT_EQ(fpga->faultClears, 1);
        EXPECT_EQ(Tag(cell(Form26::kRowSpCtl)), QStringLiteral("RWR"));
    }

    // A cell that shows no number is held until Enter is pressed in it.
    ClickWidget(w->grid->LabelOfIdx[Form26::kRowSpCtl]); // back to hex
    cell(Form26::kRowSpCtl)->setText(QStringLiteral("na"));
    // The cell holds no number to set the bit in, so the button leaves the text and holds the row.
    // The two passes below neither write the register nor replace the "na".
    ClickWidget(w->CmdClearFault_SpCtl);
    EXPECT_EQ(cell(Form26::kRowSpCtl)->text(), QStringLiteral("na"));
    EXPECT_EQ(Tag(cell(Form26::kRowSpCtl)), QStringLiteral("RW "));
    mem->writes.clear();
    turn(2);
    EXPECT_TRUE(writesAt(0x33).empty());
    EXPECT_EQ(cell(Form26::kRowSpCtl)->text(), QStringLiteral("na"));
    // Enter ends the hold. The row is hexadecimal again, so the typed 10 is written as 10h.
    enter(Form26::kRowSpCtl, QStringLiteral("10"));
    turn();
    EXPECT_EQ(writesAt(0x33), std::vector<uint32_t>{0x10});
}

TEST_F(LatticeWindow, HelpShowsTheMappingNotes)
{
    ClickWidget(w->Cmd26Help1);
    Form16& help = app->forms.as<Form16>(16);
    EXPECT_TRUE(help.isVisible());
    const QStringList lines = help.helpText().split(QStringLiteral("\r\n"));
    EXPECT_FALSE(help.helpText().endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(help.outerWidthTwips(), 6990);
    EXPECT_EQ(help.outerHeightTwips(), 3195);
    // A line end after the last line would add an empty twelfth part to the split.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("Timken Mapping Notes: "));
    EXPECT_EQ(lines[3], QStringLiteral("  at the point of commutation between quatrant 0 and 2."));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[10], QStringLiteral("    ie. 98.76-80 = 18.76"));
}

TEST_F(LatticeWindow, HiddenWindowDoesNothingOnItsTurn)
{
    w->close();
    EXPECT_FALSE(w->isVisible());
    // SetUp() emptied the log and no pass has run since, so an empty list after two turns shows
    // that the hidden window sends nothing, not even the calibration read that opens a pass.
    turn(2);
    EXPECT_TRUE(sdo().isEmpty());
    EXPECT_EQ(w->CmdUpdateLeadLag->text(), QStringLiteral("Update is On")) << "the request survives hiding";
}

} // namespace
