#pragma once
// Help on NMT resets, power-on, store and restore: where an object's current value comes from.
// A fixed drawing; the window is destroyed on close and made anew when next shown.
#include <QPlainTextEdit>

#include "app/vform.h"

class Form18 : public VForm {
    Q_OBJECT
public:
    explicit Form18(Vantor& app);
    QPlainTextEdit* Text1;
};
