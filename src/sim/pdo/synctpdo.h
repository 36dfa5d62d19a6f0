#pragma once
// The drive's first transmit PDO sent on every SYNC while the node is operational: the
// statusword (object 6041h) in two bytes.
namespace sim {
class SimDrive;
void InstallSyncTpdo(SimDrive& drive);
} // namespace sim
