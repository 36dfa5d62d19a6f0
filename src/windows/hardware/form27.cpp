/*
 * Shows a plain grid of FPGA bound registers, with no decoding and no buttons of its own: the
 * constructor lays the rows out by their stated heights, and each refresh of the visible window
 * runs one pass over them.
 */
#include "windows/hardware/form27.h"

#include <QVBoxLayout>

#include "app/registers.h"
#include "app/vantor.h"
#include "windows/hardware/registerpanel.h"

namespace {


// In row order; register 40h is the last row but stands at the top of the window.
const GridRowDef kForm27Rows[] = {
    {.address = "44h", .typeTag = "S4", .caption = "d FCTR_U13BNDS =", .cellTag = "RWR", .text = "?", .top = 1 * IndexGrid::kRowTwips},
    {.address = "48h", .typeTag = "S4", .caption = "d FCTR_U15BNDS =", .cellTag = "RWR", .text = "?", .top = 2 * IndexGrid::kRowTwips},
    {.address = "4Ch", .typeTag = "S4", .caption = "d FCTR_U17BNDS =", .cellTag = "RWR", .text = "?", .top = 3 * IndexGrid::kRowTwips},
    {.address = "50h", .typeTag = "S4", .caption = "d FCTR_L11BNDS =", .cellTag = "RWR", .text = "?", .top = 4 * IndexGrid::kRowTwips},
    {.address = "54h", .typeTag = "S4", .caption = "d FCTR_L13BNDS =", .cellTag = "RWR", .text = "?", .top = 5 * IndexGrid::kRowTwips},
    {.address = "58h", .typeTag = "S4", .caption = "d FCTR_L15BNDS =", .cellTag = "RWR", .text = "?", .top = 6 * IndexGrid::kRowTwips},
    {.address = "5Ch", .typeTag = "S4", .caption = "d FCTR_L17BNDS =", .cellTag = "RWR", .text = "?", .top = 7 * IndexGrid::kRowTwips},
    {.address = "60h", .typeTag = "S4", .caption = "d FCTR_TQUBNDS =", .cellTag = "RWR", .text = "?", .top = 8 * IndexGrid::kRowTwips},
    {.address = "64h", .typeTag = "S4", .caption = "d FCTR_TQLBNDS =", .cellTag = "RWR", .text = "?", .top = 9 * IndexGrid::kRowTwips},
    {.address = "40h", .typeTag = "S4", .caption = "d FCTR_U11BNDS =", .cellTag = "RWR", .text = "?", .top = 0},
};

} // namespace

Form27::Form27(Vantor& app) : VForm(app, 27, QStringLiteral("Lattice Factor Bounds"))
{
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QWidget(this);
    GridOptions o;
    // Makes the .top values of the table decide where a row stands, so the order of the pass and
    // the order on screen can differ: 40h comes last in the pass but has top 0, one row above 44h.
    o.placeByTwips = true;
    RegisterRowOptions r;
    r.object = regwin::kMemoryWindow;
    r.map = RegisterMap::LatticeBase;
    grid = MakeRegisterGrid(app, kForm27Rows, o, r, rows);
    layout->addWidget(rows);
    // The stretch takes up spare height, keeping the rows together at the top.
    layout->addStretch(1);
}

void Form27::RefreshLatticeFactorBoundsWindow()
{
    // While hidden, the window starts no register traffic.
    if (!isVisible()) return;
    grid->pass();
}
