#include "windows/hardware/form27.h"

#include <QVBoxLayout>

#include "app/registers.h"
#include "app/vantor.h"

namespace {

constexpr int kRowTwips = IndexGrid::kRowTwips;

// In row order; register 40h is the last row but stands at the top of the window.
const GridRowDef kRows[] = {
    {.address = "44h", .typeTag = "S4", .caption = "d FCTR_U13BNDS =", .cellTag = "RWR", .text = "?", .top = 1 * kRowTwips},
    {.address = "48h", .typeTag = "S4", .caption = "d FCTR_U15BNDS =", .cellTag = "RWR", .text = "?", .top = 2 * kRowTwips},
    {.address = "4Ch", .typeTag = "S4", .caption = "d FCTR_U17BNDS =", .cellTag = "RWR", .text = "?", .top = 3 * kRowTwips},
    {.address = "50h", .typeTag = "S4", .caption = "d FCTR_L11BNDS =", .cellTag = "RWR", .text = "?", .top = 4 * kRowTwips},
    {.address = "54h", .typeTag = "S4", .caption = "d FCTR_L13BNDS =", .cellTag = "RWR", .text = "?", .top = 5 * kRowTwips},
    {.address = "58h", .typeTag = "S4", .caption = "d FCTR_L15BNDS =", .cellTag = "RWR", .text = "?", .top = 6 * kRowTwips},
    {.address = "5Ch", .typeTag = "S4", .caption = "d FCTR_L17BNDS =", .cellTag = "RWR", .text = "?", .top = 7 * kRowTwips},
    {.address = "60h", .typeTag = "S4", .caption = "d FCTR_TQUBNDS =", .cellTag = "RWR", .text = "?", .top = 8 * kRowTwips},
    {.address = "64h", .typeTag = "S4", .caption = "d FCTR_TQLBNDS =", .cellTag = "RWR", .text = "?", .top = 9 * kRowTwips},
    {.address = "40h", .typeTag = "S4", .caption = "d FCTR_U11BNDS =", .cellTag = "RWR", .text = "?", .top = 0},
};

} // namespace

Form27::Form27(Vantor& app) : VForm(app, 27, QStringLiteral("Lattice Factor Bounds"))
{
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QWidget(this);
    GridOptions o;
    o.address = AddressForm::RegisterAddress;
    o.traceWrites = false;
    o.placeByTwips = true;
    grid = new IndexGrid(app, kRows, o, rows);
    RegisterRowOptions r;
    r.object = regwin::kMemoryWindow;
    r.map = RegisterMap::LatticeBase;
    grid->setAccess(MakeRegisterRowAccess(app, r));
    layout->addWidget(rows);
    layout->addStretch(1);
}

void Form27::RefreshLatticeFactorBoundsWindow()
{
    if (!isVisible()) return;
    grid->pass();
}
