#pragma once
// A drive that takes set-points through its second receive PDO (controlword and a 32-bit target)
// and reports the end of each move through its first transmit PDO (statusword, high byte 06h:
// target reached).
#include <memory>

namespace sim {
class SimDrive;

struct Positioner {
    double moveMs = 200;   // time from the last new set-point to the report
    long setPoints = 0;    // new set-points taken (controlword bit 4 rising)
    int32_t target = 0;    // the last target taken
    double dueMs = -1;     // when the report goes out, -1 when no move runs
    int lastControlword = 0;
};

// Installs the behaviour on the drive and starts the node (receive PDOs are served only while
// it is operational). Returns the behaviour's state for tests.
std::shared_ptr<Positioner> InstallPositioner(SimDrive& drive);
} // namespace sim
