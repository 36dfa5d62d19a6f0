#pragma once
// Reading the adapter directly for a while, as the message screen's senders and tests do: the
// frames read are traced into the trace pane (with time stamps) and not parked for the tick.
class Vantor;

namespace busread {
// Nothing arrived: let the CPU rest until a frame may be there, at most remainingMs.
void Rest(Vantor& app, double remainingMs);
// Reads and traces every frame that arrives within ms milliseconds (less when the program is
// closing).
void TraceFramesFor(Vantor& app, double ms);
} // namespace busread
