#pragma once
// The message screen window.
#include "app/vform.h"

class Form9 : public VForm {
    Q_OBJECT
public:
    explicit Form9(Vantor& app);
    // Window 9's turn of the polling tick: serves the screen's pending requests.
    void ServiceMessageScreen();
};
