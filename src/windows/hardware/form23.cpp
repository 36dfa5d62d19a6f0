/*
 * Shows a grid of 19 drive objects and writes the meaning of each decodable value into its row's
 * description. A grid pass hands each value read to decode, which handles actual torque and
 * unfiltered status itself and leaves the rest to HybridFunctionCaption. The constructor runs that
 * same text function over sample values to find how wide the descriptions must be before it places
 * the help buttons. Form_Activate then fits captions, positions and visibility to the unit's
 * family, and can run any number of times. The torque samples belong to the caller and outlive the
 * window.
 */
#include "windows/hardware/form23.h"

#include <QEvent>

#include "app/colours.h"
#include "app/controls.h"
#include "app/decode.h"
#include "app/help.h"
#include "app/layoutkit.h"
#include "app/twips.h"
#include "app/unitfamily.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"
#include "windows/hardware/form23_help.h"

namespace {

// 2711h is written with one byte unless the unit is of the ZRK or WPL family.
constexpr UnitSet kOneByteReaction = kAllUnits & ~kZrkOrWpl;

// The first four fields are filled by position, so this depends on the field order of GridRowDef;
// size and sizeOn keep their defaults unless the caller sets them, as Reaction does.
GridRowDef Row(const char* address, const char* type, const char* caption, const char* cellTag, int top,
               const char* toolTip = nullptr)
{
    GridRowDef d{address, type, caption, cellTag};
    d.text = "Text1";
    d.toolTip = toolTip;
    d.top = top;
    return d;
}

// The type stays U2; the size of 1 is tied to the units in kOneByteReaction, which leaves the two
// families masked out there with the size of the type.
GridRowDef Reaction(int top)
{
    GridRowDef d = Row("Idx2711h.0", "U2", "d LR Reaction =", "RWR", top);
    d.size = 1;
    d.sizeOn = kOneByteReaction;
    return d;
}

// A row's place in this array is its number k, which the kRow constants, the help() calls and the
// steps in Form_Activate rely on, so new rows belong at the end. The screen position comes from
// top alone: row 8 at 3840 stands above row 6 at 4080. The first two characters of a caption are
// the display flag and a blank and must stay, since HybridFunctionCaption carries them over.
const GridRowDef kForm23Rows[] = {
    /* 0 */ Row("Idx2701h.0", "U1", "h = HybridEnable, xxx; xxxx", "RWR", 720, "Enter 80 to enable Hybrid Mode"),
    /* 1 */ Row("Idx2702h.0", "U1", "h VarCur<7>, Bnds<6..5>, x; xx, MakeUp Mode<1..0> =", "RWR", 1320),
    /* 2 */ Row("Idx2703h.0", "U4", "d Make Up Period->(x+2)*50ns =", "RWR", 1560),
    /* 3 */ Row("Idx2203h.0", "U1", "d %Calibration Current", "RWR", 2760, "Calibration Current in % (0 to 100)"),
    /* 4 */ Row("Idx2204h.0", "U1", "d %Run Current", "RWR", 3000, "Run Current in % (0 to 100)"),
    /* 5 */ Row("Idx2205h.0", "U1", "d %Hold Current", "RWR", 3240, "Hold Current in % (0 to 100)"),
    /* 6 */ Row("Idx2037h.0", "U2", "d BridgeOn to Encoder Settle Time (ms)", "RWR", 4080,
                "For Encoder Auto Sync, done at timeout. time in ms"),
    /* 7 */ Row("Idx2741h.0", "U1", "h HybridStatus Filtered =  xxxx; xxxx", "RWR", 7920),
    /* 8 */ Row("Idx2031h.0", "U1", "h  xxEncAutoSyncOpt;  EncEn, EnTripOt, x, x", "RWR", 3840),
    /* 9 */ Row("Idx2740h.0", "U1", "h HybridControlByte =  ReCalStart,xxx;  Clear_LRTM,xxx", "RWR", 7320),
    /* 10 */ Row("Idx2710h.0", "U2", "d Locked Rotor Time (ms)", "RWR", 4680),
    /* 11 */ Row("Idx2704h.0", "U1", "d MaxTorque Speed is 10M/(x+2) =", "RWR", 6000),
    /* 12 */ Row("Idx6087h.0", "U4", "d Torque Ramp =", "RWR", 5760),
    /* 13 */ Row("Idx2742h.0", "U1", "h HybridStatus Un-Filtered", "RWR", 8160),
    /* 14 */ Row("Idx2743h.0", "U1", "h HybridStatus Filter", "RWR", 8400),
    /* 15 */ Row("Idx2202h.0", "U1", "h Bridge Calibration Method", "RWR", 2520, "Calibration Current in % (0 to 100)"),
    /* 16 */ Reaction(4920),
    /* 17 */ Row("Idx6077h.0", "S2", "d Torque Actual =", "ROR", 5520),
    /* 18 */ Row("Idx2708h.0", "U1", "d Filtering =", "RWR", 6240),
};

struct Heading {
    const char* caption;
    int top;
};
// The constructor recognises the two main headings by their tops, 120 and 6720, and sets them at
// the left edge; changing either number here without changing it there indents that heading like
// the others.
const Heading kHeadings[] = {
    {"SETUPs", 120},
    {"Enable and Modes", 480},
    {"Make Up Modes", 1080},
    {"Motor Currents", 2280},
    {"AutoSync, Encoder vs Q7k Control, Bridge Settling Time", 3600},
    {"Locked Rotor", 4440},
    {"Torque Mode", 5280},
    {"COMMANDS and INDICATORS", 6720},
    {"Control", 7080},
    {"Status", 7680},
};
// One row step of 240 below the lowest grid row, 8400 + 240. The window height is derived from it
// too, so a row added below 8400 has to move this value.
constexpr int kLockedRotorTop = 8640;
constexpr int kCaptionLeft = 2400, kHelpLeft = 9900, kWindowTwips = 10920;

// Base top of rows 4 and 5 by family: where rows 15 and 3 stand on units that hide them.
constexpr int kBaseTopZrk = 2520, kBaseTopOther = 3000;

// Tested against 2742h, the unfiltered status, so a filter set in 2743h does not hide a locked
// rotor from this label.
constexpr StatusBit kLockedRotor = {0x08, {"No Locked Rotor", colour::LightGreen},
                                    {"Locked Rotor Timeout", colour::LightRed}};

// 2702h: hybrid modes byte.
const BitText kModesCurrent[] = {{0x80, "Variable Current", "Fixed Current"}};
// The third value is the mask, and the field is compared in place without a shift. For C2h, bit 7
// gives "Variable Current", C2h & 60h = 40h gives ", Bnds(1.5)" and C2h & 03h = 2 gives ",
// MakeUp_2.5MHz". The leading commas let the three parts be joined as they are.
const ValueText kModesBounds[] = {
    {0x00, ", Bnds(1.1)", 0x60}, {0x20, ", Bnds(1.3)", 0x60}, {0x40, ", Bnds(1.5)", 0x60}, {0x60, ", Bnds(1.7)", 0x60}};
// Values 0 and 1 share a text so that each of the four values of the two-bit field has an entry.
const ValueText kModesMakeUp[] = {
    {0, ", MakeUpOff", 0x03}, {1, ", MakeUpOff", 0x03}, {2, ", MakeUp_2.5MHz", 0x03}, {3, ", MakeUp_At_MakeUpFreq", 0x03}};
// 2708h: velocity filter methods.
const ValueText kFilterMethods[] = {
    {0, "Velocity Generator OR \r\n      Encoder Lag Method (Tau = 256ms)"},
    {1, "Encoder Lag Method (Tau = 64ms)"},
    {2, "Encoder Lag Method (Tau = 128ms)"},
    {3, "Encoder Lag Method (Tau = 192ms)"},
    {4, "Encoder Lag Method (Tau = 256ms)"},
    {8, "Encoder FIR Method 4th order (Tau = 16ms)"},
    {9, "Encoder FIR Method 6th order (Tau = 24ms)"},
    {10, "Encoder FIR Method 8th order (Tau = 32ms)"},
};
// 2711h: locked-rotor reactions.
const ValueText kReactions[] = {
    {0, "reserved"},
    {1, "rUZ Statusword set, Bridge will not Disable"},
    {2, "rUZ Statusword set, Bridge is to Disable"},
    {3, "rUZ Statusword and Main Fault are set, Bridge is to Disable"},
};
// 2741h: filtered hybrid status; a lone carriage return and nine blanks between the two halves.
const BitText kStatus[] = {
    {0x80, "Cal_Done!", "NOT_Cal!"},
    {0x10, ",x,x, Hy_Intervening", ",x,x, Hy_Not_Intervening"},
    {0, "\r         "},
    {0x08, "LockedRotor", "NoLockedRotor"},
    {0x01, ", x, x, Hy_Fault", ", x, x, Hy_NoFault"},
};

// Callers compare against this text to decide whether a unit follows, so it must stay the one
// source of the wording.
QString OutOfRange() { return QStringLiteral("OutOfRange"); }

} // namespace

QString StepRateText(double clock, double x, const QString& picture)
{
    // A period register of FFFFFFFEh reads as -2: no step rate.
    if (x + 2 == 0) return OutOfRange();
    // With a clock of 20000000 and x = 198 this is 20000000 / 200 = 100000 steps a second.
    return vb::Format(clock / (x + 2), picture);
}

// Works from its arguments alone and touches no widget, which is what lets widestCaptions call it
// with made-up values. An index without a case gives nullopt, and the caller then leaves the
// description as it is.
std::optional<QString> HybridFunctionCaption(uint32_t index, const QString& caption, double x, const QString& unitType)
{
    // Goes through a signed 64-bit integer because converting a negative double straight to an
    // unsigned type is undefined; this way -2 becomes FFFFFFFEh.
    const uint32_t bits = static_cast<uint32_t>(static_cast<int64_t>(x));
    // 2703h and 2708h rebuild the description behind these two characters; the other decoded
    // objects hand the present caption to CaptionWithText through p.
    const QString f = vb::Left(caption, 2); // display flag and blank
    const bool zrk = IsZrkFamily(unitType);
    auto p = [&](const QString& text) { return CaptionWithText(caption, text); };
    switch (index) {
    case 0x2701:
        return p(QLatin1String(bits & 0x80 ? "HybridEnabled, xxx; xxxx" : "HybridEnable NOT, xxx; xxxx"));
    case 0x2702:
        return p(BitTexts(bits, kModesCurrent) + ValueTextOf(bits, kModesBounds) + ValueTextOf(bits, kModesMakeUp));
    case 0x2703:
        // On the ZRK family the object already holds a velocity, so x is shown undivided and the
        // label changes with it.
        if (zrk) return f + QStringLiteral("Make Up Velocity = ") + vb::Format(x, QStringLiteral("#.0")) + QStringLiteral(" uStep/s");
        {
            // The 50 ns in the label is one period of the 20000000 clock. The unit is added only
            // to a real rate, so a zero divisor shows "OutOfRange" alone.
            const QString rate = StepRateText(20000000.0, x, QStringLiteral("#.0"));
            return f + QStringLiteral("Make Up Period->(x+2)*50ns = ") + rate +
                   (rate == OutOfRange() ? QString() : QStringLiteral(" uStep/s"));
        }
    case 0x2704: {
        // The clock must agree with the 10M or 12M that Form_Activate puts in the caption: x = 98
        // gives 100000 uStep/s with the first and 120000 with the second.
        const QString rate = StepRateText(zrk ? 12000000.0 : 10000000.0, x, QStringLiteral("0"));
        return p(rate + (rate == OutOfRange() ? QString() : QStringLiteral(" uStep/s")));
    }
    // Codes without an entry, such as 5, show as "reserved".
    case 0x2708: return f + QStringLiteral("Filtering = ") + ValueTextOf(bits, kFilterMethods, QStringLiteral("reserved"));
    // Here 0 is a listed value with the text "reserved", while a code from 4 up shows
    // "OutOfRange".
    case 0x2711: return p(ValueTextOf(bits, kReactions, OutOfRange()));
    // For 98h the first half reads calibration done and intervening, the second half locked rotor
    // and no fault.
    case 0x2741: return p(BitTexts(bits, kStatus));
    // The register counts tenths of a percent, so 250 shows as "25% MaxCurrent/s".
    case 0x6087: return p(vb::Format(x / 10, QStringLiteral("0")) + QStringLiteral("% MaxCurrent/s"));
    default: return std::nullopt;
    }
}

// The order matters: the grid must exist before widestCaptions can read its rows, and the help
// buttons can be placed only when the widest description is known.
Form23::Form23(Vantor& app, TorqueSamples& torque) : VForm(app, 23, QStringLiteral("Hybrid Functionality")), torque_(torque)
{
    GridOptions o;
    o.subIndex = SubIndexForm::OneDecimal;
    o.colourStep = true;
    o.visibleRowsOnly = true;
    o.signFold = true;
    o.placeByTwips = true;
    o.cellLeft = 1200;
    o.captionLeft = kCaptionLeft;
    grid = new IndexGrid(app, kForm23Rows, o, this);
    // From here on each value the grid reads reaches decode together with its row.
    grid->rowRead = [this](const GridRow& row, double v) { decode(row, v); };
    grid->LabelOfIdx[kRowAutoSync]->setToolTip(QStringLiteral("EncAutoSyncOpt 00=none"));
    // Descriptions reach to the help buttons, which stand after the widest text a decoder can
    // give any row; a two-line text has its second line.
    int helpLeft = Pixels(kHelpLeft);
    for (int k = 0; k < grid->rowCount(); ++k) {
        QLabel* cap = grid->LabelOfIdx[k];
        cap->resize(Pixels(kHelpLeft - kCaptionLeft - 60), Pixels(IndexGrid::kRowTwips));
        cap->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layoutkit::FitTexts(cap, widestCaptions(k));
        helpLeft = std::max(helpLeft, cap->geometry().right() + 6);
    }
    // A second loop is needed because helpLeft is final only after the last row was measured; now
    // all descriptions end 4 pixels before the buttons.
    for (QLabel* cap : grid->LabelOfIdx) cap->resize(helpLeft - 4 - cap->x(), cap->height());

    for (const Heading& h : kHeadings) {
        auto* l = new QLabel(QString::fromLatin1(h.caption), this);
        l->move(Pixels(h.top == 120 || h.top == 6720 ? 0 : 240), Pixels(h.top));
        l->adjustSize();
    }
    LabelLockedRotorStatus = new QLabel(QStringLiteral("Locked Rotor Timeout"), this);
    LabelLockedRotorStatus->setGeometry(Pixels(kCaptionLeft), Pixels(kLockedRotorTop), Pixels(2400), Pixels(240));
    SetBackColour(LabelLockedRotorStatus, colour::LightGreen);

    const Form23Help& t = Form23HelpTopics();
    // Holds the last button made in each row. A button in slot 1 is paired with it, so slot 0 of
    // that row has to be made first, as Cmd1Help1 is before Cmd1Help2.
    std::vector<QWidget*> helpRow(grid->rowCount());
    int right = helpLeft;
    // A null topic makes the button open form 17 instead of a help text. The lambda also tracks
    // the rightmost button edge, from which the window width follows.
    auto help = [&](int row, int slot, const HelpTopic* topic) {
        auto* b = new QPushButton(QStringLiteral("?"), this);
        NarrowToText(b);
        // one row high, so the buttons of neighbouring rows stay apart
        b->setFixedHeight(Pixels(IndexGrid::kRowTwips));
        b->move(helpLeft + (b->width() + 2) * slot, Pixels(kForm23Rows[row].top));
        // beside its row's description, or beside the row's first button
        layoutkit::Pair(b, slot == 0 ? static_cast<QWidget*>(grid->LabelOfIdx[row]) : helpRow[row], layoutkit::Side::Right, false);
        helpRow[row] = b;
        right = std::max(right, b->geometry().right());
        if (topic)
            connect(b, &QPushButton::clicked, this, [this, topic] { ShowHelpTopic(this->app(), *topic); });
        else
            connect(b, &QPushButton::clicked, this, [this] { this->app().forms.get(17).show(); });
        return b;
    };
    Cmd1_Help_Velocity_Filter = help(18, 0, &t.velocityFilter);
    Cmd1Help1 = help(kRowAutoSync, 0, &t.autoSync);
    Cmd1Help2 = help(kRowAutoSync, 1, nullptr);
    Cmd1Help3 = help(6, 0, nullptr);
    Cmd1Help4 = help(1, 0, &t.modes);
    Cmd1Help5 = help(9, 0, &t.controlByte);
    Cmd1Help6 = help(7, 0, &t.status);
    Cmd1Help7 = help(10, 0, &t.lockedRotor);
    Cmd1Help8 = help(kRowCalMethod, 0, &t.calibrationMethod);
    // The width never falls below kWindowTwips, and grows when long descriptions push the buttons
    // further right.
    resize(std::max(Pixels(kWindowTwips), right + Pixels(IndexGrid::kRowTwips)), Pixels(kLockedRotorTop + 600));
}

QStringList Form23::widestCaptions(int k) const
{
    // Each decoder over every byte and the extremes of the wider registers, for both families;
    // the torque row shows a mean and a deviation of signed 16-bit readings.
    const QString caption = grid->LabelOfIdx[k]->text();
    const GridRow r = grid->row(k);
    // Torque has no case in HybridFunctionCaption, so its text is built here in the form decode
    // uses. -3276.8 is the lowest signed 16-bit reading, -32768, in tenths.
    if (r.index == 0x6077)
        return {CaptionWithText(caption, vb::Format(-3276.8, QStringLiteral("0.0")) + QStringLiteral("% MaxCurrent. StdDev of ") +
                                             vb::Format(65535, QStringLiteral("0")))};
    // Starting with the caption itself means a row without a decoder still returns one text to
    // measure.
    QStringList out{caption};
    std::vector<double> values;
    for (int v = 0; v <= 0xFF; ++v) values.push_back(v);
    // -2 reaches the "OutOfRange" branch of StepRateText, and -1 makes the divisor 1, which gives
    // the longest rate, such as 20000000.0.
    for (double v : {65535.0, 4294967293.0, 4294967294.0, 4294967295.0, 2147483647.0, -2147483648.0, -2.0, -1.0})
        values.push_back(v);
    for (const char* unit : {"", "ZRK_Closed_Loop"})
        for (double v : values)
            if (std::optional<QString> text = HybridFunctionCaption(r.index, caption, v, QString::fromLatin1(unit)))
                out << *text;
    // Many sample values give the same text: 2701h has only two for all of them.
    out.removeDuplicates();
    return out;
}

// The family is applied before the base handler runs, so that handler already finds the rows in
// their places.
void Form23::showEvent(QShowEvent* e)
{
    Form_Activate();
    VForm::showEvent(e);
}


// Sets absolute texts and positions rather than changing the present ones, so repeated activations
// give the same result. The text decoded into row 11 is lost here and returns with the next read
// of 2704h.
void Form23::Form_Activate()
{
    const bool f = !IsZrkFamily(app().st.glbUnitType);
    const int base = f ? kBaseTopOther : kBaseTopZrk;
    grid->LabelOfIdx[kRowMaxTorqueSpeed]->setText(f ? QStringLiteral("d MaxTorque Speed is 10M/(x+2) =")
                                                    : QStringLiteral("d MaxTorque Speed is 12M/(x+2) ="));
    // Row 4 goes to the base and row 5 one row height below it, which holds only while
    // kRowHoldCurrent is kRowRunCurrent + 1.
    for (int k : {kRowRunCurrent, kRowHoldCurrent}) grid->placeRow(k, base + (k - kRowRunCurrent) * IndexGrid::kRowTwips);
    // This button is not part of the grid, so hiding row 15 would leave it standing alone.
    Cmd1Help8->setVisible(f);
    grid->setRowVisible(kRowCalCurrent, f);
    grid->setRowVisible(kRowCalMethod, f);
    grid->LabelOfIdx[kRowAutoSync]->setText(f ? QStringLiteral("h  xxEncAutoSyncOpt;  EncEn, EnTripOt, x, x")
                                              : QStringLiteral("h  xxEncAutoSyncOpt;  EncEn, x, x, x"));
}

void Form23::RefreshHybridWindow()
{
    // A hidden window starts no pass here, and so reads no values and adds no torque samples.
    if (!isVisible()) return;
    grid->pass();
}

void Form23::decode(const GridRow& row, double x)
{
    QLabel* cap = grid->LabelOfIdx[row.k];
    switch (row.index) {
    case 0x6077: {
        // A reading of 253 is stored as 25.3 percent. One sample is added for each read of this
        // row, so the mean and deviation cover recent reads, not a fixed time.
        torque_.ring.push(x / 10);
        cap->setText(CaptionWithText(cap->text(), vb::Format(torque_.ring.mean(), QStringLiteral("0.0")) +
                                                      QStringLiteral("% MaxCurrent. StdDev of ") +
                                                      vb::Format(torque_.ring.stdDev(), QStringLiteral("0"))));
        return;
    }
    // Drives only the label below the grid; the description of the 2742h row keeps its text.
    case 0x2742: ShowStatus(LabelLockedRotorStatus, static_cast<uint32_t>(static_cast<int64_t>(x)), kLockedRotor); return;
    default: break;
    }
    // The present text, with the value decoded last time still in it, goes in as the base for the
    // new one.
    if (std::optional<QString> text = HybridFunctionCaption(row.index, cap->text(), x, app().st.glbUnitType))
        cap->setText(*text);
}
