#pragma once
// The hold of the user's input at Qt's window-system queue (windowsystem_hold.cpp, the one place
// that uses Qt's private window-system interface). The event pumps of clock.cpp use it.
#include <QEventLoop>

class QAbstractEventDispatcher;

namespace wshold {
// One pass of Qt's event processing, `extra` added to its flags; with holdInput the user's input
// and the window activations wait (see PumpQtEvents).
void ProcessEvents(bool holdInput, QEventLoop::ProcessEventsFlags extra, QAbstractEventDispatcher* dispatcher);
// What comes after a delivery of held input: the end of a group (nothing in particular), a box,
// or the next group.
enum class Before { Anything, Box, Group };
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
// The Qt version the program takes itself to run on; null: qVersion(). For tests.
void SetRunningQtVersion(const char* version);
} // namespace wshold
