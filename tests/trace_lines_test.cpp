// Golden trace lines: frames of every kind traced into the visible message screen.
#include <QPlainTextEdit>

#include "fixture.h"
#include "app/form1.h"
#include "trace/form9.h"

namespace {

// Feeds hand-made CAN frames to the trace writer and compares the text that reaches the message
// panes with exact strings, padding and line ends included. The fixture shows the window first,
// then traceOne clears a pane, traces one frame into it and reads it back. Node number, unit type,
// factory option word and shown mode are program state that changes the wording, so the tests set
// what they depend on before tracing. The last statusword is remembered from frame to frame, which
// makes the order of frames part of the two statusword tests.
struct TraceCase {
    const char* name;
    // Chooses the pane: 0 gets lines without a time, 1 gets lines with the stamp after the prefix.
    int kind;
    const char* prefix;
    CanMsg frame;
    // Node the program is set to while the frame is traced. Only PDOs with this node's identifier
    // get the full decoding, and fourth transmit PDOs are named by their distance from it: with
    // 41h set, 4C2h is Pdo4Tx1 and 4C0h is Pdo4Tx-1.
    int nodeId;
    // Matters to the temperature texts of an emergency and to the scale of the last value in the
    // fourth transmit PDO; elsewhere in the table it is left empty.
    const char* unitType;
    QString expected; // without the final CR LF
};

// The length is passed apart from the bytes, so a frame can claim fewer bytes than its record
// holds (3 with six listed) or more than fit (12 with eight). In msgType, 1 gives a remote frame,
// 2 an extended one whose identifier prints with eight digits, and 3 both.
CanMsg traceFrame(uint32_t id, int len, std::initializer_list<int> data, int msgType = 0)
{
    return makeCanMsg(id, static_cast<uint8_t>(len), data, static_cast<uint8_t>(msgType));
}

// Fills the gap up to the comment column. A missing data byte leaves three blanks and four more
// separate the data from the comment, so the count is 3 * (8 - length) + 4: 28 for no bytes, 25
// for one, 22 for two, 10 for six.
QString blanks(int n) { return QString(n, u' '); }
// Start of a kind 1 line traced with the default stamp of traceOne; change both together. The
// fraction .125 is exact in binary, so rounding cannot disturb the three decimals.
const QString kRx = QStringLiteral("<< 45296.125,  ");

struct TraceLines : ProgramFixture {
    Form9& f9() { return app->forms.as<Form9>(9); }
    // The window has to be visible before anything is traced, because the writer puts no lines
    // into a hidden one and the panes would stay empty.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f9().show();
    }
    // Traces one frame and returns what its pane received.
    QString traceOne(int kind, const char* prefix, const CanMsg& m, double stamp = 45296.125)
    {
        // Leaves only the new frame's text in the pane. Clearing does not forget the last
        // statusword, and the statusword tests count on that.
        f9().CmdClearScreen9MsgBd[kind]->click();
        link().TraceCanMsg(kind, QString::fromLatin1(prefix), m, stamp);
        // The text still ends with CR LF. It can hold several lines, as an emergency or a length
        // above 8 adds comment lines of its own.
        return f9().RichTextBox1_MsgBd[kind]->text();
    }
};

} // namespace

// Numbers in the frames are little-endian and signed. The reply 4B 41 60 00 37 02 carries 0237h,
// shown as 567, while 4F says one byte, so FC is -4 and the 11 22 33 behind it is ignored. Bytes
// past the frame's length are not read either: the same kind of reply cut to three bytes shows 0.
// Remote frames still print the bytes in their record, but get a name at most and no values.
TEST_F(TraceLines, GoldenLinesForEveryKindOfFrame)
{
    // In the fourth transmit PDO of the current node, 2A is shown in hex, 10 27 gives 10000, and
    // the last three bytes 00 00 80 form a signed 24-bit number, -8388608. That lowest value
    // scales to -5000000, or to -3000000 on a WPL unit. In an emergency 10 81 11, the code is
    // 8110h and register 11h has bits 0 and 4 set, giving General_error and Communication; with
    // bit 0 clear, as in register 04h, no register text appears. Further texts go on lines of
    // their own, each starting with an apostrophe.
    const TraceCase cases[] = {
        // SDO requests and replies
        {"read request", 0, ">> ", traceFrame(0x605, 8, {0x40, 0x41, 0x60, 0, 0, 0, 0, 0}), 5, "",
         ">> Id=0605, Rtr=00, Data= 40 41 60 00 00 00 00 00    'Rd Idx6041h00"},
        {"read reply", 1, "<< ", traceFrame(0x585, 8, {0x4B, 0x41, 0x60, 0, 0x37, 0x02, 0, 0}), 5, "",
         kRx + "Id=0585, Rtr=00, Data= 4B 41 60 00 37 02 00 00    '567"},
        {"read reply 1 byte signed", 1, "<< ", traceFrame(0x5C1, 8, {0x4F, 0x61, 0x60, 0, 0xFC, 0x11, 0x22, 0x33}), 0x41, "",
         kRx + "Id=05C1, Rtr=00, Data= 4F 61 60 00 FC 11 22 33    '-4"},
        {"write request 2 bytes", 0, ">> ", traceFrame(0x641, 8, {0x2B, 0x40, 0x60, 0, 0x0F, 0, 0, 0}), 0x41, "",
         ">> Id=0641, Rtr=00, Data= 2B 40 60 00 0F 00 00 00    'Wr Idx6040h00 = 15"},
        {"write request 4 bytes negative", 0, ">> ", traceFrame(0x641, 8, {0x23, 0x7A, 0x60, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 0x41, "",
         ">> Id=0641, Rtr=00, Data= 23 7A 60 00 FF FF FF FF    'Wr Idx607Ah00 = -1"},
        {"write reply has no comment", 1, "<< ", traceFrame(0x585, 8, {0x60, 0x40, 0x60, 0, 0, 0, 0, 0}), 5, "",
         kRx + "Id=0585, Rtr=00, Data= 60 40 60 00 00 00 00 00"},
        {"abort with a name", 1, "<< ", traceFrame(0x585, 8, {0x80, 0x41, 0x60, 0, 0, 0, 0x02, 0x06}), 5, "",
         kRx + "Id=0585, Rtr=00, Data= 80 41 60 00 00 00 02 06    'OBJECT_NOT_EXIST"},
        {"abort, last table row", 1, "<< ", traceFrame(0x585, 8, {0x80, 0x10, 0x10, 1, 0x23, 0, 0, 0x08}), 5, "",
         kRx + "Id=0585, Rtr=00, Data= 80 10 10 01 23 00 00 08    'OBJECT_DICTIONARY_NOT_EXIST"},
        {"abort code not in the table", 1, "<< ", traceFrame(0x585, 8, {0x80, 0x41, 0x60, 0, 0x78, 0x56, 0x34, 0x12}), 5, "",
         kRx + "Id=0585, Rtr=00, Data= 80 41 60 00 78 56 34 12    'NotExist"},
        {"abort cut short", 1, "<< ", traceFrame(0x585, 4, {0x80, 0x41, 0x60, 0}), 5, "",
         kRx + "Id=0585, Rtr=00, Data= 80 41 60 00" + blanks(16) + "'NotExist"},
        {"download request 22h", 0, ">> ", traceFrame(0x605, 8, {0x22, 0x41, 0x60, 0, 1, 0, 0, 0}), 5, "",
         ">> Id=0605, Rtr=00, Data= 22 41 60 00 01 00 00 00    '"},
        {"segment request", 0, ">> ", traceFrame(0x605, 8, {0x60, 0, 0, 0, 0, 0, 0, 0}), 5, "",
         ">> Id=0605, Rtr=00, Data= 60 00 00 00 00 00 00 00    '"},
        {"SDO frame of one byte", 0, ">> ", traceFrame(0x605, 1, {0x40}), 5, "", ">> Id=0605, Rtr=00, Data= 40"},
        {"bytes beyond the length are not read", 1, "<< ", traceFrame(0x585, 3, {0x4B, 0x41, 0x60, 0, 0x37, 0x02}), 5, "",
         kRx + "Id=0585, Rtr=00, Data= 4B 41 60" + blanks(19) + "'0"},
        // NMT
        {"start all nodes", 0, ">> ", traceFrame(0, 2, {0x01, 0x00}), 5, "",
         ">> Id=0000, Rtr=00, Data= 01 00" + blanks(22) + "'Set Operational Node 00"},
        {"reset communication", 0, ">> ", traceFrame(0, 2, {0x82, 0x41}), 5, "",
         ">> Id=0000, Rtr=00, Data= 82 41" + blanks(22) + "'Reset Communication of Node 41"},
        {"NMT of one byte", 0, ">> ", traceFrame(0, 1, {0x01}), 5, "", ">> Id=0000, Rtr=00, Data= 01"},
        {"NMT unknown command", 0, ">> ", traceFrame(0, 2, {0x03, 0x05}), 5, "", ">> Id=0000, Rtr=00, Data= 03 05"},
        // Emergency
        {"CAN overrun, bus off", 1, "<< ", traceFrame(0xC1, 8, {0x10, 0x81, 0x11, 0, 0, 0x10, 0, 0}), 0x41, "",
         kRx + "Id=00C1, Rtr=00, Data= 10 81 11 00 00 10 00 00    'CAN_Overrun\r\n'General_error\r\n'Communication\r\n'kCdrvBusOff"},
        {"no error", 1, "<< ", traceFrame(0xC1, 8, {0, 0, 0, 0, 0, 0, 0, 0}), 0x41, "",
         kRx + "Id=00C1, Rtr=00, Data= 00 00 00 00 00 00 00 00    'No_Error"},
        {"error passive ignores manufacturer bytes", 1, "<< ", traceFrame(0xC1, 8, {0x20, 0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0}),
         0x41, "", kRx + "Id=00C1, Rtr=00, Data= 20 81 01 FF FF FF FF 00    'CAN_in_error_passive_mode\r\n'General_error"},
        {"temperature, ZRK family", 1, "<< ", traceFrame(0xC1, 8, {0x10, 0x42, 0x09, 0x80, 0x80, 0, 0, 0}), 0x41, "ZRK_Closed_Loop",
         kRx + "Id=00C1, Rtr=00, Data= 10 42 09 80 80 00 00 00    'Device_Temp_Excess.\r\n'General_error\r\n'Temperature\r\n"
               "'Warning_Over_Temperature_Bridge\r\n'Error_Over_temperature_Bridge"},
        {"temperature, other unit", 1, "<< ", traceFrame(0xC1, 8, {0x10, 0x42, 0x09, 0x80, 0x80, 0, 0, 0}), 0x41, "Hybrid",
         kRx + "Id=00C1, Rtr=00, Data= 10 42 09 80 80 00 00 00    'Device_Temp_Excess.\r\n'General_error\r\n'Temperature\r\n"
               "'Warning_Over_Temperature\r\n'Error_Over_temperature"},
        {"register bits need the generic bit", 1, "<< ", traceFrame(0xC1, 8, {0, 0, 0x04, 0, 0, 0, 0, 0}), 0x41, "",
         kRx + "Id=00C1, Rtr=00, Data= 00 00 04 00 00 00 00 00"},
        {"power-loss bits", 1, "<< ", traceFrame(0xC1, 8, {0x01, 0xFF, 0x01, 0, 0x01, 0x41, 0, 0}), 0x41, "",
         kRx + "Id=00C1, Rtr=00, Data= 01 FF 01 00 01 41 00 00    'Manufacture_Motor_Algorithm.\r\n'General_error\r\n"
               "'Pvl Mt Encoding Issue\r\n'No Holdup, Replace Battery, ReHome\r\n"
               "'Warning_Undershoot_lXdesired. CALC_setting_must_be_evaluated!"},
        // PDO
        {"receive PDO", 0, ">> ", traceFrame(0x201, 8, {1, 2, 3, 4, 5, 6, 7, 8}), 0x41, "",
         ">> Id=0201, Rtr=00, Data= 01 02 03 04 05 06 07 08    'Pdo1Rx"},
        {"third transmit PDO of another node", 1, "<< ", traceFrame(0x3C5, 6, {0x37, 0x02, 0xFE, 0xFF, 0xFF, 0xFF}), 0x41, "",
         kRx + "Id=03C5, Rtr=00, Data= 37 02 FE FF FF FF" + blanks(10) + "'Pdo3Tx,  -2"},
        {"fourth transmit PDO of the next node", 1, "<< ", traceFrame(0x4C2, 8, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 0x41, "",
         kRx + "Id=04C2, Rtr=00, Data= 01 00 00 00 FF FF FF FF    'Pdo4Tx1,  1,  -1"},
        {"fourth transmit PDO of a lower node", 1, "<< ", traceFrame(0x4C0, 8, {1, 0, 0, 0, 0, 0, 0, 0}), 0x41, "",
         kRx + "Id=04C0, Rtr=00, Data= 01 00 00 00 00 00 00 00    'Pdo4Tx-1"},
        {"fourth transmit PDO of the current node", 1, "<< ", traceFrame(0x4C1, 8, {0x2A, 0x10, 0x27, 0, 0, 0, 0, 0x80}), 0x41, "",
         kRx + "Id=04C1, Rtr=00, Data= 2A 10 27 00 00 00 00 80    'Pdo4Tx0,  2A,  10000,  -8388608,  -5000000"},
        {"fourth transmit PDO, WPL scale", 1, "<< ", traceFrame(0x4C1, 8, {0x2A, 0x10, 0x27, 0, 0, 0, 0, 0x80}), 0x41, "WPL",
         kRx + "Id=04C1, Rtr=00, Data= 2A 10 27 00 00 00 00 80    'Pdo4Tx0,  2A,  10000,  -8388608,  -3000000"},
        // Node guarding, heartbeat, boot-up
        {"boot-up", 1, "<< ", traceFrame(0x705, 1, {0x00}), 5, "",
         kRx + "Id=0705, Rtr=00, Data= 00" + blanks(25) + "'Bootup of Node 05"},
        {"guard request", 0, ">> ", traceFrame(0x705, 0, {}, 1), 5, "",
         ">> Id=0705, Rtr=01, Data=" + blanks(28) + "'Node/Life Guard Request for 05"},
        {"heartbeat pre-operational", 1, "<< ", traceFrame(0x741, 1, {0x7F}), 0x41, "",
         kRx + "Id=0741, Rtr=00, Data= 7F" + blanks(25) + "'NodeGuard Pre-Op of Node 41"},
        {"guard reply operational, toggled", 1, "<< ", traceFrame(0x741, 1, {0x85}), 0x41, "",
         kRx + "Id=0741, Rtr=00, Data= 85" + blanks(25) + "'NodeGuard Operational of Node 41"},
        {"heartbeat stopped", 1, "<< ", traceFrame(0x741, 1, {0x04}), 0x41, "", kRx + "Id=0741, Rtr=00, Data= 04"},
        // Bad and unusual frames
        {"unknown COB-ID", 1, "<< ", traceFrame(0x123, 3, {1, 2, 3}), 0x41, "", kRx + "Id=0123, Rtr=00, Data= 01 02 03"},
        {"extended identifier outside every range", 1, "<< ", traceFrame(0x18FF0041, 2, {1, 2}, 2), 0x41, "",
         kRx + "Id=18FF0041, Rtr=02, Data= 01 02"},
        {"extended identifier in the SDO range", 1, "<< ", traceFrame(0x605, 8, {0x40, 0x41, 0x60, 0, 0, 0, 0, 0}, 2), 5, "",
         kRx + "Id=00000605, Rtr=02, Data= 40 41 60 00 00 00 00 00    'Rd Idx6041h00"},
        {"extended identifier in the emergency range", 1, "<< ", traceFrame(0xC1, 8, {0, 0, 0, 0, 0, 0, 0, 0}, 2), 0x41, "",
         kRx + "Id=000000C1, Rtr=02, Data= 00 00 00 00 00 00 00 00    'No_Error"},
        {"extended boot-up", 1, "<< ", traceFrame(0x741, 1, {0x00}, 2), 0x41, "",
         kRx + "Id=00000741, Rtr=02, Data= 00" + blanks(25) + "'Bootup of Node 41"},
        {"extended remote frame outside every range", 0, ">> ", traceFrame(0x1234567, 0, {}, 3), 5, "",
         ">> Id=01234567, Rtr=03, Data="},
        {"extended guard request", 0, ">> ", traceFrame(0x705, 0, {}, 3), 5, "",
         ">> Id=00000705, Rtr=03, Data=" + blanks(28) + "'Node/Life Guard Request for 05"},
        // Remote frames: named by their identifier, nothing read from the bytes of their record
        {"remote request of a transmit PDO", 0, ">> ", traceFrame(0x181, 0, {}, 1), 0x41, "",
         ">> Id=0181, Rtr=01, Data=" + blanks(28) + "'Pdo1Tx"},
        {"remote receive PDO", 0, ">> ", traceFrame(0x301, 0, {}, 1), 0x41, "", ">> Id=0301, Rtr=01, Data=" + blanks(28) + "'Pdo2Rx"},
        {"remote third transmit PDO with bytes in its record", 0, ">> ", traceFrame(0x3C5, 6, {0x37, 0x02, 0xFE, 0xFF, 0xFF, 0xFF}, 1),
         0x41, "", ">> Id=03C5, Rtr=01, Data= 37 02 FE FF FF FF" + blanks(10) + "'Pdo3Tx"},
        {"remote fourth transmit PDO of the current node", 0, ">> ", traceFrame(0x4C1, 8, {0x2A, 0x10, 0x27, 0, 0, 0, 0, 0x80}, 1),
         0x41, "", ">> Id=04C1, Rtr=01, Data= 2A 10 27 00 00 00 00 80    'Pdo4Tx0"},
        {"remote fourth transmit PDO of the next node", 0, ">> ", traceFrame(0x4C2, 0, {}, 1), 0x41, "",
         ">> Id=04C2, Rtr=01, Data=" + blanks(28) + "'Pdo4Tx1"},
        {"remote guard request with a byte in its record", 0, ">> ", traceFrame(0x741, 1, {0x7F}, 1), 0x41, "",
         ">> Id=0741, Rtr=01, Data= 7F" + blanks(25) + "'Node/Life Guard Request for 41"},
        {"remote frame in the SDO range", 0, ">> ", traceFrame(0x605, 8, {0x40, 0x41, 0x60, 0, 0, 0, 0, 0}, 1), 5, "",
         ">> Id=0605, Rtr=01, Data= 40 41 60 00 00 00 00 00"},
        {"remote frame in the SDO range without bytes", 0, ">> ", traceFrame(0x605, 0, {}, 1), 5, "", ">> Id=0605, Rtr=01, Data="},
        {"remote frame in the emergency range", 0, ">> ", traceFrame(0xC1, 0, {}, 1), 0x41, "", ">> Id=00C1, Rtr=01, Data="},
        {"remote NMT frame", 0, ">> ", traceFrame(0, 2, {0x01, 0x00}, 1), 0x41, "", ">> Id=0000, Rtr=01, Data= 01 00"},
        {"remote frame outside every range", 0, ">> ", traceFrame(0x123, 0, {}, 1), 0x41, "", ">> Id=0123, Rtr=01, Data="},
        {"length above 8", 1, "<< ", traceFrame(0x123, 12, {1, 2, 3, 4, 5, 6, 7, 8}), 0x41, "",
         kRx + "Id=0123, Rtr=00, Data= 01 02 03 04 05 06 07 08    'Len=12, only 8 data bytes in the frame"},
        {"length above 8 on an SDO request", 0, ">> ", traceFrame(0x605, 15, {0x40, 0x41, 0x60, 0, 0, 0, 0, 0}), 5, "",
         ">> Id=0605, Rtr=00, Data= 40 41 60 00 00 00 00 00    'Rd Idx6041h00\r\n'Len=15, only 8 data bytes in the frame"},
        {"length above 8 on a remote PDO", 0, ">> ", traceFrame(0x1C1, 9, {}, 1), 0x41, "",
         ">> Id=01C1, Rtr=01, Data= 00 00 00 00 00 00 00 00    'Pdo1Tx\r\n'Len=9, only 8 data bytes in the frame"},
        {"standard frame with an identifier beyond 16 bits shows its low four digits", 1, "<< ", traceFrame(0x12345, 0, {}), 0x41, "",
         kRx + "Id=2345, Rtr=00, Data="},
    };
    // A new row should not carry a statusword of its own current node: the comment would then
    // depend on the rows traced before it, since only changes against the remembered word are
    // listed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each row, as both values outlive the frame and would otherwise leak into
        // the next row.
        link().glbNodeId = c.nodeId;
        app->st.glbUnitType = QString::fromLatin1(c.unitType);
        // The table leaves out the final line end, so it is added here; line ends between comment
        // lines are part of the expected text.
        EXPECT_EQ(traceOne(c.kind, c.prefix, c.frame), c.expected + "\r\n");
    }
}

// The stamp is printed with five digits before the point and three after it, so 3.5 becomes
// 00003.500. The value 86399.9994 must stay 86399.999 and not be carried up to 86400.000. A kind 0
// line takes the same stamp argument but shows none of it.
TEST_F(TraceLines, TimeStampOnlyOnTraceKindOne)
{
    const CanMsg m = traceFrame(0x123, 1, {0xAA});
    EXPECT_EQ(traceOne(1, "<< ", m, 3.5), "<< 00003.500,  Id=0123, Rtr=00, Data= AA\r\n");
    EXPECT_EQ(traceOne(1, "<< ", m, 86399.9994), "<< 86399.999,  Id=0123, Rtr=00, Data= AA\r\n");
    EXPECT_EQ(traceOne(0, ">> ", m, 3.5), ">> Id=0123, Rtr=00, Data= AA\r\n");
}

// The first statusword shows its state alone; later ones show the state only if it changed, then
// the changed bits from high to low, with NOT for a bit that went off. From 0237h to 0637h only
// bit 10 differs. From 0637h to 0240h bits 0 to 2, 5 and 6 differ as well, but they are covered by
// the state name, so just bits 10 and 4 are listed.
TEST_F(TraceLines, StatuswordOfTransmitPdosListsStateAndChangedBits)
{
    // The mode shown in the main window and the option word choose some bit names, so they are
    // fixed here to keep the wording stable through the steps.
    f1().Text6061->setText(QStringLiteral("3, Profile Velocity Mode"));
    link().glbNodeId = 0x41;
    app->st.glbFactoryConfig = 0x20;
    app->st.glbUnitType = "Hybrid";
    struct Step {
        uint32_t id;
        // An initializer_list only refers to its numbers. They live as long as the steps array
        // because it is brace-initialised in place; a Step copied out of a temporary would be left
        // pointing at dead storage.
        std::initializer_list<int> data;
        int msgType;
        QString comment;
    };
    // The order matters, as one remembered word serves the first three transmit PDOs of the
    // current node: 0240h arrives in 2C1h, so the same word in 1C1h shows no change. Frames that
    // must be ignored are checked by the step after them. Had the remote frame's 0637h been taken
    // in, the last step would list bit 10 as gone; had the other node's 0040h been, the 2C1h step
    // would list bit 9.
    const Step steps[] = {
        // first statusword: its state, no bits
        {0x1C1, {0x37, 0x02}, 0, "'Pdo1Tx,  Operation Enabled"},
        // bit 10 changed, same state
        {0x1C1, {0x37, 0x06}, 0, "'Pdo1Tx,  Bit10 = Target Reached"},
        // another node: not decoded
        {0x1C2, {0x40, 0x00}, 0, "'Pdo1Tx"},
        {0x2C1, {0x40, 0x02, 0x10, 0x27, 0, 0}, 0,
         "'Pdo2Tx,  Switch On Disabled, Bit10 = Target Reached, NOT, Bit4  = Voltage Enabled, NOT,  10000"},
        // nothing changed
        {0x1C1, {0x40, 0x02}, 0, "'Pdo1Tx"},
        // a remote request carries no statusword, whatever its record holds
        {0x1C1, {0x37, 0x06}, 1, "'Pdo1Tx"},
        {0x3C1, {0x90, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0,
         "'Pdo3Tx,  Not ready to Switch On, Bit9  = Remote, NOT, Bit7  = Warning, Bit4  = Voltage Enabled,  -1"},
    };
    for (const Step& s : steps) {
        // The length comes from the list itself, so these frames never claim bytes they do not
        // have.
        const CanMsg m = traceFrame(s.id, static_cast<int>(s.data.size()), s.data, s.msgType);
        const QString line = traceOne(1, "<< ", m);
        // Keeps the part from the first apostrophe on and drops the final CR LF, leaving the
        // comment without stamp, identifier and data.
        const QString comment = line.mid(line.indexOf(u'\'')).chopped(2);
        EXPECT_EQ(comment, s.comment) << line.toStdString();
    }
}

// Traces two statuswords per case and checks the second comment only. Both words of a pair have
// the same state, so no state name appears and the comment holds just the bits that differ: 0237h
// to 3237h changes bits 13 and 12, listed in that order.
TEST_F(TraceLines, StatuswordBitTextsFollowTheShownModeAndTheUnit)
{
    link().glbNodeId = 0x41;
    struct Case {
        // Chooses the names of bits 10, 12 and 13. An empty text gives OMS for bit 12, just as the
        // torque and interpolated modes do.
        const char* mode; // as the main window shows it
        // With 20h set, bit 8 is called MS; without it, AbsRefLost.
        int factoryConfig;
        // Names bit 14: Locked Rotor for ZRK_Closed_Loop, MS for WPL.
        const char* unitType;
        int from, to;     // statuswords of two transmit PDOs in a row
        QString comment;  // of the second
    };
    // Some pairs run in both directions to show the NOT that marks a bit going off. Bit 8 under
    // the name MS is the exception: its text is the same whether the bit comes or goes.
    const Case cases[] = {
        {"3, Profile Velocity Mode", 0, "", 0x0237, 0x1237, "'Pdo1Tx,  Bit12 = Speed is 0"},
        {"3, Profile Velocity Mode", 0, "", 0x1237, 0x0237, "'Pdo1Tx,  Bit12 = Speed is 0, NOT"},
        {"3, Profile Velocity Mode", 0, "", 0x0237, 0x2237, "'Pdo1Tx,  Bit13 = Max Slippage Reached"},
        {"1, Profile Position Mode", 0, "", 0x0237, 0x1237, "'Pdo1Tx,  Bit12 = Set-point Ack"},
        {"-4, Manual EncoderIn Mode", 0, "", 0x0237, 0x1237, "'Pdo1Tx,  Bit12 = Set-point Ack"},
        {"6, Homing Mode", 0, "", 0x0237, 0x3237, "'Pdo1Tx,  Bit13 = Homing Error, Bit12 = Homing Attained"},
        {"4, Torque Profile Mode", 0, "", 0x0237, 0x1237, "'Pdo1Tx,  Bit12 = OMS"},
        {"7, Interpolated Position Mode", 0, "", 0x0237, 0x1237, "'Pdo1Tx,  Bit12 = OMS"},
        {"8, Cyclic Sync Position Mode", 0, "", 0x0237, 0x0637, "'Pdo1Tx,  Bit10 = reserved"},
        {"8, Cyclic Sync Position Mode", 0, "", 0x0237, 0x1237, "'Pdo1Tx,  Bit12 = Target Position Used"},
        {"", 0, "", 0x0237, 0x1237, "'Pdo1Tx,  Bit12 = OMS"},
        // bit 8 by the factory option word
        {"3, Profile Velocity Mode", 0x20, "", 0x0237, 0x0337, "'Pdo1Tx,  Bit8  = MS"},
        {"3, Profile Velocity Mode", 0x20, "", 0x0337, 0x0237, "'Pdo1Tx,  Bit8  = MS"},
        {"3, Profile Velocity Mode", 0x00, "", 0x0237, 0x0337, "'Pdo1Tx,  Bit8  = AbsRefLost"},
        {"3, Profile Velocity Mode", 0x00, "", 0x0337, 0x0237, "'Pdo1Tx,  Bit8  = AbsRefLost, NOT"},
        // bit 14 by the unit type
        {"3, Profile Velocity Mode", 0, "ZRK_Closed_Loop", 0x0237, 0x4237, "'Pdo1Tx,  Bit14 = Locked Rotor"},
        {"3, Profile Velocity Mode", 0, "ZRK_Closed_Loop", 0x4237, 0x0237, "'Pdo1Tx,  Bit14 = Locked Rotor, NOT"},
        {"3, Profile Velocity Mode", 0, "WPL", 0x0237, 0x4237, "'Pdo1Tx,  Bit14 = MS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + QString::number(c.from, 16).toStdString() + " -> " +
                     QString::number(c.to, 16).toStdString());
        // The bit names follow the text in this field, so setting it is enough; no drive has to be
        // switched to the mode.
        f1().Text6061->setText(QString::fromLatin1(c.mode));
        app->st.glbFactoryConfig = c.factoryConfig;
        app->st.glbUnitType = QString::fromLatin1(c.unitType);
        // Sets the remembered word for the pair. Its own comment is not checked, because it
        // depends on where the previous case ended. The low byte goes first: 1237h is sent as 37
        // 12.
        traceOne(1, "<< ", traceFrame(0x1C1, 2, {c.from & 0xFF, c.from >> 8}));
        const QString line = traceOne(1, "<< ", traceFrame(0x1C1, 2, {c.to & 0xFF, c.to >> 8}));
        // The comment must match as a whole, so a bit named without having changed fails the case
        // as surely as a missing one; the full line is printed with the failure.
        EXPECT_EQ(line.mid(line.indexOf(u'\'')).chopped(2), c.comment) << line.toStdString();
    }
}
