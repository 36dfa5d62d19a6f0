#pragma once
// The application object: the link, the program state, the windows and the services they share.
#include <functional>
#include <memory>
#include <vector>

#include "app/appstate.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/mainbuttons.h"
#include "app/ports.h"
#include "link/link.h"
#include "link/procedure.h"

class Form1;

class Vantor {
    std::unique_ptr<LinkUi> linkUi_; // made first: the link writes through it
    std::vector<std::shared_ptr<void>> owned_; // what installers made; outlives the windows

public:
    Vantor(CanAdapter& adapter, Clock& clock, EventPump& pump, Dialogs& dialogs);
    ~Vantor();

    Clock& clock;
    EventPump& pump;
    Dialogs& dialogs;
    AppState st;
    Link link;
    Forms forms;
    Ports ports;           // the subsystems' sides of the tick
    MainButtons buttons;   // main-window buttons whose handlers a subsystem owns
    // The trace writer a subsystem installs into the link (the link keeps a plain pointer).
    void installTraceSink(std::unique_ptr<TraceSink> sink);
    // Keeps an object an installer made (its ports, a subsystem's state) for the program's life.
    template <class T> T& own(std::shared_ptr<T> p)
    {
        owned_.push_back(p);
        return *p;
    }

    Form1& form1();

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
    // Whether a pass of the tick or a long procedure of the main window runs on the adapter.
    bool busWorkRunning() const { return st.PassRunning || st.ProceduresRunning > 0; }

private:
    std::unique_ptr<TraceSink> traceSink_;
};

// A long procedure of the main window (a memory dump, Store Setup's reads, the sequence test),
// started by a click: the user's clicks and keys run between its groups of transfers. It holds its
// running flag as ProcedureGuard does (a second start inside it returns at once), and a close of
// the adapter clicked while it runs waits for its end, as one clicked during a pass of the tick
// waits for the pass: the procedure's remaining transfers still go out on the open adapter.
class MainProcedure {
public:
    MainProcedure(Vantor& app, bool& running);
    ~MainProcedure();
    MainProcedure(const MainProcedure&) = delete;
    MainProcedure& operator=(const MainProcedure&) = delete;
    // True when this started the procedure; false when it was already running.
    explicit operator bool() const { return bool(guard_); }

private:
    Vantor& app_;
    ProcedureGuard guard_;
};
