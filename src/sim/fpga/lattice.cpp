#include "sim/fpga/lattice.h"

#include "sim/memory/registermemory.h"
#include "sim/node/simdrive.h"

namespace sim {

namespace {
struct FpgaValue {
    uint32_t reg;
    int size;
    uint32_t value; // little-endian across `size` registers
};
// The FPGA's registers after power-up. Values chosen so that every decoder of the register
// windows has work: a fault pending, the bridge on, calibration done, flags set.
const FpgaValue kFpgaRegisters[] = {
    {0x00, 1, 0x40},       {0x01, 1, 0x20},       {0x02, 2, 0x0100},     {0x04, 1, 0x30},
    {0x10, 4, 0xFFFFFF9C}, {0x14, 4, 1000},       {0x18, 4, 1000},       {0x1C, 2, 1998},
    {0x1E, 2, 0xFFFE},     {0x20, 4, 0x00FFFF00}, // AS_MTRLL, 22-bit signed
    {0x24, 1, 10},         {0x26, 2, 250},        {0x28, 1, 0x58},       {0x29, 1, 0xF3},
    {0x2A, 1, 0x11},       {0x2B, 1, 0x90},       {0x2C, 1, 0x88},       {0x2D, 1, 0x98},
    {0x30, 1, 0x18},       {0x31, 1, 0xC7},       {0x32, 1, 0x5A},       {0x33, 1, 0x05},
    {0x34, 1, 0x01},       {0x35, 1, 0xFF},       {0x36, 1, 0x84},       {0x37, 1, 0x0A},
    {0x38, 1, 0x86},       {0x39, 1, 11},         {0x3A, 1, 58},         {0x3B, 1, 2},
    {0x3C, 1, 170},
    // factor bounds
    {0x40, 4, 0xFFFFFFFF}, {0x44, 4, 1000},       {0x48, 4, 1500},       {0x4C, 4, 1700},
    {0x50, 4, 0xFFFFFC18}, {0x54, 4, 0xFFFFFA24}, {0x58, 4, 0xFFFFF95C}, {0x5C, 4, 0xFFFFF830},
    {0x60, 4, 0x7FFFFFFF}, {0x64, 4, 0x80000000},
    // bridge
    {0x80, 1, 0x3F},       {0x81, 1, 0x80},       {0x82, 1, 0x10},       {0x83, 1, 0x41},
    // velocity generator
    {0x90, 4, 0x00001000}, {0x94, 4, 0x00100000}, {0x98, 4, 0x00000400}, {0x9C, 4, 0x00000800},
    {0xA0, 4, 0x00008000}, {0xA4, 1, 0x01},       {0xA5, 1, 0x00},       {0xA6, 2, 100},
    {0xA8, 1, 0x06},       {0xA9, 1, 0x0F},
    // indexer
    {0xC0, 4, 0},          {0xC4, 4, 400},        {0xC8, 4, 150},        {0xCC, 4, 100},
    {0xD0, 4, 98},         {0xD4, 4, 0xFFFFFF38}, {0xD8, 1, 0x0A},       {0xD9, 1, 0x00},
    {0xDA, 1, 0x01},       {0xDC, 1, 0x12},       {0xDD, 1, 0x1F},
    {0xFF, 1, 0x21}, // hardware version
};

// Interrupt controller of the microcontroller, IRQ2: request, enable, priority.
struct IcuValue {
    uint32_t address;
    uint8_t value;
};
const IcuValue kIcuRegisters[] = {{0x87042, 0x01}, {0x87208, 0x04}, {0x87322, 0x05}};

// The firmware's calibration value (hundredths of an encoder count), map status and map delta.
const ObjectRow kMapObjects[] = {
    {0x5161, 0, 2, 7884},
    {0x5166, 0, 2, 0x0003, Access::RO},
    {0x5167, 0, 2, 0xFFFD, Access::RO, -32768, 32767},
};
} // namespace

void LatticeFpga::attach(SimDrive& drive)
{
    mem_ = drive.find<RegisterMemory>();
    AddRows(drive, kMapObjects);
    if (!mem_) return;
    for (const FpgaValue& r : kFpgaRegisters) setReg(r.reg, r.value, r.size);
    for (const IcuValue& r : kIcuRegisters) mem_->setMemByte(r.address, r.value);
    mem_->hookMemWrites([this](uint32_t a, uint8_t v) { return write(a, v); });
}

uint32_t LatticeFpga::reg(uint32_t r, int bytes) const
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | mem_->memByte(kBase + ((r + i) & 0xFF));
    return v;
}

void LatticeFpga::setReg(uint32_t r, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) mem_->setMemByte(kBase + ((r + i) & 0xFF), static_cast<uint8_t>(value >> (8 * i)));
}

bool LatticeFpga::write(uint32_t address, uint8_t v)
{
    if (address < kBase || address > kBase + 0xFF) return false;
    switch (address - kBase) {
    case kAsMisc: // lead/lag strobe (bit 7) and clear (bit 2): both read back clear
        if (v & 0x80) ++leadLagStrobes;
        if (v & 0x04) {
            ++leadLagClears;
            setReg(kAsMtrLl, 0, 4);
        }
        setReg(kAsMisc, v & 0x7B);
        return true;
    case kAsCal: // lead/lag update request (bit 2): reads back clear
        if (v & 0x04) ++leadLagUpdates;
        setReg(kAsCal, v & 0xFB);
        return true;
    case kSpCtl: // Clr_Flt (bit 4) clears the fault flag
        if (v & 0x10) {
            ++faultClears;
            setReg(kFltFlg, reg(kFltFlg) & 0xFE);
        }
        setReg(kSpCtl, v);
        return true;
    case kVelStb: // velocity strobe: latches the velocity registers, the bit reads back clear
        if (v & 0x01) ++velocityStrobes;
        setReg(kVelStb, v & 0xFE);
        return true;
    default: return false;
    }
}

} // namespace sim
