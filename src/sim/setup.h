#pragma once
// The drive the program talks to when no adapter is named: every behaviour the simulation has.
namespace sim {
class SimDrive;
void SetUpStandardDrive(SimDrive& drive);
// The node at id 2 that the message screen's reverse test moves through its receive PDO.
void SetUpReverseTestNode(SimDrive& drive);
} // namespace sim
