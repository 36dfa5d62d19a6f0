/*
 * Registers the motion windows with the program's form list: a factory for each window, plus a
 * turn function for window 2. One GraphSamples buffer links the two halves of the graph, since the
 * turn fills it and the window made by the factory plots it.
 */
#include "windows/motion/install.h"

#include <memory>

#include "app/vantor.h"
#include "windows/motion/form10.h"
#include "windows/motion/form11.h"
#include "windows/motion/form14.h"
#include "windows/motion/form15.h"
#include "windows/motion/form4.h"
#include "windows/motion/form20.h"
#include "windows/motion/form36.h"
#include "windows/motion/graph.h"

void InstallMotion(Vantor& app)
{
    // Window 2's turn samples without a visibility test and without creating its window.
    GraphSamples* samples = &app.own(std::make_shared<GraphSamples>());
    // The lambdas hold a bare pointer, so the buffer must outlive both the turn and the graph
    // window.
    app.forms.setTurn(2, [samples](Vantor& a) { SampleGraphPoint(a, *samples); });
    // The number 2 must agree with the turn above and with the number Form2 passes to VForm.
    const Forms::Entry windows[] = {
        {2, "Position and Velocity Graph", [samples](Vantor& a) -> VForm* { return new Form2(a, *samples); }},
        {4, "Homing (Ch11), External IO (Ch20),  Bridge & Brake", [](Vantor& a) -> VForm* { return new Form4(a); }},
        {10, "More Device Control - DSP402 (Ch8)", [](Vantor& a) -> VForm* { return new Form10(a); }},
        {11, "Position, Velocity, and Homing  Modes Status - DSP402  Ch8, 12, 14, 11", [](Vantor& a) -> VForm* { return new Form11(a); }},
        {14, "Factor Group (Ch9)", [](Vantor& a) -> VForm* { return new Form14(a); }},
        {15, "Encoder Auto-Sync Tests", [](Vantor& a) -> VForm* { return new Form15(a); }},
        {20, "Cyclic Sync Position Mode (Ch17) Functionality", [](Vantor& a) -> VForm* { return new Form20(a); }},
        {36, "Manual EncoderIn Mode (In3,4)", [](Vantor& a) -> VForm* { return new Form36(a); }},
    };
    app.forms.install(windows);
}
