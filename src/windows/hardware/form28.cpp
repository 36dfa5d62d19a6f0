/*
 * Shows the velocity, indexer, control and interrupt registers in groups under headings, with
 * readable text added to the captions. A refresh clears the stored positions and runs one pass
 * over the grid; rowAction sets a bit in VELSTB on the way, and decode handles the values read.
 * Registers are told apart by their full memory address, and one table of decoders serves both the
 * live captions and the measuring of their widths in the constructor. The indexer position is
 * compared with two others read earlier in the same pass, so those rows must stay ahead of it.
 */
#include "windows/hardware/form28.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/decode.h"
#include "app/layoutkit.h"
#include "app/registers.h"
#include "app/settings.h"
#include "app/vantor.h"
#include "link/format.h"
#include "windows/hardware/registerpanel.h"

namespace {

constexpr int kRow = IndexGrid::kRowTwips;

// Display places (in rows of the window) under the five headings.
struct IndexerHeading {
    // The slot is counted in row heights, and the group's first register row is expected in the
    // slot right after it.
    const char* text;
    int slot;
};
const IndexerHeading kIndexerHeadings[] = {{"Velocity", 0}, {"Indexer", 6}, {"Control", 13}, {"Interrupt and Flags", 16}, {"Misc", 26}};

// Rows k = 2..27 in row order, each at its display slot.
constexpr GridRowDef Row(const char* address, const char* type, const char* caption, int slot)
{
    return GridRowDef{.address = address, .typeTag = type, .caption = caption, .cellTag = "RWR", .text = "?",
                      .top = slot * kRow};
}
// The order here is the order of the pass, while the last argument sets the place on screen.
// IDXENT and IDXPOT must stay before IDXPOS, whose decoding subtracts them. The constructor
// indexes this table from 0, so the entry marked 2 is kForm28Rows[0].
const GridRowDef kForm28Rows[] = {
    Row("2Ch", "U1", "h ASIFLG = ", 24),                   // 2
    Row("2Dh", "U1", "h ASIMSK = ", 25),                   // 3
    Row("87042h", "U1", "h ICU.IR[66] = ", 17),            // 4
    Row("87208h", "U1", "h ICU.IER[8].IRQ2 = ", 18),       // 5
    Row("87322h", "U1", "h IPR(ICU, IRQ2)", 19),           // 6
    Row("A4h", "U1", "h VELVGCTL", 14),                    // 7
    Row("A5h", "U1", "h VELSTB", 27),                      // 8
    Row("A8h", "U1", "h VELIFLG = ", 20),                  // 9
    Row("A9h", "U1", "h VELMSK = ", 21),                   // 10
    Row("90h", "U4", "h VELLOW = ", 3),                    // 11
    Row("94h", "U4", "h VELHI = ", 1),                     // 12
    Row("98h", "U4", "h VELDEC = ", 5),                    // 13
    Row("9Ch", "U4", "h VELACC = ", 4),                    // 14
    Row("A6h", "U2", "d VELMSDT", 28),                     // 15
    Row("A0h", "U4", "h VELCVEL = ", 2),                   // 16
    Row("C0h", "S4", "d IDXTRT (Trip out)", 11),           // 17
    Row("C4h", "S4", "d IDXENT (end target)", 8),          // 18
    Row("DAh", "U1", "h IDXSPCTL = ", 15),                 // 19
    Row("C8h", "S4", "d IDXPOT (decel point)", 7),         // 20
    Row("CCh", "S4", "d IDXPOS ", 9),                      // 21
    Row("D0h", "S4", "d IDXENC", 10),                      // 22
    Row("D8h", "U1", "h IDXCTRL =", 29),                   // 23
    Row("D9h", "U1", "h IDXSTRB (strobe)", 30),            // 24
    Row("D4h", "S4", "d IDX_CAPT", 12),                    // 25
    Row("DCh", "U1", "h IDXIFLG Interupt Flag =", 22),     // 26
    Row("DDh", "U1", "h IDXIMSK Interupt Mask =", 23),     // 27
};

// Memory addresses with work of their own.
constexpr uint32_t kVelStb = 0x010000A5;
// Full addresses as MemoryAddress returns them, not the short ones of the row table: C4h appears
// here as 0x010000C4.
constexpr uint32_t kIdxEnt = 0x010000C4, kIdxPot = 0x010000C8, kIdxPos = 0x010000CC;

// The separators are part of the texts, so the entry that stands last in a list has none.
const BitText kAsFlags[] = {
    {0x80, "AS_Cal_Done, "}, {0x20, "Zero_Cross, "}, {0x10, "AS_Active, "}, {0x08, "Locked_Rotor, "},
    {0x04, "Max_Cnt, "},     {0x02, "Lag_Limit, "},  {0x01, "Lead_Lmt"},
};
const BitText kVelFlags[] = {{0x08, "Msdt_Done, "}, {0x04, "Decel_Done, "}, {0x02, "Acc_Done, "}, {0x01, "Vel_Trip"}};
const BitText kIdxFlags[] = {
    {0x10, "Enc_Indx, "}, {0x08, "Capture, "}, {0x04, "Decel_Pos, "}, {0x02, "End_Pos, "}, {0x01, "Trip_Pos_Out"}};
// With two texts the first stands for a set bit and the second for a clear one. A value of 0x05
// selects Inv_Capt=1 and Cmp_Sel=1, with the clear texts for the other two bits.
const BitText kIdxCtrl[] = {
    {0x08, "Lat_Rslt=1(encoder), ", "Lat_Rslt=0(step), "},
    {0x04, "Inv_Capt=1, ", "Inv_Capt=0, "},
    {0x02, "Eie=1(fall), ", "Eie=0(rise), "},
    {0x01, "Cmp_Sel=1(encoder)", "Cmp_Sel=0(step)"},
};
const BitText kIdxSpCtl[] = {{0x01, "Auto On", "Auto Off"}};
const BitText kIrqRequest[] = {{0x01, "   1 ==> Interrupt IS requested", "   0 ==> Interrupt NOT being requested"}};
const BitText kIrqEnable[] = {{0x04, "   1 ==> Interrupt Enabled", "   0 ==> Interrupt Disabled"}};

// Velocity registers in steps per second per count, acceleration registers in steps per second
// squared per count.
constexpr double kVelocityScale = 0.357627868;
// Example: an acceleration count of 100 is shown as 6548, and a velocity count of 10000 as 3576.
constexpr double kAccelerationScale = 65.48361853;

struct IndexerDecoder {
    uint32_t address;
    std::span<const BitText> bits; // names of bits
    // Zero marks an entry that uses the bit names, so a scaled register needs a factor other than
    // zero.
    double scale = 0;              // or a scaled value
};
// Flag and mask registers share a list because their bits correspond. A register without an entry
// keeps its plain caption.
const IndexerDecoder kIndexerDecoders[] = {
    {0x0100002C, kAsFlags},     {0x0100002D, kAsFlags},     {0x010000A8, kVelFlags},   {0x010000A9, kVelFlags},
    {0x010000D8, kIdxCtrl},     {0x010000DA, kIdxSpCtl},    {0x010000DC, kIdxFlags},   {0x010000DD, kIdxFlags},
    {0x00087042, kIrqRequest},  {0x00087208, kIrqEnable},
    {0x01000090, {}, kVelocityScale},     {0x01000094, {}, kVelocityScale},     {0x010000A0, {}, kVelocityScale},
    {0x01000098, {}, kAccelerationScale}, {0x0100009C, {}, kAccelerationScale},
};

// Short addresses are moved to the FPGA's base, so A5h becomes 0x010000A5. Those above FFFFh, such
// as 87042h, stay as they are, which lets one table mix both kinds.
uint32_t MemoryAddress(const GridRow& row) { return MapRegister(RegisterMap::LatticeBaseUpToFFFF, row.index); }

} // namespace

Form28::Form28(Vantor& app) : VForm(app, 28, QStringLiteral("Lattice Indexer Registers"))
{
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QWidget(this);
    GridOptions o;
    o.placeByTwips = true;
    o.cellLeft = 1500;
    o.captionLeft = 3000;
    RegisterRowOptions r;
    r.object = regwin::kMemoryWindow;
    r.map = RegisterMap::LatticeBaseUpToFFFF;
    grid = MakeRegisterGrid(app, kForm28Rows, o, r, rows);
    // Both hooks are set before any pass can run from this constructor's grid. The first acts
    // ahead of the row's read, the second on the value that was read.
    grid->betweenWriteAndRead = [this](const GridRow& row) { rowAction(row); };
    grid->rowRead = [this](const GridRow& row, double v) { decode(row, v); };
    // A heading is tied to the row one slot below it, so Indexer in slot 6 pairs with IDXPOT in
    // slot 7. A heading with no row in that slot would still be shown, but unpaired.
    for (const IndexerHeading& h : kIndexerHeadings) {
        auto* l = new QLabel(QString::fromLatin1(h.text), rows);
        l->move(0, settings::Pixels(h.slot * kRow));
        l->adjustSize();
        // above the row in the next slot
        for (int k = 0; k < grid->rowCount(); ++k)
            if (kForm28Rows[k].top == (h.slot + 1) * kRow) layoutkit::Pair(l, grid->LabelIdx[k], layoutkit::Side::Above, false);
    }
    // The differences stand beside the indexer rows they belong to.
    const int boxLeft = settings::Pixels(6600), boxWidth = settings::Pixels(1000), boxHeight = settings::Pixels(kRow);
    // The placeholder text stays until IDXPOS has been decoded for the first time. The second box
    // sits half a row lower than IDXENT, between that row and IDXPOS.
    Text28_IdxPos_to_IdxPot = new QLineEdit(QStringLiteral("Text1"), rows);
    Text28_IdxPos_to_IdxPot->setGeometry(boxLeft, settings::Pixels(7 * kRow), boxWidth, boxHeight);
    Text28_IdxPos_to_IdxEnt = new QLineEdit(QStringLiteral("Text1"), rows);
    Text28_IdxPos_to_IdxEnt->setGeometry(boxLeft, settings::Pixels(8 * kRow + kRow / 2), boxWidth, boxHeight);
    // the differences of two signed 32-bit positions
    for (QLineEdit* box : {Text28_IdxPos_to_IdxPot, Text28_IdxPos_to_IdxEnt})
        layoutkit::FitValues(box, {vb::Format(-4294967295.0, QStringLiteral("#0"))});
    // Each decoded caption has room for the widest text its decoder can show.
    int right = Text28_IdxPos_to_IdxEnt->geometry().right();
    // Widths are fitted while the captions still hold their original text, and the rightmost edge
    // found then sets the minimum width of the whole area.
    for (int k = 0; k < grid->rowCount(); ++k) {
        QLabel* label = grid->LabelOfIdx[k];
        layoutkit::FitTexts(label, widestCaptions(k));
        right = std::max(right, label->geometry().right());
    }
    rows->setMinimumWidth(right + 4);
    layout->addWidget(rows);
    layout->addStretch(1);
}

// Gives the texts a caption may have to hold. It starts from the label's present text, so it is
// meant for the time before decoding has added anything to it.
QStringList Form28::widestCaptions(int k) const
{
    const QString caption = grid->LabelOfIdx[k]->text();
    const uint32_t m = MemoryAddress(grid->row(k));
    for (const IndexerDecoder& d : kIndexerDecoders) {
        if (d.address != m) continue;
        // The largest count gives the longest number: about 1536 million for a velocity and about
        // 281250 million for an acceleration.
        if (d.scale != 0) // a 32-bit count, scaled
            return {CaptionWithText(caption, vb::Format(4294967295.0 * d.scale, QStringLiteral("0")))};
        // The registers with bit names are one byte wide, so texts for byte values are enough.
        return layoutkit::ByteTexts([&](uint32_t v) { return CaptionWithText(caption, BitTexts(v, d.bits)); });
    }
    return {caption};
}

void Form28::RefreshLatticeIndexerWindow()
{
    if (!isVisible()) return;
    // A position that is not decoded in this turn therefore counts as 0 in the differences,
    // instead of a value left over from an earlier turn.
    idxEnt_ = idxPot_ = idxPos_ = 0; // positions of this turn only
    grid->pass();
}

// Because of this step, refreshing the visible window also writes to the chip. It runs before the
// VELSTB row is read, so the cell shows the register as it stands after the bit was set.
void Form28::rowAction(const GridRow& row)
{
    // Bit 0 of VELSTB on every turn, whatever the row's state; a read that fails writes nothing.
    if (MemoryAddress(row) == kVelStb) RegisterWindow(app(), regwin::kMemoryWindow).setBits(kVelStb, 0x01);
}

void Form28::decode(const GridRow& row, double value)
{
    const uint32_t m = MemoryAddress(row);
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value));
    QLabel* label = grid->LabelOfIdx[row.k];
    // The three positions return early, as they feed the difference boxes and have no caption
    // text.
    switch (m) {
    case kIdxEnt: idxEnt_ = value; return;
    case kIdxPot: idxPot_ = value; return;
    case kIdxPos:
        idxPos_ = value;
        // The sign is kept: position 1000 with a decel point of 1500 shows -500.
        Text28_IdxPos_to_IdxPot->setText(vb::Format(idxPos_ - idxPot_, QStringLiteral("#0")));
        Text28_IdxPos_to_IdxEnt->setText(vb::Format(idxPos_ - idxEnt_, QStringLiteral("#0")));
        return;
    default: break;
    }
    for (const IndexerDecoder& d : kIndexerDecoders) {
        if (d.address != m) continue;
        // Scales the number as read; the unsigned form is needed just for testing bits.
        if (d.scale != 0) SetCaptionWithText(label, vb::Format(value * d.scale, QStringLiteral("0")));
        else SetCaptionWithText(label, BitTexts(v, d.bits));
        return;
    }
}
