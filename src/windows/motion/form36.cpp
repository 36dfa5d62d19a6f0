/*
 * Shows five motion objects in a grid and derives from the first three the distance to each
 * position limit, reading the cells' text after the pass has run.
 */
#include "windows/motion/form36.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "app/layoutkit.h"
#include "app/indexgrid.h"
#include "app/vantor.h"
#include "link/textconv.h"

namespace {
const GridRowDef kForm36Rows[5] = {
    {"Idx6064h.0", "S4", "d Position Actual", "ROR"},
    {"Idx607Dh.1", "S4", "d Min Position Limit", "RWR"},
    {"Idx607Dh.2", "S4", "d Max Position Limit", "RWR"},
    {"Idx607Ch.0", "S4", "d Home Offset", "RWR"},
    {"Idx6081h.0", "U4", "d Profile Velocity", "RWR"},
};
} // namespace

// Position 1200 with limits -5000 and 10000 gives 6200 steps to Min and 8800 to Max; a position
// beyond a limit gives a negative count.
QString DerivedLimitsText(double position, double minLimit, double maxLimit)
{
    return vb::CStr(position - minLimit) + QStringLiteral(" steps to Min, ") + vb::CStr(maxLimit - position) +
           QStringLiteral(" steps to Max");
}

Form36::Form36(Vantor& app) : VForm(app, 36, QStringLiteral("Manual EncoderIn Mode (In3,4)"))
{
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox;
    GridOptions options;
    options.colourStep = true;
    options.readNeedsCycleReading = true;
    grid = new IndexGrid(app, kForm36Rows, options, box);
    grid->pairCaptions();
    top->addWidget(box);
    LabelLimits = new QLabel;
    LabelLimits->setObjectName(QStringLiteral("LabelLimits"));
    top->addWidget(LabelLimits);
}

void Form36::RefreshManualEncoderInWindow()
{
    if (!isVisible()) return;
    grid->pass();
    const auto pos = vb::ParseDecimal(grid->TextOfIndex[0]->text());
    const auto lo = vb::ParseDecimal(grid->TextOfIndex[1]->text());
    const auto hi = vb::ParseDecimal(grid->TextOfIndex[2]->text());
    // The truth test asks whether each text parsed, not whether it is nonzero, so a position of 0
    // still counts; one unparsed cell empties the label.
    LabelLimits->setText(pos && lo && hi ? DerivedLimitsText(*pos, *lo, *hi) : QString());
}
