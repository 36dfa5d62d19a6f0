// The multiturn register window on the simulated drive: row addresses, identity texts, the CRC
// checks, the decoders, the multiturn counter, the command buttons and the help buttons.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "app/colours.h"
#include "app/form16.h"
#include "fixture.h"
#include "link/valuehelpers.h"
#include "sim/multiturn/pvl.h"
#include "windows/multiturn/form34.h"

namespace {

// Opens the multiturn window through the main window's button, changes sensor registers or drive
// objects, runs one pass with turn() and checks the row texts, captions and colours. Registers are
// reached through the sensor model or through their mirror in object 5500h. The CRC, counter,
// synchronization and status results are worked out from what the pass has read, so a change in
// the drive shows only after another turn(). Clicks and entries likewise wait for the pass, which
// sends pending writes before it reads.
struct MultiturnTest : ProgramFixture {
    // Points into the simulated drive, which owns the sensor; it is set in SetUp() once the drive
    // exists.
    sim::PvlSensor* sensor = nullptr;
    void SetUp() override
    {
        ProgramFixture::SetUp();
        sensor = drive->find<sim::PvlSensor>();
        // A fatal failure in SetUp() keeps the test body from running, so no test uses a null
        // sensor.
        ASSERT_NE(sensor, nullptr);
        openPort();
        f1().show();
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("Cmd1_MultiturnPvl")));
        // Opening the port and the window may have sent messages; they are dropped here so that a
        // test counts its own.
        takeSent();
    }
    Form34& form() { return app->forms.as<Form34>(34); }
    void turn() { app->forms.runTurn(34); }
    QLineEdit* cell(int k) { return form().grid->TextOfIndex[k]; }
    QString caption(int k) { return form().grid->LabelOfIdx[k]->text(); }
    uint32_t colourOf(int k) { return BackColourOf(cell(k)); }
    // Unlike a count by index alone, this one compares the sub-index too, because the sensor's
    // registers share the index 5500h.
    int uploads(const std::vector<CanMsg>& sent, uint32_t index, int sub)
    {
        int n = 0;
        for (const CanMsg& m : sent)
            n += m.ID == 0x641 && m.DATA[0] == 0x40 && m.DATA[1] == (index & 0xFF) && m.DATA[2] == (index >> 8) &&
                 m.DATA[3] == sub;
        return n;
    }
};

} // namespace

// In CANopen, sub-index 0 of such an object holds its entry count, so register 00h cannot be read
// there. It is mirrored at sub-index 12h, which in turn moves register 12h to 13h. The other
// registers in the table are at the sub-index equal to their number, and the address label names
// the register, not the sub-index.
TEST_F(MultiturnTest, RowsReadTheSensorRegistersAtTheirMirrorSubIndices)
{
    ASSERT_TRUE(form().isVisible());
    turn();
    const auto sent = takeSent();
    struct Case {
        int row;
        const char* address;
        uint32_t index;
        int sub;
    };
    const Case cases[] = {
        {0, "Idx5500h.00", 0x5500, 0x12}, {1, "Idx5500h.01", 0x5500, 0x01}, {10, "Idx5500h.0A", 0x5500, 0x0A},
        {15, "Idx5500h.0F", 0x5500, 0x0F}, {16, "Idx5500h.10", 0x5500, 0x10}, {37, "Idx5500h.12", 0x5500, 0x13},
        {39, "Idx5001h.1", 0x5001, 1},     {40, "Idx5164h.1", 0x5164, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form().grid->LabelIdx[c.row]->text(), c.address);
        // One request per pass: a row read twice would fail as well as a row left out.
        EXPECT_EQ(uploads(sent, c.index, c.sub), 1) << c.address;
    }
    EXPECT_EQ(uploads(sent, 0x5500, 0x00), 0) << "register 00h is not at sub-index 0";
    EXPECT_EQ(form().grid->rowCount(), 41);
    EXPECT_EQ(cell(24)->text(), "4141");
    EXPECT_EQ(cell(0)->text(), "00");
    EXPECT_EQ(cell(37)->text(), "20");
}

TEST_F(MultiturnTest, RegisterRowsStandUnderTheirHeadings)
{
    // The layout has to be settled before positions are compared.
    QApplication::processEvents();
    // Gives the first label whose text matches exactly, spaces included, or nullptr, which the
    // callers check for.
    const auto labelWithText = [&](const char* text) -> QLabel* {
        for (QLabel* l : form().findChildren<QLabel*>())
            if (l->text() == QString::fromLatin1(text)) return l;
        return nullptr;
    };
    struct Case {
        const char* heading;
        int firstRow;
    };
    const Case cases[] = {
        {"Interface and Hall Signal Processing", 0},
        {"Battery Monitor, Bias, ans Oscillators", 3},
        {"Miscellaneous", 4},
        {"CRC Configuration (inverted)", 6},
        {"Multiturn Counter: Current Count", 7},
        {"CRC Counter (inverted)", 12},
        {"Synchronization Bits  (IIC slave mode read only)", 13},
        {"Chip Release (IIC slave mode read only)", 15},
        {"Status Register (IIC slave mode only)", 16},
        {"Command Register (IIC slave mode write only)", 17},
        {"Timken Side", 26},
        {"Pvl Side", 27},
        {"Write to Pvl Related", 20},
        {"Read from Pvl Related", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        QLabel* h = labelWithText(c.heading);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->isVisible());
        QLabel* address = form().grid->LabelIdx[c.firstRow];
        // The heading has to end above the row, with a gap smaller than the height of the address
        // label, so no other row fits between them. geometry() is relative to the parent, so this
        // holds for labels that share one.
        EXPECT_LT(h->geometry().bottom(), address->geometry().top());
        EXPECT_LT(address->geometry().top() - h->geometry().bottom(), address->height()) << "right above the row";
    }
    for (const char* caption : {"Multiturn Registers Map", "+", "--", "Vs"}) EXPECT_NE(labelWithText(caption), nullptr) << caption;
    for (int k = 0; k < form().grid->rowCount(); ++k) {
        EXPECT_TRUE(form().grid->LabelIdx[k]->isVisible()) << k;
        EXPECT_TRUE(cell(k)->isVisible()) << k;
        EXPECT_TRUE(form().grid->LabelOfIdx[k]->isVisible()) << k;
    }
}

TEST_F(MultiturnTest, IdentityTextsAreReadOnTheFirstPassAndEveryEleventhAfterIt)
{
    drive->setVersion("V7.23.40");
    app->st.glbVersion = QStringLiteral("V7.23.40");
    std::vector<int> readOn;
    for (int pass = 1; pass <= 23; ++pass) {
        // The serial number changes with the pass, so the text shown tells in which pass it was
        // read.
        drive->od().setText(0x5002, 1, QByteArray("SN") + QByteArray::number(pass));
        turn();
        // The log is emptied on each pass, so a request found here was made in this pass.
        if (uploads(takeSent(), 0x5002, 1) > 0) readOn.push_back(pass);
        if (pass == 1) {
            EXPECT_EQ(form().Text34SerialNumber->text(), "SN1");
            EXPECT_EQ(form().Text34PartNumber->text(), "PN-2301-77");
            EXPECT_EQ(form().Text34SoftwareVersion->text(), "V7.23.40");
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}-[A-Z][a-z]{2} \\d{1,2}:\\d\\d$"))
                            .match(form().Text34DateTimeStamp->text())
                            .hasMatch())
                << form().Text34DateTimeStamp->text().toStdString();
            EXPECT_TRUE(form().Text34DateTimeStamp->text().endsWith(" 10:00"));
        }
        if (pass == 11) { EXPECT_EQ(form().Text34SerialNumber->text(), "SN1"); }
    }
    // The reads are 11 passes apart: 1, 12 and 23. In between, the window keeps the old text, as
    // SN1 on pass 11 shows.
    EXPECT_EQ(readOn, (std::vector<int>{1, 12, 23}));
    EXPECT_EQ(form().Text34SerialNumber->text(), "SN23");
}

TEST_F(MultiturnTest, CrcTableIsBuiltOnTheFirstTurnWhileHiddenAndNothingIsRead)
{
    form().close();
    ASSERT_FALSE(form().isVisible());
    // Being shown in SetUp() has not built the table, because no turn has run yet.
    ASSERT_FALSE(form().crc.built());
    app->RefreshWindow(34);
    EXPECT_TRUE(form().crc.built());
    // The entries follow from the polynomial 2Fh: entry 1 is the polynomial, entry 2 is it shifted
    // left once, 5Eh, and entry 3 is the XOR of the two, 71h.
    EXPECT_EQ(form().crc.entry(0), 0x00);
    EXPECT_EQ(form().crc.entry(1), 0x2F);
    EXPECT_EQ(form().crc.entry(2), 0x5E);
    EXPECT_EQ(form().crc.entry(3), 0x71);
    EXPECT_TRUE(takeSent().empty());
}

TEST(PvlCrcTest, KnownBlocksAndTheSensorsOwnCrcAgree)
{
    PvlCrc crc;
    // The table has to be built before Crc8() is used, since the lookups depend on it.
    crc.BuildCrc8Table();
    const uint8_t abc[] = {'a', 'b', 'c'};
    // From a start of 0, the three bytes take the remainder through BAh, FCh and D7h, and D7h
    // inverted is 28h.
    EXPECT_EQ(crc.Crc8(abc, 3), 0x28);
    const uint8_t zeros[6] = {};
    // Zeros leave the remainder at 0 whatever the length, so the inverted result is FFh for six
    // bytes and for five.
    EXPECT_EQ(crc.Crc8(zeros, 6), 0xFF);
    EXPECT_EQ(crc.Crc8(zeros, 5), 0xFF);
    // The drive computes its CRC bit by bit; the window by table.
    const uint8_t block[] = {0x12, 0xFE, 0x00, 0x80, 0x7F, 0x33};
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(crc.Crc8(block, n), sim::PvlSensor::ChipCrc(block, n)) << n;
}

TEST_F(MultiturnTest, CrcChecksShowTheComputedValueAndColourTheStoredOne)
{
    // The sensor starts with CRCs that fit its registers, so both stored values are green before
    // anything is changed.
    turn();
    EXPECT_EQ(colourOf(6), colour::LightGreen);
    EXPECT_EQ(colourOf(12), colour::LightGreen);
    const QString blockA = HexFixed(sensor->reg(6), 1);
    EXPECT_EQ(caption(6), "h Expected Crc = " + blockA + "h");

    // a block of zeros with stored FFh matches
    for (int r = 0; r <= 5; ++r) sensor->setReg(r, 0);
    sensor->setReg(6, 0xFF);
    // a stored CRC one bit off
    const uint8_t storedB = sensor->reg(0x0C);
    // The registers the CRC covers are left alone, so the computed value is still storedB while
    // the cell holds it with bit 0 flipped. That is how the caption can be told from the stored
    // value.
    sensor->setReg(0x0C, storedB ^ 0x01);
    turn();
    EXPECT_EQ(caption(6), "h Expected Crc = FFh");
    EXPECT_EQ(colourOf(6), colour::LightGreen);
    EXPECT_EQ(colourOf(12), colour::LightRed);
    EXPECT_EQ(caption(12), "h Expected Crc = " + HexFixed(storedB, 1) + "h") << "the computed value, not the stored";
}

// A decimal row takes four bytes as signed: 80000001h is 2147483649, less 2^32 is -2147483647. A
// hexadecimal row shows the digits as they are.
TEST_F(MultiturnTest, U4ValueAtOrAbove80000000hShowsNegativeOnADecimalRow)
{
    drive->od().set(0x5001, 1, 0x80000001u);
    turn();
    EXPECT_EQ(cell(39)->text(), "80000001");
    EXPECT_EQ(caption(39), "h = Unknown");
    // A click on the caption switches the row between hexadecimal and decimal; the cell follows at
    // the next pass.
    ClickWidget(form().grid->LabelOfIdx[39]);
    turn();
    EXPECT_EQ(cell(39)->text(), "-2147483647");
    drive->od().set(0x5001, 1, 0x00FFFFEF);
    ClickWidget(form().grid->LabelOfIdx[39]);
    turn();
    EXPECT_EQ(caption(39), "h = Wpl");
}

TEST_F(MultiturnTest, DecodersGiveTheirWordsAndColours)
{
    struct Case {
        const char* name;
        uint32_t index;
        int sub;
        uint32_t value;
        int row;            // cell coloured
        // 0 leaves the colour unchecked, for cases that are about the caption.
        uint32_t colour;
        const char* caption; // expected row caption, or nullptr
    };
    // Several decoders have three grades: clear is green, one tolerated bit by itself is orange,
    // and that bit together with another is red. Object 5512h shows it with 0, 4000h and 4001h. In
    // register 12h, 20h is the good state and not a fault, so 24h is orange and 22h red.
    const Case cases[] = {
        {"Reg10 counter error alone", 0x5500, 0x10, 0x04, 16, colour::LightOrange, nullptr},
        {"Reg10 clear", 0x5500, 0x10, 0x00, 16, colour::LightGreen,
         "h = PresetPinOK,  PwrDwnResetDetectOK,  PvlVbatOK,   PvlVbatOK, \r\n     POS_OK,       "
         "CounterOK,            ConfigOK,    StartUpOK "},
        {"Reg10 other", 0x5500, 0x10, 0x84, 16, colour::LightRed, nullptr},
        {"Reg12 active", 0x5500, 0x13, 0x20, 37, colour::LightGreen, nullptr},
        {"Reg12 active and latch", 0x5500, 0x13, 0x24, 37, colour::LightOrange, nullptr},
        {"Reg12 magnet error", 0x5500, 0x13, 0x22, 37, colour::LightRed, nullptr},
        {"5512 clear", 0x5512, 0, 0, 28, colour::LightGreen, nullptr},
        {"5512 mag error on power-up", 0x5512, 0, 0x4000, 28, colour::LightOrange, nullptr},
        {"5512 more", 0x5512, 0, 0x4001, 28, colour::LightRed, nullptr},
        {"chip release 8", 0x5500, 0x0F, 8, 15, colour::LightRed, "h Chip Version = Unknown"},
        {"chip release 4", 0x5500, 0x0F, 4, 15, colour::PaleGreen, "h Chip Version = _X1"},
        {"chip release 9", 0x5500, 0x0F, 9, 15, colour::LightGreen, "h Chip Version = _W4"},
        {"2841 clear", 0x2841, 0, 0x00, 35, colour::LightGreen, nullptr},
        {"2841 unused bit", 0x2841, 0, 0x02, 35, colour::LightRed, nullptr},
        {"missing stops", 0x5502, 0, 3, 19, colour::LightRed, nullptr},
        {"no read errors", 0x5518, 0, 0, 21, colour::LightGreen, nullptr},
        {"write errors", 0x5514, 0, 1, 30, colour::LightRed, nullptr},
        {"sync state lost", 0x551A, 0, 4, 36, 0, "d ucPvlEncSyncState = RefLost"},
        {"sync state 1", 0x551A, 0, 1, 36, 0, "d ucPvlEncSyncState = "},
        {"reg 03h", 0x5500, 0x03, 0x48, 3, 0, "h = VbatMonitorOn,  Ibat=36uA, "},
        {"reg 04h", 0x5500, 0x04, 0x18, 4, 0, "h = MagTripPoint=5kA/m, "},
    };
    for (const Case& c : cases) {
        // The value is kept and put back after the checks, so one case's fault does not colour the
        // next. No pass is needed after that, because the next case runs its own.
        const uint32_t old = drive->od().get(c.index, c.sub);
        drive->od().set(c.index, c.sub, c.value);
        turn();
        if (c.colour) { EXPECT_EQ(colourOf(c.row), c.colour) << c.name; }
        if (c.caption) { EXPECT_EQ(caption(c.row), c.caption) << c.name; }
        drive->od().set(c.index, c.sub, old);
    }
}

TEST_F(MultiturnTest, StatusByteTextsAdviceAndRehomeLabel)
{
    turn();
    EXPECT_EQ(form().Label2841h->text(),
              "PvlPreOrStrtOk, PvlPwrLostOk, HybridCapOK, ExtBatRangeOK, \r\n       x,      I2cRdWrOK,     x,      MtCalcOK ");
    EXPECT_EQ(form().Label34_AbsMtLost_Rehome->text(), "MultiTurn Info Preserved.");
    EXPECT_EQ(BackColourOf(form().Label34_AbsMtLost_Rehome), colour::LightGreen);

    // The text lists the byte from bit 7 down to bit 0, with x for unused bits. 02h is one of
    // those: it gives no advice and does not count as lost multiturn information.
    drive->od().set(0x2841, 0, 0x02);
    turn();
    EXPECT_FALSE(form().Label2841h->text().contains("--"));
    EXPECT_EQ(form().Label34_AbsMtLost_Rehome->text(), "MultiTurn Info Preserved.");

    // 41h sets bits 6 and 0, the power-lost and calculation bits. These bring up the advice lines
    // and turn the label to rehoming.
    drive->od().set(0x2841, 0, 0x41);
    turn();
    EXPECT_TRUE(form().Label2841h->text().endsWith(
        "MtCalcErr\r\n--Check/Replace External Battery\r\n--Unit may not be mapped properly\r\n--Rehome Unit"))
        << form().Label2841h->text().toStdString();
    EXPECT_EQ(form().Label34_AbsMtLost_Rehome->text(), "MultiTurn Info Lost. Rehome Recommended");
    EXPECT_EQ(BackColourOf(form().Label34_AbsMtLost_Rehome), colour::LightRed);
}

// Bits 3 and 4 select the pair of voltages, giving 00h, 08h, 10h and 18h. Bit 1 switches the
// hysteresis text, so 1Ah is the fourth pair with SyncHystOn.
TEST(MultiturnThresholds, EachSettingOfTheTwoBitFieldHasItsText)
{
    EXPECT_EQ(Thresholds05Text(0x00), "Verr=3.05V, Vwrn=3.15V, SyncHystOff");
    EXPECT_EQ(Thresholds05Text(0x08), "Verr=2.95V, Vwrn=3.05V, SyncHystOff");
    EXPECT_EQ(Thresholds05Text(0x10), "Verr=2.8V, Vwrn=2.95V, SyncHystOff");
    EXPECT_EQ(Thresholds05Text(0x1A), "Verr=2.75V, Vwrn=2.85V, SyncHystOn");
}

TEST_F(MultiturnTest, NormalisedSyncFoldsIntoTheWindowAroundItsCentre)
{
    // The value is 5160h minus 5511h, moved by 160 when it lies more than 40 from the centre. The
    // centre is -20 times the sync bits: 0, -40 for 2, -140 for 7. The colour goes by the distance
    // from it: 20 either way is green, 30 orange, and 50 red.
    struct Case {
        uint32_t mps160, sync0Map, syncBits;
        const char* shown;
        uint32_t colour;
    };
    const Case cases[] = {
        {10, 150, 0, "20", colour::LightGreen},   // -140 folds up by 160
        {10, 10, 0, "0", colour::LightGreen},
        {40, 10, 0, "30", colour::LightOrange},
        {10, 10, 7, "-160", colour::LightGreen}, // centre -140: 0 is beyond +40 and folds down
        {10, 60, 0, "-50", colour::LightRed},    // folds up and back down: outside either window
        {100, 10, 2, "-70", colour::LightOrange}, // 90 folds down to -70 against the centre -40
    };
    for (const Case& c : cases) {
        drive->od().find(0x5160, 0)->setU32(c.mps160);
        drive->od().set(0x5511, 0, c.sync0Map);
        sensor->setReg(0x0D, static_cast<uint8_t>(c.syncBits));
        turn();
        EXPECT_EQ(form().Label34_ssMps160Normalized->text(), c.shown) << c.mps160 << " " << c.sync0Map;
        EXPECT_EQ(BackColourOf(form().Label34_ssMps160Normalized), c.colour) << c.shown;
    }
    // 5164h.1 against 5160h
    drive->od().find(0x5164, 1)->setU32(77);
    // 5160h still holds 100 from the last case, so 77 does not match and the row turns red. Equal
    // values, 10 and 10, make it green.
    turn();
    EXPECT_EQ(colourOf(26), colour::LightRed);
    drive->od().find(0x5164, 1)->setU32(10);
    drive->od().find(0x5160, 0)->setU32(10);
    turn();
    EXPECT_EQ(colourOf(26), colour::LightGreen);
}

TEST_F(MultiturnTest, CounterIsBuiltFromTheBytesReadInThePass)
{
    // Bit 30 is taken as the sign: 40000000h less 80000000h is -1073741824. Bits 31 and 30 differ
    // here, which marks the count red; it is green when they agree.
    sensor->setCounter(0x40000000);
    turn();
    EXPECT_EQ(form().Text34PvlCounter->text(), "-1073741824");
    EXPECT_EQ(BackColourOf(form().Text34PvlCounter), colour::LightRed);

    // A row shown in decimal, or one being edited, does not change the count.
    ClickWidget(form().grid->LabelOfIdx[10]);
    sensor->setCounter(0x0000FF66);
    // Typing without Enter leaves the row in editing, and the pass does not read such a row.
    TypeKeys(cell(8), QStringLiteral("9"));
    turn();
    EXPECT_EQ(cell(10)->text(), "0");
    EXPECT_EQ(form().Text34PvlCounter->text(), "na") << "a byte not read in this pass";
    // Enter ends the editing, so row 8 takes part in the passes again.
    PressEnter(cell(8));
    drive->od().set(0x5500, 0x08, 0xFF); // the write of "9" comes first, then the read
    form().grid->setAllRead();
    turn();
    // Register 08h holds bits 15 to 8 of the count, so FFh there completes 0000FF66h, which is
    // 65382. Row 10 in decimal makes no difference, as the count comes from the bytes and not from
    // the texts.
    EXPECT_EQ(form().Text34PvlCounter->text(), QString::number(0x0000FF66));
    EXPECT_EQ(BackColourOf(form().Text34PvlCounter), colour::LightGreen);

    // Negative counts: both top bits set.
    sensor->setCounter(0xFFFFFFFE);
    turn();
    EXPECT_EQ(form().Text34PvlCounter->text(), "-2");
    EXPECT_EQ(BackColourOf(form().Text34PvlCounter), colour::LightGreen);

    // A byte the drive does not answer gives no count.
    drive->od().remove(0x5500, 0x09);
    // One missing byte is enough for "na"; the byte of the pass before is not used in its place.
    turn();
    EXPECT_EQ(form().Text34PvlCounter->text(), "na");
}

TEST_F(MultiturnTest, CommandButtonsLeaveOneWriteForTheNextPass)
{
    // Three clicks come before the pass, and each replaces the value waiting in the command row.
    // The sensor therefore receives one command, 11, from the last button.
    ClickWidget(form().Cmd34PresetNow);
    form().Cmd34PresetNow->click();
    form().Cmd34SchedulePause->click();
    EXPECT_EQ(cell(Form34::kRowCommand)->text(), "11");
    EXPECT_TRUE(takeSent().empty()) << "a click does no bus traffic";
    turn();
    EXPECT_EQ(sensor->commands, (std::vector<uint32_t>{11}));
    EXPECT_EQ(cell(Form34::kRowCommand)->text(), "11");
    EXPECT_EQ(cell(23)->text(), "11") << "the state machine pauses";

    // a click while the user types replaces the entry
    TypeKeys(cell(Form34::kRowCommand), QStringLiteral("5"));
    // The 5 was typed but not entered. The click puts 13 in its place, and the sensor's list shows
    // that 5 was not sent.
    form().Cmd34ScheduleSleep->click();
    turn();
    EXPECT_EQ(sensor->commands, (std::vector<uint32_t>{11, 13}));
}

TEST_F(MultiturnTest, HelpButtonsShowTheirTopicWithItsSize)
{
    // Width and height are in twips, 15 to a pixel at 96 dpi, so 5490 is 366 pixels.
    struct Case {
        QPushButton* button;
        const char* first;
        int width, height;
    };
    Form34& f = form();
    const Case cases[] = {
        {f.Cmd34_Commands, "Pvl Command Reg[x11]", 5490, 4065},
        {f.Cmd34_Reg10_HelpStatus, "ic-Pvl Reg10h", 6705, 12870},
        {f.Cmd34_Reg12_HelpStatus, "ic-Pvl Reg12h", 7380, 7605},
        {f.CmdHelp34_PvlStateMachinePt2, "  Idx5506, Factory Test Information, Oct 28, 2019, V7.23.32", 9300, 12660},
        {f.CmdHelp34_ucPvl_ControlByte_2840h, "Idx2840", 5535, 4800},
        {f.CmdHelp34_usPvlStatus_5512h, "Idx5512", 9855, 5565},
    };
    // The topics share one help window, so this reference serves for all cases: a click replaces
    // the text and sets the size anew.
    Form16& help = app->forms.as<Form16>(16);
    for (const Case& c : cases) {
        ClickWidget(c.button);
        ASSERT_TRUE(help.isVisible());
        EXPECT_TRUE(help.helpText().startsWith(QStringLiteral("\r\n") + c.first)) << c.first;
        EXPECT_EQ(help.outerWidthTwips(), c.width) << c.first;
        EXPECT_EQ(help.outerHeightTwips(), c.height) << c.first;
    }
}
