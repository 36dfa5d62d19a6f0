#pragma once
// The unit's reset command: 6103 written to 5300h resets the node's application (as a watchdog
// reset) once the write is answered; the node then sends its boot-up frame. When the command takes
// the node into its boot loader instead, the loader has it.
#include "sim/node/simdrive.h"

namespace sim {

class UnitReset : public Behaviour {
public:
    static constexpr uint32_t kResetCommand = 6103;

    void attach(SimDrive& drive) override;
    void advance(double nowMs) override;
    void onReset() override;
    double msUntilNext(double) const override { return pending_ ? 0 : -1; }

    int resets = 0;

private:
    bool pending_ = false;
};

} // namespace sim
