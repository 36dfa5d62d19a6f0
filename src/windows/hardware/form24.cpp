/*
 * Shows motor registers in a grid that reads and writes them through the data space window, with
 * four strobe buttons and two status lamps beside it. A click on a strobe button only leaves a
 * request in the button's tag. When a grid pass has read the velocity strobe row, serveStrobes
 * writes the pending requests to the drive and clears them. The values read go to decode, which
 * puts scaled speeds and accelerations into the descriptions and sets the lamps.
 */
#include "windows/hardware/form24.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/colours.h"
#include "app/decode.h"
#include "app/layoutkit.h"
#include "app/registers.h"
#include "app/vantor.h"
#include "link/format.h"

namespace {

const char* const kStrobeTip = "Wr(Acc, Dec, Vhi, Vlow) ; Wr(Vtrip, x, x), Rd(CurVel)";
const char* const kVelIrqTip = "Fllwer,x, x,x; x,Decel_Dn, Accel_Dn, Vel_Trip";
const char* const kPosStrobeTip = "Rd(Enc, Pos, Capt), Wr(Enc) ; Wr(Pos, Pdecel, Pend, TrOt)";
const char* const kIdxIrqTip = "x,Enc_Idx, End_Tgt, Pot_Tgt; Capt, Trip, Msdt_Dn, Fault";

// Position in this table is the row number, and kRowVelStrobe must name the 021Bh row, entry 14
// counted from 0. The addresses follow the type widths: the three bytes of 0208h end just before
// 020Bh. decode selects by address, so a changed address also needs a change there.
const GridRowDef kForm24Rows[] = {
    {"0200h", "U1", "h PWM mask", "RWR"},
    {"0201h", "U1", "h PWM max duty cycle", "RWR"},
    {"0202h", "U1", "h PWM max initial freq", "RWR"},
    {"0203h", "U1", "h PWM control", "RWR"},
    {"0204h", "U1", "h Run current", "RWR"},
    {"0205h", "U1", "h Hold current", "RWR"},
    {"0206h", "U2", "h Current reduct delay time", "RWR"},
    {"0208h", "U3", "d Vel Low =", "RWR"},
    {"020Bh", "U3", "d Vel Hi =", "RWR"},
    {"020Eh", "U3", "d Vel Decel =", "RWR"},
    {"0211h", "U3", "d Vel Accel =", "RWR"},
    {"0214h", "U3", "d Vel currently =", "RWR"},
    {"0217h", "U3", "d Vel Trip =", "RWR"},
    {"021Ah", "U1", "h Vel control", "RWR"},
    {"021Bh", "U1", "h Vel Strobe", "RWR", "0", kStrobeTip},
    {"021Ch", "U1", "h Vel Interrupt Flag", "RWR", "0", kVelIrqTip},
    {"021Dh", "U1", "h Vel Interrupt Mask", "RWR", "0", kVelIrqTip},
    {"021Eh", "S4", "d Trip Out", "RWR"},
    {"0222h", "S4", "d End Target", "RWR"},
    {"0226h", "U2", "h Motor settling delay time", "RWR"},
    {"0228h", "S4", "d Pot (decel point)", "RWR"},
    {"022Ch", "S4", "d Position ", "RWR"},
    {"0230h", "S4", "d Encoder", "RWR"},
    {"0234h", "U1", "h Position Control =", "RWR"},
    {"0235h", "U1", "h Position Strobes", "RWR", "0", kPosStrobeTip},
    {"0236h", "S4", "h Captured In", "RWR"},
    {"023Ah", "U1", "h Idx Interupt Flag", "RWR", "0", kIdxIrqTip},
    {"023Bh", "U1", "h Idx Interupt Mask", "RWR", "0", kIdxIrqTip},
    {"023Ch", "U1", "h Step Clock", "RWR"},
    {"023Dh", "U1", "h Step Width", "RWR"},
    {"023Eh", "U4", "h Step clock ratio factor", "RWR"},
    {"0242h", "U1", "h I/O filter", "RWR"},
    {"0243h", "U1", "h MSEL", "RWR"},
    {"0244h", "U1", "h Status", "RWR"},
    {"0245h", "U1", "h SPWM Control", "RWR"},
    {"0280h", "U2", "h Sine DAC", "RWR"},
    {"0282h", "U2", "h Cos DAC", "RWR"},
    {"0284h", "U1", "h Gain DAC", "RWR"},
    {"0285h", "U1", "h DAC Control", "RWR"},
};

// The strobe buttons, in Index order: caption and the bit each writes to the strobe register.
struct StrobeButton {
    const char* caption;
    int bit;
};
// Each value is a single bit, so a button triggers its own transfer and no other. The order here
// is also the order in which requests pending together are written: Vhi, Vlo, Dec, Acc.
const StrobeButton kStrobes[4] = {{"Wr_Vhi", 32}, {"Wr_Vlo", 16}, {"Wr_Dec", 64}, {"Wr_Acc", 128}};
constexpr uint32_t kVelStrobe = 0x021B;

// A velocity register counts 10 000 000 / 2^24 steps a second, an acceleration register
// 10^14 / 2^40 steps a second squared.
constexpr double kVelocityUnit = 0.596046447;
// A velocity register of 10000 shows as 5,960 and an acceleration register of 100 as 9,095.
constexpr double kAccelerationUnit = 90.94947018;

// This and kVgIdle test different bits of one status byte: 10h shows "No Fault" and "Vg Idle", 11h
// shows "Fault" and "Vg Idle".
constexpr StatusBit kFault = {0x01, {"No Fault", colour::LightGreen}, {"Fault", colour::LightRed}};
constexpr StatusBit kVgIdle = {0x10, {"Vg Running", colour::LightGreen}, {"Vg Idle", colour::LightGrey}};

} // namespace

// The grid gets its register access and its two hooks before the window can start a pass, so no
// row is read by another route or left undecoded.
Form24::Form24(Vantor& app) : VForm(app, 24, QStringLiteral("Q7k Motor Registers"))
{
    auto* top = new QHBoxLayout(this);
    auto* rows = new QWidget(this);
    GridOptions o;
    // Rows are addressed by register rather than by object index, which is why decode can compare
    // row.index with plain register addresses.
    o.address = AddressForm::RegisterAddress;
    o.traceWrites = false;
    grid = new IndexGrid(app, kForm24Rows, o, rows);
    RegisterRowOptions r;
    r.object = regwin::kDataSpaceWindow;
    grid->setAccess(MakeRegisterRowAccess(app, r));
    // Ties the strobes to one fixed step of the pass: a request waits until the pass reaches this
    // row, and the other rows do no extra work.
    grid->afterReadStep = [this](const GridRow& row) {
        if (row.k == kRowVelStrobe) serveStrobes();
    };
    grid->rowRead = [this](const GridRow& row, double v) { decode(row, v); };
    top->addWidget(rows);

    auto* panel = new QWidget(this);
    auto* g = new QGridLayout(panel);
    for (int i = 0; i < 4; ++i) {
        Cmd_Wr_Vstrobe[i] = new QPushButton(QString::fromLatin1(kStrobes[i].caption), panel);
        Cmd_Wr_Vstrobe[i]->setObjectName(QStringLiteral("Cmd_Wr_Vstrobe%1").arg(i));
        // A tag of 0 means that no request is pending; serveStrobes skips such a button.
        SetTag(Cmd_Wr_Vstrobe[i], QStringLiteral("0"));
        g->addWidget(Cmd_Wr_Vstrobe[i], i, 0, 1, 2);
        connect(Cmd_Wr_Vstrobe[i], &QPushButton::clicked, this, [this, i] { Cmd_Wr_Vstrobe_Click(i); });
    }
    // Adds a bit name and a coloured label in one panel row and returns the label, which decode
    // updates later. Rows 4 and 5 follow the four buttons in rows 0 to 3.
    auto lamp = [&](const char* caption, const char* bit, int row) {
        auto* l = new QLabel(QString::fromLatin1(caption), panel);
        l->setAutoFillBackground(true);
        auto* bitCaption = new QLabel(QString::fromLatin1(bit), panel);
        g->addWidget(bitCaption, row, 0);
        g->addWidget(l, row, 1);
        layoutkit::Pair(bitCaption, l, layoutkit::Side::Left, false);
        return l;
    };
    LabelPlenorFault = lamp("Fault", "bit0", 4);
    LabelVgIdle = lamp("VgIdle?", "bit4", 5);
    g->setRowStretch(6, 1);
    top->addWidget(panel, 1);
}

void Form24::RefreshMotorRegistersWindow()
{
    // While the window is hidden no pass starts here, so a request left on a button stays in its
    // tag.
    if (!isVisible()) return;
    grid->pass();
}

void Form24::Cmd_Wr_Vstrobe_Click(int index)
{
    // The index selects from both the button array and kStrobes, each with four entries.
    if (index < 0 || index >= 4) return;
    request::PostNumber(Cmd_Wr_Vstrobe[index], kStrobes[index].bit, QStringLiteral("0"));
}

// After the strobe register's row was read and shown (the cell keeps the value from before the
// strobe): each pending button, in Index order, writes its own byte in a bracket of its own,
// whatever the row's state. Each request is used up on its turn, also when the drive did not take
// the byte (a bracket that could not run writes nothing, the access code being unreadable).
void Form24::serveStrobes()
{
    const RegisterWindow win(app(), regwin::kDataSpaceWindow);
    for (QPushButton* b : Cmd_Wr_Vstrobe) {
        // The request is copied before the bracket runs, to be compared with the tag afterwards.
        const QString held = Tag(b);
        bool isNumber = false;
        const int bits = held.trimmed().toInt(&isNumber);
        // Passes over a button with no request, and a tag that is not a number, before any access
        // to the drive.
        if (!isNumber || bits == 0) continue;
        // The mask keeps the value within the one byte written; the largest strobe, 128, fits.
        WithAccessCode(
            app().link, [&] { win.write(regwin::kByteSub, static_cast<uint32_t>(bits) & 0xFF, 1); },
            AccessCodeStyle{}, [&] { win.select(kVelStrobe); });
        // Clears only the request that was served; a tag that changed while the bracket ran stays
        // pending for the next pass.
        if (Tag(b) == held) SetTag(b, QStringLiteral("0"));
    }
}

void Form24::decode(const GridRow& row, double value)
{
    // The step through a signed 64-bit integer keeps the bit pattern of negative readings, which a
    // direct conversion to unsigned would leave undefined.
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value));
    QLabel* caption = grid->LabelOfIdx[row.k];
    switch (row.index) {
    case 0x0208:
    case 0x020B:
    case 0x0214:
    // The four velocity registers share one unit, so Low, Hi, current and Trip can be compared
    // directly.
    case 0x0217: SetCaptionWithText(caption, vb::Format(value * kVelocityUnit, QStringLiteral("#,##0"))); break;
    case 0x020E:
    case 0x0211: SetCaptionWithText(caption, vb::Format(value * kAccelerationUnit, QStringLiteral("#,##0"))); break;
    // Only bit 7 is shown in words; the other bits have to be read from the hex cell.
    case 0x0234: SetCaptionWithText(caption, (v & 0x80) ? QStringLiteral("IAE Act") : QStringLiteral("IAE NOT")); break;
    case 0x0244:
        // Both lamps are set from the same read of 0244h, so they show the same moment.
        ShowStatus(LabelPlenorFault, v, kFault);
        ShowStatus(LabelVgIdle, v, kVgIdle);
        break;
    default: break;
    }
}
