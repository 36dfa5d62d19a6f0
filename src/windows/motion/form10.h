#pragma once
// Device control window: the CiA 402 state machine driven by hand (eight transition buttons, the
// eight states with the one the statusword reports marked) and the drive's fault-reaction option
// codes, one combo per object.
#include <array>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/vform.h"

class Form10 : public VForm {
    Q_OBJECT
public:
    explicit Form10(Vantor& app);

    std::array<QPushButton*, 8> CmdDsp402{};
    std::array<QPushButton*, 8> CmdDsp402FSA{};
    std::array<QComboBox*, 9> ComboXXXXhX{};
    std::array<QLabel*, 9> LabelIdxXXXXhX{};
    std::array<QLabel*, 9> Label1{};
    std::array<QLabel*, 16> Label2Transit{};
    QPushButton* CmdReadForm;
    QPushButton* CmdHelp;
    QPushButton* CmdHelp2;

    void refresh() override { RefreshDsp402ControlWindow(); }
    void RefreshDsp402ControlWindow();
    void CmdDsp402_Click(int index);
    void CmdReadForm_Click();
    void CmdHelp_Click();
    void CmdHelp2_Click();
    void Form_Activate();
    void Form10_Empty() {}

    // Marks the state button of a state number (-1: none).
    void HighlightFsaState402(int state);
    void ShowFsaState402();

protected:
    void showEvent(QShowEvent* e) override;
    // The user coming back from another window finds it set up for the present unit type.
    void activated(bool fromOtherWindow) override
    {
        if (fromOtherWindow) Form_Activate();
    }
};

// The state number (0..7) of a statusword, -1 when it matches no state.
int FsaStateOf(int64_t statusword);
// One transition 0..7 on the controlword just read; any other index writes the value read back.
// Nothing is written when the read fails.
void Fsa402Command(Vantor& app, int index);
