#pragma once
// Objects of the drive's motion set-up that no behaviour owns: the fault-reaction option codes,
// homing configuration, general-purpose inputs and outputs, bridge and brake timers, the factor
// group, the cyclic synchronous position timing and the live values of the graph. Tests set the
// digital inputs (60FDh) through the object dictionary.
#include <span>

#include "sim/objects/od.h"

namespace sim {
class SimDrive;
std::span<const ObjectRow> MotionObjects();
// The locked-rotor and following-error option codes (2711h, 2712h) are two bytes wide on units of
// the ZRK and WPL families and one byte on the others.
void SizeReactionCodes(SimDrive& drive, bool wide);
} // namespace sim
