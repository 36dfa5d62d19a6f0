#pragma once
// The drive the program talks to when no adapter is named: every behaviour the simulation has.
// An area of the drive (sim/<area>/) brings a behaviour and the table of the objects it owns; it
// joins the standard drive here with one line. Unit models: sim/node/presets.h.
#include <optional>

#include "sim/node/presets.h"

class InputAlarm;

namespace sim {
class SimBus;
class SimDrive;
void SetUpStandardDrive(SimDrive& drive);
// The node at id 2 that the message screen's reverse test moves through its receive PDO.
void SetUpReverseTestNode(SimDrive& drive);
// The bus the program talks to without an adapter: the standard drive at 41h, posing as the given
// model (without one: a ZRK open-loop unit at V7.23.4), and the reverse test node at 2h. Its
// frames take their time on the wire at the bit rate the adapter is opened at, as on a real bus,
// and `alarm` ends the program's waits when the next one has crossed. The variable
// VANTOR_SIM_REPLY_DELAY_MS (for checks of the running program) delays every reply.
void SetUpSimulatedBus(SimBus& bus, std::optional<UnitModel> model, InputAlarm& alarm);
} // namespace sim
