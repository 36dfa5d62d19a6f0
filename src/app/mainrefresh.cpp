// The main window's refresh turn.
#include "app/form1.h"
#include "app/vantor.h"

void RefreshMainWindow(Vantor& app)
{
    Form1& f = app.form1();
    if (f.isVisible()) f.refreshGrid(); // the grid rows are skipped while the window is hidden
    f.serveRequests();
}

void Form1::turn() { RefreshMainWindow(app()); }
