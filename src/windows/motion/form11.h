#pragma once
// Position, velocity and homing status: the mode of operation as an option-code combo, the
// profile objects as an index grid, and the ratio of actual to demanded position.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/vform.h"

class IndexGrid;

class Form11 : public VForm {
    Q_OBJECT
public:
    explicit Form11(Vantor& app);
    QComboBox* Combo6060_Mode;
    IndexGrid* grid;
    QLabel* TextRatio;
    QPushButton* Cmd11Read; // "Read"
    void refresh() override { RefreshPosVelStatusWindow(); }
    // Every grid cell back to polling: ends any editing, the next turn re-reads every row.
    void Cmd11Read_Click();
    void RefreshPosVelStatusWindow();
};

// The ratio text of two values ("" when the divisor is 0).
QString RatioText(double numerator, double denominator);
