#include "sim/chips/chipregisters.h"

#include "sim/memory/registermemory.h"
#include "sim/node/builderror.h"
#include "sim/node/simdrive.h"

namespace sim {

namespace {
// address, size in bytes, value (little-endian across the bytes)
struct ChipValue {
    uint32_t address;
    int size;
    uint32_t value;
};

constexpr uint32_t Id(uint32_t cobId) { return cobId << 18; } // identifier in bits 18..28
constexpr uint32_t kRtr = 1u << 30;

// The motor registers of the motor-controller chip (data space).
const ChipValue kMotorRegisters[] = {
    {0x0200, 1, 0x3F},       {0x0201, 1, 0x80},       {0x0202, 1, 0x10},       {0x0203, 1, 0x41},
    {0x0204, 1, 0x40},       {0x0205, 1, 0x20},       {0x0206, 2, 0x0100},
    {0x0208, 3, 0x100000},   // low velocity: 625,000
    {0x020B, 3, 0x200000},   // high velocity
    {0x020E, 3, 0x00000B},   // deceleration
    {0x0211, 3, 0x000001},   // acceleration: 91
    {0x0214, 3, 0x0C0000},   {0x0217, 3, 0x008000},
    {0x021A, 1, 0x01},       {0x021B, 1, 0x05},       {0x021C, 1, 0x00},       {0x021D, 1, 0x0F},
    {0x021E, 4, 100000},     {0x0222, 4, 0xFFFFEC78}, // end target -5000
    {0x0226, 2, 0x0064},     {0x0228, 4, 4000},       {0x022C, 4, 12345},      {0x0230, 4, 0xFFFFFF06},
    {0x0234, 1, 0x80},       // position control: IAE active
    {0x0235, 1, 0x00},       {0x0236, 4, 0x00001234}, {0x023A, 1, 0x00},       {0x023B, 1, 0x00},
    {0x023C, 1, 0x01},       {0x023D, 1, 0x04},       {0x023E, 4, 0x00010000}, {0x0242, 1, 0x11},
    {0x0243, 1, 0x07},
    {0x0244, 1, 0x10},       // status: no fault, velocity generator idle
    {0x0245, 1, 0x00},       {0x0280, 2, 0x7FFF},     {0x0282, 2, 0x0000},     {0x0284, 1, 0x80},
    {0x0285, 1, 0x01},
};

// The CAN controller of the motor-controller chip (data space): set-up, seven acceptance filters
// (code, mask), three transmit and two receive buffers (identifier, data, rtr/ide/dlc, priority).
const ChipValue kCanController[] = {
    {0x0100, 1, 0x01}, {0x0101, 3, 0x1C0003}, {0x0104, 1, 0x01}, {0x0105, 1, 0x7F}, {0x0106, 1, 0x00},
    {0x0107, 1, 0x03}, {0x0108, 1, 0x00},     {0x0109, 1, 0x00}, {0x010A, 1, 0x00}, {0x010B, 1, 0x00},
    {0x010C, 1, 0x00}, {0x010D, 1, 0x00},     {0x010E, 1, 0x00}, {0x010F, 1, 0x21},
    {0x0110, 4, Id(0x000)},        {0x0114, 4, 0},                 // NMT
    {0x0118, 4, Id(0x641)},        {0x011C, 4, 0},                 // SDO requests to node 41h
    {0x0120, 4, Id(0x581)},        {0x0124, 4, Id(0x7F)},          // every SDO reply
    {0x0128, 4, Id(0x080)},        {0x012C, 4, 0},                 // SYNC
    {0x0130, 4, Id(0x100)},        {0x0134, 4, 0},                 // TIME
    {0x0138, 4, Id(0x241)},        {0x013C, 4, Id(0x300)},         // receive PDOs
    {0x0140, 4, Id(0x741) | kRtr}, {0x0144, 4, kRtr},              // node guarding requests
    {0x0150, 4, Id(0x1C1)},        {0x0154, 4, 0x00000637}, {0x0158, 4, 0x00000000},
    {0x015C, 1, 0x02},             {0x015D, 1, 0x01},
    {0x0160, 4, Id(0x5C1)},        {0x0164, 4, 0x00100043}, {0x0168, 4, 0x00000192},
    {0x016C, 1, 0x08},             {0x016D, 1, 0x00},
    {0x0170, 4, Id(0x741) | kRtr}, {0x0174, 4, 0x00000000}, {0x0178, 4, 0x00000000},
    {0x017C, 1, 0x41},             {0x017D, 1, 0x02},
    {0x0180, 4, Id(0x641)},        {0x0184, 4, 0x00100040}, {0x0188, 4, 0x00000000}, {0x018C, 1, 0x08},
    {0x0190, 4, Id(0x000)},        {0x0194, 4, 0x00004101}, {0x0198, 4, 0x00000000}, {0x019C, 1, 0x02},
};

// The microcontroller's RIIC channel and ports 2 and 7 (memory space, one byte each).
const ChipValue kMicroRegisters[] = {
    {0x88320, 1, 0x9F}, // ICCR1: enabled, SCL and SDA high
    {0x88321, 1, 0x00}, // ICCR2: bus free, slave, receiving
    {0x88322, 1, 0x38}, // ICMR1: PCLK / 8, nine bits to go
    {0x88323, 1, 0x06}, {0x88324, 1, 0x00}, {0x88325, 1, 0x72}, {0x88326, 1, 0x09},
    {0x88327, 1, 0x00}, {0x88328, 1, 0x00},
    {0x88329, 1, 0x80}, // ICSR2: transmit register empty
    {0x88330, 1, 0xF3}, {0x88331, 1, 0xE8}, {0x88332, 1, 0xFF},
    {0x8C002, 1, 0x00}, {0x8C022, 1, 0x03}, {0x8C042, 1, 0x03}, {0x8C062, 1, 0x03}, {0x8C082, 1, 0x03},
    {0x8C007, 1, 0x10}, {0x8C027, 1, 0x10}, {0x8C047, 1, 0x14}, {0x8C067, 1, 0x00},
};
} // namespace

void ChipRegisters::attach(SimDrive& drive)
{
    RegisterMemory* mem = drive.find<RegisterMemory>();
    if (!mem) {
        ReportBuildError("chip registers need the register memory");
        return;
    }
    for (const ChipValue& v : kMotorRegisters) mem->setDataValue(v.address, v.value, v.size);
    for (const ChipValue& v : kCanController) mem->setDataValue(v.address, v.value, v.size);
    for (const ChipValue& v : kMicroRegisters)
        for (int i = 0; i < v.size; ++i)
            mem->setMemByte(v.address + static_cast<uint32_t>(i), static_cast<uint8_t>(v.value >> (8 * i)));
    mem->setDataWriteRule(kVelocityStrobe, [this, mem](uint8_t v) {
        velocityStrobes.push_back(v);
        mem->setDataByte(kVelocityStrobe, v & 0x0F);
    });
}

} // namespace sim
