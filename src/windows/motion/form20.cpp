/*
 * Lays out four grid rows for SYNC and interpolation timing under two captions and runs a grid
 * pass on them while the window is visible; the captions are tied to rows 0 and 2 by position, so
 * the order of kCspRows and the constructor have to change together.
 */
#include "windows/motion/form20.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/layoutkit.h"
#include "app/indexgrid.h"
#include "app/twips.h"
#include "app/vantor.h"

namespace {
constexpr const char* kSyncTip = "Length of time window for synchronous PDO's (us). 0 if not used.";
const GridRowDef kCspRows[4] = {
    {"Idx1005h.0", "S4", "h COB-ID SYNC message", "RWR", "0", "x,On,ext,0; 0000; 0000; 0000; 0000; 0,COB-ID",
     false, kAllUnits, -1, 0, 0, 300},
    {"Idx1007h.0", "S4", "d Synchronous Window Length (us)", "RWR", "0", kSyncTip, false, kAllUnits, -1, 0, 0, 600},
    {"Idx60C2h.1", "U1", "d Interpolation Period (s)", "RWR", "0", kSyncTip, false, kAllUnits, -1, 0, 0, 1200},
    {"Idx60C2h.2", "S1", "d Interpolation Factor", "RWR", "0", kSyncTip, false, kAllUnits, -1, 0, 0, 1500},
};
} // namespace

Form20::Form20(Vantor& app) : VForm(app, 20, QStringLiteral("Cyclic Sync Position Mode (Ch17) Functionality"))
{
    auto* top = new QVBoxLayout(this);
    auto* box = new QWidget;
    GridOptions options;
    options.subIndex = SubIndexForm::OneDecimal;
    options.placeByTwips = true;
    options.captionLeft = 2600;
    grid = new IndexGrid(app, kCspRows, options, box);
    grid->pairCaptions();
    // The static captions stand over their rows: SYNC over rows 0 and 1, interpolation over 2 and 3.
    auto* Label12 = new QLabel(QStringLiteral("SYNC Parameters to PDOs"), box);
    Label12->setObjectName(QStringLiteral("Label12"));
    PlaceTwips(Label12, 0, 0, 5000, 240);
    layoutkit::Pair(Label12, grid->LabelIdx[0], layoutkit::Side::Above, false);
    auto* Label1 = new QLabel(QStringLiteral("Interpolation Time Period for Calculations"), box);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Takes 900 to 1140 twips, inside the gap that the second and third rows of kCspRows leave
    // between 600 and 1200.
    PlaceTwips(Label1, 0, 900, 5000, 240);
    layoutkit::Pair(Label1, grid->LabelIdx[2], layoutkit::Side::Above, false);
    // The contents are placed by position and give the box no size through a layout, so this
    // minimum keeps them from being cut off.
    box->setMinimumSize(Pixels(7600), Pixels(1900));
    top->addWidget(box);
}

void Form20::RefreshCspWindow()
{
    if (!isVisible()) return;
    grid->pass();
}
