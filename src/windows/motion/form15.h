#pragma once
// The encoder auto-sync test window: its tests stop for the user with WaitForContinue, which
// pumps events until the Continue button is clicked.
#include <QPushButton>

#include "app/vform.h"

class Form15 : public VForm {
    Q_OBJECT
public:
    explicit Form15(Vantor& app);
    QPushButton* CmdContinue;
    void CmdContinue_Click();
    // Sets CmdContinue's Tag to "wait" and pumps events until a click empties it (or the
    // program closes). Returns whether the user continued.
    bool WaitForContinue();
};
