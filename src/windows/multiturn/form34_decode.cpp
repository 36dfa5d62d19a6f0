// The decoders of the multiturn register window: bit fields and values turned into words and
// colours, the CRC checks of the two register blocks and the multiturn counter.
#include <cstdint>

#include "app/colours.h"
#include "app/decode.h"
#include "app/modeltext.h"
#include "link/format.h"
#include "link/valuehelpers.h"
#include "windows/multiturn/form34.h"

namespace {

// The signed 64-bit step gives negative values their two's complement pattern, -1 becoming
// FFFFFFFFh; converting a negative double straight to an unsigned type is undefined in C++.
uint32_t Bits(double v) { return static_cast<uint32_t>(static_cast<int64_t>(v)); }
QLineEdit* Cell(Form34& f, int row) { return f.grid->TextOfIndex[row]; }
QLabel* Caption(Form34& f, int row) { return f.grid->LabelOfIdx[row]; }

// --- multiturn status byte 2841h ---
const BitText kStatByteBits[] = {
    {0x80, "PvlPreOrStrtErr,", "PvlPreOrStrtOk, "},
    {0x40, "PvlPwrLostErr,", "PvlPwrLostOk, "},
    {0x20, "HybridCapLow,", "HybridCapOK, "},
    {0x10, "ExtBatRangeErr,\r\n", "ExtBatRangeOK, \r\n"},
    {0x08, "       x,      ", "       x,      "},
    {0x04, "I2cRdWrErr,    ", "I2cRdWrOK,     "},
    {0x02, "x,      ", "x,      "},
    {0x01, "MtCalcErr", "MtCalcOK "},
};
// Added only for bits that are set, each on a new line. Bit 1 has no entry because it has no
// meaning in the bit table either.
const BitText kStatByteAdvice[] = {
    {0x80, "\r\n--Clear via Idx2840h <= 80h"},
    {0x40, "\r\n--Check/Replace External Battery"},
    {0x20, "\r\n--Leave unit on 4hrs to Recharge"},
    {0x10, "\r\n--Replace External Battery Soon"},
    {0x08, "\r\n--Return Product"},
    {0x04, "\r\n--Pvl Preset OR ReHome"},
    {0x01, "\r\n--Unit may not be mapped properly"},
};
// Bits 7, 6, 2 and 0 together: 80h + 40h + 04h + 01h. The advice text and the rehome label both
// test this mask, so they agree on when to rehome.
constexpr uint32_t kReferenceLostBits = 0xC5;
const StatusBit kRehomeLook = {kReferenceLostBits,
                               {"MultiTurn Info Preserved.", colour::LightGreen},
                               {"MultiTurn Info Lost. Rehome Recommended", colour::LightRed}};

// --- sensor registers 03h, 04h, 05h ---
const ValueText kBatteryCurrent[] = {
    {0x00, "72uA, ", 0x38}, {0x08, "36uA, ", 0x38}, {0x10, "18uA, ", 0x38}, {0x18, "10, ", 0x38},
    {0x20, "6uA, ", 0x38},  {0x28, "4uA, ", 0x38},  {0x30, "3uA, ", 0x38},  {0x38, "2.5uA, ", 0x38},
};
// Bits 3 and 4 select the entry; the 18h at the end of each masks out the rest of the register.
const ValueText kTripPoint[] = {
    {0x00, "2.5kA/m, ", 0x18}, {0x08, "1.25kA/m, ", 0x18}, {0x10, "0.625kV/m, ", 0x18}, {0x18, "5kA/m, ", 0x18},
};
// The thresholds are a two-bit field in bits 3-4, as the trip point of register 04h, so that each
// of the four settings has its text.
const ValueText kThresholds[] = {
    {0x00, "Verr=3.05V, Vwrn=3.15V", 0x18},
    {0x08, "Verr=2.95V, Vwrn=3.05V", 0x18},
    {0x10, "Verr=2.8V, Vwrn=2.95V", 0x18},
    {0x18, "Verr=2.75V, Vwrn=2.85V", 0x18},
};

// --- chip release, register 0Fh ---
struct Release {
    uint32_t value;
    const char* text;
    uint32_t colour;
};
// Release 8 has no entry and is therefore shown as unknown.
const Release kReleases[] = {
    {0, "_0", colour::LightRed},   {1, "_Y", colour::LightRed},   {2, "_Y1", colour::LightRed},
    {3, "_X", colour::LightRed},   {4, "_X1", colour::PaleGreen}, {5, "_W", colour::LightRed},
    {6, "_W1", colour::LightGreen}, {7, "_W2", colour::LightGreen}, {9, "_W4", colour::LightGreen},
};

// --- status registers 10h and 12h ---
const BitText kStatus10[] = {
    {0x80, "PresetPinWarn,", "PresetPinOK,  "},
    {0x40, "PwrDwnResetDetectWarn,", "PwrDwnResetDetectOK,  "},
    {0x20, "PvlVbatWarn, ", "PvlVbatOK,   "},
    {0x10, "PvlVbatErr,\r\n     ", "PvlVbatOK, \r\n     "},
    {0x08, "POS_ERR,      ", "POS_OK,       "},
    {0x04, "CounterErr,           ", "CounterOK,            "},
    {0x02, "ConfigErr,   ", "ConfigOK,    "},
    {0x01, "StartUpErr", "StartUpOK "},
};
// The state bits have blank texts for the clear case, so that only the states in force are named
// while the error bits always say which way they stand.
const BitText kStatus12[] = {
    {0x80, "Sleep_State, ", "           , "},
    {0x40, "NoMag_State, ", "           , "},
    {0x20, "Active_State, ", "            , "},
    {0x10, "PowerOn_State,\r\n", "             ,\r\n"},
    {0x08, "unused, ", "      , "},
    {0x04, "NoMag_St_Latch, ", "              , "},
    {0x02, "MagnetErr, ", "MagnetOK , "},
    {0x01, "AmplitudeErr", "AmplitudeOK "},
};

// --- usPvlStatus 5512h ---
const BitText kPvlStatus[] = {
    {0, "0          ,  "},
    {0x4000, "PwrUpMagErr,  ", "PwrUpMagOK,   "},
    {0x2000, "PwrUpPvlVbatErr,  ", "PwrUpPvlVbatOK,   "},
    {0x1000, "PwrUpPosErr, ", "PwrUpPosOK,  "},
    {0, "\r\n0          , 0           , "},
    {0x0200, "ExtBatHiErr,  ", "ExtBatHiOK,   "},
    {0x0100, "ExtBatLowErr,", "ExtBatLowOK, "},
    {0, "\r\n"},
    {0x0080, "HardwareErr, ", "HardwareOK,  "},
    {0x0040, "PvlPwrErr, ", "PvlPwrOk,  "},
    {0x0020, "HybridCapLow,  ", "HybridCapOK,   "},
    {0x0010, "ExtBatRangeErr,\r\n", "ExtBatRangeOK, \r\n"},
    {0x0008, "MagneticErr, ", "MagneticOK,  "},
    {0x0004, "I2cRdWrErr,  ", "I2cRdWrOK,   "},
    {0x0002, "MtExtractErr,  ", "MtExtractOK,   "},
    {0x0001, "MtEncodeErr", "MtEncodeOK "},
};

// --- encoder synchronisation state 551Ah ---
const ValueText kSyncStates[] = {
    {0, "PoweringUpUnknown"}, {2, "Syncing"}, {3, "PoweringUpUnknown"}, {4, "RefLost"},
    {5, "RefKnown"},          {6, "Lost_AndSyncing"}, {7, "Known_AndSyncing"},
};

} // namespace

// Joins the state of all bits, the advice for the set ones and, where the position reference is
// affected, a last line to rehome. For 20h the advice is only to recharge, as 20h has no bit in
// C5h; 40h gives the battery advice and the rehome line.
QString StatusByte2841Text(uint32_t v)
{
    QString text = BitTexts(v, kStatByteBits);
    for (const BitText& b : kStatByteAdvice)
        if (v & b.mask) text += QString::fromLatin1(b.set);
    if (v & kReferenceLostBits) text += QStringLiteral("\r\n--Rehome Unit");
    return text;
}

// One byte feeds three controls with different tests. With 10h the cell turns red, as any set bit
// does that, but the rehome label still says the information is preserved.
void DecodeStatusByte2841(Form34& f, double value)
{
    const uint32_t v = Bits(value);
    f.Label2841h->setText(StatusByte2841Text(v));
    ShowStatus(f.Label34_AbsMtLost_Rehome, v, kRehomeLook);
    SetBackColour(Cell(f, 35), v != 0 ? colour::LightRed : colour::LightGreen);
}

void DecodeModelText(Form34& f, double value)
{
    SetCaptionWithText(Caption(f, 39), IdentityModelText(HexFixed(static_cast<int64_t>(value), 4)));
}

// Bit 6 is the monitor switch and bits 3 to 5 choose the current. For 50h the switch is on and 50h
// & 38h = 10h, which gives "Ibat=18uA".
void DecodeBatteryMonitor03(Form34& f, double value)
{
    const uint32_t v = Bits(value);
    const QString monitor = (v & 0x40) ? QStringLiteral("VbatMonitorOn,  ") : QStringLiteral("VbatMonitorOff, ");
    SetCaptionWithText(Caption(f, 3), monitor + QStringLiteral("Ibat=") + ValueTextOf(v, kBatteryCurrent));
}

void DecodeTripPoint04(Form34& f, double value)
{
    SetCaptionWithText(Caption(f, 4), QStringLiteral("MagTripPoint=") + ValueTextOf(Bits(value), kTripPoint));
}

// Bits 3 and 4 choose the voltages and bit 1 the hysteresis text: 1Ah gives 18h, "Verr=2.75V,
// Vwrn=2.85V", followed by ", SyncHystOn".
QString Thresholds05Text(uint32_t v)
{
    return ValueTextOf(v, kThresholds) + ((v & 0x02) ? QStringLiteral(", SyncHystOn") : QStringLiteral(", SyncHystOff"));
}

void DecodeThresholds05(Form34& f, double value) { SetCaptionWithText(Caption(f, 5), Thresholds05Text(Bits(value))); }

// Computes the CRC over the first blockBytes of the shared buffer, so the rows of that block must
// have been decoded just before and the CRC table built. The caption shows the computed value
// beside the stored one in the cell.
void CheckCrcBlock(Form34& f, int row, double stored, int blockBytes)
{
    const int computed = f.crc.Crc8(f.crc.PvlCrcBytes.data(), blockBytes);
    SetCaptionWithText(Caption(f, row), HexFixed(computed, 1) + QStringLiteral("h"));
    // The stored byte may arrive as a negative number; masking brings it to 0 to 255 for the
    // comparison, -2 becoming 254.
    const bool match = computed == static_cast<int>(Bits(stored) & 0xFF);
    SetBackColour(Cell(f, row), match ? colour::LightGreen : colour::LightRed);
}

// Joins the four counter bytes to one number, checks that its two top bits agree and shows it with
// bit 30 as the sign. Needs rows 7 to 10 of the same pass.
void ShowMultiturnCounter(Form34& f)
{
    // Registers 07h (lowest) to 0Ah (highest) as read in this pass, taken unsigned.
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) {
        // One missing byte is enough to show "na" on grey; a number made from the others could be
        // wrong by any amount.
        if (!f.pass.counter[i]) {
            f.Text34PvlCounter->setText(QStringLiteral("na"));
            SetBackColour(f.Text34PvlCounter, colour::LightGrey);
            return;
        }
        // Starting at the highest byte, each step moves the earlier ones up by eight bits, so
        // register 07h ends lowest.
        u = (u << 8) | *f.pass.counter[i];
    }
    // Bits 31 and 30 should be equal in a count that fits 31 bits. FFFFFF9Ch has both set and
    // shows -100 on green. 80000019h loses bit 31 and shows 25, and 7FFFFFFFh gains it and shows
    // -1, both on red to mark the disagreement.
    const uint32_t top = u & 0xC0000000u;
    SetBackColour(f.Text34PvlCounter, (top == 0 || top == 0xC0000000u) ? colour::LightGreen : colour::LightRed);
    // A 31-bit signed count: bit 30 is the sign.
    if (top == 0x80000000u) u &= 0x7FFFFFFFu;
    else if (top == 0x40000000u) u |= 0x80000000u;
    f.Text34PvlCounter->setText(QString::number(static_cast<int32_t>(u)));
}

void DecodeChipRelease0F(Form34& f, double value)
{
    const uint32_t v = Bits(value);
    // Unknown and light red hold for any value that the release table does not list.
    const char* text = "Unknown";
    uint32_t c = colour::LightRed;
    for (const Release& r : kReleases)
        if (r.value == v) {
            text = r.text;
            c = r.colour;
        }
    SetCaptionWithText(Caption(f, 15), QString::fromLatin1(text));
    SetBackColour(Cell(f, 15), c);
}

void DecodeStatus10(Form34& f, double value)
{
    const uint32_t v = Bits(value);
    SetCaptionWithText(Caption(f, 16), BitTexts(v, kStatus10));
    // FBh leaves out bit 2, the counter error, so 04h alone would come out green here; the next
    // line turns exactly that value orange. With any other bit set, as in 0Ch, the cell stays red.
    uint32_t c = (v & 0xFB) ? colour::LightRed : colour::LightGreen;
    if (value == 0x04) c = colour::LightOrange; // counter error alone
    SetBackColour(Cell(f, 16), c);
}

void DecodeStatus12(Form34& f, double value)
{
    const uint32_t v = Bits(value);
    SetCaptionWithText(Caption(f, 37), BitTexts(v, kStatus12));
    // DFh leaves out bit 5, the active state, which is no fault: 20h is green. 24h is red by this
    // test because of bit 2 and becomes orange below, but only on an exact match.
    uint32_t c = (v & 0xDF) ? colour::LightRed : colour::LightGreen;
    if (value == 0x24) c = colour::LightOrange; // active with the no-magnet latch
    SetBackColour(Cell(f, 37), c);
}

// Compares two readings of the same quantity over different paths and colours the cell of row 26,
// not that of row 40. If row 26 gave no value in this pass, the cell keeps its earlier colour.
void CompareSpiWithMps160(Form34& f, double value)
{
    if (!f.pass.Mps160) return;
    SetBackColour(Cell(f, 26), *f.pass.Mps160 == value ? colour::LightGreen : colour::LightRed);
}

// Shows how far the encoder side is from the sensor side on a scale that repeats every 160,
// shifted towards the value m expected from the sync bits. If either stored value is absent, the
// label keeps its last text and colour.
void NormaliseSync5511(Form34& f, double value)
{
    if (!f.pass.Mps160 || !f.pass.SyncBits) return;
    double d = *f.pass.Mps160 - value;
    const double m = -20 * *f.pass.SyncBits;
    // Shifts by one period when the difference lies more than 40 from m. With sync bits 7, m is
    // -140; a difference of 10 exceeds -100 and becomes -150, which is within 20 and green. A
    // difference that no shift brings near stays red: for m = 0, -50 goes to 110 and back to -50.
    if (d < m - 40) d += 160;
    if (d > m + 40) d -= 160;
    f.Label34_ssMps160Normalized->setText(vb::Format(d, QStringLiteral("###0")));
    uint32_t c = colour::LightRed;
    // Both bounds are inclusive: up to 20 from m is green, up to 40 orange, beyond that red.
    if (d >= m - 20 && d <= m + 20) c = colour::LightGreen;
    else if (d >= m - 40 && d <= m + 40) c = colour::LightOrange;
    SetBackColour(f.Label34_ssMps160Normalized, c);
}

void DecodePvlStatus5512(Form34& f, double value)
{
    const uint32_t v = Bits(value);
    f.Label5512h->setText(BitTexts(v, kPvlStatus));
    uint32_t c = v == 0 ? colour::LightGreen : colour::LightRed;
    // The power-up magnet error alone is only a warning; together with any other bit the cell is
    // red.
    if (v == 0x4000) c = colour::LightOrange;
    SetBackColour(Cell(f, 28), c);
}

// The table has no text for state 1, and states 0 and 3 share one.
void DecodeSyncState551A(Form34& f, double value)
{
    SetCaptionWithText(Caption(f, 36), ValueTextOf(Bits(value), kSyncStates));
}

// Serves the missing-stop count and the read and write error words, for which any value but zero
// is a fault.
void ColourErrorCount(Form34& f, int row, double value)
{
    SetBackColour(Cell(f, row), value != 0 ? colour::LightRed : colour::LightGreen);
}
