#include "sim/factory/identity.h"

#include "sim/memory/registermemory.h"
#include "sim/node/simdrive.h"

namespace sim {

namespace {
// Counters as a unit leaves the factory: option word, serial number, part number, motor
// configuration, mother-board serial number.
const ObjectRow kIdentity[] = {
    {0x5001, 2, 1, 3, Access::RO},
    {0x5002, 0, 1, 2, Access::RO},
    {0x5002, 2, 1, 2, Access::RO},
    {0x5003, 0, 1, 2, Access::RO},
    {0x5003, 2, 1, 2, Access::RO},
    {0x5004, 0, 1, 2, Access::RO},
    {0x5004, 1, 4, 0x2EAA5F11},
    {0x5004, 2, 1, 7, Access::RO},
    {0x5005, 0, 1, 2, Access::RO},
    {0x5005, 2, 1, 2, Access::RO},
};
// The texts, where no other area defines them.
const TextRow kTexts[] = {
    {0x5002, 1, "SN0412345", Access::RW},
    {0x5003, 1, "PN-2301-77", Access::RW},
    {0x5005, 1, "MB0000001", Access::RW},
};
constexpr uint32_t kObjects[] = {0x5001, 0x5002, 0x5003, 0x5004, 0x5005};
} // namespace

void FactoryIdentity::attach(SimDrive& d)
{
    AddRows(d, kIdentity);
    for (const TextRow& t : kTexts)
        if (!d.od().find(t.index, t.sub)) d.od().define(t);
    d.od().set(0x5001, 0, 2); // the option word's record has two entries now
    for (uint32_t object : kObjects) {
        OdEntry* e = d.od().find(object, 1);
        if (!e) continue;
        e->access = Access::RW; // the texts are writable through the counters' guard
        auto previous = e->onWrite;
        e->onWrite = [this, object, previous](OdEntry& entry) -> uint32_t {
            if (const uint32_t a = guardWrite(object)) return a;
            return previous ? previous(entry) : 0;
        };
    }
}

uint32_t FactoryIdentity::guardWrite(uint32_t object)
{
    ObjectDictionary& od = drive().od();
    const uint32_t left = od.get(object, 2);
    if (od.get(0x5007, 0) != kDriveAccessCode || left == 0) {
        ++refusedWrites;
        return kAbortIdentityRefused;
    }
    od.set(object, 2, left - 1);
    return 0;
}

uint32_t FactoryIdentity::writesLeft(uint32_t object) const { return drive().od().get(object, 2); }

void FactoryIdentity::setWritesLeft(uint32_t object, uint32_t n) { drive().od().set(object, 2, n); }

} // namespace sim
