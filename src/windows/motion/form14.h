#pragma once
// Factor group: encoder resolution, gear ratio and feed constant as an index grid, and the
// position factor they give.
#include <QLabel>

#include "app/vform.h"

class IndexGrid;

class Form14 : public VForm {
    Q_OBJECT
public:
    explicit Form14(Vantor& app);
    IndexGrid* grid;
    QLabel* TextRatio;
    void refresh() override { RefreshFactorGroupWindow(); }
    void RefreshFactorGroupWindow();
};

// Position factor = (encoder increments / motor revolutions) x (motor revs / shaft revs)
// / (feed / shaft revs); nothing when a divisor is 0.
QString PositionFactorText(double inc, double motorRevs, double gearMotor, double gearShaft, double feed, double feedShaft);
