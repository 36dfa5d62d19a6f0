// The motor registers window on the simulated drive: its rows, the velocity-strobe buttons served
// after the strobe register's read, the velocity and acceleration texts and the status labels.
#include <QKeyEvent>
#include <QPushButton>

#include "app/colours.h"
#include "register_fixture.h"
#include "sim/chips/chipregisters.h"
#include "windows/hardware/form24.h"

namespace {

// Opens the window through its button, puts values into the simulated memory and chip, runs
// refresh passes by hand and compares cells, captions, label colours and logged bus traffic with
// what a user or the drive should see. A click or a committed entry is prepared in the widget
// first, and the tests look for its effect after the next turn(). The base SetUp() has to run
// before the rest, because the drive and the application used here come from the base fixture.
struct MotorRegistersWindow : RegisterFixture {
    Form24* w = nullptr;
    sim::ChipRegisters* chip = nullptr;

    void SetUp() override
    {
        RegisterFixture::SetUp();
        chip = drive->find<sim::ChipRegisters>();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests use chip
        // and w without checking them again.
        ASSERT_NE(chip, nullptr);
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("CmdQ7kReg")));
        w = &app->forms.as<Form24>(24);
        ASSERT_TRUE(w->isVisible());
    }
    // Calls the refresh directly, so exactly n passes run and no test has to wait for a timer.
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(24);
    }
    QLineEdit* cell(int k) { return w->grid->TextOfIndex[k]; }
    QString caption(int k) { return w->grid->LabelOfIdx[k]->text(); }
    // Replaces a cell's text as a user does: select, Backspace, typed keys, Enter. Typing puts the
    // row into editing and Enter commits the value; a digit typed without Enter leaves the row
    // being edited.
    void enter(int k, const QString& text)
    {
        cell(k)->selectAll();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QApplication::sendEvent(cell(k), &erase);
        TypeKeys(cell(k), text);
        PressEnter(cell(k));
    }
};

TEST_F(MotorRegistersWindow, RowsAndTheirValuesFromTheChip)
{
    ASSERT_EQ(w->grid->rowCount(), 39);
    // Row numbers do not follow the addresses: row 8 holds 020Bh and row 38, the last, holds
    // 0285h.
    EXPECT_EQ(w->grid->LabelIdx[0]->text(), QStringLiteral("0200h"));
    EXPECT_EQ(w->grid->LabelIdx[38]->text(), QStringLiteral("0285h"));
    EXPECT_EQ(cell(14)->toolTip(), QStringLiteral("Wr(Acc, Dec, Vhi, Vlow) ; Wr(Vtrip, x, x), Rd(CurVel)"));
    turn();
    struct Case {
        int k;
        const char* shown;
    };
    const Case cases[] = {
        {6, "0100"},     // U2 hexadecimal, most significant byte first
        {7, "1048576"},  // U3 decimal
        {18, "-5000"},   // S4 decimal
        {25, "00001234"}, // S4 shown in hexadecimal
        {30, "00010000"}, // U4
        {35, "7FFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(cell(c.k)->text(), QString::fromLatin1(c.shown)) << c.k;

    // A three-byte entry goes out byte by byte, least significant first, each in its bracket.
    mem->writes.clear();
    // 16777215 is FFFFFFh, the largest value three bytes can hold. The three writes carry FFh
    // alike, so it is the addresses 020Bh, 020Ch and 020Dh that show their order.
    enter(8, QStringLiteral("16777215"));
    turn();
    ASSERT_EQ(mem->writes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mem->writes[i].address, 0x020Bu + i);
        EXPECT_EQ(mem->writes[i].value, 0xFFu);
    }
    EXPECT_EQ(cell(8)->text(), QStringLiteral("16777215"));
    EXPECT_EQ(drive->od().get(0x5007, 0), 7u);
}

TEST_F(MotorRegistersWindow, TwoStrobesBeforeOneTurnAreTwoBracketsAfterTheRowIsRead)
{
    // Buttons 0 to 3 stand for the bits 20h, 10h, 40h and 80h. A click stores the bit as a decimal
    // number in the button's Tag, 32 for 20h, and 0 means that nothing is pending.
    ClickWidget(w->Cmd_Wr_Vstrobe[0]); // Wr_Vhi
    ClickWidget(w->Cmd_Wr_Vstrobe[2]); // Wr_Dec
    ClickWidget(w->Cmd_Wr_Vstrobe[2]); // a second click changes nothing
    EXPECT_EQ(Tag(w->Cmd_Wr_Vstrobe[0]), QStringLiteral("32"));
    EXPECT_EQ(Tag(w->Cmd_Wr_Vstrobe[2]), QStringLiteral("64"));
    EXPECT_EQ(Tag(w->Cmd_Wr_Vstrobe[1]), QStringLiteral("0"));
    // Drops the earlier traffic, so the list below belongs to this pass.
    takeSent();
    turn();
    const QStringList sent = sdo();
    const qsizetype row = sent.indexOf(QStringLiteral("W5302.1=021B"));
    ASSERT_GE(row, 0);
    // Both strobes select 021Bh again inside a bracket of their own: save the code, select, write
    // A302h, write the bit, put 7 back.
    const QStringList expected = {
        "W5302.1=021B", "R5302.2",                                                  // the row's read
        "R5007.0", "W5302.1=021B", "W5007.0=A302", "W5302.2=20", "W5007.0=0007", // Wr_Vhi
        "R5007.0", "W5302.1=021B", "W5007.0=A302", "W5302.2=40", "W5007.0=0007", // Wr_Dec
        "W5302.1=021C",                                                             // the next row
    };
    EXPECT_EQ(sent.mid(row, expected.size()), expected);
    EXPECT_EQ(chip->velocityStrobes, (std::vector<uint8_t>{0x20, 0x40}));
    EXPECT_EQ(cell(Form24::kRowVelStrobe)->text(), QStringLiteral("05")) << "the value before the strobes";
    for (QPushButton* b : w->Cmd_Wr_Vstrobe) EXPECT_EQ(Tag(b), QStringLiteral("0"));
    // The cell lags by one pass, because the register was read before the strobes went out; its
    // new value 00 appears now.
    turn();
    EXPECT_EQ(cell(Form24::kRowVelStrobe)->text(), QStringLiteral("00"));
    EXPECT_EQ(chip->velocityStrobes.size(), 2u) << "served once";
}

TEST_F(MotorRegistersWindow, StrobesServedWhateverTheRowsStateAndOnOldFirmware)
{
    struct Case {
        const char* name;
        int button;
        uint8_t bits;
        bool editing;
        const char* version;
    };
    const Case cases[] = {
        {"Wr_Acc", 3, 0x80, false, "V7.23.4"},
        {"Wr_Vlo while the row is being edited", 1, 0x10, true, "V7.23.4"},
        {"Wr_Vhi on firmware without the window object", 0, 0x20, false, "V5.40"},
    };
    // The version is set and the strobe list emptied in each case, so the cases do not depend on
    // their order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->st.glbVersion = QString::fromLatin1(c.version);
        chip->velocityStrobes.clear();
        if (c.editing) TypeKeys(cell(Form24::kRowVelStrobe), QStringLiteral("1"));
        ClickWidget(w->Cmd_Wr_Vstrobe[c.button]);
        turn();
        EXPECT_EQ(chip->velocityStrobes, std::vector<uint8_t>{c.bits});
        EXPECT_EQ(Tag(w->Cmd_Wr_Vstrobe[c.button]), QStringLiteral("0"));
        EXPECT_EQ(drive->od().get(0x5007, 0), 7u);
        // The digit typed above was not committed, so the rows are reset before the next case.
        w->grid->setAllRead();
    }
}

TEST_F(MotorRegistersWindow, StrobeIsUsedUpEvenWhenTheDriveDoesNotTakeIt)
{
    struct Case {
        const char* what;
        std::function<void(MotorRegistersWindow&)> fault, mend;
    };
    const Case cases[] = {
        {"data write refused", [](MotorRegistersWindow& f) { f.drive->od().find(0x5302, 2)->access = sim::Access::RO; },
         [](MotorRegistersWindow& f) { f.drive->od().find(0x5302, 2)->access = sim::Access::RW; }},
        {"access code unreadable", [](MotorRegistersWindow& f) { f.drive->od().remove(0x5007, 0); },
         [](MotorRegistersWindow& f) { f.drive->od().addNumber(0x5007, 0, 2, 7); }},
        {"no drive on the bus", [](MotorRegistersWindow& f) { f.bus.busCode = 0x1C; },
         [](MotorRegistersWindow& f) { f.bus.busCode = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chip->velocityStrobes.clear();
        ClickWidget(w->Cmd_Wr_Vstrobe[3]);
        // The fault begins after the click, so the strobe is already pending when the pass meets
        // it. Once mended, the second pass would deliver a strobe that had been kept.
        c.fault(*this);
        turn();
        EXPECT_TRUE(chip->velocityStrobes.empty());
        EXPECT_EQ(Tag(w->Cmd_Wr_Vstrobe[3]), QStringLiteral("0"));
        c.mend(*this);
        turn();
        EXPECT_TRUE(chip->velocityStrobes.empty()) << "not written again";
        EXPECT_EQ(drive->od().get(0x5007, 0), 7u);
    }
}

TEST_F(MotorRegistersWindow, VelocityAccelerationAndPositionControlTexts)
{
    struct Case {
        uint32_t reg;
        int size;
        uint32_t value;
        int k;
        const char* caption;
    };
    // The velocity texts fit a factor of 10,000,000 / 2^24: 100000h is 1,048,576 and gives
    // 625,000. The acceleration texts are rounded after scaling: 1 gives 91, yet 11 gives 1,000
    // and not 11 x 91 = 1,001. For 0234h bit 7 decides, as 80h and 7Fh show.
    const Case cases[] = {
        {0x0208, 3, 0x100000, 7, "d Vel Low = 625,000"},
        {0x020B, 3, 0, 8, "d Vel Hi = 0"},
        {0x0214, 3, 0xFFFFFF, 11, "d Vel currently = 9,999,999"},
        {0x0217, 3, 1, 12, "d Vel Trip = 1"},
        {0x0211, 3, 1, 10, "d Vel Accel = 91"},
        {0x020E, 3, 11, 9, "d Vel Decel = 1,000"},
        {0x0234, 1, 0x80, 23, "h Position Control = IAE Act"},
        {0x0234, 1, 0x7F, 23, "h Position Control = IAE NOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        mem->setDataValue(c.reg, c.value, c.size);
        turn(2); // replaced on every pass, never appended
        EXPECT_EQ(caption(c.k), QString::fromLatin1(c.caption));
    }
    mem->setDataByte(0x0234, 0x80);
    // A click on the caption switches the row from h to d; the decoded text stays and 80h is shown
    // as 128.
    ClickWidget(w->grid->LabelOfIdx[23]);
    turn();
    EXPECT_EQ(caption(23), QStringLiteral("d Position Control = IAE Act"));
    EXPECT_EQ(cell(23)->text(), QStringLiteral("128"));
}

TEST_F(MotorRegistersWindow, StatusLabelsFromTheStatusRegister)
{
    struct Case {
        uint8_t status;
        const char* fault;
        uint32_t faultColour;
        const char* vg;
        uint32_t vgColour;
    };
    // Bit 0 is the fault and bit 4 is Vg idle. 10h sets bit 4 alone and shows that the two labels
    // are decoded apart.
    const Case cases[] = {
        {0x00, "No Fault", colour::LightGreen, "Vg Running", colour::LightGreen},
        {0x11, "Fault", colour::LightRed, "Vg Idle", colour::LightGrey},
        {0x10, "No Fault", colour::LightGreen, "Vg Idle", colour::LightGrey},
    };
    for (const Case& c : cases) {
        mem->setDataByte(0x0244, c.status);
        turn();
        EXPECT_EQ(w->LabelPlenorFault->text(), QString::fromLatin1(c.fault));
        EXPECT_EQ(BackColourOf(w->LabelPlenorFault), c.faultColour);
        EXPECT_EQ(w->LabelVgIdle->text(), QString::fromLatin1(c.vg));
        EXPECT_EQ(BackColourOf(w->LabelVgIdle), c.vgColour);
    }
    // A row that shows "na" decodes nothing: the labels keep their look.
    app->st.glbVersion = QStringLiteral("V5.40");
    // Decoded, status 0 would give "Vg Running", so the "Vg Idle" kept from the last case shows
    // that the row was skipped.
    mem->setDataByte(0x0244, 0x00);
    turn();
    EXPECT_EQ(cell(33)->text(), QStringLiteral("na"));
    EXPECT_EQ(w->LabelPlenorFault->text(), QStringLiteral("No Fault"));
    EXPECT_EQ(w->LabelVgIdle->text(), QStringLiteral("Vg Idle"));
}

TEST_F(MotorRegistersWindow, HiddenWindowDoesNothingOnItsTurn)
{
    ClickWidget(w->Cmd_Wr_Vstrobe[0]);
    // Closing has to cancel the pending strobe; otherwise an old click would reach the drive when
    // the window is shown again.
    w->close();
    EXPECT_FALSE(w->isVisible());
    takeSent();
    turn(2);
    EXPECT_TRUE(sdo().isEmpty());
    EXPECT_EQ(Tag(w->Cmd_Wr_Vstrobe[0]), QStringLiteral("0")) << "closing the window withdrew the strobe";
    w->show();
    turn();
    EXPECT_FALSE(sdo().contains(QStringLiteral("W5302.2=20"))) << "nor is it written on the next opening";
}

} // namespace
