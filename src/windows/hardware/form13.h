#pragma once
// The step, direction, capture and charger window: the drive's functions next to the motor (step
// and direction outputs, capture in, trip out, encoder auto-sync and filter, analog in,
// temperatures, supply voltages, user variables, the option word) and the supercapacitor holdup
// charger, as one index grid whose readings are turned into volts, seconds and charger texts.
// Its layout follows the connected unit's type each time the window is activated.
#include <array>
#include <optional>
#include <vector>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/indexgrid.h"
#include "app/vform.h"

// Charger statistics kept for the life of the program (they survive hiding the window). Empty
// until first used. The reference time of the pulse-charge duty is on the monotonic clock (ms), so
// neither midnight nor a change of the wall clock disturbs the duty.
struct ChargerStats {
    std::optional<double> HoldupVscMv;        // last reading of the holdup voltage, mV
    std::optional<double> PulseChargeDuty;    // a fraction
    std::optional<double> PulseChargeRefMs;   // total pulse-charge time at the reference sample
    std::optional<double> PulseChargeRefTime; // monotonic ms at the reference sample
    std::optional<double> ChargeOffClockPrev; // Off Clock at the previous refresh, ms
    std::optional<double> ChargeMinDuty;      // smallest off-clock duty seen, a fraction
};

class Form13 : public VForm {
    Q_OBJECT
public:
    Form13(Vantor& app, ChargerStats& stats);

    IndexGrid* grid = nullptr;
    QLineEdit* Text13_SupercapDeltaV;
    QLineEdit* Text13_DutyCycle;
    QPushButton* Cmd13_ChargingOptions;
    QPushButton* Cmd13_ClearSupercapMinMax;

    // Headings the layout shows or hides.
    std::array<QLabel*, 2> Label1{}; // Label1[1]: "STEP AND DIRECTION CLOCKS"
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9_BatteryIn = nullptr;
    QLabel* Label9ZrkUserVariables = nullptr;
    std::vector<QLabel*> headings; // every heading, top to bottom, left column first

    // Help buttons.
    QPushButton* Cmd13Help1 = nullptr;
    QPushButton* Cmd13Help2 = nullptr;
    QPushButton* Cmd13Help3 = nullptr;
    QPushButton* Cmd13Help4 = nullptr;
    QPushButton* Cmd1Help1 = nullptr;
    QPushButton* Cmd1Help2 = nullptr;
    QPushButton* Cmd1Help3 = nullptr;
    QPushButton* Cmd1Help4 = nullptr;
    QPushButton* Cmd1Help5 = nullptr;
    QPushButton* Cmd1Help6 = nullptr;
    QPushButton* Cmd1Help7 = nullptr;
    QPushButton* Cmd1Help8 = nullptr;
    QPushButton* Cmd1Help9 = nullptr;
    QPushButton* Cmd1Help10 = nullptr;
    QPushButton* Cmd1Help11 = nullptr;
    std::array<QPushButton*, 2> Cmd1Help12{};
    QPushButton* Cmd1Help13 = nullptr;
    QPushButton* CmdHelpLed1 = nullptr;

    void refresh() override { RefreshStepDirWindow(); }
    void RefreshStepDirWindow();

    void Form_Activate();
    void Cmd13_ChargingOptions_Click();
    void Cmd13_ClearSupercapMinMax_Click();

    // Rows with work of their own.
    static constexpr int kRowAutoSync = 1, kRowSupercapMax = 53, kRowSupercapMin = 54, kRowChargingOptions = 58;
    // Window widths (twips): the right-hand column lies beyond the narrow one.
    static constexpr int kNarrowTwips = 10440, kWideTwips = 15570;
    // Where the right-hand column starts and the two window widths, widened where the columns'
    // texts need it (pixels).
    int rightColumn() const { return rightColumn_; }

protected:
    void showEvent(QShowEvent* e) override;
    // Every activation runs the activation handler.
    void activated(bool) override { Form_Activate(); }

private:
    void convert(const GridRow& row, double value);
    QString pulseChargeText(double v);
    void offClockDuty(double v);
    // Every text the row's label can show: its description and its widest converted readings.
    QStringList widestCaptions(int k) const;
    void makeHelpButtons(QWidget* canvas);

    ChargerStats& stats_;
    double supercapMax_ = 0; // row 53 of the pass under way
    int rightColumn_ = 0, narrowWidth_ = 0, wideWidth_ = 0;
};

// The charger state text of 5519h.1; empty for a value without one.
QString ChargerStateText(uint32_t value);
