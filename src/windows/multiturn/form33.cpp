/*
 * Shows the registers of the multiturn sensor in a grid and draws some of them as a dial, a point
 * diagram and a field strength. RefreshMultiturnPmxWindow clears the running totals and starts a
 * grid pass; the grid hands values it has read to decode, which updates the matching widgets. The
 * totals sum_, largest_ and gain_ build up over a pass, so the result depends on the order of the
 * rows. Writes take the same route through the grid, by way of the two ramp buttons.
 */
#include "windows/multiturn/form33.h"

#include <cmath>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/colours.h"
#include "app/controls.h"
#include "app/layoutkit.h"
#include "app/twips.h"
#include "app/vantor.h"
#include "link/format.h"

namespace {

// The order matters to decode. The gain row must come before the 5400h rows, since the field
// strength uses the gain of the same pass, and sub-index 15 must stay the last of the sixteen
// samples, because its arrival triggers the average and the field. Sub-index 16 is therefore read
// first.
const GridRowDef kForm33Rows[] = {
    {"Idx542Fh.0", "S1", "h Device Rev", "RWR", "?"},
    {"Idx5428h.0", "U1", "h Gain(2:0),dis7, Sensor(1:0), Phase(1:0)", "RWR", "?"},
    {"Idx5429h.0", "U1", "h Ramp start(7), done(6..4) ; Pulse_ _Duration(3.2), RdMp(1), WrPp(0)", "RWR", "?"},
    {"Idx542Ah.0", "U1", "h Bias(3:0), 00, WI(1:0)", "RWR", "?"},
    {"Idx542Ch.0", "U1", "h Test2", "RWR", "?"},
    {"Idx542Eh.0", "U1", "h Status(7:0)", "RWR", "?"},
    {"Idx5430h.0", "U1", "h Position, Dir, Pp", "RWR", "?"},
    {"Idx5400h.16", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.1", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.2", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.3", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.4", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.5", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.6", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.7", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.8", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.9", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.10", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.11", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.12", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.13", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.14", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5400h.15", "S2", "d Hop-Hon", "RWR", "?"},
    {"Idx5401h.1", "S2", "d ssQsin", "RWR", "?"},
    {"Idx5401h.2", "S2", "d ssQcos", "RWR", "?"},
    {"Idx5401h.3", "S2", "d ssEcnts", "RWR", "?"},
    {"Idx5401h.4", "U1", "d ucOctant", "RWR", "?"},
    {"Idx5431h.0", "S4", "d slMasterPosit", "RWR", "?"},
};

// n of the gain factor 10 / n, by gain code.
constexpr int kGainDivisor[8] = {37, 56, 81, 125, 187, 275, 387, 544};
const char* const kPointLetters[4] = {"M", "K", "L", "J"};
const char* const kPointCaptions[4] = {"M=x0", "K=x1", "L=x2", "J=x3"};
const char* const kOctants[8] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii"};

constexpr double kPi = 3.14159265;
constexpr int kGrid = 120;      // twips the needle's points snap to
constexpr int kNeedle = 960;    // twips
constexpr int kDial = 1935;     // twips
constexpr int kDialLeft = 360, kDialTop = 360;

// Rounds to the nearest grid point: the dial's centre at 1327.5 twips is 11.06 steps and becomes
// 1320.
int Snap(double twips) { return static_cast<int>(vb::Round(twips / kGrid)) * kGrid; }

// The fixed diagram beside the point labels: the point code's two bits over the four points.
struct DiagramLine {
    int x1, y1, x2, y2; // in steps of a point's width (x) and of 240 twips (y)
};
constexpr int kDx = 3000, kDy = 2700; // where the diagram starts
constexpr int kStep = 720;            // twips a point
// Negative steps reach above the start: y = -1 is 2700 - 240 = 2460 twips. The constructor's loop
// runs over exactly these twenty entries and names them Line1 to Line20.
const DiagramLine kDiagram[20] = {
    // Pp: 1 0 0 1
    {0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 3, 1}, {3, 1, 3, 0}, {3, 0, 4, 0},
    // Dir: 0 0 1 1
    {0, 3, 2, 3}, {2, 3, 2, 2}, {2, 2, 4, 2},
    // point boundaries
    {0, -1, 0, 4}, {1, -1, 1, 4}, {2, -1, 2, 4}, {3, -1, 3, 4}, {4, -1, 4, 4},
    // the axis and its ticks
    {0, 4, 4, 4}, {0, 4, 0, 5}, {1, 4, 1, 5}, {2, 4, 2, 5}, {3, 4, 3, 5}, {4, 4, 4, 5}, {0, 5, 4, 5},
};

} // namespace

// A code outside the table gives no factor instead of reading past the array; decode then works
// with 0.
std::optional<double> PmxGainFactor(int gainCode)
{
    if (gainCode < 0 || gainCode > 7) return std::nullopt;
    return 10.0 / kGainDivisor[gainCode];
}

TwipsCanvas::Line PmxNeedle(const TwipsCanvas::Circle& dial, double e)
{
    const int cx = Snap(dial.left + dial.width / 2.0);
    const int cy = Snap(dial.top + dial.height / 2.0);
    // 4000 counts make a full turn, and -500 counts point right. Since y grows downwards, the
    // minus sign makes rising counts turn counter-clockwise. For e = 0 the angle is -45 degrees,
    // both offsets of 679 twips snap to 720, and the needle runs from (1320, 1320) to (2040, 600).
    const double theta = -(e + 500) * kPi / 2000;
    return {cx, cy, cx + Snap(kNeedle * std::cos(theta)), cy + Snap(kNeedle * std::sin(theta))};
}

Form33::Form33(Vantor& app) : VForm(app, 33, QStringLiteral("Multiturn PMX"))
{
    auto* top = new QHBoxLayout(this);
    auto* rows = new QWidget(this);
    GridOptions o;
    o.subIndex = SubIndexForm::TwoDecimal;
    o.visibleRowsOnly = true; // no row of this window is hidden; a hidden one would be passed over
    o.signFold = true;
    o.traceWrites = true;
    grid = new IndexGrid(app, kForm33Rows, o, rows);
    // The callback touches the canvas, labels and boxes created further down, so no pass may run
    // before the constructor has finished.
    grid->rowRead = [this](const GridRow& row, double v) { decode(row, v); };
    top->addWidget(rows);

    auto* right = new QWidget(this);
    auto* v = new QVBoxLayout(right);
    canvas = new TwipsCanvas(right);
    canvas->setMinimumSize(Pixels(6200), Pixels(4400));
    canvas->addCircle(QStringLiteral("Shape33Circle"), {kDialLeft, kDialTop, kDial, kDial});
    canvas->addLine(QStringLiteral("Line33Ecnts"), PmxNeedle(canvas->circle(QStringLiteral("Shape33Circle")), 0),
                    0x0000FF, 2);
    // The octant labels around the dial, counter-clockwise from the right, clear of its line.
    for (int j = 0; j < 8; ++j) {
        LabelOctant[j] = canvas->addLabel(QStringLiteral("LabelOctant%1").arg(j), QString::fromLatin1(kOctants[j]), 0, 0,
                                          420, 240);
        // The half step puts a label in the middle of its octant: "i" at 22.5 degrees, "ii" at
        // 67.5 and "viii" at 337.5.
        canvas->placeOutside(LabelOctant[j], QStringLiteral("Shape33Circle"), (j + 0.5) * kPi / 4, 4);
        LabelOctant[j]->setEnabled(false);
    }
    for (int j = 0; j < 4; ++j) {
        Label33Point[j] = canvas->addLabel(QStringLiteral("Label33Point%1").arg(j),
                                           QString::fromLatin1(kPointCaptions[j]), kDx + kStep * j + 40, kDy - 480,
                                           kStep - 80, 240);
        Label33Point[j]->setAutoFillBackground(true);
        // Point J is marked as a starting state until the first position value arrives.
        const bool current = j == 3;
        Label33Point[j]->setEnabled(current);
        SetBackColour(Label33Point[j], current ? colour::LightGreen : colour::HighlightText);
    }
    const char* const diagramCaptions[4] = {"Dir=1 Pp=1", "Pp=0", "Pp=0", "Pp=1"};
    for (int j = 0; j < 4; ++j) {
        QLabel* l = canvas->addLabel(QStringLiteral("Label%1").arg(13 + j), QString::fromLatin1(diagramCaptions[j]),
                                     kDx + kStep * j + 40, kDy + 1320, kStep - 40, 480);
        // one line each; the first one's "Pp=1" in line with the others, "Dir=1" before it
        l->setWordWrap(false);
        l->resize(l->sizeHint().width(), l->height());
        if (j == 0) l->move(l->x() - l->fontMetrics().horizontalAdvance(QStringLiteral("Dir=1 ")), l->y());
    }
    for (int j = 0; j < 20; ++j) {
        const DiagramLine& d = kDiagram[j];
        canvas->addLine(QStringLiteral("Line%1").arg(j + 1),
                        {kDx + kStep * d.x1, kDy + 240 * d.y1, kDx + kStep * d.x2, kDy + 240 * d.y2});
    }
    v->addWidget(canvas);

    auto* boxes = new QGridLayout;
    // Each box with its caption before it (and its unit after it), as wide as its widest value.
    auto box = [&](const char* caption, const char* text, int row, const QString& widest, const char* unit = nullptr) {
        auto* name = new QLabel(QString::fromLatin1(caption), right);
        boxes->addWidget(name, row, 0);
        auto* t = new QLineEdit(QString::fromLatin1(text), right);
        t->setMaximumWidth(Pixels(1400));
        layoutkit::FitValues(t, {widest, t->text()});
        boxes->addWidget(t, row, 1);
        layoutkit::Pair(name, t, layoutkit::Side::Left);
        if (unit) {
            auto* after = new QLabel(QString::fromLatin1(unit), right);
            boxes->addWidget(after, row, 2);
            layoutkit::Pair(after, t, layoutkit::Side::Right);
        }
        return t;
    };
    // a point letter and a six-bit signed code; the sum of sixteen two-byte samples; the field
    // from the largest sample at the highest gain
    Text33PositionCounter = box("Pmx Lsb Counter", "", 0, QStringLiteral("M-32"));
    Text33HopHonAvg = box("Sum/16", "Text1", 1, QStringLiteral("-32768."));
    Text33MagField_kAm = box("Magnetic Field Strength", "Text1", 2, QStringLiteral("7135.1"), "kA/m");
    Cmd33WrFC = new QPushButton(QStringLiteral("Wr FC, Ramp --"), right);
    Cmd33WrFD = new QPushButton(QStringLiteral("Wr FD, Ramp+"), right);
    boxes->addWidget(Cmd33WrFC, 3, 0);
    boxes->addWidget(Cmd33WrFD, 3, 1);
    v->addLayout(boxes);
    v->addStretch(1);
    top->addWidget(right, 1);
    connect(Cmd33WrFC, &QPushButton::clicked, this, &Form33::Cmd33WrFC_Click);
    connect(Cmd33WrFD, &QPushButton::clicked, this, &Form33::Cmd33WrFD_Click);
}

// The totals must be cleared before the pass, or samples of the previous one would be added in.
// Resetting the gain keeps an old factor from being applied when a pass delivers none; the field
// then comes out as 0.
void Form33::RefreshMultiturnPmxWindow()
{
    if (!isVisible()) return;
    sum_ = 0;
    largest_ = 0;
    gain_.reset();
    grid->pass();
}

// The buttons do not write themselves; they leave a request with the grid. The two values differ
// only in bit 0.
void Form33::Cmd33WrFC_Click() { grid->requestWrite(kRowRamp, QStringLiteral("FC")); }
void Form33::Cmd33WrFD_Click() { grid->requestWrite(kRowRamp, QStringLiteral("FD")); }

void Form33::PmxDrawNeedle(double encoderCounts)
{
    const QString needle = QStringLiteral("Line33Ecnts");
    const TwipsCanvas::Line to = PmxNeedle(canvas->circle(QStringLiteral("Shape33Circle")), encoderCounts);
    const TwipsCanvas::Line at = canvas->line(needle);
    // Snapping makes many neighbouring counts give the same line, so setLine is skipped unless an
    // end point has moved.
    if (to.x1 != at.x1 || to.y1 != at.y1 || to.x2 != at.x2 || to.y2 != at.y2) canvas->setLine(needle, to);
}

// Splits the position byte: bit 0 is Pp, bit 1 is Dir and bits 7 to 2 are the signed code. For
// 86h, Pp is 0, Dir is 1 and the code is 33 - 64 = -31, so the counter box shows "L-31" and point
// L is highlighted.
void Form33::showPosition(int value)
{
    const int pp = value & 1;
    const int dir = (value & 2) / 2;
    int code = (value & 0xFC) / 4;
    if (code >= 32) code -= 64; // bits 7..2 as a signed 6-bit number
    QLabel* caption = grid->LabelOfIdx[kRowPosition];
    // Only the first two characters of the old caption are kept, so rewriting it on later passes
    // does not make it grow.
    SetCaption(caption, caption->text().left(2) + QStringLiteral(" Pos(5:0)= ") + vb::Format(code, QStringLiteral("#0")) +
                            QStringLiteral("\r\nDir=") + vb::Format(dir, QStringLiteral("0")) +
                            (dir == 0 ? QStringLiteral("=CCW") : QStringLiteral("=CW")) + QStringLiteral(", Pp=") +
                            vb::Format(pp, QStringLiteral("0")));
    // The two low bits together number the point from 0 to 3, matching the order of the letters
    // and labels, so the index stays in range even for a negative value.
    const int point = value & 3;
    SetCaption(Text33PositionCounter, QString::fromLatin1(kPointLetters[point]) + vb::Format(code, QStringLiteral("#0")));
    for (int j = 0; j < 4; ++j) {
        Label33Point[j]->setEnabled(j == point);
        SetBackColour(Label33Point[j], j == point ? colour::LightGreen : colour::HighlightText);
    }
}

void Form33::decode(const GridRow& row, double value)
{
    if (row.k == kRowGain) {
        // The gain code sits in bits 7 to 5: a value of 60h gives code 3 and the factor 10 / 125 =
        // 0.08. The double has to become an integer before it can be masked.
        gain_ = PmxGainFactor(static_cast<int>((static_cast<int64_t>(value) & 0xE0) / 32));
    } else if (row.k == kRowPosition) {
        showPosition(static_cast<int>(static_cast<int64_t>(value)));
    } else if (row.k == kRowEcnts) {
        PmxDrawNeedle(value);
    } else if (row.k == kRowOctant) {
        // Octants count from 1, so 3 enables "iii"; a value outside 1 to 8 leaves the eight labels
        // disabled.
        for (int j = 0; j < 8; ++j) LabelOctant[j]->setEnabled(value == j + 1);
    } else if (row.index == 0x5400) {
        sum_ += value;
        // The magnitude is compared, so a strong negative sample counts as much as a positive one.
        if (std::fabs(value) > largest_) largest_ = std::fabs(value);
        if (row.sub == 15) {
            // Sixteen samples a pass, however many were read.
            SetCaption(Text33HopHonAvg, vb::Format(sum_ / 16, QStringLiteral("#.#")));
            // With a largest sample of 2048 and gain code 3, this is 2048 x 0.08 x 3300 / 4096 =
            // 132.
            const double field = largest_ * gain_.value_or(0) * 3300 / 4096;
            SetCaption(Text33MagField_kAm, vb::Format(field, QStringLiteral("#.#")));
        }
    }
}
