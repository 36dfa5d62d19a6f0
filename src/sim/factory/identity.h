#pragma once
// The drive's factory identity: the option word (5001h.1), serial number (5002h.1), part number
// (5003h.1), motor configuration word (5004h.1) and mother-board serial number (5005h.1), each
// with a counter of the writes still allowed (sub 2). A write is accepted only while the access
// code is held in 5007h.0 and the object's counter is above 0; each accepted write uses one up.
#include <cstdint>

#include "sim/node/behaviour.h"

namespace sim {

// Abort code of an identity write refused (no writes left, or no access code).
constexpr uint32_t kAbortIdentityRefused = 0x08000020;

class FactoryIdentity : public Behaviour {
public:
    // Attach after the objects it extends (5001h.1, and the serial and part number texts when
    // another area has defined them).
    void attach(SimDrive& drive) override;
    // Writes still allowed on object 5001h..5005h (sub 2), for tests.
    uint32_t writesLeft(uint32_t object) const;
    void setWritesLeft(uint32_t object, uint32_t n);
    long refusedWrites = 0;

private:
    // The guard of every identity write: 0 when accepted (the counter drops), else the abort.
    uint32_t guardWrite(uint32_t object);
};

} // namespace sim
