/*
 * Shows the mode of operation and the motion objects of the drive, and derives the ratio of actual
 * to demanded position from two of the grid's cells. Each refresh serves the mode combo, lets the
 * grid make its pass and only then computes the ratio, so the ratio follows the texts on display
 * and needs no bus access of its own. The Read button acts on the grid alone.
 */
#include "windows/motion/form11.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/layoutkit.h"
#include "app/indexgrid.h"
#include "app/optioncombo.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"

namespace {
// The position of each text equals the mode number it starts with; the reserved 5 holds its place
// so that 6 to 8 stay aligned.
const char* const kModes[] = {"0 = No mode",
                              "1 = Profile Position",
                              "2 = Velocity",
                              "3 = Profile Velocity",
                              "4 = Profile Torque",
                              "5 = Reserved",
                              "6 = Homing",
                              "7 = Interpolated Position",
                              "8 = Cyclic Synchronous Position"};
// Used both to build the combo and to serve it in the refresh, so the two agree on object and
// texts.
const OptionComboDef kModeCombo{"Idx6060h.0", kModes, 1};

const GridRowDef kForm11Rows[] = {
    {"Idx6061h.0", "S1", "d Modes of Operation Display", "ROR"},
    {"Idx6041h.0", "U2", "h Statusword", "ROR"},
    {"Idx6064h.0", "S4", "d Position Actual", "ROR"},
    {"Idx6062h.0", "S4", "d Position Demand", "ROR"},
    {"Idx606Ch.0", "S4", "d Velocity Actual", "ROR"},
    {"Idx607Ah.0", "S4", "d Target Position", "RWR"},
    {"Idx60FFh.0", "S4", "d Target Velocity", "RWR"},
    {"Idx6081h.0", "U4", "d Profile Velocity", "RWR"},
    {"Idx6083h.0", "U4", "d Profile Acceleration", "RWR"},
    {"Idx6084h.0", "U4", "d Profile Deceleration", "RWR"},
    {"Idx6098h.0", "S1", "d Homing Method", "RWR"},
    {"Idx6099h.1", "U4", "d Homing Speed Search", "RWR"},
    {"Idx6099h.2", "U4", "d Homing Speed Zero", "RWR"},
};
// Positions of 6064h and 6062h in kForm11Rows. Inserting or moving a row above them means changing
// these too, or the ratio is taken from other objects.
constexpr int kActualRow = 2;
constexpr int kDemandRow = 3;
} // namespace

QString RatioText(double numerator, double denominator)
{
    // A zero demand is an ordinary position, so it gives an empty text instead of an infinite or
    // undefined quotient. Otherwise 995 and 1000 give "0.9950", and a zero numerator gives
    // "0.0000".
    if (denominator == 0) return QString();
    return vb::Format(numerator / denominator, QStringLiteral("0.0000"));
}

Form11::Form11(Vantor& app)
    : VForm(app, 11, QStringLiteral("Position, Velocity, and Homing  Modes Status - DSP402  Ch8, 12, 14, 11"))
{
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* modeCaption = new QLabel(QStringLiteral("Idx6060h.0  Modes of Operation"));
    row->addWidget(modeCaption);
    Combo6060_Mode = MakeOptionCombo(kModeCombo, QString());
    Combo6060_Mode->setObjectName(QStringLiteral("Combo6060_Mode"));
    layoutkit::Pair(modeCaption, Combo6060_Mode);
    row->addWidget(Combo6060_Mode, 1);
    Cmd11Read = new QPushButton(QStringLiteral("Read"));
    Cmd11Read->setObjectName(QStringLiteral("Cmd11Read"));
    row->addWidget(Cmd11Read);
    top->addLayout(row);
    auto* box = new QGroupBox;
    GridOptions options;
    options.colourStep = true;
    grid = new IndexGrid(app, kForm11Rows, options, box);
    grid->pairCaptions();
    top->addWidget(box);
    auto* ratio = new QHBoxLayout;
    auto* ratioCaption = new QLabel(QStringLiteral("Position Actual / Demand"));
    ratio->addWidget(ratioCaption);
    TextRatio = new QLabel;
    layoutkit::Pair(ratioCaption, TextRatio);
    TextRatio->setObjectName(QStringLiteral("TextRatio"));
    ratio->addWidget(TextRatio, 1);
    top->addLayout(ratio);
    connect(Cmd11Read, &QPushButton::clicked, this, [this] { Cmd11Read_Click(); });
}

void Form11::Cmd11Read_Click()
{
    // The mode combo is not included; it is handled only by ServeOptionCombo in the refresh.
    grid->setAllRead();
}

void Form11::RefreshPosVelStatusWindow()
{
    if (!isVisible()) return;
    ServeOptionCombo(app(), Combo6060_Mode, kModeCombo);
    grid->pass();
    // Must come after the pass, so that the cells hold its results. Both rows have to parse as
    // decimal numbers.
    const auto actual = vb::ParseDecimal(grid->TextOfIndex[kActualRow]->text());
    const auto demand = vb::ParseDecimal(grid->TextOfIndex[kDemandRow]->text());
    // If either cell holds no number the ratio is blanked, so an old ratio never stands beside
    // unreadable values.
    TextRatio->setText(actual && demand ? RatioText(*actual, *demand) : QString());
}
