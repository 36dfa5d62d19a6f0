/*
 * Shows the six factor group objects in a grid and combines them into one position factor, in
 * increments per user unit. Each refresh lets the grid make its pass, then reads all six numbers
 * back from the cell texts and computes the factor from them.
 */
#include "windows/motion/form14.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/layoutkit.h"
#include "app/indexgrid.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"

namespace {
// The row order is also the argument order of PositionFactorText, because the refresh passes the
// cells on by index.
const GridRowDef kForm14Rows[6] = {
    {"Idx608Fh.1", "U4", "d Encoder Increments", "RWR"},
    {"Idx608Fh.2", "U4", "d Motor Revolutions", "RWR"},
    {"Idx6091h.1", "U4", "d Gear Motor Revolutions", "RWR"},
    {"Idx6091h.2", "U4", "d Gear Shaft Revolutions", "RWR"},
    {"Idx6092h.1", "U4", "d Feed", "RWR"},
    {"Idx6092h.2", "U4", "d Feed Shaft Revolutions", "RWR"},
};
} // namespace

QString PositionFactorText(double inc, double motorRevs, double gearMotor, double gearShaft, double feed, double feedShaft)
{
    // Only the three divisors are checked; a zero in one of the other values gives "0.0000". With
    // 4096 increments per 1 motor revolution, gear 5 to 1 and feed 1000 per 1 shaft revolution,
    // the result is 4096 * 5 * 1 / 1000 = "20.4800".
    if (motorRevs == 0 || gearShaft == 0 || feed == 0) return QString();
    return vb::Format((inc / motorRevs) * (gearMotor / gearShaft) * feedShaft / feed, QStringLiteral("0.0000"));
}

Form14::Form14(Vantor& app) : VForm(app, 14, QStringLiteral("Factor Group (Ch9)"))
{
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox;
    GridOptions options;
    options.colourStep = true;
    options.captionClickToggles = false; // the display flags stay as designed
    grid = new IndexGrid(app, kForm14Rows, options, box);
    grid->pairCaptions();
    top->addWidget(box);
    auto* ratio = new QHBoxLayout;
    auto* ratioCaption = new QLabel(QStringLiteral("Position Factor (increments per user unit)"));
    ratio->addWidget(ratioCaption);
    TextRatio = new QLabel;
    layoutkit::Pair(ratioCaption, TextRatio);
    TextRatio->setObjectName(QStringLiteral("TextRatio"));
    ratio->addWidget(TextRatio, 1);
    Cmd14Read = new QPushButton(QStringLiteral("Read"));
    Cmd14Read->setObjectName(QStringLiteral("Cmd14Read"));
    ratio->addWidget(Cmd14Read);
    top->addLayout(ratio);
    connect(Cmd14Read, &QPushButton::clicked, this, [this] { Cmd14Read_Click(); });
}

void Form14::Cmd14Read_Click()
{
    grid->setAllRead();
}

void Form14::RefreshFactorGroupWindow()
{
    if (!isVisible()) return;
    grid->pass();
    double v[6];
    for (int k = 0; k < 6; ++k) {
        const auto n = vb::ParseDecimal(grid->TextOfIndex[k]->text());
        // One cell without a number is enough to blank the factor and stop, so no factor is
        // computed from an incomplete set.
        if (!n) {
            TextRatio->setText(QString());
            return;
        }
        v[k] = *n;
    }
    // Feed comes before its shaft revolutions in both the table and the parameters, although the
    // formula divides by the feed.
    TextRatio->setText(PositionFactorText(v[0], v[1], v[2], v[3], v[4], v[5]));
}
