/*
 * Declares the window as a VForm whose refresh() only forwards to RefreshHybridRegistersWindow, so
 * both names run the same work. The lead/lag state is held by reference, not owned: whoever builds
 * the window must keep that object alive as long as the window.
 */
#pragma once
// The hybrid registers window: the hybrid control logic's registers in the data space, its status
// labels, the lead/lag requests and the lead/lag and commutation check.
#include <array>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/indexgrid.h"
#include "app/vform.h"

struct LeadLagState;

class Form21 : public VForm {
    Q_OBJECT
public:
    Form21(Vantor& app, LeadLagState& leadLag);

    // The grid starts null and the two label and field arrays start filled with nulls; the other
    // widget pointers have no initial value and must not be read before they are assigned.
    IndexGrid* grid = nullptr;
    QPushButton* CmdUpdateLeadLag;
    QPushButton* CmdClearLeadLag;
    QPushButton* CmdClearFault_SpCtl;
    QLabel* LabelBridgeStatus;
    QLabel* LabelPlenorFault;
    QLabel* LabelOnFullStep;
    QLabel* LabelOnEncoderIndex;
    QLabel* LabelPlenorCalibrationFailed;
    QLabel* LabelCalDone;
    QLabel* LabelLockedRotorStatus;
    QLabel* LabelLagLimit;
    QLabel* LabelLeadLimit;
    std::array<QLabel*, 5> LabelCommutationQuad{};
    QLineEdit* TextCalibrtionValue;
    QLineEdit* TextAs2018_MotorLeadLagEncoderCnts;
    std::array<QLineEdit*, 2> TextMps160{};
    QLineEdit* TextQuadrantCommutation;
    QLineEdit* TextCommutatingAt;
    QLineEdit* TextRotor_uSteps;
    QLineEdit* TextRotorMinusStator_uSteps;
    QLineEdit* Text_MTR_LL_Ideal_Ecnts;
    QLineEdit* Text_MTR_LL_Ideal_Reg;
    QLineEdit* TextSyncError;

    void refresh() override { RefreshHybridRegistersWindow(); }
    void RefreshHybridRegistersWindow();

    void CmdClearFault_SpCtl_Click();

    // Rows with work of their own.
    static constexpr int kRowSpCtl = 6, kRowMtrLl = 15, kRowVelStb = 18, kRowAsCal = 32, kRowAsMisc = 38,
                         kRowStaTbl = 41, kRowEncMap = 43;

private:
    void rowAction(const GridRow& row);
    // Takes the value as a double, so one signature serves signed and unsigned registers of
    // differing width.
    void decode(const GridRow& row, double value);
    void leadLagRequests();
    void velocityStrobe();

    LeadLagState& ll_;
};
