#include "sim/motion/objects.h"

#include "sim/node/simdrive.h"

namespace sim {

namespace {
const ObjectRow kMotion[] = {
    // fault-reaction option codes
    {0x605A, 0, 2, 2, Access::RW, 0, 8},    // quick stop option code
    {0x605B, 0, 2, 0, Access::RW, 0, 1},    // shutdown option code
    {0x605C, 0, 2, 1, Access::RW, 0, 1},    // disable operation option code
    {0x605D, 0, 2, 1, Access::RW, 1, 2},    // halt option code
    {0x605E, 0, 2, 2, Access::RW, 0, 2},    // fault reaction option code
    {0x6007, 0, 2, 1, Access::RW, 0, 3},    // abort connection option code
    {0x2007, 0, 1, 1, Access::RO},          // inhibit switch: number of entries
    {0x2007, 1, 1, 0, Access::RW, 0, 12},   // inhibit switch reaction
    {0x2711, 0, 1, 1, Access::RW, 1, 3},    // locked rotor reaction
    {0x2712, 0, 1, 0, Access::RW, 0, 5},    // following error reaction
    // general-purpose I/O
    {0x2000, 0, 1, 5, Access::RO},          // I/O configuration: number of entries
    {0x2000, 1, 4, 0x00F00000},             // direction: 1 output, 0 input
    {0x2000, 2, 4, 0},                      // source (1) or sink (0)
    {0x2000, 3, 4, 0},                      // outputs both sink and source
    {0x2000, 4, 4, 0},                      // input polarity
    {0x2000, 5, 4, 0},                      // output polarity
    {0x2002, 0, 1, 4, Access::RO},          // switch assignment: number of entries
    {0x2002, 1, 4, 0x4},                    // home switch input
    {0x2002, 2, 4, 0x2},                    // positive limit input
    {0x2002, 3, 4, 0x1},                    // negative limit input
    {0x2002, 4, 4, 0},                      // homing configuration
    {0x2004, 0, 1, 8, Access::RO},          // input filter groups: number of entries
    {0x2004, 1, 4, 0}, {0x2004, 2, 4, 0}, {0x2004, 3, 4, 0}, {0x2004, 4, 4, 0},
    {0x2004, 5, 4, 0}, {0x2004, 6, 4, 0}, {0x2004, 7, 4, 0}, {0x2004, 8, 4, 0},
    {0x2006, 0, 1, 8, Access::RO},          // input filter times ms: number of entries
    {0x2006, 1, 1, 0, Access::RW, 0, 250}, {0x2006, 2, 1, 0, Access::RW, 0, 250},
    {0x2006, 3, 1, 0, Access::RW, 0, 250}, {0x2006, 4, 1, 0, Access::RW, 0, 250},
    {0x2006, 5, 1, 0, Access::RW, 0, 250}, {0x2006, 6, 1, 0, Access::RW, 0, 250},
    {0x2006, 7, 1, 0, Access::RW, 0, 250}, {0x2006, 8, 1, 0, Access::RW, 0, 250},
    {0x2008, 1, 4, 0},                      // brake output
    {0x2008, 2, 4, 0},                      // target-reached output
    {0x2009, 0, 1, 0},                      // fault latch of outputs 2, 1
    {0x2033, 3, 1, 4, Access::RW, 0, 9},    // bridge and capture input filter code
    {0x2034, 0, 4, 0},                      // inhibit switch input
    {0x2034, 1, 2, 100, Access::RW, 0, 1000},   // bridge on to brake off, ms
    {0x2034, 2, 2, 200, Access::RW, 0, 10001},  // bridge off to brake on, ms
    {0x2035, 0, 1, 2, Access::RO},          // brake timers: number of entries
    {0x2035, 1, 2, 100, Access::RW, 0, 2000},   // brake on to bridge off, ms
    {0x2035, 2, 2, 100, Access::RW, 0, 1000},   // brake off settle time, ms
    {0x2098, 0, 4, 0},                      // home offset
    {0x2099, 0, 4, 0},                      // index offset position
    {0x60FD, 0, 4, 0, Access::RO},          // digital inputs
    {0x60FE, 0, 1, 1, Access::RO},          // digital outputs: number of entries
    {0x60FE, 1, 4, 0},                      // digital outputs
    // graph
    {0x2212, 0, 4, 0, Access::RO},          // encoder position
    {0x5215, 0, 4, 0, Access::RO},          // actual velocity, 1/16777216 steps per ms
    {0x5216, 0, 4, 0, Access::RO},          // demand velocity
    // factor group
    {0x608F, 0, 1, 2, Access::RO},          // position encoder resolution: number of entries
    {0x608F, 1, 4, 4000},                   // encoder increments
    {0x608F, 2, 4, 1},                      // motor revolutions
    {0x6091, 0, 1, 2, Access::RO},          // gear ratio: number of entries
    {0x6091, 1, 4, 1},                      // motor revolutions
    {0x6091, 2, 4, 1},                      // shaft revolutions
    {0x6092, 0, 1, 2, Access::RO},          // feed constant: number of entries
    {0x6092, 1, 4, 1},                      // feed
    {0x6092, 2, 4, 1},                      // shaft revolutions
    // software position limits
    {0x607D, 0, 1, 2, Access::RO},          // number of entries
    {0x607D, 1, 4, 0x80000000},             // minimum position limit
    {0x607D, 2, 4, 0x7FFFFFFF},             // maximum position limit
    // cyclic synchronous position timing
    {0x1005, 0, 4, 0x80},                   // COB-ID SYNC
    {0x1007, 0, 4, 0},                      // synchronous window length, us
    {0x60C2, 0, 1, 2, Access::RO},          // interpolation time period: number of entries
    {0x60C2, 1, 1, 1},                      // period
    {0x60C2, 2, 1, 0xFD},                   // index (power of ten), signed
};
} // namespace

std::span<const ObjectRow> MotionObjects() { return kMotion; }

void SizeReactionCodes(SimDrive& drive, bool wide)
{
    for (uint32_t index : {0x2711u, 0x2712u})
        if (OdEntry* e = drive.od().find(index, 0)) {
            const uint32_t v = e->u32();
            e->size = wide ? 2 : 1;
            e->setU32(v);
        }
}

} // namespace sim
