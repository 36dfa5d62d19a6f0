#pragma once
// Homing and external I/O: homing method, speeds and offsets, switch assignments, the
// general-purpose inputs and outputs, and the bridge and brake timers; homing started and stopped
// by hand. The digital inputs are read and homing requests served on every turn of the window,
// whether it is shown or not.
#include <array>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/vform.h"

class IndexGrid;
class Lamp;

class Form4 : public VForm {
    Q_OBJECT
public:
    explicit Form4(Vantor& app);

    QComboBox* Combo6098_HomingMode;
    IndexGrid* grid;
    std::array<QCheckBox*, 8> Check4ExtOutput{};
    std::array<Lamp*, 8> Shape4ExtInput{};
    QLineEdit* Text60FDh_ExtInputs;
    QLabel* Label60FD_Inputs;
    QPushButton* Cmd4_StartStopHoming;
    QPushButton* Cmd500xh0Read;
    QPushButton* Cmd1Help;
    QPushButton* Cmd1Help_HomingMethods;
    QPushButton* Cmd4HelpBrake;
    QPushButton* Cmd4HelpConfigGPIO;
    QPushButton* Cmd4HelpConfigGPIO_ZRK;
    QPushButton* Cmd4HelpConfigGPIO_ZRK_Outs;
    QPushButton* CmdHelp1_IndexOffset;
    QPushButton* CmdHelpClearFaultsOut21;
    QPushButton* CmdHelpOut;
    QPushButton* Cmd4TimingDiagram; // shows the bridge and brake timing diagram

    // The turn runs hidden too: inputs, bridge label, homing requests and caption (a homing
    // request left when the window closed has ended with the close).
    void turn() override { RefreshHomingIoWindow(); }
    void refresh() override { RefreshHomingIoWindow(); }
    void RefreshHomingIoWindow();

    void Combo6098_HomingMode_Click();
    void Cmd4_StartStopHoming_Click();
    void Check4ExtOutput_Click(int index);
    void Idx60FEh1_Display_Buttons();
    void TextOfIndex_Change(int index);
    void Cmd500xh0Read_Click();
    void Form_Activate();

    // The grid row of the digital outputs (60FEh.1) and of the input filter code (2033h.3).
    int outputsRow() const { return outputsRow_; }

protected:
    void showEvent(QShowEvent* e) override;
    // The user coming back from another window finds it set up for the present unit type.
    void activated(bool fromOtherWindow) override
    {
        if (fromOtherWindow) Form_Activate();
    }

private:
    int outputsRow_ = -1;
    // The output and GPIO headings over the eight boxes: each row's caption ("Out#", "GPIO#"),
    // and one number over each box (hidden where the row's heading names no number for it).
    std::array<QLabel*, 2> outputHeads_{};
    std::array<std::array<QLabel*, 8>, 2> outputNumbers_{};
    void showOutputHeadings(const QString& outputs, const QString& gpios);
};

// The text of an input filter code 0..9 ("50ns" .. "12.9us"); "?" for any other value.
QString FilterTimeText(const QString& code);
