// The PDO window on the simulated drive: the slider and captions, the four grids and their cell
// requests, the RxPDO frame and the remote request built from the mapping and sent on the next
// turn (or ended by closing the window), the checks made before a frame goes out, and the monitor
// caption, board and help.
#include <QKeyEvent>
#include <QPushButton>

#include "app/form16.h"
#include "register_fixture.h"
#include "sim/cia301/pdo.h"
#include "windows/profile/form8.h"

namespace {

// Works the PDO window as a user would and checks three places for the result: the window's boxes,
// the simulated drive's object dictionary and the frames on the bus. A click on a send button
// builds a frame from the grid cells into editable boxes and tags the button "W"; the next turn
// checks those boxes, sends the frame and clears the tag. The tests therefore click, drain the
// frames sent so far, run a turn and look at what that turn sent. Moving the slider or clicking
// Read empties the grids, and a later turn fills them from the drive.
struct PdoWindow : RegisterFixture {
    Form8* w = nullptr;
    RecordingTrace trace;
    std::vector<CanMsg> fromDrive;

    void SetUp() override
    {
        RegisterFixture::SetUp();
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("Cmd1DisplayPDOs")));
        w = &app->forms.as<Form8>(8);
        ASSERT_TRUE(w->isVisible());
        link().setTraceSink(&trace);
        // Keeps a copy of each frame passing through the filter; returning true lets the frame go
        // on to the program, so recording changes nothing on the bus.
        bus.replyFilter = [this](CanMsg& m) {
            fromDrive.push_back(m);
            return true;
        };
    }
    // Runs n refreshes of window 8, the step in which a prepared frame goes out and the cells are
    // read from the drive.
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(8);
    }
    // Empties the box first, so that the typed keys replace the old text instead of joining it,
    // and ends with Enter, which is what commits a cell.
    static void retype(QLineEdit* box, const QString& text)
    {
        box->clear();
        TypeKeys(box, text);
        PressEnter(box);
    }
    // Frames the program sent that are no SDO requests.
    std::vector<CanMsg> frames()
    {
        std::vector<CanMsg> out;
        // Taking the sent frames also empties the record, so a bare call to frames() before a turn
        // discards earlier traffic. 641h is 600h plus the drive's node 41h, the identifier of SDO
        // requests.
        for (const CanMsg& m : takeSent())
            if (uint32_t{m.ID} != 0x641u) out.push_back(m);
        return out;
    }
    // Sets a PDO mapping straight in the drive, past the window: sub 0 gets the count and the
    // entries follow from sub 1, so two entries give sub 0 = 2 and fill subs 1 and 2. The window
    // shows the new mapping after its next turn.
    void map(uint32_t object, std::initializer_list<uint32_t> entries)
    {
        drive->od().set(object, 0, static_cast<uint32_t>(entries.size()));
        int i = 1;
        for (uint32_t e : entries) drive->od().set(object, i++, e);
    }
};

// The slider's value is added to the base object numbers, so 2 leads from 1400h to 1402h and from
// 1A00h to 1A02h, while the captions count from one and say RxPdo3. Moving it empties the cells
// and tags them "R", and the next turn reads the newly addressed objects.
TEST_F(PdoWindow, SliderAddressesThePdoAndItsVersionLimit)
{
    EXPECT_EQ(w->LabelRxPdoComm[0]->text(), QStringLiteral("Idx1400h.0"));
    EXPECT_EQ(w->SliderPdoNum->maximum(), 3) << "V7.23.4";
    turn();
    EXPECT_EQ(w->Text1400h_PdoConsumComm[1]->text(), QStringLiteral("00000241"));
    w->SliderPdoNum->setValue(2);
    EXPECT_EQ(w->LabelRxPdoComm[5]->text(), QStringLiteral("Idx1402h.5"));
    EXPECT_EQ(w->LabelRxPdoMap[8]->text(), QStringLiteral("Idx1602h.8"));
    EXPECT_EQ(w->LabelTxPdoComm[1]->text(), QStringLiteral("Idx1802h.1"));
    EXPECT_EQ(w->LabelTxPdoMap[0]->text(), QStringLiteral("Idx1A02h.0"));
    EXPECT_EQ(w->Label13->text(), QStringLiteral("Consumer RxPdo3"));
    EXPECT_EQ(w->Label14->text(), QStringLiteral("Producer TxPdo3"));
    EXPECT_EQ(w->Text1400h_PdoConsumComm[1]->text(), QString()) << "the grids are cleared";
    EXPECT_EQ(Tag(w->Text1A00h_PdoProduceMap[8]), QStringLiteral("R"));
    turn();
    // The third RxPDO answers with 400h plus node 41h, where the first had 200h plus 41h, which
    // proves that the cell was read from 1402h and not from 1400h.
    EXPECT_EQ(w->Text1400h_PdoConsumComm[1]->text(), QStringLiteral("00000441"));
    EXPECT_EQ(w->Text1800h_PdoProduceComm[2]->text(), QStringLiteral("255"));

    // The version is compared as text.
    struct Case {
        const char* version;
        int maximum;
    };
    // Character order decides: "V7.2" ranks above "V7.14_9" because '2' follows '1', although 14
    // is the larger number. "V7.14_8" falls just short of the limit and "V7.14_9" reaches it.
    for (const Case c : {Case{"V7.14_8", 2}, Case{"V7.14_9", 3}, Case{"V7.2", 3}, Case{"V6.99", 2}, Case{"V7.23.57", 3}}) {
        w->hide();
        // Puts the maximum back to 2 while the window is hidden, so that a 3 seen after show()
        // comes from this case's version and not from the case before.
        w->SliderPdoNum->setMaximum(2);
        app->st.glbVersion = QString::fromLatin1(c.version);
        w->show();
        EXPECT_EQ(w->SliderPdoNum->maximum(), c.maximum) << c.version;
    }
    // A version read while the window is open counts when the window is next activated.
    w->hide();
    w->SliderPdoNum->setMaximum(2);
    app->st.glbVersion = QString();
    w->show();
    EXPECT_EQ(w->SliderPdoNum->maximum(), 2);
    app->st.glbVersion = QStringLiteral("V7.23.57");
    // The window is already open, so no show event would come; the activation is sent by hand to
    // make it look at the version again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    EXPECT_EQ(w->SliderPdoNum->maximum(), 3);
}

// Types into several cells before a single turn, so that one list of requests shows which were
// written and which were left out. Sub 4 of the communication objects is neither read nor written,
// which is why text placed there survives the turn.
TEST_F(PdoWindow, CellsAreWrittenOnEnterAndReadBackSubFourNever)
{
    turn();
    sdo();
    retype(w->Text1800h_PdoProduceComm[5], QStringLiteral("100"));
    retype(w->Text1600h_PdoConsumMap[2], QStringLiteral("607a0020"));
    retype(w->Text1400h_PdoConsumComm[3], QStringLiteral("12345678901234"));
    EXPECT_EQ(w->Text1400h_PdoConsumComm[3]->text(), QStringLiteral("12345678901")) << "cut to 11 characters";
    // These digits would pass as hexadecimal, but this cell takes a decimal number, unlike the
    // mapping cell above. No write follows, and the turn puts the drive's 255 back over the text.
    retype(w->Text1400h_PdoConsumComm[2], QStringLiteral("abc"));
    w->Text1400h_PdoConsumComm[4]->setText(QStringLiteral("typed"));
    turn();
    const QStringList req = sdo();
    EXPECT_EQ(drive->od().get(0x1805, 0), 0u);
    EXPECT_EQ(drive->od().get(0x1800, 5), 100u);
    EXPECT_EQ(w->Text1800h_PdoProduceComm[5]->text(), QStringLiteral("100"));
    EXPECT_EQ(drive->od().get(0x1600, 2), 0x607A0020u);
    EXPECT_EQ(w->Text1600h_PdoConsumMap[2]->text(), QStringLiteral("607A0020"));
    // The cell's 100 is decimal and travels as 0064h in a 16-bit object; the mapping entry is
    // typed in hexadecimal and travels digit for digit.
    EXPECT_TRUE(req.contains(QStringLiteral("W1800.5=0064")));
    EXPECT_TRUE(req.contains(QStringLiteral("W1600.2=607A0020")));
    EXPECT_FALSE(req.filter(QStringLiteral("W1400.2")).size()) << "a non-numeric entry is dropped";
    EXPECT_EQ(w->Text1400h_PdoConsumComm[2]->text(), QStringLiteral("255"));
    EXPECT_EQ(req.filter(QStringLiteral("1400.4")).size(), 0);
    EXPECT_EQ(req.filter(QStringLiteral("1800.4")).size(), 0);
    EXPECT_EQ(w->Text1400h_PdoConsumComm[4]->text(), QStringLiteral("typed"));
    // An aborted read shows the abort value.
    drive->od().remove(0x1A00, 3);
    turn();
    EXPECT_EQ(w->Text1A00h_PdoProduceMap[3]->text(), QStringLiteral("0001E240"));
    // Read clears the grids; the next turn fills them again.
    ClickWidget(w->Cmd500xh0Read);
    EXPECT_EQ(w->Text1800h_PdoProduceComm[5]->text(), QString());
    turn();
    EXPECT_EQ(w->Text1800h_PdoProduceComm[5]->text(), QStringLiteral("100"));
}

// Follows one RxPDO all the way: mapping in the drive, grid cells, prepared boxes, frame on the
// bus, objects in the drive. The turn after map() is needed because the click builds the frame
// from the cells, not from the drive.
TEST_F(PdoWindow, RxPdoFrameFromTheMappingIsSentAndTakenByTheDrive)
{
    map(0x1600, {0x60400010, 0x607A0020});
    turn();
    // The click switches the first value to decimal, so its "15" becomes 0Fh; the second value
    // stays hexadecimal.
    ClickWidget(w->LabelRxPdoScale[1]);
    EXPECT_EQ(w->LabelRxPdoScale[1]->text(), QStringLiteral("d"));
    w->TextRxPdoToUnit[1]->setText(QStringLiteral("15"));
    w->TextRxPdoToUnit[2]->setText(QStringLiteral("12345678"));
    ClickWidget(w->CmdSendPdo1);
    // Boxes 0 to 7 hold the data bytes, box 8 the identifier and box 9 the length, all in decimal.
    // The low byte comes first: 15 fills two bytes as 15, 0, and 12345678h follows as 78h, 56h,
    // 34h, 12h, shown as 120, 86, 52, 18. The identifier 241h shows as 577, and 2 + 4 bytes make
    // the length 6.
    const char* expected[] = {"15", "0", "120", "86", "52", "18", "0", "0", "577", "6"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w->TextPdoRx[i]->text(), QString::fromLatin1(expected[i])) << i;
    EXPECT_EQ(Tag(w->CmdSendPdo1), QStringLiteral("W"));
    frames();
    trace.frames.clear();
    // PDOs are exchanged in the Operational state alone, so without this the drive would not apply
    // the frame.
    drive->setNmtState(sim::NmtState::Operational);
    turn();
    const std::vector<CanMsg> sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x241u);
    EXPECT_EQ(int{sent[0].LEN}, 6);
    EXPECT_EQ(int{sent[0].MSGTYPE}, 0);
    const uint8_t data[] = {0x0F, 0x00, 0x78, 0x56, 0x34, 0x12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(int{sent[0].DATA[i]}, int{data[i]}) << i;
    bool traced = false;
    for (const auto& e : trace.frames) traced |= uint32_t{e.msg.ID} == 0x241u && e.prefix == QStringLiteral(">> ");
    EXPECT_TRUE(traced);
    EXPECT_EQ(drive->od().get(0x607A, 0), 0x12345678u) << "the drive applied the mapped values";
    EXPECT_EQ(drive->find<sim::TransmitPdos>()->rpdosApplied, 1);
    EXPECT_EQ(Tag(w->CmdSendPdo1), QString());
    turn();
    EXPECT_TRUE(frames().empty()) << "sent once";
}

// Fills the cells directly and runs no turn between the cases, since a turn would read the drive's
// mapping back over them.
TEST_F(PdoWindow, MappedEntriesFillTheFrameByTheirWholeBytes)
{
    struct Case {
        const char* name;
        std::vector<const char*> entries;
        const char* count;
        std::vector<const char*> values;
        std::vector<int> bytes;
    };
    // The last two hex digits of an entry are its length in bits, and each entry takes that length
    // divided by 8, rounded down. In the second case 0Ch is 12 bits and gives one byte, so ABC is
    // cut to BC; 1 bit gives none; "na" counts as an entry but adds nothing; and 10h is 16 bits,
    // so 0304 gives 04, 03. The frame is 3 bytes long.
    const Case cases[] = {
        {"two 32-bit entries fill the frame", {"60FF0020", "607A0020"}, "2", {"11223344", "55667788"},
         {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}},
        {"12 bits give 1 byte, 1 bit none, na skipped", {"2000000C", "20000001", "na", "60400010"}, "4",
         {"ABC", "1", "FFFF", "0304"}, {0xBC, 0x04, 0x03}},
        {"eight 8-bit entries", {"20000008", "20000008", "20000008", "20000008", "20000008", "20000008", "20000008",
                                 "20000008"}, "8", {"1", "2", "3", "4", "5", "6", "7", "8"}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    turn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 1; i <= 8; ++i) {
            const int k = i - 1;
            w->Text1600h_PdoConsumMap[i]->setText(k < static_cast<int>(c.entries.size()) ? QString::fromLatin1(c.entries[k])
                                                                                         : QString());
            w->TextRxPdoToUnit[i]->setText(k < static_cast<int>(c.values.size()) ? QString::fromLatin1(c.values[k])
                                                                                 : QStringLiteral("0"));
        }
        w->Text1600h_PdoConsumMap[0]->setText(QString::fromLatin1(c.count));
        ClickWidget(w->CmdSendPdo1);
        EXPECT_EQ(w->TextPdoRx[9]->text().toInt(), static_cast<int>(c.bytes.size()));
        // Bytes past the frame's length must read 0, so nothing of a longer frame from an earlier
        // case may remain.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(w->TextPdoRx[i]->text().toInt(), i < static_cast<int>(c.bytes.size()) ? c.bytes[i] : 0) << i;
        // Withdraws the prepared frame, as no turn runs here to send it.
        SetTag(w->CmdSendPdo1, QString());
    }
}

// A mapping that the frame cannot carry as it stands is refused, on both paths, before anything
// is prepared: no count cut to 8, no object cut to 32 bits, no frame cut to 8 bytes.
TEST_F(PdoWindow, MappingsThatDoNotFitAFrameAreRefusedAndNothingIsSent)
{
    struct Case {
        const char* name;
        bool remote;
        std::vector<const char*> entries;
        const char* count;
        const char* says;
    };
    // The grid has eight entry cells, so eight entries are all it can show; the count cell alone
    // claims 9 or 200.
    const std::vector<const char*> nine8Bit(8, "20000008");
    // Lengths are summed in bytes: three times 20h bits is 3 x 4 = 12, and 40h with 10h is 8 + 2 =
    // 10. The same pair gives different messages on the two paths: a data frame needs a value for
    // each entry and stops at the 64-bit one, while a remote request carries no values and fails
    // on the total.
    const Case cases[] = {
        {"a count above 8", false, nine8Bit, "9", "mapping count 9 is above 8"},
        {"a count above 8, remote", true, nine8Bit, "200", "mapping count 200 is above 8"},
        {"a 64-bit entry", false, {"20000040", "60400010"}, "2", "entry 1 (20000040) is longer than 32 bits"},
        {"three 32-bit entries", false, {"60FF0020", "607A0020", "60810020"}, "3", "take 12 bytes, more than 8"},
        {"a 64-bit and a 16-bit entry, remote", true, {"20000040", "60400010"}, "2", "take 10 bytes, more than 8"},
    };
    turn();
    drive->setNmtState(sim::NmtState::Operational);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& map = c.remote ? w->Text1A00h_PdoProduceMap : w->Text1600h_PdoConsumMap;
        for (int i = 1; i <= 8; ++i)
            map[i]->setText(i <= static_cast<int>(c.entries.size()) ? QString::fromLatin1(c.entries[i - 1]) : QString());
        map[0]->setText(QString::fromLatin1(c.count));
        QPushButton* button = c.remote ? w->CmdSendPdo1AutoRtr : w->CmdSendPdo1;
        const QString lengthBefore = (c.remote ? w->TextPdo1TxAutoRtr[1] : w->TextPdoRx[9])->text();
        // The dialogs pile up over the cases, so each case compares with the count before its own
        // click.
        const size_t boxes = dialogs.boxes.size();
        ClickWidget(button);
        ASSERT_EQ(dialogs.boxes.size(), boxes + 1);
        EXPECT_EQ(dialogs.boxes.back().title, QStringLiteral("PDOs"));
        EXPECT_TRUE(dialogs.boxes.back().prompt.contains(QString::fromLatin1(c.says))) << dialogs.boxes.back().prompt.toStdString();
        EXPECT_TRUE(dialogs.boxes.back().prompt.contains(QStringLiteral("Nothing was sent")));
        EXPECT_EQ(Tag(button), QString());
        EXPECT_EQ((c.remote ? w->TextPdo1TxAutoRtr[1] : w->TextPdoRx[9])->text(), lengthBefore) << "nothing prepared";
        frames();
        turn();
        EXPECT_TRUE(frames().empty()) << "nothing sent";
    }
}

// Covers the second check, made by the turn on the boxes as they stand then: the click prepares a
// sound frame, and the box is spoiled afterwards, as a user could do before it goes out. The
// highest identifier is 7FFh, 2047, so 2048 and &H800 are the same first value beyond it.
TEST_F(PdoWindow, FramesThatDoNotFitAreRefusedWithAMessage)
{
    struct Case {
        const char* name;
        bool remote;
        int box; // TextPdoRx index, or TextPdo1TxAutoRtr index for remote requests
        const char* text;
    };
    const Case cases[] = {
        {"identifier above 7FFh", false, 8, "2048"},
        {"identifier in hexadecimal above 7FFh", false, 8, "&H800"},
        {"negative identifier", false, 8, "-1"},
        {"identifier no number", false, 8, "x41"},
        {"length above 8", false, 9, "9"},
        {"negative length", false, 9, "-1"},
        {"byte above 255", false, 3, "256"},
        {"negative byte", false, 0, "-5"},
        {"byte no number", false, 7, "1e"},
        {"byte with a fraction", false, 2, "1.5"},
        {"remote identifier above 7FFh", true, 0, "4096"},
        {"remote length above 8", true, 1, "12"},
        {"remote length no number", true, 1, ""},
    };
    turn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* button = c.remote ? w->CmdSendPdo1AutoRtr : w->CmdSendPdo1;
        // Preparing anew also overwrites the bad text left by the case before, so each case has
        // one wrong box.
        ClickWidget(button);
        (c.remote ? w->TextPdo1TxAutoRtr[c.box] : w->TextPdoRx[c.box])->setText(QString::fromLatin1(c.text));
        frames();
        // Counted after the click, so that the one new message is known to come from the turn.
        const size_t boxes = dialogs.boxes.size();
        turn();
        EXPECT_TRUE(frames().empty()) << "nothing sent";
        ASSERT_EQ(dialogs.boxes.size(), boxes + 1);
        EXPECT_EQ(dialogs.boxes.back().title, QStringLiteral("PDOs"));
        EXPECT_TRUE(dialogs.boxes.back().prompt.contains(QStringLiteral("Nothing was sent")));
        // A refused frame is withdrawn too; with the tag left standing, the following turns would
        // try it again.
        EXPECT_EQ(Tag(button), QString());
    }
    // A COB-ID cell without a hexadecimal ending prepares nothing.
    w->Text1400h_PdoConsumComm[1]->setText(QStringLiteral("zz"));
    const size_t boxes = dialogs.boxes.size();
    ClickWidget(w->CmdSendPdo1);
    EXPECT_EQ(dialogs.boxes.size(), boxes + 1);
    EXPECT_EQ(Tag(w->CmdSendPdo1), QString());
}

// A remote request names an identifier and a length but carries no data; the drive answers with a
// data frame of the same identifier. Both frames are checked: the request as sent, and the answer
// among the recorded replies.
TEST_F(PdoWindow, RemoteRequestMakesTheDriveSendItsTpdo)
{
    drive->setNmtState(sim::NmtState::Operational);
    turn();
    ClickWidget(w->CmdSendPdo1AutoRtr);
    EXPECT_EQ(w->TextPdo1TxAutoRtr[0]->text(), QStringLiteral("449")); // 1C1h
    EXPECT_EQ(w->TextPdo1TxAutoRtr[1]->text(), QStringLiteral("2"));
    frames();
    fromDrive.clear();
    turn();
    const std::vector<CanMsg> sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x1C1u);
    EXPECT_EQ(int{sent[0].MSGTYPE}, 1);
    EXPECT_EQ(int{sent[0].LEN}, 2);
    link().SdoReadIndex(0x1000, 0, false); // the bus runs on
    bool answered = false;
    // The answer must be a data frame whose two bytes, low byte first, equal the statusword 6041h
    // that the drive holds.
    for (const CanMsg& m : fromDrive)
        if (uint32_t{m.ID} == 0x1C1u && !m.isRemote() && m.LEN == 2 &&
            (m.DATA[0] | (m.DATA[1] << 8)) == static_cast<int>(drive->od().read(0x6041, 0)))
            answered = true;
    EXPECT_TRUE(answered);
    // A TPDO switched off (bit 31) is not sent on a remote request.
    drive->od().set(0x1800, 1, 0x800001C1u);
    fromDrive.clear();
    ClickWidget(w->CmdSendPdo1AutoRtr);
    turn();
    link().SdoReadIndex(0x1000, 0, false);
    for (const CanMsg& m : fromDrive) EXPECT_NE(uint32_t{m.ID}, 0x1C1u);
}

TEST_F(PdoWindow, SendEndsWithTheWindowMonitorBoardAndHelp)
{
    turn();
    ClickWidget(w->CmdSendPdo1);
    w->hide();
    frames();
    turn();
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(Tag(w->CmdSendPdo1), QString()) << "closing the window withdrew the request";
    w->show();
    turn();
    EXPECT_TRUE(frames().empty()) << "nor is it sent on the next opening";

    // The monitor starts switched on, so the first click turns it off.
    ClickWidget(w->CmdPdoMonitorOnOff);
    EXPECT_EQ(w->CmdPdoMonitorOnOff->text(), QStringLiteral("Pdo_Monitor_Is_Off"));
    ClickWidget(w->CmdPdoMonitorOnOff);
    EXPECT_EQ(w->CmdPdoMonitorOnOff->text(), QStringLiteral("Pdo_Monitor_Is_On"));
    w->RichTextBox8_MsgBd->setPlainText(QStringLiteral("old"));
    ClickWidget(w->CmdClearScreen8MsgBd);
    EXPECT_TRUE(w->RichTextBox8_MsgBd->toPlainText().isEmpty());

    struct Case {
        int button;
        const char* fact;
        int width, height;
    };
    // The six buttons share one help window, which takes a new text and size for each. Sizes are
    // in twips, 1440 to the inch, so a width of 8640 is 6 inches.
    const Case cases[] = {{0, "60410010", 6330, 6435}, {1, "1005h", 8640, 3675}, {2, "34", 9600, 6105},
                          {3, "0XXX01C1", 6315, 6015}, {4, "252", 8940, 4860}, {5, "remote request", 8940, 4860}};
    auto& help = app->forms.as<Form16>(16);
    for (const Case& c : cases) {
        ClickWidget(w->helpButtons[c.button]);
        EXPECT_TRUE(help.helpText().contains(QString::fromLatin1(c.fact))) << c.button;
        EXPECT_EQ(help.outerWidthTwips(), c.width);
        EXPECT_EQ(help.outerHeightTwips(), c.height);
    }
}

} // namespace
