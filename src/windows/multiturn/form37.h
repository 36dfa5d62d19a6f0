#pragma once
// The Pvl flow window: the 32 flow and troubleshooting bytes of each of the multiturn firmware's
// objects 5520h and 5521h, one index grid of 64 rows in two columns of four blocks of eight.
#include <span>

#include "app/indexgrid.h"
#include "app/vform.h"

class Form37 : public VForm {
    Q_OBJECT
public:
    explicit Form37(Vantor& app);

    IndexGrid* grid = nullptr;

    void refresh() override { RefreshPvlFlowWindow(); }
    void RefreshPvlFlowWindow();

    // The rows: 5520h.01..32, then 5521h.01..32.
    static std::span<const GridRowDef> Rows();
};
