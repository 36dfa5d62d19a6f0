#pragma once
// Reading the adapter directly for a while, as the message screen's senders and tests do: the
// frames read are traced into the trace pane (with time stamps) and not parked for the tick.
#include <cstdint>

class Vantor;

namespace busread {
// Milliseconds of the millisecond clock since start, across midnight.
int32_t Since(Vantor& app, int32_t startMs);
// Nothing arrived: let the CPU rest until a frame may be there, at most remainingMs.
void Rest(Vantor& app, double remainingMs);
// Reads and traces every frame that arrives within ms milliseconds.
void TraceFramesFor(Vantor& app, int ms);
} // namespace busread
