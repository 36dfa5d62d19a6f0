#include "sim/grid_objects.h"

#include "sim/simdrive.h"

namespace sim {

namespace {
struct PlainObject {
    uint32_t index;
    int sub;
    int size;
    uint32_t value;
    Access access;
};

// Motion parameters and live values of a drive at rest after power-up (data).
const PlainObject kGridObjects[] = {
    {0x60FF, 0, 4, 0, Access::RW},          // target velocity
    {0x6064, 0, 4, 0, Access::RO},          // position actual value
    {0x606C, 0, 4, 0, Access::RO},          // velocity actual value
    {0x6081, 0, 4, 10000, Access::RW},      // profile velocity
    {0x6082, 0, 4, 100, Access::RW},        // start velocity
    {0x6083, 0, 4, 100000, Access::RW},     // profile acceleration
    {0x2204, 0, 1, 50, Access::RW},         // run current %
    {0x2205, 0, 1, 25, Access::RW},         // hold current %
    {0x6040, 0, 2, 0, Access::RW},          // controlword
    {0x5300, 0, 2, 0, Access::RW},          // upgrade request
    {0x607A, 0, 4, 0, Access::RW},          // target position
    {0x6084, 0, 4, 100000, Access::RW},     // profile deceleration
    {0x6085, 0, 4, 500000, Access::RW},     // quick-stop deceleration
    {0x5231, 0, 4, 0, Access::RO},          // encoder counts
    {0x6062, 0, 4, 0, Access::RO},          // position demand value
    {0x6071, 0, 2, 0, Access::RW},          // target torque
    {0x2040, 0, 1, 0, Access::RW},
    {0x2041, 0, 2, 0, Access::RW},
    {0x2206, 0, 1, 2, Access::RO},          // boost: number of entries
    {0x2206, 1, 1, 100, Access::RW},        // boost current %
    {0x2206, 2, 2, 0, Access::RW},          // boost time ms
    {0x607C, 0, 4, 0, Access::RW},          // home offset
};
} // namespace

void InstallGridObjects(SimDrive& drive)
{
    ObjectDictionary& od = drive.od();
    for (const PlainObject& o : kGridObjects)
        if (!od.find(o.index, o.sub)) od.addNumber(o.index, o.sub, o.size, o.value, o.access);
}

} // namespace sim
