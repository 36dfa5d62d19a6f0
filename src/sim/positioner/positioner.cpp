#include "sim/positioner/positioner.h"

namespace sim {

void Positioner::attach(SimDrive& d)
{
    // Started by its master: receive PDOs are served only while the node is operational.
    d.setNmtState(NmtState::Operational);
}

bool Positioner::receive(const CanMsg& m, double nowMs)
{
    SimDrive& d = drive();
    if (m.isRemote() || m.isExtended() || m.ID != 0x300u + static_cast<uint32_t>(d.nodeId()) || m.LEN < 2) return false;
    if (d.nmtState() != NmtState::Operational) return true;
    const int cw = m.DATA[0] | (m.DATA[1] << 8);
    if ((cw & 0x10) && !(lastControlword_ & 0x10)) {
        ++setPoints;
        if (m.LEN >= 6)
            target = static_cast<int32_t>(m.DATA[2] | (m.DATA[3] << 8) | (m.DATA[4] << 16) |
                                          (static_cast<uint32_t>(m.DATA[5]) << 24));
        dueMs_ = nowMs + moveMs; // a new set-point replaces the move under way
    }
    lastControlword_ = cw;
    return true;
}

void Positioner::advance(double nowMs)
{
    if (dueMs_ < 0 || nowMs < dueMs_) return;
    dueMs_ = -1;
    CanMsg r;
    r.ID = 0x180 + static_cast<uint32_t>(drive().nodeId());
    r.LEN = 2;
    r.DATA[0] = 0x37; // operation enabled
    r.DATA[1] = 0x06; // remote, target reached
    drive().transmit(r);
}

double Positioner::msUntilNext(double nowMs) const
{
    if (dueMs_ < 0) return -1;
    return dueMs_ > nowMs ? dueMs_ - nowMs : 0;
}

} // namespace sim
