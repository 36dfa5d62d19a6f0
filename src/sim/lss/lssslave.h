#pragma once
// The layer-setting service slave of a node (7E5h in, 7E4h out): switch state global and
// selective, configure node id and bit timing, activate bit timing, store configuration and the
// identity inquiries. A node without a node id (NodeMode::LssOnly) listens to nothing else.
#include <cstdint>

#include "link/canmsg.h"
#include "sim/node/behaviour.h"

namespace sim {

class LssSlave : public Behaviour {
public:
    static constexpr uint32_t kMasterId = 0x7E5;
    static constexpr uint32_t kSlaveId = 0x7E4;
    static constexpr int kUnconfigured = 0xFF;

    ModeSet modes() const override { return NodeMode::Application | NodeMode::LssOnly; }
    bool receive(const CanMsg& m, double nowMs) override;
    void advance(double nowMs) override;
    double msUntilNext(double nowMs) const override;
    // A reset of the communication makes a configured node id the node's own.
    void onResetCommunication() override;

    // The identity the inquiries report and the selective switch compares (1018h.1..4).
    uint32_t vendorId = 0x00564E54; // invented
    uint32_t productCode = 0x00001701;
    uint32_t revision = 0x00070017;
    uint32_t serial = 0x00012345;

    bool configuring() const { return configuring_; }
    // What configure node id and bit timing set (-1 and 0 before any), and what store
    // configuration kept.
    int pendingNodeId() const { return pendingId_; }
    uint16_t pendingBitTimingCode() const { return pendingCode_; }
    int storedNodeId() const { return storedId_; }
    uint16_t storedBitTimingCode() const { return storedCode_; }
    int stores = 0;

    // Takes the node off the bus and powers it up again with the stored configuration (or, with
    // nothing stored, its id and rate as they are): with a node id it runs its application
    // (boot-up at its rate), without one it answers the layer-setting service only.
    void powerCycle();
    // Makes the node one without a node id, as delivered (nothing stored).
    void makeUnconfigured();

private:
    void reply(uint8_t cmd, uint8_t b1 = 0, uint32_t value = 0, bool withValue = false);
    void selective(const CanMsg& m);

    bool configuring_ = false;
    int selectiveStep_ = 0; // identity fields matched so far by the selective switch
    int pendingId_ = -1;
    uint16_t pendingCode_ = 0;
    bool haveStored_ = false;
    int storedId_ = kUnconfigured;
    uint16_t storedCode_ = 0;
    double activateAtMs_ = -1; // activate bit timing: when the node changes its rate
};

// The bit-timing code of an entry of the layer-setting service's table 0; 0 for an entry this
// slave does not support (800 kbit/s, automatic, reserved).
uint16_t LssTableCode(int tableIndex);

} // namespace sim
