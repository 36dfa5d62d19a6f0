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
    app.forms.setTurn(2, [samples](Vantor& a) { SampleGraphPoint(a, *samples); });
    app.forms.setFactory(2, [samples](Vantor& a) -> VForm* { return new Form2(a, *samples); });
    app.forms.setFactory(4, [](Vantor& a) -> VForm* { return new Form4(a); });
    app.forms.setFactory(10, [](Vantor& a) -> VForm* { return new Form10(a); });
    app.forms.setFactory(11, [](Vantor& a) -> VForm* { return new Form11(a); });
    app.forms.setFactory(14, [](Vantor& a) -> VForm* { return new Form14(a); });
    app.forms.setFactory(15, [](Vantor& a) -> VForm* { return new Form15(a); });
    app.forms.setFactory(20, [](Vantor& a) -> VForm* { return new Form20(a); });
    app.forms.setFactory(36, [](Vantor& a) -> VForm* { return new Form36(a); });
}
