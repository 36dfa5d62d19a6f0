#include "sim/cia301/pdo.h"

namespace sim {

void TransmitPdos::onNmt(NmtState before, NmtState after, double)
{
    if (after == NmtState::Operational && before != NmtState::Operational) sendTpdo1();
}

bool TransmitPdos::receive(const CanMsg& m, double)
{
    if (m.ID != 0x80 || m.isRemote() || m.isExtended()) return false; // SYNC only
    if (drive().nmtState() == NmtState::Operational) sendTpdo1();
    return false; // other behaviours may act on SYNC too
}

void TransmitPdos::sendTpdo1()
{
    SimDrive& d = drive();
    if (!d.od().find(0x6041, 0)) return; // nothing mapped
    const uint32_t sw = d.od().read(0x6041, 0);
    CanMsg m;
    m.ID = 0x180 + d.nodeId();
    m.LEN = 2;
    m.DATA[0] = static_cast<uint8_t>(sw & 0xFF);
    m.DATA[1] = static_cast<uint8_t>((sw >> 8) & 0xFF);
    d.transmit(m);
}

} // namespace sim
