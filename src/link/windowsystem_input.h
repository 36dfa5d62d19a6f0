#pragma once
// What the bus layer's event pumps need of the window system: a pass of Qt's event processing that
// may hold the user's input back, the delivery of what was held, and whether input waits. The
// program installs the window system's side at start (src/winsys, which holds the input at Qt's
// window-system queue); without it (the simulator alone, the bus layer's own tests) the pumps use
// Qt's ExcludeUserInputEvents filter, which keeps clicks and keys back but lets window activations
// through, and held input is delivered by the next pump that does not hold.
#include <QEventLoop>

class QAbstractEventDispatcher;

class WindowSystemInput {
public:
    virtual ~WindowSystemInput() = default;
    // One pass of Qt's event processing, `extra` added to its flags; with holdInput the user's
    // input and the window activations wait (see PumpQtEvents).
    virtual void processEvents(bool holdInput, QEventLoop::ProcessEventsFlags extra, QAbstractEventDispatcher* dispatcher) = 0;
    // The moment of a delivery of held input: a group of transfers has ended, a box is about to
    // open, a group is about to begin.
    enum class When { GroupEnded, BoxOpens, GroupBegins };
    // Delivers the input held so far, in order (see DeliverHeldUserInput,
    // DeliverHeldUserInputBeforeGroup and DeliverHeldUserInputBeforeBox).
    virtual void deliver(When now) = 0;
    // Whether the user's input waits to be delivered.
    virtual bool inputWaiting() = 0;
    // Whether the input is held at Qt's window-system queue (else Qt's filter serves).
    virtual bool holdsAtWindowSystemQueue() = 0;
};

// Installs the window system's side of the pumps (null: none). It must outlive every pump.
void InstallWindowSystemInput(WindowSystemInput* input);
