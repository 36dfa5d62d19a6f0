#include "sim/cia402/objects.h"

namespace sim {

namespace {
const ObjectRow kCia402[] = {
    {0x5246, 0, 1, 0, Access::RO},          // state of the motion generator
    {0x6040, 0, 2, 0},                      // controlword
    {0x6041, 0, 2, 0x0240, Access::RO},     // statusword
    {0x6060, 0, 1, 0},                      // modes of operation
    {0x6061, 0, 1, 0, Access::RO},          // modes of operation display
    {0x6062, 0, 4, 0, Access::RO},          // position demand value
    {0x6064, 0, 4, 0, Access::RO},          // position actual value
    {0x606C, 0, 4, 0, Access::RO},          // velocity actual value
    {0x6071, 0, 2, 0},                      // target torque
    {0x6077, 0, 2, 0, Access::RO},          // torque actual value
    {0x607A, 0, 4, 0},                      // target position
    {0x607C, 0, 4, 0},                      // home offset
    {0x6081, 0, 4, 10000},                  // profile velocity, steps/s
    {0x6082, 0, 4, 100},                    // start velocity
    {0x6083, 0, 4, 100000},                 // profile acceleration, steps/s^2
    {0x6084, 0, 4, 100000},                 // profile deceleration
    {0x6085, 0, 4, 1000000},                // quick-stop deceleration
    {0x6098, 0, 1, 35},                     // homing method
    {0x6099, 0, 1, 2, Access::RO},          // homing speeds: number of entries
    {0x6099, 1, 4, 5000},                   // speed during search for switch
    {0x6099, 2, 4, 1000},                   // speed during search for zero
    {0x60FF, 0, 4, 0},                      // target velocity
    {0x6502, 0, 4, 0xAD, Access::RO},       // supported modes: pp, pv, tq, hm, csp
};
} // namespace

std::span<const ObjectRow> Cia402Objects() { return kCia402; }

} // namespace sim
