/*
 * Answers each SYNC frame with the drive's statusword, through a frame handler that reads object
 * 6041h at that moment.
 */
#include "sim/pdo/synctpdo.h"

#include "sim/simdrive.h"

namespace sim {

void InstallSyncTpdo(SimDrive& drive)
{
    SimDrive* d = &drive;
    drive.frameHandlers.push_back([d](const CanMsg& m, double) {
        if (m.ID != 0x80 || m.isRemote() || m.isExtended()) return false;
        if (d->nmtState() != NmtState::Operational) return true;
        OdEntry* sw = d->od().find(0x6041, 0);
        // The read hook may refresh the stored bytes, so it runs before the value is taken.
        if (sw && sw->onRead) sw->onRead(*sw);
        const uint32_t v = sw ? sw->u32() : 0;
        CanMsg r;
        r.ID = 0x180 + static_cast<uint32_t>(d->nodeId());
        r.LEN = 2;
        // Low byte first: 0x0637 goes out as 37 06.
        r.DATA[0] = static_cast<uint8_t>(v & 0xFF);
        r.DATA[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        if (d->send) d->send(r);
        return true;
    });
}

} // namespace sim
