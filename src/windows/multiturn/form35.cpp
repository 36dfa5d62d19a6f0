/*
 * Shows a table of IIC and port registers, turns each byte read into text and coloured indicators,
 * and queues control values from buttons. The constructor hands every row read to decode, which
 * rewrites the row's caption and, for three of the registers, the indicator labels. A refresh
 * drives the grid by one pass while the window is visible. The button handlers write nothing
 * themselves: they leave a hex text with the grid for the ICCR1 or ICCR2 row, and the grid does
 * the transfer.
 */
#include "windows/multiturn/form35.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>

#include "app/colours.h"
#include "app/controls.h"
#include "app/decode.h"
#include "app/layoutkit.h"
#include "app/registers.h"
#include "app/vantor.h"
#include "windows/multiturn/iicdecode.h"

namespace {

// A ruler after the "=" of the rows with long decoded texts, until their first decode.
#define RULER "0 2 4 6 8 0 2 4 6 8 0 2 4 6 8 0 2 4 6 8"

// The positions matter: kRowIccr2, kRowIcmr3, kRowIccr1 and kRowIcsr2 in the header are indexes
// into this table, used for the fonts and as targets of the buttons. ICCR1 has the lowest IIC
// address but stands fifth, as row 4. A row inserted above one of these shifts it, and a button
// would then write to a different register.
const GridRowDef kForm35Rows[] = {
    {"88321h", "U1", "h ICCR2 = " RULER, "RWR"},
    {"88322h", "U1", "h ICMR1 = ", "RWR"},
    {"88323h", "U1", "h ICMR2 = ", "RWR"},
    {"88324h", "U1", "h ICMR3 = " RULER, "RWR"},
    {"88320h", "U1", "h ICCR1 = " RULER, "RWR"},
    {"88325h", "U1", "h ICFER = ", "RWR"},
    {"88326h", "U1", "h ICSER = ", "RWR"},
    {"88327h", "U1", "h ICIER =", "RWR"},
    {"88328h", "U1", "h ICSR1 = ", "RWR"},
    {"88329h", "U1", "h ICSR2 =" RULER, "RWR"},
    {"88330h", "U1", "h ICBRL= ", "RWR"},
    {"88331h", "U1", "h ICBRH= ", "RWR"},
    {"88332h", "U1", "h ICDRT", "RWR"},
    {"8C002h", "U1", "h Port2.DDR = ", "RWR"},
    {"8C022h", "U1", "h Port2.DR = ", "RWR"},
    {"8C042h", "U1", "h Port2.PORT = ", "RWR"},
    {"8C062h", "U1", "h Port2.ICR = ", "RWR"},
    {"8C082h", "U1", "h Port2.ODR = ", "RWR"},
    {"8C007h", "U1", "h Port7.DDR = ", "RWR"},
    {"8C027h", "U1", "h Port7.DR = ", "RWR"},
    {"8C047h", "U1", "h Port7.PORT = ", "RWR"},
    {"8C067h", "U1", "h Port7.ICR = ", "RWR"},
};
#undef RULER

// A mask, then the look for a clear bit, then the look for a set one. An ICSR2 of 02h reads as "No
// Timeout" and "Arbitration Lost".
constexpr StatusBit kBusBusy = {0x80, {"Bus Free", colour::LightOrange}, {"Bus Busy", colour::LightGreen}};
constexpr StatusBit kTimeout = {0x01, {"No Timeout", colour::LightGreen}, {"Timeout", colour::LightRed}};
constexpr StatusBit kArbitration = {0x02, {"Arbitration Ok", colour::LightGreen},
                                    {"Arbitration Lost", colour::LightRed}};

} // namespace

Form35::Form35(Vantor& app) : VForm(app, 35, QStringLiteral("Renesas IIC Registers"))
{
    auto* top = new QHBoxLayout(this);
    auto* rows = new QWidget(this);
    GridOptions o;
    o.address = AddressForm::RegisterAddress;
    o.traceWrites = false;
    grid = new IndexGrid(app, kForm35Rows, o, rows);
    // The write step goes to the trace (address selections and brackets), the read step not.
    RegisterRowOptions r;
    r.object = regwin::kMemoryWindow;
    r.traceSelections = true;
    r.bracket.trace = true;
    r.bracket.signedRead = true;
    grid->setAccess(MakeRegisterRowAccess(app, r));
    grid->rowRead = [this](const GridRow& row, double v) { decode(row, v); };
    // The padded texts of these rows line up in columns.
    const QFont fixed(QStringLiteral("Courier New"));
    const QFont proportional(QStringLiteral("Times New Roman"));
    for (int k = 0; k < grid->rowCount(); ++k) {
        const bool columns = k == kRowIccr2 || k == kRowIcmr3 || k == kRowIcsr2;
        grid->LabelOfIdx[k]->setFont(columns ? fixed : proportional);
    }
    top->addWidget(rows);

    auto* panel = new QWidget(this);
    auto* g = new QGridLayout(panel);
    auto label = [&](const char* caption, int row, int col) {
        auto* l = new QLabel(QString::fromLatin1(caption), panel);
        // A QLabel does not paint a palette background of its own unless this is set.
        l->setAutoFillBackground(true);
        g->addWidget(l, row, col);
        return l;
    };
    Label35_b7 = label("b7", 0, 0);
    Label35_b0 = label("b0", 0, 1);
    Label35DataLine = label("Data", 1, 0);
    Label35BusBusy = label("Busy?", 1, 1);
    Label35MasterSlaveMode = label("Mast Or Slave", 2, 0);
    Label35TxOrRxMode = label("Tx OR Rx", 2, 1);
    Label35TimeoutDetect = label("Timeout", 3, 0);
    Label35ArbitrationLost = label("Arbitration Lost", 3, 1);
    for (QLabel* l : {Label35DataLine, Label35MasterSlaveMode, Label35TxOrRxMode, Label35TimeoutDetect,
                      Label35ArbitrationLost})
        SetBackColour(l, colour::LightGrey);
    // The same colour that kBusBusy gives a free bus; the other indicators start grey until a
    // register is decoded.
    SetBackColour(Label35BusBusy, colour::LightOrange);
    // the bit numbers head the two columns of status words
    layoutkit::Pair(Label35_b7, Label35DataLine, layoutkit::Side::Above);
    layoutkit::Pair(Label35_b0, Label35BusBusy, layoutkit::Side::Above);

    auto button = [&](const char* caption, int row, void (Form35::*handler)()) {
        auto* b = new QPushButton(QString::fromLatin1(caption), panel);
        g->addWidget(b, row, 0, 1, 2);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    Cmd35IicRst = button("Reset On/Off, Wr^=0x40", 4, &Form35::Cmd35IicRst_Click);
    Cmd35StartReqest = button("Start Request", 5, &Form35::Cmd35StartReqest_Click);
    Cmd35StopRequest = button("Stop Request", 6, &Form35::Cmd35StopRequest_Click);
    Cmd35ReStartRequest = button("ReStart Request", 7, &Form35::Cmd35ReStartRequest_Click);
    Cmd35WrClk = button("ClockIt, .CLO=1, Wr=0xB0", 8, &Form35::Cmd35WrClk_Click);
    // The empty row below the buttons takes the spare height, so labels and buttons stay together
    // at the top.
    g->setRowStretch(9, 1);
    top->addWidget(panel);
}

void Form35::RefreshIicRegistersWindow()
{
    if (!isVisible()) return;
    grid->pass();
}

// --- buttons: a value for a control register, written on the next turn ----------------------------

void Form35::Cmd35IicRst_Click()
{
    // The toggle goes by the text in the cell and not by a fresh read. A text starting with 9
    // queues 50h; anything else, an empty cell included, queues 90h.
    const bool inReset = grid->TextOfIndex[kRowIccr1]->text().startsWith(u'9');
    grid->requestWrite(kRowIccr1, inReset ? QStringLiteral("50") : QStringLiteral("90"));
}

// Each of the three requests is a single bit of ICCR2: 02h start, 08h stop, 04h restart. The value
// is the whole byte, so the other bits are written as 0.
void Form35::Cmd35StartReqest_Click() { grid->requestWrite(kRowIccr2, QStringLiteral("02")); }
void Form35::Cmd35StopRequest_Click() { grid->requestWrite(kRowIccr2, QStringLiteral("08")); }
void Form35::Cmd35ReStartRequest_Click() { grid->requestWrite(kRowIccr2, QStringLiteral("04")); }
// B0h is the 90h of the reset toggle plus 20h, the CLO bit named on the button.
void Form35::Cmd35WrClk_Click() { grid->requestWrite(kRowIccr1, QStringLiteral("B0")); }

// --- decoders ------------------------------------------------------------------------------------

void Form35::decode(const GridRow& row, double value)
{
    // The step through int64_t is needed because converting a negative double straight to an
    // unsigned type is undefined. With it, -1 becomes FFh.
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFF;
    QLabel* caption = grid->LabelOfIdx[row.k];
    // A register without a decoded text keeps the caption it has.
    if (const std::optional<QString> text = IicRegisterText(row.index, v)) {
        if (row.index == iic::ICSR2) SetCaption(caption, CaptionWithTextInColumn(Caption(caption), *text, iic::kStatusColumn));
        else SetCaptionWithText(caption, *text);
    }
    switch (row.index) {
    case iic::ICCR1: ShowStatus(Label35DataLine, IicDataLine(v)); break;
    case iic::ICCR2:
        // Three bits of one byte feed three labels: E0h shows Bus Busy, Master and Tx Mode, 00h
        // shows Bus Free, Slave and Rx Mode.
        ShowStatus(Label35BusBusy, v, kBusBusy);
        SetCaption(Label35MasterSlaveMode, (v & 0x40) ? QStringLiteral("Master") : QStringLiteral("Slave"));
        SetCaption(Label35TxOrRxMode, (v & 0x20) ? QStringLiteral("Tx Mode") : QStringLiteral("Rx Mode"));
        break;
    case iic::ICSR2:
        ShowStatus(Label35TimeoutDetect, v, kTimeout);
        ShowStatus(Label35ArbitrationLost, v, kArbitration);
        break;
    default: break;
    }
}
