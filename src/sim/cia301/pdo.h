#pragma once
// The node's PDOs: the communication and mapping objects of four receive PDOs (1400h..1403h,
// 1600h..1603h) and four transmit PDOs (1800h..1803h, 1A00h..1A03h) with their CiA 301
// defaults. A data frame at a valid receive COB-ID stores its mapped values into their objects;
// a remote frame at a valid transmit COB-ID sends that transmit PDO. On entering Operational, and
// on every SYNC while operational, the node sends TPDO1 (by default the statusword 6041h).
#include "sim/node/simdrive.h"

namespace sim {

class TransmitPdos : public Behaviour {
public:
    void attach(SimDrive& drive) override;
    void onNmt(NmtState before, NmtState after, double nowMs) override;
    bool receive(const CanMsg& m, double nowMs) override;
    // Sends TPDO1 now, as the node does on entering Operational.
    void sendTpdo1() { sendTpdo(0); }
    // Sends transmit PDO n (0..3) from its mapping.
    void sendTpdo(int n);
    // Receive PDOs taken and stored, for tests.
    long rpdosApplied = 0;

private:
    // The COB-ID of a communication object (1400h+n or 1800h+n). One that still holds its
    // default follows the node id when the node id changes.
    uint32_t cobId(uint32_t object);
    int defaultNode_[8] = {}; // node id of each COB-ID's default: 0..3 receive, 4..7 transmit
    // Applies a received frame through receive PDO n's mapping.
    void applyRpdo(int n, const CanMsg& m);
};

} // namespace sim
