#include "sim/nvm/store.h"

#include "sim/nvm/image.h"

namespace sim {

namespace {
// Reading sub-index 1 tells that the drive saves on command (bit 0).
const ObjectRow kStoreObjects[] = {
    {0x1010, 0, 1, 1, Access::RO},
    {0x1010, 1, 4, 1},
    {0x1011, 0, 1, 1, Access::RO},
    {0x1011, 1, 4, 1},
};
} // namespace

void ParameterStore::attach(SimDrive& drive)
{
    AddRows(drive, kStoreObjects);
    // The capability stays readable whatever was written.
    if (OdEntry* e = drive.od().find(0x1010, 1))
        e->onWrite = [this, &drive](OdEntry& entry) -> uint32_t {
            if (entry.u32() != kSave) return kRefused;
            ++stores;
            if (NvmImage* image = drive.find<NvmImage>()) image->save();
            drive.delayThisReply(storeLatencyMs);
            entry.setU32(1);
            return 0;
        };
    if (OdEntry* e = drive.od().find(0x1011, 1))
        e->onWrite = [this](OdEntry& entry) -> uint32_t {
            if (entry.u32() != kLoad) return kRefused;
            ++restores;
            entry.setU32(1);
            return 0;
        };
}

} // namespace sim
