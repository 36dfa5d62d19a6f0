#pragma once
// Registers of the drive's chips behind the register-window objects: the motor-controller chip's
// motor registers (0200h..0285h) and its CAN controller (0100h..019Fh) in the data space, and the
// microcontroller's RIIC channel and port registers in the memory space, as the drive holds them
// after power-up. Needs the register memory (added before it).
#include <cstdint>
#include <vector>

#include "sim/node/behaviour.h"

namespace sim {

class ChipRegisters : public Behaviour {
public:
    void attach(SimDrive& drive) override;

    // The velocity strobe register 021Bh: bits 7..4 make the chip take over the acceleration,
    // deceleration, high and low velocity and read back clear; bits 3..0 keep what was written.
    static constexpr uint32_t kVelocityStrobe = 0x021B;
    // Bytes written to the velocity strobe register, in order (tests clear it).
    std::vector<uint8_t> velocityStrobes;
};

} // namespace sim
