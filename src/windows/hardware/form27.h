#pragma once
// The Lattice factor bounds window: ten signed four-byte bound registers of the FPGA, read and
// written byte by byte through the memory window.
#include "app/indexgrid.h"
#include "app/vform.h"

class Form27 : public VForm {
    Q_OBJECT
public:
    explicit Form27(Vantor& app);

    IndexGrid* grid = nullptr;

    void refresh() override { RefreshLatticeFactorBoundsWindow(); }
    void RefreshLatticeFactorBoundsWindow();
};
