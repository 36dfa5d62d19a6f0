#pragma once
// The drive's functions next to the motor: step/direction clock outputs (2032h), capture input
// (2033h), trip output (2038h), encoder auto-sync and filtering (2031h, 2037h, 2039h), analog input
// (2010h), board and bridge temperatures (2018h, 2019h), supply voltages (2014h-2016h), user
// variables (2401h, 2402h), the option word (2504h), the supercapacitor holdup charger (5519h.1-E)
// and the hybrid (closed-loop) control objects (2202h, 2203h, 2701h-2743h, 6087h).
// While the charger charges (5519h.1 bit 0), its total pulse-charge time (5519h.6) grows by a
// fixed duty of the time that passes.
#include <cstdint>
#include <span>

#include "sim/node/simdrive.h"

namespace sim {

class HardwareFunctions : public Behaviour {
public:
    void attach(SimDrive& drive) override;
    void advance(double nowMs) override;

    // Fraction of the time the charger is on while it charges.
    double chargeDuty = 0.02;

private:
    double lastMs_ = -1;
    double carryMs_ = 0;
};

std::span<const ObjectRow> HardwareFunctionObjects();

} // namespace sim
