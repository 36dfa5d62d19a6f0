#pragma once
// Cyclic synchronous position timing: the interpolation time period and the SYNC parameters that
// drive the PDOs, as a four-row index grid.
#include "app/vform.h"

class IndexGrid;

class Form20 : public VForm {
    Q_OBJECT
public:
    explicit Form20(Vantor& app);
    IndexGrid* grid;
    void refresh() override { RefreshCspWindow(); }
    void RefreshCspWindow();
};
