#pragma once
// The node's error reporting and its DS301 identity and maker test objects: the error register
// (1001h), the error history (1003h, newest first; writing 0 to sub 0 clears it), the CiA 402 error
// code (603Fh) and the emergency object (1014h, 1015h); a fault raised on the node enters the
// history and goes out as an EMCY frame. Also the boot-loader version (5008h), NVM format (5009h),
// test mode and burn-in (5010h-5012h), the encoder-mapping objects (5162h-5165h, 5510h, 551Ch) and
// the Lattice connection test results (5530h), which test mode 40 fills.
#include <cstdint>
#include <vector>

#include "sim/node/behaviour.h"

namespace sim {

class ErrorHistory : public Behaviour {
public:
    static constexpr int kFields = 8; // 1003h sub 1..8

    void attach(SimDrive& d) override;
    void onReset() override;

    // A fault on the node: `code` is the history entry (low word the EMCY error code, upper word
    // the maker's detail code), `registerBits` the bits of 1001h it sets (bit 0 is always set).
    // It enters the history as its newest entry, becomes 603Fh and goes out as an EMCY frame
    // unless 1014h marks the object invalid or the node is stopped.
    void raise(uint32_t code, uint8_t registerBits = 0x01);
    // The history, newest first.
    std::vector<uint32_t> history() const;
    long emcySent = 0;

    // What test mode 40 writes into 5530h sub 1 (walking 0) and sub 2 (walking 1): a bit set
    // for each line that failed.
    uint32_t walking0Result = 0;
    uint32_t walking1Result = 0;
};

} // namespace sim
