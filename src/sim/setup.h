#pragma once
// The drive the program talks to when no adapter is named: every behaviour the simulation has.
namespace sim {
class SimDrive;
void SetUpStandardDrive(SimDrive& drive);
} // namespace sim
