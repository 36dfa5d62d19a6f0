#pragma once
// How a locked boot loader answers a probe: a line that begins with ":" and then stalls for
// kStallMs is refused with NAK on the loader's answer identifier. Lines sent at the program's
// pacing never stall, so only a prober (the bus detection's single ":") hears it. Added to the
// drive before the loader, it watches the loader's frames without taking them.
#include "sim/node/behaviour.h"

namespace sim {

class BootProbeAnswer : public Behaviour {
public:
    static constexpr double kStallMs = 15;
    ModeSet modes() const override { return NodeMode::BootLoader; }
    bool receive(const CanMsg& m, double nowMs) override;
    void advance(double nowMs) override;
    double msUntilNext(double nowMs) const override;
    int answers = 0;

private:
    double answerAtMs_ = -1;
};

} // namespace sim
