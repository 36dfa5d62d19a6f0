#include "windows/motion/install.h"

#include "app/vantor.h"
#include "windows/motion/graph.h"

void InstallMotion(Vantor& app)
{
    // Window 2's turn samples without a visibility test and without creating its window.
    app.forms.setTurn(2, [](Vantor& a) { SampleGraphPoint(a); });
}
