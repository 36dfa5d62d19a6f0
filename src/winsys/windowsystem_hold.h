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
// What comes after a delivery of held input: the end of a group (nothing in particular), a box,
// or the next group.
using Before = WindowSystemInput::Before;
// Delivers the input held so far, in order, as the first pump without a hold does; not inside the
// handler of a click or key (its own steps after a group come first), except before its next
// group. Before a box: not when the box is opened by a held event being delivered (the input
// behind it is the box's).
void Deliver(Before next = Before::Anything);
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
