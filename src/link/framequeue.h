#pragma once
// Ring of 16 parked frames (15 usable) with the time stamp of the push.
#include "link/canmsg.h"

struct FrameQueue {
    struct Slot {
        CanMsg msg;
        double stamp = 0;
    };
    Slot ring[16];
    uint8_t InIdx = 0;
    uint8_t OutIdx = 0;

    bool empty() const { return InIdx == OutIdx; }
    void clear() { InIdx = 0; OutIdx = 0; }
    // Returns false (the frame dropped) when the ring is full.
    bool push(const CanMsg& m, double stamp)
    {
        if (((InIdx + 1) & 15) == OutIdx) return false;
        ring[InIdx].msg = m;
        ring[InIdx].stamp = stamp;
        InIdx = (InIdx + 1) & 15;
        return true;
    }
    // Returns false and leaves the outputs untouched when the ring is empty.
    bool pop(CanMsg& m, double& stamp)
    {
        if (InIdx == OutIdx) return false;
        m = ring[OutIdx].msg;
        stamp = ring[OutIdx].stamp;
        OutIdx = (OutIdx + 1) & 15;
        return true;
    }
};
