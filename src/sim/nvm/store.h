#pragma once
// Store and restore of parameters (1010h / 1011h, sub-index 1 for all parameters): a write is
// accepted only with its signature ("save" / "load"), else refused with an abort. The store takes
// its time before the drive answers. An accepted store writes the parameters into the
// non-volatile memory's image (NvmImage) when the drive has one.
#include "sim/node/simdrive.h"

namespace sim {

class ParameterStore : public Behaviour {
public:
    static constexpr uint32_t kSave = 0x65766173;
    static constexpr uint32_t kLoad = 0x64616F6C;
    static constexpr uint32_t kRefused = 0x08000020; // data cannot be transferred or stored

    void attach(SimDrive& drive) override;

    // How long the drive takes to answer a store, in ms.
    double storeLatencyMs = 0;
    // Accepted stores and restores so far.
    int stores = 0;
    int restores = 0;
};

} // namespace sim
