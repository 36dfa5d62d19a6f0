#include "sim/objects/manufacturer.h"

namespace sim {

namespace {
const ObjectRow kManufacturer[] = {
    {0x2040, 0, 1, 0},
    {0x2041, 0, 2, 0},
    {0x2204, 0, 1, 50},                     // run current %
    {0x2205, 0, 1, 25},                     // hold current %
    {0x2206, 0, 1, 2, Access::RO},          // boost: number of entries
    {0x2206, 1, 1, 100},                    // boost current %
    {0x2206, 2, 2, 0},                      // boost time ms
    {0x5001, 0, 1, 1, Access::RO},          // factory option word: number of entries
    {0x5001, 1, 4, 0},                      // factory option word
    {0x5231, 0, 4, 0, Access::RO},          // encoder counts
    {0x5300, 0, 2, 0},                      // upgrade request
};
} // namespace

std::span<const ObjectRow> ManufacturerObjects() { return kManufacturer; }

} // namespace sim
