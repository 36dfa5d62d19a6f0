#pragma once
// The hybrid functionality window: the drive's closed-loop ("Hybrid") control objects - enable and
// modes, make-up stepping, motor currents, auto-sync and bridge settling, locked rotor, torque
// mode, the velocity filter, the control byte and the status bytes - as one index grid whose
// descriptions carry the decoded values. Its rows and captions follow the unit's family each time
// the window is activated.
#include <optional>
#include <QLabel>
#include <QPushButton>

#include "app/indexgrid.h"
#include "app/vform.h"
#include "link/stats.h"

// The last 16 samples of the actual torque (percent), kept for the life of the program.
struct TorqueSamples {
    SampleRing ring{16};
};

class Form23 : public VForm {
    Q_OBJECT
public:
    Form23(Vantor& app, TorqueSamples& torque);

    IndexGrid* grid = nullptr;
    QLabel* LabelLockedRotorStatus;
    QPushButton* Cmd1_Help_Velocity_Filter;
    QPushButton* Cmd1Help1;
    QPushButton* Cmd1Help2;
    QPushButton* Cmd1Help3;
    QPushButton* Cmd1Help4;
    QPushButton* Cmd1Help5;
    QPushButton* Cmd1Help6;
    QPushButton* Cmd1Help7;
    QPushButton* Cmd1Help8;

    void refresh() override { RefreshHybridWindow(); }
    void RefreshHybridWindow();
    void Form_Activate();

    // Rows with work of their own.
    static constexpr int kRowMakeUp = 2, kRowCalCurrent = 3, kRowRunCurrent = 4, kRowHoldCurrent = 5,
                         kRowAutoSync = 8, kRowMaxTorqueSpeed = 11, kRowCalMethod = 15, kRowTorque = 17;

protected:
    void showEvent(QShowEvent* e) override;
    // Every activation runs the activation handler.
    void activated(bool) override { Form_Activate(); }

private:
    void decode(const GridRow& row, double value);
    // Every text the row's description can show: its own, and what its decoder gives.
    QStringList widestCaptions(int k) const;

    TorqueSamples& torque_;
};

// Texts of the hybrid functionality objects. `caption` is the row's description as it stands; the
// result is its new description. Objects without a decoder give none.
std::optional<QString> HybridFunctionCaption(uint32_t index, const QString& caption, double x,
                                             const QString& unitType);
// A step rate of `clock` / (x + 2); "OutOfRange" where x + 2 is 0 (the period register's value
// FFFFFFFEh reads as -2).
QString StepRateText(double clock, double x, const QString& picture);
