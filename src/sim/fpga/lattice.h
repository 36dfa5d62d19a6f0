#pragma once
// The drive's FPGA (a Lattice device) as its registers appear in the memory space at
// 01000000h + r, the interrupt-controller registers of the microcontroller for IRQ2, and the
// firmware's calibration and map-status objects beside them (5161h, 5166h, 5167h).
#include <cstdint>

#include "sim/node/simdrive.h"

namespace sim {

class RegisterMemory;

class LatticeFpga : public Behaviour {
public:
    static constexpr uint32_t kBase = 0x01000000;
    // Registers with logic of their own.
    static constexpr uint32_t kAsMtrLl = 0x20, kAsMisc = 0x28, kAsCal = 0x2A, kSpCtl = 0x33, kFltFlg = 0x34,
                              kVelStb = 0xA5;

    // Added after the register memory, whose memory space it lives in.
    void attach(SimDrive& drive) override;

    // Register r (00h..FFh) as the FPGA holds it: `bytes` consecutive registers, lowest first.
    uint32_t reg(uint32_t r, int bytes = 1) const;
    void setReg(uint32_t r, uint32_t value, int bytes = 1);

    long leadLagStrobes = 0;  // bit 7 written to ASMISC
    long leadLagClears = 0;   // bit 2 written to ASMISC (clears AS_MTRLL)
    long leadLagUpdates = 0;  // bit 2 written to ASCAL
    long faultClears = 0;     // bit 4 (Clr_Flt) written to SP_CTLx (clears bit 0 of FLT_FLG)
    long velocityStrobes = 0; // bit 0 written to VELSTB

private:
    bool write(uint32_t address, uint8_t v);
    RegisterMemory* mem_ = nullptr;
};

} // namespace sim
