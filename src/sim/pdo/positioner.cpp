/*
 * Simulates moves on a drive: a frame with a new set-point starts a timer, and a status frame goes
 * out when it ends. The frame handler, the ticker and the wakeup share one Positioner, in which
 * dueMs carries the move from one to the next. The handlers also hold the drive's plain address,
 * so the drive must not move in memory once this is installed.
 */
#include "sim/pdo/positioner.h"

#include "sim/simdrive.h"

namespace sim {

std::shared_ptr<Positioner> InstallPositioner(SimDrive& drive)
{
    auto p = std::make_shared<Positioner>();
    SimDrive* d = &drive;
    drive.setNmtState(NmtState::Operational);
    drive.frameHandlers.push_back([p, d](const CanMsg& m, double nowMs) {
        if (m.isRemote() || m.ID != 0x300u + static_cast<uint32_t>(d->nodeId()) || m.LEN < 2) return false;
        // The frame is taken but lastControlword stays as it was, so the next edge is judged
        // against the last frame served while operational.
        if (d->nmtState() != NmtState::Operational) return true;
        const int cw = m.DATA[0] | (m.DATA[1] << 8);
        // Only the rise of bit 4 counts: 0x0F then 0x1F starts a move, and a second 0x1F does not.
        if ((cw & 0x10) && !(p->lastControlword & 0x10)) {
            ++p->setPoints;
            if (m.LEN >= 6)
                p->target = static_cast<int32_t>(m.DATA[2] | (m.DATA[3] << 8) | (m.DATA[4] << 16) |
                                                 (static_cast<uint32_t>(m.DATA[5]) << 24));
            p->dueMs = nowMs + p->moveMs; // a new set-point replaces the move under way
        }
        p->lastControlword = cw;
        return true;
    });
    drive.tickers.push_back([p, d](double nowMs) {
        if (p->dueMs < 0 || nowMs < p->dueMs) return;
        // Cleared before sending, so each move is reported once.
        p->dueMs = -1;
        CanMsg r;
        r.ID = 0x180 + static_cast<uint32_t>(d->nodeId());
        r.LEN = 2;
        r.DATA[0] = 0x37; // operation enabled
        r.DATA[1] = 0x06; // remote, target reached
        if (d->send) d->send(r);
    });
    drive.wakeups.push_back([p](double nowMs) { return p->dueMs < 0 ? -1.0 : p->dueMs > nowMs ? p->dueMs - nowMs : 0.0; });
    return p;
}

} // namespace sim
