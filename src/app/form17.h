#pragma once
// Timing diagram of the bridge, the brake and the encoder on the way to Operation Enable. The t5
// timing exists on WPL units only: its parts show only for them.
#include <array>
#include <QLabel>

#include "app/vform.h"

class TwipsCanvas;

class Form17 : public VForm {
    Q_OBJECT
public:
    explicit Form17(Vantor& app);

    QLabel* Label33; // t5 parameter line
    QLabel* Label34; // t5 caption
    QLabel* Label35; // t5 time mark
    QLabel* Label36;
    TwipsCanvas* canvas;
    // The lines of the t5 timing on the canvas.
    static constexpr std::array<const char*, 6> kT5Lines = {"Line39", "Line40", "Line41", "Line42", "Line43", "Line44"};

    void Form_Activate();

protected:
    // Every activation runs the activation handler.
    void activated(bool) override { Form_Activate(); }
    void showEvent(QShowEvent* e) override;
};
