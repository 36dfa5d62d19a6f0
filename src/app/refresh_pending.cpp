// Refresh routines of windows whose contents come later: each refers to its window (creating it
// hidden on the first turn) and does nothing while it is hidden.
#include "app/refresh.h"
#include "app/vantor.h"
#include "app/vform.h"

namespace {
// The form is fetched before the visibility test, so even a hidden window's turn makes sure that
// its form exists. The visible state is read anew on each call, so a window shown between two
// turns is refreshed on the next one.
void refreshIfVisible(Vantor& app, int n)
{
    VForm& f = app.forms.get(n);
    if (!f.isVisible()) return;
    f.refresh();
}
} // namespace

void SampleGraphPoint(Vantor& app)
{
    // No visibility test: samples when 100 ms have passed since the last sample.
    const double now = app.clock.Timer() * 1000.0;
    // The interval counts from the last accepted call, not from a fixed grid: after one at 5000 ms
    // a call at 5099 returns, one at 5130 is accepted, and the next can come at 5230 at the
    // earliest.
    if (now - app.st.GraphLastSampleMs < 100) return;
    app.st.GraphLastSampleMs = now;
}
// Each wrapper from here on binds one window number, which must be the number its form is known by
// in forms and, for the cycle to reach it, one listed in kRefreshedWindows.
void RefreshHomingIoWindow(Vantor& app) { refreshIfVisible(app, 4); }
void RefreshSaveRestoreWindow(Vantor& app) { refreshIfVisible(app, 5); }
void RefreshDs301Window(Vantor& app) { refreshIfVisible(app, 6); }
void RefreshFactoryConfigWindow(Vantor& app) { refreshIfVisible(app, 7); }
void RefreshPdoWindow(Vantor& app) { refreshIfVisible(app, 8); }
void RefreshDsp402ControlWindow(Vantor& app) { refreshIfVisible(app, 10); }
void RefreshPosVelStatusWindow(Vantor& app) { refreshIfVisible(app, 11); }
void RefreshStepDirWindow(Vantor& app) { refreshIfVisible(app, 13); }
void RefreshFactorGroupWindow(Vantor& app) { refreshIfVisible(app, 14); }
void RefreshCspWindow(Vantor& app) { refreshIfVisible(app, 20); }
void RefreshHybridRegistersWindow(Vantor& app) { refreshIfVisible(app, 21); }
void RefreshHybridWindow(Vantor& app) { refreshIfVisible(app, 23); }
void RefreshMotorRegistersWindow(Vantor& app) { refreshIfVisible(app, 24); }
void RefreshLatticeRegistersWindow(Vantor& app) { refreshIfVisible(app, 26); }
void RefreshLatticeFactorBoundsWindow(Vantor& app) { refreshIfVisible(app, 27); }
void RefreshLatticeIndexerWindow(Vantor& app) { refreshIfVisible(app, 28); }
void RefreshNvm1Window(Vantor& app) { refreshIfVisible(app, 29); }
void RefreshNvm2Window(Vantor& app) { refreshIfVisible(app, 30); }
void RefreshNodeIdBaudWindow(Vantor& app) { refreshIfVisible(app, 31); }
void RefreshCanRegistersWindow(Vantor& app) { refreshIfVisible(app, 32); }
void RefreshMultiturnPmxWindow(Vantor& app) { refreshIfVisible(app, 33); }
void RefreshMultiturnRegistersWindow(Vantor& app) { refreshIfVisible(app, 34); }
void RefreshIicRegistersWindow(Vantor& app) { refreshIfVisible(app, 35); }
void RefreshManualEncoderInWindow(Vantor& app) { refreshIfVisible(app, 36); }
void RefreshPvlFlowWindow(Vantor& app) { refreshIfVisible(app, 37); }
// Takes the same path as the wrappers above, so it does nothing while window 38 is hidden; 38 is
// also the last number before NextWindowCounter returns to 1.
void RunPvlCyclePowerTest(Vantor& app) { refreshIfVisible(app, 38); }
