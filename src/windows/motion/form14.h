#pragma once
// Factor group: encoder resolution, gear ratio and feed constant as an index grid, and the
// position factor they give.
#include <QLabel>
#include <QPushButton>

#include "app/vform.h"

class IndexGrid;

class Form14 : public VForm {
    Q_OBJECT
public:
    explicit Form14(Vantor& app);
    IndexGrid* grid;
    QLabel* TextRatio;
    QPushButton* Cmd14Read; // "Read"
    void refresh() override { RefreshFactorGroupWindow(); }
    // Every grid cell back to polling: ends any editing, the next turn re-reads every row.
    void Cmd14Read_Click();
    void RefreshFactorGroupWindow();
};

// Position factor = (encoder increments / motor revolutions) x (motor revs / shaft revs)
// / (feed / shaft revs); nothing when a divisor is 0.
QString PositionFactorText(double inc, double motorRevs, double gearMotor, double gearShaft, double feed, double feedShaft);
