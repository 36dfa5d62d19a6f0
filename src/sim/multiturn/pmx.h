#pragma once
// The drive's PMX multiturn sensor as its objects show it: the sensor's registers (5428h..5431h),
// sixteen "Hop-Hon" samples (5400h.1-16) and the live signals (5401h.1-4); and the multiturn
// firmware's flow and troubleshooting bytes (5520h.1-32, 5521h.1-32).
#include "sim/node/behaviour.h"

namespace sim {

class PmxSensor : public Behaviour {
public:
    void attach(SimDrive& drive) override;
};

class PvlFlow : public Behaviour {
public:
    void attach(SimDrive& drive) override;
};

} // namespace sim
