/*
 * Builds a window around an index grid that is handed an empty row span, and passes a refresh on
 * to the grid only while the window is visible.
 */
#include "upgrade/form31.h"

#include <span>
#include <QGroupBox>
#include <QVBoxLayout>

#include "app/indexgrid.h"
#include "app/vantor.h"

Form31::Form31(Vantor& app) : VForm(app, 31, QStringLiteral("NodeId and Baud Sdo"))
{
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox;
    GridOptions options;
    options.subIndex = SubIndexForm::OneDecimal;
    options.colourStep = true;
    options.readNeedsCycleReading = true;
    grid = new IndexGrid(app, std::span<const GridRowDef>(), options, box);
    top->addWidget(box);
}

void Form31::RefreshNodeIdBaudWindow()
{
    if (!isVisible()) return;
    grid->pass();
}
