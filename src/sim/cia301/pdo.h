#pragma once
// The node's transmit PDOs. For now the first one: on entering Operational, and on every SYNC
// while operational, the node sends TPDO1 (COB-ID 180h + node) carrying the statusword (6041h)
// in its first two bytes.
#include "sim/node/simdrive.h"

namespace sim {

class TransmitPdos : public Behaviour {
public:
    void onNmt(NmtState before, NmtState after, double nowMs) override;
    bool receive(const CanMsg& m, double nowMs) override;
    // Sends TPDO1 now, as the node does on entering Operational.
    void sendTpdo1();
};

} // namespace sim
