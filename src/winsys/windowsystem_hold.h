#pragma once
// The hold of the user's input at Qt's window-system queue (windowsystem_hold.cpp, the one place
// that uses Qt's private window-system interface). The event pumps of link/clock.cpp use it once
// Install has put it in place (link/windowsystem_input.h).
#include <QEventLoop>

#include "link/windowsystem_input.h"

class QAbstractEventDispatcher;

namespace wshold {
// One pass of Qt's event processing, `extra` added to its flags; with holdInput the user's input
// and the window activations wait (see PumpQtEvents).
void ProcessEvents(bool holdInput, QEventLoop::ProcessEventsFlags extra, QAbstractEventDispatcher* dispatcher);
// The moment of a delivery of held input: a group of transfers has ended, a box is about to open,
// a group is about to begin.
using When = WindowSystemInput::When;
// Delivers the input held so far, in order, as the first pump without a hold does; inside the
// handler of a click or key, not when a group has ended (the handler's own steps after it come
// first) and not before the handler's first group (its own work comes first). As a box opens:
// not when a held event being delivered opens it (the input behind it is the box's).
void Deliver(When now = When::GroupEnded);
// Whether the user's input waits to be delivered: held, or still in the window system's queue
// (with it, the window system's other news, which every pump takes).
bool InputWaiting();
// Whether the window-system hold serves (else Qt's ExcludeUserInputEvents filter does).
bool InUse();
// Whether the Qt library the program runs on has the version it was built with: only then is
// Qt's private window-system interface used (its classes have no stable layout).
bool RunsOnBuildQt();
// The Qt version the program takes itself to run on; null: qVersion(). For tests.
void SetRunningQtVersion(const char* version);
// Puts the hold in place for the event pumps; the program and the tests do so at start, once the
// application has been made.
void Install();
} // namespace wshold
