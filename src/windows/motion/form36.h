#pragma once
// Manual encoder-in mode: the position limits and the actual position as an index grid, and
// the room left to each limit derived from them.
#include <QLabel>

#include "app/vform.h"

class IndexGrid;

class Form36 : public VForm {
    Q_OBJECT
public:
    explicit Form36(Vantor& app);
    IndexGrid* grid;
    QLabel* LabelLimits;
    void refresh() override { RefreshManualEncoderInWindow(); }
    void RefreshManualEncoderInWindow();
};

// "<below> below, <above> above": the room from the position to the minimum and maximum limits.
QString DerivedLimitsText(double position, double minLimit, double maxLimit);
