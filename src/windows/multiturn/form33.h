#pragma once
// The multiturn PMX window: the PMX sensor's registers and live signals, with the position code,
// direction and point decoded, the current octant marked, a needle on a dial for the encoder
// counts, the average of the "Hop-Hon" samples and the magnetic field strength; two buttons queue
// the ramp commands for the sensor's control register.
#include <array>
#include <optional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/indexgrid.h"
#include "app/twipscanvas.h"
#include "app/vform.h"

class Form33 : public VForm {
    Q_OBJECT
public:
    explicit Form33(Vantor& app);

    IndexGrid* grid = nullptr;
    QLineEdit* Text33PositionCounter;
    QLineEdit* Text33HopHonAvg;
    QLineEdit* Text33MagField_kAm;
    QPushButton* Cmd33WrFC;
    QPushButton* Cmd33WrFD;
    std::array<QLabel*, 8> LabelOctant{};
    std::array<QLabel*, 4> Label33Point{};
    // The dial "Shape33Circle" and the needle "Line33Ecnts", with the fixed diagram beside the
    // point labels.
    TwipsCanvas* canvas = nullptr;

    void refresh() override { RefreshMultiturnPmxWindow(); }
    void RefreshMultiturnPmxWindow();
    void PmxDrawNeedle(double encoderCounts);

    void Cmd33WrFC_Click();
    void Cmd33WrFD_Click();

    static constexpr int kRowGain = 1, kRowRamp = 2, kRowPosition = 6, kRowEcnts = 25, kRowOctant = 26;

private:
    void decode(const GridRow& row, double value);
    void showPosition(int value);

    // Of the pass in progress.
    double sum_ = 0;
    double largest_ = 0;
    std::optional<double> gain_;
};

// The gain factor 10 / n of a 3-bit gain code; none for any other code.
std::optional<double> PmxGainFactor(int gainCode);
// The needle for encoder counts e on a dial: from the dial's centre, 960 twips long at the angle
// -(e + 500) * pi / 2000, the centre and the offsets each rounded to a multiple of 120 twips.
TwipsCanvas::Line PmxNeedle(const TwipsCanvas::Circle& dial, double e);
