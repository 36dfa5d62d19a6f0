#pragma once
// The drive the program talks to when no adapter is named: every behaviour the simulation has.
// An area of the drive (sim/<area>/) brings a behaviour and the table of the objects it owns; it
// joins the standard drive here with one line. Unit models: sim/node/presets.h.
namespace sim {
class SimDrive;
void SetUpStandardDrive(SimDrive& drive);
// The node at id 2 that the message screen's reverse test moves through its receive PDO.
void SetUpReverseTestNode(SimDrive& drive);
} // namespace sim
