// The IIC registers window on the simulated drive: its rows in the microcontroller's memory
// space, the traced write step and untraced read step, the bit texts, the indicator labels and
// the value buttons.
#include <QKeyEvent>
#include <QPushButton>

#include "app/colours.h"
#include "register_fixture.h"
#include "windows/multiturn/form35.h"
#include "windows/multiturn/iicdecode.h"

namespace {

// Checks the IIC registers window, which reaches microcontroller memory through the drive's object
// 5303h: sub-index 1 takes an address and sub-index 2 carries the byte. SetUp opens the window by
// its button. Tests seed bytes straight into the simulated memory with setMemByte, run turn, and
// compare cells, captions and indicator labels, or they type or click and follow the value back
// into memory. Because rows are looked up by register address with rowOf, most checks do not
// depend on row order, which one test fixes separately.
struct IicWindow : RegisterFixture {
    Form35* w = nullptr;

    void SetUp() override
    {
        RegisterFixture::SetUp();
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("Cmd_IIC")));
        w = &app->forms.as<Form35>(35);
        ASSERT_TRUE(w->isVisible());
    }
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(35);
    }
    QLineEdit* cell(int k) { return w->grid->TextOfIndex[k]; }
    QString caption(int k) { return w->grid->LabelOfIdx[k]->text(); }
    // Finds a row by its register address, so a test can name a register without knowing its place
    // in the grid. It gives the first match, or -1 when no row has the address; callers pass the
    // result on as a row number without checking it, so the address must be one of the grid's.
    int rowOf(uint32_t address)
    {
        for (int k = 0; k < w->grid->rowCount(); ++k)
            if (w->grid->row(k).index == address) return k;
        return -1;
    }
    // Enters a value as a user would: select the old text, erase it with Backspace, type, then
    // press Enter. Without the erase the new digits could join the old ones. The value is only
    // queued here; a turn has to follow before it is sent.
    void enter(int k, const QString& text)
    {
        cell(k)->selectAll();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QApplication::sendEvent(cell(k), &erase);
        TypeKeys(cell(k), text);
        PressEnter(cell(k));
    }
};

TEST_F(IicWindow, RowsAtTheirOwnAddressesWithTheFixedWidthFontWhereTextsLineUp)
{
    ASSERT_EQ(w->grid->rowCount(), 22);
    // The order is the display order, not the address order: 88320h stands in row 4, after 88321h
    // to 88324h.
    const uint32_t addresses[22] = {0x88321, 0x88322, 0x88323, 0x88324, 0x88320, 0x88325, 0x88326, 0x88327,
                                    0x88328, 0x88329, 0x88330, 0x88331, 0x88332, 0x8C002, 0x8C022, 0x8C042,
                                    0x8C062, 0x8C082, 0x8C007, 0x8C027, 0x8C047, 0x8C067};
    for (int k = 0; k < 22; ++k) {
        EXPECT_EQ(w->grid->row(k).index, addresses[k]) << k;
        EXPECT_EQ(Tag(w->grid->LabelIdx[k]), QStringLiteral("U1"));
        // Rows 0, 3 and 9 are 88321h, 88324h and 88329h, whose long texts are padded with spaces
        // and line up only in a fixed-width font.
        const bool fixed = k == 0 || k == 3 || k == 9;
        EXPECT_EQ(w->grid->LabelOfIdx[k]->font().family(),
                  fixed ? QStringLiteral("Courier New") : QStringLiteral("Times New Roman"))
            << k;
    }
    // Drops whatever opening the window sent, so the count below covers one pass alone.
    takeSent();
    turn();
    const QStringList sent = sdo();
    // Reading a byte takes two transfers: the address goes to 5303h.1, then the byte comes from
    // 5303h.2. 22 rows give 44.
    EXPECT_EQ(sent.mid(0, 4), (QStringList{"W5303.1=00088321", "R5303.2", "W5303.1=00088322", "R5303.2"}));
    EXPECT_EQ(sent.size(), 44) << "one selection and one read a row";
    EXPECT_EQ(cell(rowOf(iic::ICCR1))->text(), QStringLiteral("9F"));
    EXPECT_EQ(cell(rowOf(0x8C047))->text(), QStringLiteral("14"));
}

TEST_F(IicWindow, WriteStepTracedReadStepNot)
{
    RecordingTrace trace;
    link().setTraceSink(&trace);
    // Typed in lower case; the sent and shown text is upper case.
    enter(rowOf(0x88326), QStringLiteral("3c"));
    turn();
    link().setTraceSink(nullptr);
    QStringList traced;
    for (const CanMsg& m : trace.msgs()) traced << SdoRequestText(m);
    // After the address is selected, the write is enclosed by two writes to 5007h: A302h before it
    // and 7 after it. The read-back that follows in the same pass uses 5303h too, but must not
    // appear in the trace.
    EXPECT_EQ(traced, (QStringList{"W5303.1=00088326", "W5007.0=A302", "W5303.2=3C", "W5007.0=0007"}));
    EXPECT_EQ(mem->memByte(0x88326), 0x3C);
    EXPECT_EQ(cell(rowOf(0x88326))->text(), QStringLiteral("3C"));
    // The closing write has to leave 7 in the object, not the opening value.
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u);

    // Not a number: the selection goes out (traced), no bracket, the register's value comes back.
    RecordingTrace again;
    link().setTraceSink(&again);
    enter(rowOf(0x88326), QStringLiteral("zz"));
    turn();
    link().setTraceSink(nullptr);
    ASSERT_EQ(again.frames.size(), 1u);
    // The single frame shows that the pass stopped before the data write, so memory still holds
    // the 3Ch from the first half of the test.
    EXPECT_EQ(SdoRequestText(again.frames[0].msg), QStringLiteral("W5303.1=00088326"));
    EXPECT_EQ(cell(rowOf(0x88326))->text(), QStringLiteral("3C"));
}

TEST_F(IicWindow, DecodedTexts)
{
    struct Case {
        uint32_t reg;
        uint8_t value;
        const char* caption;
    };
    // Pairs of values flip the bits of a register so that both wordings of a field are seen. In
    // ICCR1, 94h is 10010100b: enabled, not in reset, and of the four line bits only bit 2, SDAO,
    // is set. In ICMR1 the low three bits n stand for n + 1 bits to go, so 1 gives 2 and 7 gives
    // 8, except that 0 gives 9; bits 6 to 4 are a power of two, so 7 divides by 128. ICBRL and
    // ICBRH use the low five bits: F3h gives 19.
    const Case cases[] = {
        {iic::ICCR1, 0x94, "h ICCR1 = Enabled,     Not In Reset, , ;SCLO=0, SDAO=1, SCLI=0, SDAI=0"},
        {iic::ICCR1, 0x4F, "h ICCR1 = Enabled Not,     In Reset, , ;SCLO=1, SDAO=1, SCLI=1, SDAI=1"},
        {iic::ICCR2, 0xEE, "h ICCR2 = BBSY    , Master, TxMode, x; x, StopReq, RestartReq, StartReq,  x"},
        {iic::ICCR2, 0x00, "h ICCR2 = BBSY Not, Slave , RxMode, x; x         , x         , x       ,  x"},
        {iic::ICMR1, 0x00, "h ICMR1 = NoWrToMST/TRS, IrefClk = PCLK / 1\r\n;BitCountDown 9 bits to go"},
        {iic::ICMR1, 0x01, "h ICMR1 = NoWrToMST/TRS, IrefClk = PCLK / 1\r\n;BitCountDown 2 bits to go"},
        {iic::ICMR1, 0xF7, "h ICMR1 = EnWrToMST/TRS, IrefClk = PCLK / 128\r\n;BitCountDown 8 bits to go"},
        {iic::ICMR2, 0x00,
         "h ICMR2 = SDA Out Delay Clk is IICclk / 2, Timeout NOT En SCL high, Timeout NOT En SCL low, "
         "Timeout detection 16bits"},
        {iic::ICMR2, 0x87,
         "h ICMR2 = SDA Out Delay Clk is IICclk, SDA No Delay; Timeout En SCL high, Timeout En SCL low, "
         "Timeout detection 14bits"},
        {iic::ICMR2, 0x30,
         "h ICMR2 = SDA Out Delay Clk is IICclk / 2, SDA Delay 3 Clks; Timeout NOT En SCL high, "
         "Timeout NOT En SCL low, Timeout detection 16bits"},
        {iic::ICMR3, 0x00,
         "h ICMR3 = IIC Selected,                   Wait NOT between 9th and 1st clock,        "
         "RDRF set on rising 9 clk,  ACKBT WP,      ACK  to be sent as acknowledge,            "
         "ACK Reception,   Noise Flt 1 IIC clk"},
        {iic::ICMR3, 0xFF,
         "h ICMR3 = SMBus Selected (Error),         Wait ... between 9th and 1st clock,        "
         "RDRF set on rising 8 clk,  ACKBT WrEn,    NACK to be sent as acknowledge,           "
         "NACK Reception,   Noise Flt 4 IIC clk"},
        {iic::ICFER, 0x72,
         "h ICFER = NoSlopeCntrl, \r\nSCL sync ckt used, Noise filter Enabled, \r\nTransfer is suspended during "
         "NACK, \r\nSlave ArbLostDetectDisabled, NACK Tx ArbLostDetectDisabled, \r\nMstrArbLostEnabled, "
         "TimeoutDisabled"},
        {iic::ICSR2, 0x83,
         "h ICSR2 =               Tx Reg ICDRT Empty      ,Data Is     being Tx   ,Rcv Reg ICDRR Empty    "
         ",No NACK Detected       ;No STOP Detected       ,No START Detected      ,Arbitation Lost        "
         ",Timeout Detected"},
        {iic::ICBRL, 0xF3, "h ICBRL= BitRateLow-Level Reg is 19"},
        {iic::ICBRH, 0xE8, "h ICBRH= BitRateHigh-Level Reg is 8"},
        {iic::Port2PORT, 0x01, "h Port2.PORT = Scl=0, Sda=1"},
        {iic::Port2PORT, 0x02, "h Port2.PORT = Scl=1, Sda=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Changes the simulated memory directly, without any bus traffic; the window learns of it
        // on the next pass.
        mem->setMemByte(c.reg, c.value);
        turn(2); // replaced on every pass
        EXPECT_EQ(caption(rowOf(c.reg)), QString::fromLatin1(c.caption));
    }
    // Rows without a decoder keep their caption.
    EXPECT_EQ(caption(rowOf(0x88332)), QStringLiteral("h ICDRT"));
    // The other port rows share the look of the Port2 row but have no decoder, so the text after
    // the equals sign stays empty.
    EXPECT_EQ(caption(rowOf(0x8C047)), QStringLiteral("h Port7.PORT = "));

    // Shown in decimal, the row is still decoded and keeps its "d".
    mem->setMemByte(iic::ICBRL, 0x05);
    // A click on the caption switches the row between hexadecimal and decimal.
    ClickWidget(w->grid->LabelOfIdx[rowOf(iic::ICBRL)]);
    turn();
    EXPECT_EQ(cell(rowOf(iic::ICBRL))->text(), QStringLiteral("5"));
    EXPECT_EQ(caption(rowOf(iic::ICBRL)), QStringLiteral("d ICBRL= BitRateLow-Level Reg is 5"));
}

TEST_F(IicWindow, IndicatorLabels)
{
    struct Look {
        // A pointer to member, so the table can name a label before it is tied to the window; it
        // is resolved through w in the loop.
        QLabel* Form35::*label;
        const char* caption;
        uint32_t colour;
    };
    struct Case {
        uint8_t iccr1, iccr2, icsr2;
        std::vector<Look> looks;
    };
    // The data line text compares ICCR1 bit 2, the level driven, with bit 0, the level read. Equal
    // bits are green: 95h gives SDA=1 and 90h gives SDA=0. Different bits are red: 94h drives 1
    // but reads 0, and 91h drives 0 but reads 1. In ICCR2, E0h sets the busy, master and transmit
    // bits; in ICSR2, 03h sets arbitration lost and timeout. The last two cases check the data
    // line alone.
    const Case cases[] = {
        {0x94, 0xE0, 0x03,
         {{&Form35::Label35DataLine, "SDA=0 Pvl", colour::LightRed},
          {&Form35::Label35BusBusy, "Bus Busy", colour::LightGreen},
          {&Form35::Label35MasterSlaveMode, "Master", colour::LightGrey},
          {&Form35::Label35TxOrRxMode, "Tx Mode", colour::LightGrey},
          {&Form35::Label35TimeoutDetect, "Timeout", colour::LightRed},
          {&Form35::Label35ArbitrationLost, "Arbitration Lost", colour::LightRed}}},
        {0x95, 0x00, 0x00,
         {{&Form35::Label35DataLine, "SDA=1", colour::LightGreen},
          {&Form35::Label35BusBusy, "Bus Free", colour::LightOrange},
          {&Form35::Label35MasterSlaveMode, "Slave", colour::LightGrey},
          {&Form35::Label35TxOrRxMode, "Rx Mode", colour::LightGrey},
          {&Form35::Label35TimeoutDetect, "No Timeout", colour::LightGreen},
          {&Form35::Label35ArbitrationLost, "Arbitration Ok", colour::LightGreen}}},
        {0x90, 0x00, 0x00, {{&Form35::Label35DataLine, "SDA=0", colour::LightGreen}}},
        {0x91, 0x00, 0x00, {{&Form35::Label35DataLine, "SDA=0 Renesas", colour::LightRed}}},
    };
    // These are the colours before the first pass, when nothing has been decoded yet.
    EXPECT_EQ(BackColourOf(w->Label35BusBusy), colour::LightOrange);
    EXPECT_EQ(BackColourOf(w->Label35DataLine), colour::LightGrey);
    for (const Case& c : cases) {
        mem->setMemByte(iic::ICCR1, c.iccr1);
        mem->setMemByte(iic::ICCR2, c.iccr2);
        mem->setMemByte(iic::ICSR2, c.icsr2);
        turn();
        for (const Look& l : c.looks) {
            QLabel* label = w->*(l.label);
            EXPECT_EQ(label->text(), QString::fromLatin1(l.caption));
            EXPECT_EQ(BackColourOf(label), l.colour) << l.caption;
        }
    }
}

TEST_F(IicWindow, ValueButtonsQueueTheControlRegisters)
{
    const int iccr1 = Form35::kRowIccr1, iccr2 = Form35::kRowIccr2;
    mem->setMemByte(iic::ICCR1, 0x90);
    // The reset button goes by the cell's text, so the 90h has to be read into the cell before the
    // click.
    turn();
    // The reset toggles between 90h and 50h by what the cell shows.
    ClickWidget(w->Cmd35IicRst);
    EXPECT_EQ(cell(iccr1)->text(), QStringLiteral("50"));
    // The tag marks the value as waiting to be written; the next pass sends it.
    EXPECT_EQ(Tag(cell(iccr1)), QStringLiteral("RWW"));
    turn();
    EXPECT_EQ(mem->memByte(iic::ICCR1), 0x50);
    EXPECT_EQ(cell(iccr1)->text(), QStringLiteral("50"));
    // The cell now shows 50, so the same button queues 90h.
    ClickWidget(w->Cmd35IicRst);
    turn();
    EXPECT_EQ(mem->memByte(iic::ICCR1), 0x90);

    struct Case {
        QPushButton* Form35::*button;
        int k;
        uint32_t reg;
        uint8_t written;
    };
    const Case cases[] = {
        {&Form35::Cmd35StartReqest, iccr2, iic::ICCR2, 0x02},
        {&Form35::Cmd35StopRequest, iccr2, iic::ICCR2, 0x08},
        {&Form35::Cmd35ReStartRequest, iccr2, iic::ICCR2, 0x04},
        {&Form35::Cmd35WrClk, iccr1, iic::ICCR1, 0xB0},
    };
    for (const Case& c : cases) {
        // One pass after the click has to be enough for the value to reach memory.
        ClickWidget(w->*(c.button));
        turn();
        EXPECT_EQ(mem->memByte(c.reg), c.written);
    }

    // A button acts on a cell being edited: the typed text is replaced.
    TypeKeys(cell(iccr2), QStringLiteral("7"));
    // Proves that the cell really is in editing and not yet queued, or the click below would test
    // nothing new.
    ASSERT_EQ(Tag(cell(iccr2)), QStringLiteral("RW "));
    ClickWidget(w->Cmd35StopRequest);
    EXPECT_EQ(cell(iccr2)->text(), QStringLiteral("08"));
    EXPECT_EQ(Tag(cell(iccr2)), QStringLiteral("RWW"));
}

TEST_F(IicWindow, FailedReadsShowNaAndKeepTheTexts)
{
    // A good pass first, so there are decoded texts that the failing pass could spoil.
    turn();
    const QString before = caption(rowOf(iic::ICCR1));
    // From here the simulated drive no longer answers on 5303h, so neither the address nor the
    // data transfer succeeds.
    silence(0x5303);
    // Changes the byte as well: a decoder that still ran would turn the caption into another text,
    // and the comparison below would catch it.
    mem->setMemByte(iic::ICCR1, 0x00);
    turn();
    EXPECT_EQ(cell(rowOf(iic::ICCR1))->text(), QStringLiteral("na"));
    EXPECT_EQ(caption(rowOf(iic::ICCR1)), before);
    // The label still shows the first pass, when ICCR1 read 9Fh with bits 2 and 0 both set.
    EXPECT_EQ(w->Label35DataLine->text(), QStringLiteral("SDA=1"));
}

} // namespace
