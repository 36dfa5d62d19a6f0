#pragma once
// A drive that takes set-points through its second receive PDO (COB-ID 300h + node: controlword
// and a 32-bit target) and reports the end of each move through its first transmit PDO
// (statusword 0637h: high byte 06h, target reached).
#include <cstdint>

#include "sim/node/simdrive.h"

namespace sim {

class Positioner : public Behaviour {
public:
    void attach(SimDrive& d) override;
    bool receive(const CanMsg& m, double nowMs) override;
    void advance(double nowMs) override;
    double msUntilNext(double nowMs) const override;

    double moveMs = 200;   // time from the last new set-point to the report
    long setPoints = 0;    // new set-points taken (controlword bit 4 rising)
    int32_t target = 0;    // the last target taken

private:
    double dueMs_ = -1;    // when the report goes out, -1 while no move runs
    int lastControlword_ = 0;
};

} // namespace sim
