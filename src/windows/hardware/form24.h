#pragma once
// The motor registers window: the motor-controller chip's PWM, current, velocity generator,
// position controller, step clock and DAC registers in the data space, the velocity and
// acceleration values in steps, and four buttons that strobe new velocities into the chip.
#include <array>
#include <QLabel>
#include <QPushButton>

#include "app/indexgrid.h"
#include "app/vform.h"

class Form24 : public VForm {
    Q_OBJECT
public:
    explicit Form24(Vantor& app);

    IndexGrid* grid = nullptr;
    // Wr_Vhi, Wr_Vlo, Wr_Dec, Wr_Acc: each leaves its strobe bit in its Tag ("0" when idle).
    std::array<QPushButton*, 4> Cmd_Wr_Vstrobe{};
    QLabel* LabelPlenorFault;
    QLabel* LabelVgIdle;

    void refresh() override { RefreshMotorRegistersWindow(); }
    void RefreshMotorRegistersWindow();
    void Cmd_Wr_Vstrobe_Click(int index);

    static constexpr int kRowVelStrobe = 14;

private:
    void serveStrobes();
    void decode(const GridRow& row, double value);
};
