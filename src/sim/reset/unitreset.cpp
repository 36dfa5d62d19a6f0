#include "sim/reset/unitreset.h"

namespace sim {

void UnitReset::attach(SimDrive& drive)
{
    OdEntry* e = drive.od().find(0x5300, 0);
    if (!e) return;
    // Other uses of the object keep their own handling.
    auto before = e->onWrite;
    e->onWrite = [this, before, &drive](OdEntry& entry) -> uint32_t {
        if (before)
            if (uint32_t abort = before(entry)) return abort;
        // A reset that took the node into its boot loader is done.
        if ((entry.u32() & 0xFFFF) == kResetCommand && drive.mode() == NodeMode::Application) pending_ = true;
        return 0;
    };
}

void UnitReset::onReset() { pending_ = false; }

void UnitReset::advance(double)
{
    if (!pending_) return;
    pending_ = false;
    ++resets;
    drive().resetApplication();
}

} // namespace sim
