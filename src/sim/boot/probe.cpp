/*
 * Sets a deadline when a locked loader at the start of a line gets a lone ":", and drops it when
 * another loader frame follows. Once the deadline passes, advance() sends one NAK; msUntilNext()
 * tells how long that will take, or -1 when nothing is pending.
 */
#include "sim/boot/probe.h"

#include "sim/boot/bootloader.h"
#include "sim/node/simdrive.h"

namespace sim {

bool BootProbeAnswer::receive(const CanMsg& m, double nowMs)
{
    const BootLoader* loader = drive().find<BootLoader>();
    if (!loader || m.ID != loader->rxId() || m.isRemote() || m.isExtended()) return false;
    // Relies on the loader's state from before it takes this frame, which is why this behaviour
    // must see it first.
    const bool probe = !loader->unlocked() && loader->atLineStart() && m.dataLen() == 1 && m.DATA[0] == ':';
    answerAtMs_ = probe ? nowMs + kStallMs : -1;
    return false; // the loader takes the frame as it comes
}

void BootProbeAnswer::advance(double nowMs)
{
    if (answerAtMs_ < 0 || nowMs < answerAtMs_) return;
    answerAtMs_ = -1;
    const BootLoader* loader = drive().find<BootLoader>();
    if (!loader) return;
    CanMsg nak;
    nak.ID = loader->txId();
    nak.LEN = 1;
    nak.DATA[0] = 0x15;
    ++answers;
    drive().transmit(nak);
}

double BootProbeAnswer::msUntilNext(double nowMs) const
{
    if (answerAtMs_ < 0) return -1;
    return answerAtMs_ > nowMs ? answerAtMs_ - nowMs : 0;
}

} // namespace sim
