// The CAN registers window on the simulated drive: rows made from the controller's layout and
// the identifiers decoded from the filters and buffers.
#include <QPushButton>

#include "register_fixture.h"
#include "windows/hardware/form32.h"

namespace {

// Opens the CAN registers window from the main form and gives the tests short access to its value
// cells, its identifier boxes and its refresh pass.
struct CanRegistersWindow : RegisterFixture {
    Form32* w = nullptr;

    void SetUp() override
    {
        RegisterFixture::SetUp();
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("CmdQ7kCanReg")));
        w = &app->forms.as<Form32>(32);
        ASSERT_TRUE(w->isVisible());
    }
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(32);
    }
    QLineEdit* cell(int k) { return w->grid->TextOfIndex[k]; }
    QString box(int j) { return w->TextNodeId[j]->text(); }
    // Places an 11-bit identifier in bits 18 to 28 of a 32-bit register, where the window looks
    // for it: 581h becomes 16040000h.
    static constexpr uint32_t Id(uint32_t id) { return id << 18; }
};

TEST_F(CanRegistersWindow, RowsFollowTheControllersLayout)
{
    ASSERT_EQ(w->grid->rowCount(), 51);
    struct Case {
        int k;
        const char* address;
        const char* type;
        const char* caption;
    };
    // Samples from the start, the end and the group changes of the layout. The type gives the
    // width in bytes: the U3 row at 0101h covers 0101h to 0103h.
    const Case cases[] = {
        {0, "0100h", "U1", "h CDIVCAN ="},   {1, "0101h", "U3", "h CBTR ="},
        {13, "010Fh", "U1", "h CVER"},       {14, "0110h", "U4", "h C ID AC Reg0"},
        {15, "0114h", "U4", "h C ID Mask"},  {18, "0120h", "U4", "h C ID AC Reg2"},
        {27, "0144h", "U4", "h C ID Mask"},  {28, "0150h", "U4", "h Tx0 CobId"},
        {31, "015Ch", "U1", "h Rtr, Ide; Dlc"}, {32, "015Dh", "U1", "h Tx Priority"},
        {38, "0170h", "U4", "h Tx2 CobId"},  {42, "017Dh", "U1", "h Tx Priority"},
        {43, "0180h", "U4", "h Rx0 CobId"},  {47, "0190h", "U4", "h Rx1 CobId"},
        {50, "019Ch", "U1", "h Rtr, Ide; Dlc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w->grid->LabelIdx[c.k]->text(), QString::fromLatin1(c.address)) << c.k;
        EXPECT_EQ(Tag(w->grid->LabelIdx[c.k]), QString::fromLatin1(c.type)) << c.k;
        EXPECT_EQ(w->grid->LabelOfIdx[c.k]->text(), QString::fromLatin1(c.caption)) << c.k;
        EXPECT_EQ(Tag(cell(c.k)), QStringLiteral("RWR"));
    }
    // Strictly rising addresses also rule out a register listed twice.
    for (int k = 1; k < 51; ++k) EXPECT_GT(w->grid->row(k).index, w->grid->row(k - 1).index) << k;

    turn();
    // The highest address supplies the leading digits, so 1C is the byte at 0103h and 03 the one
    // at 0101h.
    EXPECT_EQ(cell(1)->text(), QStringLiteral("1C0003")) << "three bytes, 0103h first";
    EXPECT_EQ(cell(14)->text(), QStringLiteral("00000000"));
}

TEST_F(CanRegistersWindow, IdentifiersOfTheSimulatedController)
{
    turn();
    // Boxes 0 to 6 belong to the filters, 7 to 9 to the transmit buffers and 10 and 11 to the
    // receive buffers.
    const char* expected[12] = {"0000", "0641", "0581, 05FE", "0080", "0100", "0241, 0141", "0741, rtr",
                                "01C1", "05C1", "0741, rtr", "0641", "0000"};
    for (int j = 0; j < 12; ++j) EXPECT_EQ(box(j), QString::fromLatin1(expected[j])) << j;
}

TEST_F(CanRegistersWindow, FilterAndBufferIdentifiers)
{
    struct Case {
        const char* name;
        uint32_t code, mask; // filter 2
        uint32_t tx0;
        const char* filter;
        const char* buffer;
    };
    // A filter's second identifier is the code with the masked bits inverted: 581h with mask 7Fh
    // gives 5FEh, and a zero mask leaves just one. Bit 30 adds "rtr", taken from the mask for a
    // filter and from the identifier register for a buffer. Bits 0 to 17 and bit 31 must not
    // affect the text.
    const Case cases[] = {
        {"mask 7Fh", Id(0x581), Id(0x7F), Id(0x2C1) | (1u << 30), "0581, 05FE", "02C1, rtr"},
        {"mask 0", Id(0x581), 0, Id(0x2C1), "0581", "02C1"},
        {"remote mask", Id(0x641), 1u << 30, Id(0x7FF) | 0x3FFFF, "0641, rtr", "07FF"},
        {"bits outside the identifier", Id(0x581) | 0x8003FFFF, Id(0x7F) | 0x80000000, 0xFFFFFFFF, "0581, 05FE",
         "07FF, rtr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mem->setDataValue(0x0120, c.code, 4);
        mem->setDataValue(0x0124, c.mask, 4);
        mem->setDataValue(0x0150, c.tx0, 4);
        turn();
        EXPECT_EQ(box(2), QString::fromLatin1(c.filter));
        EXPECT_EQ(box(7), QString::fromLatin1(c.buffer));
    }
}

TEST_F(CanRegistersWindow, RowsNotReadLeaveTheirBoxesOrCarryThePassIdentifier)
{
    turn();
    ASSERT_EQ(box(11), QStringLiteral("0000"));
    // Rx1's identifier row being edited: its data rows are read but touch no box.
    mem->setDataValue(0x0190, Id(0x123), 4);
    // Without Enter the row stays in editing, so the new identifier 123h is not picked up.
    TypeKeys(cell(47), QStringLiteral("1"));
    turn();
    EXPECT_EQ(box(11), QStringLiteral("0000"));
    // Ends the editing state, so the next turn reads the identifier row again and the box catches
    // up.
    w->grid->setAllRead();
    turn();
    EXPECT_EQ(box(11), QStringLiteral("0123"));

    // Tx1's identifier row being edited: its other rows show the identifier the pass decoded
    // last, the one of Tx0.
    mem->setDataValue(0x0150, Id(0x2C1), 4);
    // Row 33 is Tx1's identifier. Tx0 is decoded just before it in the same pass, so its 2C1h is
    // what Tx1's remaining rows put into box 8.
    TypeKeys(cell(33), QStringLiteral("1"));
    turn();
    EXPECT_EQ(box(8), QStringLiteral("02C1"));

    // Firmware without the window object: every row "na", every box as it was.
    w->grid->setAllRead();
    app->st.glbVersion = QStringLiteral("V5.40");
    // A new filter code that must stay unseen: had it been read, box 2 would no longer begin with
    // 0581.
    mem->setDataValue(0x0120, Id(0x111), 4);
    turn();
    EXPECT_EQ(cell(18)->text(), QStringLiteral("na"));
    EXPECT_EQ(box(2), QStringLiteral("0581, 05FE"));
    EXPECT_EQ(box(8), QStringLiteral("02C1"));
}

} // namespace
