#pragma once
// The Lattice registers window: the FPGA's registers in the memory space, their bit-field texts
// and status labels, the lead/lag requests, the encoder-map statistics and the commutation and
// lead/lag check of the closed-loop step function.
#include <array>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/indexgrid.h"
#include "app/vform.h"
#include "link/stats.h"

struct LeadLagState;

class Form26 : public VForm {
    Q_OBJECT
public:
    Form26(Vantor& app, LeadLagState& leadLag);

    IndexGrid* grid = nullptr;
    QPushButton* CmdClearFault_SpCtl;
    QPushButton* CmdUpdateLeadLag;
    QPushButton* CmdClearLeadLag;
    QPushButton* Cmd26Help1;
    QLabel* LabelHoldRunBoost;
    QLabel* LabelPlenorFault;
    QLabel* LabelOnFullStep;
    QLabel* LabelHoldCur;
    QLabel* LabelOnEncoderIndex;
    QLabel* LabelVgIdle;
    QLabel* LabelPlenorCalibrationFailed;
    QLabel* LabelLockedRotorStatus;
    QLabel* LabelLagLimit;
    QLabel* LabelLeadLimit;
    QLabel* LabelBridgeStatus;
    QLineEdit* TextCalibrtionValue;
    QLineEdit* Text26_MapStatus;
    QLineEdit* Text26_MapDeltaEst;
    QLineEdit* Text26_StatsL;
    QLineEdit* Text26_StatsH;
    QLineEdit* TextAs2018_MotorLeadLagEncoderCnts;
    QLineEdit* TextMtrLL_Avg;
    std::array<QLineEdit*, 2> TextMps160{};
    std::array<QLabel*, 2> Label18{};
    std::array<QLabel*, 2> Label19{};
    std::array<QLabel*, 5> LabelCommutationQuad{};
    QLabel* LabelMtrllPolarity;
    QLabel* LabelRdPolarity;
    QLineEdit* TextQuadrantCommutation;
    QLineEdit* TextCommutatingAt;
    QLineEdit* TextRotor_uSteps;
    QLineEdit* TextRotorMinusStator_uSteps;
    QLabel* Lbl26_StatorMinusRotor;
    QLineEdit* Text_MTR_LL_Ideal_Ecnts;
    QLineEdit* Text_MTR_LL_Ideal_Reg;
    QLineEdit* TextSyncError;

    void refresh() override { RefreshLatticeRegistersWindow(); }
    void RefreshLatticeRegistersWindow();

    void CmdClearFault_SpCtl_Click();
    void Cmd26Help1_Click();

    // Rows with work of their own.
    static constexpr int kRowCurRunAs = 0, kRowMsel = 4, kRowAltStat = 5, kRowSpCtl = 6, kRowPwmCtl = 10,
                         kRowMtrLl = 15, kRowStepIo = 23, kRowAsCal = 32, kRowAsStat = 34, kRowAsMisc = 38,
                         kRowSinCosIdx = 41, kRowEncMap = 43, kRowMapZc = 44;

    // Window-only values of the lead/lag check.
    double MicrostepsPerStep = 0; // 0 until MSEL is read: taken as 256
    bool RdPolarityInverted = false;
    SampleRing LeadLagRing{32};
    SampleRing MapZcRing{32};

private:
    void rowAction(const GridRow& row);
    void decode(const GridRow& row, double value);
    void leadLagRequest(uint32_t reg);
    void runCurrent(uint32_t v);
    void mapZeroCross(uint32_t v);
    void measuredLeadLag(uint32_t v);
    void stator(double v);

    LeadLagState& ll_;
    bool bridgeOn_ = false; // PWMCTL decoded with bit 0 set in this pass
};

// The encoder map's zero-cross position from ENCMAPZC (low byte) and QUADMAPZC (high byte):
// shifted by the quadrant, then folded by 80 counts (at most twice each way) toward 78.84.
double MapZeroCross(uint32_t quadAndZc);
