// The hybrid registers window on the simulated drive: its refresh turn, strobes and lead/lag
// requests, the clear-fault button, the decoders with their status labels, and the lead/lag and
// commutation check.
#include <QKeyEvent>
#include <QPushButton>

#include "app/colours.h"
#include "register_fixture.h"
#include "windows/hardware/form21.h"

namespace {

// Works a simulated drive through the hybrid registers window and checks both sides: the messages
// and register writes that reach the drive, and the texts, colours and captions the window shows.
// Registers are reached through object 5302h, with the address in subindex 1 and the data in
// subindex 2, and a write is bracketed by opening and restoring the access code in 5007h. A test
// sets register bytes in mem, clicks or types, calls turn() to run refresh passes and then
// compares. Window and drive live for a whole test, so table loops must reset counters, captions
// and the write log before the step they judge.
struct HybridWindow : RegisterWindowFixture<Form21, 21> {
    void SetUp() override
    {
        RegisterWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(openBy("CmdPlenor"));
    }
    // Keeps the order and repeats of the recorded writes, so comparing with a one-element vector
    // also proves that the register was written just once. It does not empty the log: a caller
    // that wants only new writes clears mem->writes first.
    std::vector<uint32_t> writesAt(uint32_t address)
    {
        std::vector<uint32_t> out;
        for (const auto& wr : mem->writes)
            if (wr.object == 0x5302 && wr.address == address) out.push_back(wr.value);
        return out;
    }
};

TEST_F(HybridWindow, LeadLagButtonsByClicksAndPasses)
{
    // Clicks are made before the first pass, and the two counts are totals over all passes of the
    // case. The captions are those left after the last pass.
    struct Case {
        int updateClicks, clearClicks, passes;
        long strobes, clears;
        const char* updateAfter;
        const char* clearAfter;
    };
    // In the last row, On gives one strobe in each of 2 passes and the clear request adds one of
    // its own, so 2 + 1 = 3 strobes but a single clear.
    const Case cases[] = {
        {0, 0, 3, 0, 0, "Update is Off", "Clear"},
        {1, 0, 3, 3, 0, "Update is On", "Clear"},   // On: every pass
        {2, 0, 3, 1, 0, "Update is Off", "Clear"},  // Once: exactly one pass
        {3, 0, 3, 0, 0, "Update is Off", "Clear"},  // a third click withdraws Once
        {0, 1, 3, 1, 1, "Update is Off", "Clear"},  // Clear-ing: once, strobe and clear bits
        {0, 2, 3, 0, 0, "Update is Off", "Clear"},  // a double click withdraws
        {1, 1, 2, 3, 1, "Update is On", "Clear"},   // both in one pass: two writes with bit 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.updateClicks << " update clicks, " << c.clearClicks << " clear clicks");
        mem->leadLagStrobes = mem->leadLagClears = mem->velocityStrobes = 0;
        // The caption is the button's state, and a click advances from whatever it shows. The row
        // before may have left "Update is On", from which two clicks would end at Off and not at
        // Once.
        w->CmdUpdateLeadLag->setText(QStringLiteral("Update is Off"));
        for (int i = 0; i < c.updateClicks; ++i) ClickWidget(w->CmdUpdateLeadLag);
        for (int i = 0; i < c.clearClicks; ++i) ClickWidget(w->CmdClearLeadLag);
        turn(c.passes);
        EXPECT_EQ(mem->leadLagStrobes, c.strobes);
        EXPECT_EQ(mem->leadLagClears, c.clears);
        EXPECT_EQ(mem->velocityStrobes, c.passes) << "bit 0 of AS_VELSTB on every pass";
        EXPECT_EQ(w->CmdUpdateLeadLag->text(), QString::fromLatin1(c.updateAfter));
        EXPECT_EQ(w->CmdClearLeadLag->text(), QString::fromLatin1(c.clearAfter));
    }
    // The access code must be back at 7 after all these brackets; a bracket left open would still
    // show A302h here.
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u);
}

// The order of the messages matters here, not only their number: the access code is saved, opened,
// used for one read and one write, and put back.
TEST_F(HybridWindow, LeadLagRequestIsOneBracketAroundTheReadAndTheWrite)
{
    // A byte with other bits set shows that the request only adds bit 7: 58h | 80h = D8h. Writing
    // a bare 80h would lose bits 3, 4 and 6.
    mem->setDataByte(0x205D, 0x58);
    ClickWidget(w->CmdUpdateLeadLag);
    ClickWidget(w->CmdUpdateLeadLag); // "Update Once"
    // Drops the traffic of opening and clicking, so that indexOf below finds the messages of this
    // one pass.
    takeSent();
    turn();
    const QStringList sent = sdo();
    const QStringList expected = {"R5007.0", "W5007.0=A302", "W5302.1=205D", "R5302.2", "W5302.2=D8", "W5007.0=0007"};
    const qsizetype at = sent.indexOf(QStringLiteral("W5302.1=205D"));
    // The bracket begins two messages before the address is selected. indexOf gives -1 when the
    // address is missing, and the assertion stops the test before that is used as a position.
    ASSERT_GE(at, 2);
    EXPECT_EQ(sent.mid(at - 2, expected.size()), expected);
    // 2021h is selected twice in a pass, first for the strobe and then for reading its row.
    // indexOf takes the first, so this is the strobe.
    const qsizetype strobe = sent.indexOf(QStringLiteral("W5302.1=2021"));
    ASSERT_GE(strobe, 2);
    EXPECT_EQ(sent.mid(strobe - 2, 6), (QStringList{"R5007.0", "W5007.0=A302", "W5302.1=2021", "R5302.2",
                                                    "W5302.2=01", "W5007.0=0007"}));
    // Starts on the closing message of the strobe's bracket, so the three entries also show that
    // the row is read after the access code is restored, with no new opening in between.
    EXPECT_EQ(sent.mid(strobe + 3, 3), (QStringList{"W5007.0=0007", "W5302.1=2021", "R5302.2"}))
        << "then row 18 is read";
}

TEST_F(HybridWindow, StrobesGoOutOnOldFirmwareAndRequestsAreUsedUpWhenTheDriveIsOutOfReach)
{
    app->st.glbVersion = QStringLiteral("V5.40"); // no register rows, but the strobes are written
    turn();
    EXPECT_EQ(cell(0)->text(), QStringLiteral("na"));
    EXPECT_EQ(mem->velocityStrobes, 1);
    app->st.glbVersion = QStringLiteral("V7.23.4");

    // The captions advance even when the drive cannot be reached; nothing is written over bits
    // that could not be read.
    struct Case {
        // Each fault has its own repair, because the same drive serves the next case and must be
        // whole again by then.
        const char* what;
        std::function<void(HybridWindow&)> fault, mend;
    };
    // The write-only case is the strictest: the drive would still take a write, so a window that
    // went on after the failed read would be caught by a write at 205Dh.
    const Case cases[] = {
        {"access code unreadable", [](HybridWindow& f) { f.drive->od().remove(0x5007, 0); },
         [](HybridWindow& f) { f.drive->od().addNumber(0x5007, 0, 2, 7); }},
        {"ASMISC unreadable", [](HybridWindow& f) { f.drive->od().find(0x5302, 2)->access = sim::Access::WO; },
         [](HybridWindow& f) { f.drive->od().find(0x5302, 2)->access = sim::Access::RW; }},
        {"no drive on the bus", [](HybridWindow& f) { f.bus.busCode = 0x1C; },
         [](HybridWindow& f) { f.bus.busCode = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mem->leadLagStrobes = mem->leadLagClears = 0;
        // Starting from On, a single click reaches "Update Once", the state that a pass has to use
        // up.
        w->CmdUpdateLeadLag->setText(QStringLiteral("Update is On"));
        ClickWidget(w->CmdUpdateLeadLag); // "Update Once"
        ClickWidget(w->CmdClearLeadLag);  // "Clear-ing"
        c.fault(*this);
        mem->writes.clear();
        turn();
        EXPECT_TRUE(writesAt(0x205D).empty());
        EXPECT_EQ(w->CmdUpdateLeadLag->text(), QStringLiteral("Update is Off"));
        EXPECT_EQ(w->CmdClearLeadLag->text(), QStringLiteral("Clear"));
        c.mend(*this);
        // A request that had only been put off would go out on this first pass with a working
        // drive, and the counters below would no longer be 0.
        turn();
        EXPECT_EQ(mem->leadLagStrobes, 0) << "the requests were used up";
        EXPECT_EQ(mem->leadLagClears, 0);
        EXPECT_EQ(drive->od().get(0x5007, 0), 7u);
    }
}

TEST_F(HybridWindow, CaptionsAroundTheControls)
{
    // Collects the texts of labels at any depth in the window. Button captions are not among them,
    // as QPushButton is no QLabel.
    QStringList shown;
    for (const QLabel* l : w->findChildren<QLabel*>()) shown << l->text();
    for (const char* c : {"Locked Rotor Logic", "Sync Delta", "Cal Value Quad0@Zero", "d Mod80", "bit0", "bit1", "bit3",
                          "bit6", "bit7"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(c))) << c;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Hybrid Registers"));
    EXPECT_EQ(w->CmdClearLeadLag->toolTip(), QStringLiteral("Clear LdLg = ASMISC | 0x04"));
}

TEST_F(HybridWindow, HiddenWindowDoesNothingOnItsTurn)
{
    // The window is used again after close(), so closing must hide it and must not delete it.
    w->close();
    EXPECT_FALSE(w->isVisible());
    ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("CmdPlenor")));
    w->hide();
    // Reopening may have caused traffic of its own; it is dropped, so that the empty list below
    // speaks only for the two turns made while hidden.
    takeSent();
    turn(2);
    EXPECT_TRUE(sdo().isEmpty());
}

TEST_F(HybridWindow, ClearFaultSetsBit4InTheCellsOwnBase)
{
    struct Case {
        uint8_t before;
        bool decimal;
        const char* shownAfter;
        uint32_t written;
    };
    // Bit 4 is worth 16: 05h becomes 15h, and in a decimal row 5 becomes 21, which is the same 15h
    // on the drive. Handling "21" as hex would send 21h.
    const Case cases[] = {
        {0x05, false, "15", 0x15},
        {0x1F, false, "1F", 0x1F}, // bit already set: the byte is still written
        {0x05, true, "21", 0x15},  // a decimal row stays the same number plus 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownAfter);
        mem->setDataByte(0x2045, c.before);
        // The first letter of the caption tells the base, and a click on the label switches it.
        // The base carries over from the case before, so the click is made only when it differs.
        const bool isDecimal = caption(Form21::kRowSpCtl).startsWith(u'd');
        if (isDecimal != c.decimal) ClickWidget(w->grid->LabelOfIdx[Form21::kRowSpCtl]);
        // The button works on the number shown in the cell, so a pass must first bring the new
        // byte into it.
        turn();
        mem->writes.clear();
        ClickWidget(w->CmdClearFault_SpCtl);
        turn();
        EXPECT_EQ(writesAt(0x2045), std::vector<uint32_t>{c.written});
        EXPECT_EQ(cell(Form21::kRowSpCtl)->text(), QString::fromLatin1(c.shownAfter));
    }

    // A cell that shows no number is held until Enter is pressed in it.
    app->st.glbVersion = QStringLiteral("V5.40");
    turn();
    ASSERT_EQ(cell(Form21::kRowSpCtl)->text(), QStringLiteral("na"));
    app->st.glbVersion = QStringLiteral("V7.23.4");
    ClickWidget(w->CmdClearFault_SpCtl);
    EXPECT_EQ(Tag(cell(Form21::kRowSpCtl)), QStringLiteral("RW "));
    mem->writes.clear();
    // The version allows register rows again, so an ordinary cell would be refreshed by now. "na"
    // staying for two passes shows that this one is neither read over nor written.
    turn(2);
    EXPECT_EQ(cell(Form21::kRowSpCtl)->text(), QStringLiteral("na"));
    EXPECT_TRUE(writesAt(0x2045).empty());
    // The last case left this row decimal, but "1" is the same number in both bases, so the
    // expected write does not depend on it.
    enter(Form21::kRowSpCtl, QStringLiteral("1"));
    turn();
    EXPECT_EQ(writesAt(0x2045), std::vector<uint32_t>{0x1});
}

// Writing and reading use different addresses for this row, so the test checks that 206Eh gets no
// write and that the typed number still comes back in the cell.
TEST_F(HybridWindow, EncoderMapTypedIsWrittenAt206ChAndReadAt206Eh)
{
    enter(Form21::kRowEncMap, QStringLiteral("99"));
    turn();
    EXPECT_EQ(writesAt(0x206C), std::vector<uint32_t>{99});
    EXPECT_TRUE(writesAt(0x206E).empty());
    EXPECT_EQ(cell(Form21::kRowEncMap)->text(), QStringLiteral("99"));
    enter(Form21::kRowStaTbl, QStringLiteral("77")); // read-only: the typing is ignored
    EXPECT_EQ(Tag(cell(Form21::kRowStaTbl)), QStringLiteral("ROR"));
    // The pass puts the drive's 10 back over the typed 77.
    turn();
    EXPECT_EQ(cell(Form21::kRowStaTbl)->text(), QStringLiteral("10"));
}

TEST_F(HybridWindow, DecodedTextsOfTheRegisters)
{
    // size is the number of bytes set in the register, and row is the grid row whose caption must
    // then hold the decoded text, including its leading base letter.
    struct Case {
        uint32_t reg;
        int size;
        uint32_t value;
        int row;
        const char* caption;
    };
    // The frequency rows follow 20,000,000 / (x + 2): 1998 gives 10,000.0 Hz and 0 gives
    // 10,000,000.0 Hz. In 2043h, 07h and 27h must read alike, since bit 5 does not alter the text.
    // A time of 0 in 2064h leaves the number out and keeps the unit.
    const Case cases[] = {
        {0x2042, 1, 0x0F, 3, "h AS_IOF = EncPinInFlt=50 ns, StepDirInAndEncInFlt="},
        {0x2042, 1, 0x91, 3, "h AS_IOF = EncPinInFlt=12.9 us, StepDirInAndEncInFlt=150 ns"},
        {0x2043, 1, 0x87, 4, "h AS_MSELR = Ini.707, MSEL=256"},
        {0x2043, 1, 0x07, 4, "h AS_MSELR = IniOnStep, MSEL=256"},
        {0x2043, 1, 0x27, 4, "h AS_MSELR = IniOnStep, MSEL=256"},
        {0x2043, 1, 0x08, 4, "h AS_MSELR = IniOnStep, MSEL<>256"},
        {0x2044, 1, 0x01, 5, "h AS_STAT<0> = FAULT"},
        {0x2003, 1, 0x41, 10, "h AS_PWMCTL =  . LrTimeOutEn_NOT . .; . . . DrEn"},
        {0x2003, 1, 0x00, 10, "h AS_PWMCTL =  . LrTimeOutEn . . ; . . . DrEn NOT"},
        {0x2008, 4, 0x1000, 11, "h AS_VELLOW = 2441"},
        {0x2010, 4, 0x400, 13, "h AS_VELDEC = 93132"},
        {0x205B, 2, 1998, 28, "d ASMUFRQ = 10,000.0 Hz"},
        {0x205B, 2, 0, 28, "d ASMUFRQ = 10,000,000.0 Hz"},
        {0x2061, 2, 250, 31, "d ASCALTM = 250 ms"},
        {0x2064, 2, 0, 33, "d ASLRTIME =  ms"},
        {0x2063, 1, 0x71, 32, "h ASCAL = StartCal,CalFailed ,Quad3; ,,NoOffsetMinzation, SsmCalTime"},
        {0x2066, 1, 0x90, 34, "h ASSTAT = Cal_Done!!!!, , , AS_Active    ; LrTm NOT, x, x, x"},
        {0x205E, 1, 0xF7, 37, "h ASSET = AsEn, 1.7 Steps, 1.8 Deg, 1000 lines"},
        {0x205E, 1, 0x0C, 37, "h ASSET = AsEn NOT, 1.1 Steps, 0.9 Deg"},
        {0x205D, 1, 0x00, 38, "h ASMISC = ,          , OpCur Fixed, AntiStall    ,, MakeUp Off     "},
        {0x205D, 1, 0x7B, 38, "h ASMISC = , MU_Active, OpCur Varbl, Torque Mode  ,, MakeUp at MuFrq"},
        {0x203A, 1, 0x00, 39, "h FLT_FLG = Fault NOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        mem->setDataValue(c.reg, c.value, c.size);
        turn(2); // the text is replaced on every pass, never appended
        EXPECT_EQ(caption(c.row), QString::fromLatin1(c.caption));
    }
}

TEST_F(HybridWindow, StatusLabelsAndQuadrants)
{
    mem->setDataByte(0x2003, 0x01);
    mem->setDataByte(0x2044, 0x0A); // on step, on index mark, no fault
    // The quadrant is in bits 5..4: 71h has 11 there, which is 3, and 20h further down has 10,
    // which is 2. Bit 6 is the failed calibration.
    mem->setDataByte(0x2063, 0x71); // quadrant 3, calibration failed
    mem->setDataByte(0x2066, 0x0B); // not done, locked rotor, lag and lead limits
    turn();
    const LabelLook looks[] = {
        {w->LabelBridgeStatus, "Bridge is ON", colour::LightGreen},
        {w->LabelPlenorFault, "Plenor OK", colour::LightGreen},
        {w->LabelOnFullStep, "OnStep", colour::LightGreen},
        {w->LabelOnEncoderIndex, "OnIndexMark", colour::LightGreen},
        {w->LabelPlenorCalibrationFailed, "Cal Failed!", colour::LightRed},
        {w->LabelCalDone, "Cal Not Done!", colour::LightRed},
        {w->LabelLockedRotorStatus, "Locked Rotor Timeout", colour::LightRed},
        {w->LabelLagLimit, "Lag Limit", colour::LightRed},
        {w->LabelLeadLimit, "Lead Limit", colour::LightRed},
    };
    ExpectLooks(looks);
    for (int q = 0; q < 3; ++q) EXPECT_EQ(BackColourOf(w->LabelCommutationQuad[q]), colour::LightGrey);
    EXPECT_EQ(BackColourOf(w->LabelCommutationQuad[3]), colour::LightGreen);
    EXPECT_EQ(BackColourOf(w->LabelCommutationQuad[4]), colour::LightGreen) << "as the on-step label";

    // Labels keep their look while the rows show "na".
    mem->setDataByte(0x2044, 0x00);
    app->st.glbVersion = QStringLiteral("V5.40");
    // The register now says off step, yet the label must still read OnStep after this pass: a row
    // that shows "na" gives the labels nothing to decode.
    turn();
    EXPECT_EQ(w->LabelOnFullStep->text(), QStringLiteral("OnStep"));
    app->st.glbVersion = QStringLiteral("V7.23.4");
    mem->setDataByte(0x2063, 0x20);
    turn();
    EXPECT_EQ(w->LabelOnFullStep->text(), QStringLiteral("OffStep"));
    EXPECT_EQ(BackColourOf(w->LabelCommutationQuad[2]), colour::LightGreen);
    EXPECT_EQ(BackColourOf(w->LabelCommutationQuad[3]), colour::LightGrey);
    // Entry 4 follows the on-step state and not the quadrant, so it turns grey although quadrant 2
    // is lit.
    EXPECT_EQ(BackColourOf(w->LabelCommutationQuad[4]), colour::LightGrey);
}

TEST_F(HybridWindow, LeadLagWorkedExample)
{
    mem->setDataByte(0x206E, 170);
    mem->setDataByte(0x2063, 0x00); // quadrant 0, polarity as measured
    mem->setDataByte(0x2069, 10);
    mem->setDataValue(0x2018, 0x00FFFF00, 4); // bit 21 set: -256
    turn();
    // The reading is divided by 25600: -256 / 25600 = -0.010. Without the sign extension from bit
    // 21 it would be a large positive number.
    EXPECT_EQ(w->TextAs2018_MotorLeadLagEncoderCnts->text(), QStringLiteral("-0.010"));
    EXPECT_EQ(w->TextMps160[0]->text(), QString()) << "no encoder map read yet in the first pass";
    EXPECT_EQ(w->TextMps160[1]->text(), QStringLiteral("0"));

    turn(); // row 15 now works with the encoder map of the pass before
    EXPECT_EQ(w->TextMps160[0]->text(), QStringLiteral("170"));
    EXPECT_EQ(w->TextMps160[1]->text(), QStringLiteral("10"));
    EXPECT_EQ(w->TextQuadrantCommutation->text(), QStringLiteral("0"));
    EXPECT_EQ(w->TextCommutatingAt->text(), QStringLiteral("-10.000"));
    EXPECT_EQ(w->TextRotor_uSteps->text(), QStringLiteral("399.360"));
    EXPECT_EQ(w->TextRotorMinusStator_uSteps->text(), QStringLiteral("409.360"));
    // The ideal value is the rotor-stator difference divided by 12.8. Here 399.360 - (-10.000) =
    // 409.360, and 409.360 / 12.8 = 31.98125. The register form is that times 25600, or 818720,
    // and the sync error is actual minus ideal: -0.010 - 31.981 = -31.991.
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Ecnts->text(), QStringLiteral("31.981"));
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Reg->text(), QStringLiteral("818720"));
    EXPECT_EQ(w->TextSyncError->text(), QStringLiteral("-31.991"));

    // Only bit 3 is set, so the quadrant stays 0 and just the ideal value changes sign. The error
    // becomes -0.010 + 31.981 = 31.971.
    mem->setDataByte(0x2063, 0x08); // polarity inverted
    turn();
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Ecnts->text(), QStringLiteral("-31.981"));
    EXPECT_EQ(w->Text_MTR_LL_Ideal_Reg->text(), QStringLiteral("-818720"));
    EXPECT_EQ(w->TextSyncError->text(), QStringLiteral("31.971"));

    // Bit 21 clear: the upper byte stays as read and the count is positive.
    mem->setDataValue(0x2018, 0x00000A00, 4);
    w->TextCalibrtionValue->setText(QStringLiteral("abc")); // counts as 0
    turn();
    EXPECT_EQ(w->TextAs2018_MotorLeadLagEncoderCnts->text(), QStringLiteral("0.100"));
    // With the calibration text counted as 0, only the reduced encoder map of 10 is left: 10 x
    // 12.8 = 128.000. 2560 / 25600 gives the 0.100 above.
    EXPECT_EQ(w->TextRotor_uSteps->text(), QStringLiteral("128.000"));
}

} // namespace
