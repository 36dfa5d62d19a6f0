#pragma once
// The application object: the link, the program state, the windows and the services they share.
#include <functional>
#include <memory>

#include "app/appstate.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "link/link.h"

class Form1;
class Form3;
class Form9;
class Form22;

class Vantor {
    std::unique_ptr<LinkUi> linkUi_; // made first: the link writes through it

public:
    Vantor(CanAdapter& adapter, Clock& clock, EventPump& pump, Dialogs& dialogs);
    ~Vantor();

    Clock& clock;
    EventPump& pump;
    Dialogs& dialogs;
    AppState st;
    Link link;
    std::unique_ptr<TraceSink> traceWriter; // the message screen's trace writer, installed in the link
    Forms forms;

    Form1& form1();
    Form3& form3();
    Form9& form9();
    Form22& form22();

    // The program's entry loop: show the main window, then pump events and run the polling tick
    // while it is visible. maxTicks < 0 runs until the main window is hidden.
    void Main(long maxTicks = -1);
    // One polling tick. Returns true when it did work (a frame, cycle reading), false when idle.
    bool PollCanBus();
    void ResetLinkCounters();
    void RefreshWindow(int n);
    // Sees every RefreshWindow call with its window number before the routine runs (tests, tools).
    std::function<void(int)> onRefreshWindow;
    // Decides glbUnitType from the version text and the factory option word.
    void DetermineUnitType();
    // Tests: stop the inner cycle-reading loop after this many passes (-1: no limit).
    long maxPasses = -1;
    long passCount = 0;
};
