#pragma once
// Plain number objects of the drive that the main window's grid polls.
namespace sim {
class SimDrive;
// Adds the objects the drive does not have yet; entries made by other behaviours are kept.
void InstallGridObjects(SimDrive& drive);
} // namespace sim
