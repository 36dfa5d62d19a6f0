/*
 * Gives a drive two sets of object dictionary rows with fixed start values; the classes neither
 * hook reads or writes nor react to time. Each attach hands its rows to AddRows, which defines
 * them one by one. The sensor's rows stand in a constant table, while the flow rows are computed
 * by a loop.
 */
#include "sim/multiturn/pmx.h"

#include <vector>

#include "sim/node/simdrive.h"

namespace sim {

namespace {
// Keeps the low 16 bits, so a negative sample fits a two-byte row as two's complement: -120
// becomes FF88h.
constexpr uint32_t S2(int v) { return static_cast<uint32_t>(v) & 0xFFFF; }

const ObjectRow kPmxObjects[] = {
    {0x5400, 0, 1, 16, Access::RO},
    // Hop-Hon samples: the largest magnitude is 1000
    {0x5400, 1, 2, S2(-120)}, {0x5400, 2, 2, S2(250)},  {0x5400, 3, 2, S2(480)},   {0x5400, 4, 2, S2(700)},
    {0x5400, 5, 2, S2(880)},  {0x5400, 6, 2, S2(990)},  {0x5400, 7, 2, S2(1000)},  {0x5400, 8, 2, S2(960)},
    {0x5400, 9, 2, S2(830)},  {0x5400, 10, 2, S2(620)}, {0x5400, 11, 2, S2(350)},  {0x5400, 12, 2, S2(60)},
    {0x5400, 13, 2, S2(-230)}, {0x5400, 14, 2, S2(-500)}, {0x5400, 15, 2, S2(-730)}, {0x5400, 16, 2, S2(-900)},
    {0x5401, 0, 1, 4, Access::RO},
    {0x5401, 1, 2, S2(1200)},  // ssQsin
    {0x5401, 2, 2, S2(-800)},  // ssQcos
    {0x5401, 3, 2, S2(1000)},  // ssEcnts
    {0x5401, 4, 1, 3},         // ucOctant
    {0x5428, 0, 1, 0x60},      // gain code 3
    {0x5429, 0, 1, 0x00},      // ramp and pulse control
    {0x542A, 0, 1, 0x53},      // bias
    {0x542B, 0, 1, 0x00},
    {0x542C, 0, 1, 0x00},      // test 2
    {0x542D, 0, 1, 0x00},
    {0x542E, 0, 1, 0x11},      // status
    {0x542F, 0, 1, 0x03},      // device revision
    {0x5430, 0, 1, 0xB7},      // point J, position code -19, clockwise
    {0x5431, 0, 4, 0x00012345}, // master position
};

std::vector<ObjectRow> FlowRows()
{
    std::vector<ObjectRow> rows;
    for (uint16_t index : {uint16_t{0x5520}, uint16_t{0x5521}}) {
        rows.push_back({index, 0, 1, 32, Access::RO});
        for (int s = 1; s <= 32; ++s) {
            // 5520h counts in sevens, from 7 at sub 1 to 224 at sub 32; 5521h runs from 41h to
            // 60h.
            const uint32_t v = index == 0x5520 ? static_cast<uint32_t>(s * 7) & 0xFF : 0x40u + static_cast<uint32_t>(s);
            rows.push_back({index, static_cast<uint8_t>(s), 1, v});
        }
    }
    return rows;
}
} // namespace

void PmxSensor::attach(SimDrive& drive) { AddRows(drive, kPmxObjects); }

void PvlFlow::attach(SimDrive& drive)
{
    // Built at the first attach and kept, so later drives share the same rows.
    static const std::vector<ObjectRow> rows = FlowRows();
    AddRows(drive, rows);
}

} // namespace sim
