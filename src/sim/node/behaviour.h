#pragma once
// What a simulated node does beyond its CiA 301 core is made of behaviours: each is added to a
// drive once, found again by its type, and runs only in the node modes it declares.
#include <cstdint>

#include "link/canmsg.h"

namespace sim {

class SimDrive;

enum class NmtState : uint8_t { Initialising = 0x00, Stopped = 0x04, Operational = 0x05, PreOperational = 0x7F };

// What the node runs: nothing (powered off), its application, its boot loader, or only the
// layer-setting service while it has no node id.
enum class NodeMode : uint8_t { Off, Application, BootLoader, LssOnly };

class ModeSet {
public:
    constexpr ModeSet() = default;
    constexpr ModeSet(NodeMode m) : bits_(static_cast<uint8_t>(1u << static_cast<int>(m))) {}
    constexpr bool has(NodeMode m) const { return (bits_ & ModeSet(m).bits_) != 0; }
    friend constexpr ModeSet operator|(ModeSet a, ModeSet b)
    {
        ModeSet r;
        r.bits_ = static_cast<uint8_t>(a.bits_ | b.bits_);
        return r;
    }

private:
    uint8_t bits_ = 0;
};

constexpr ModeSet operator|(NodeMode a, NodeMode b) { return ModeSet(a) | ModeSet(b); }

class Behaviour {
public:
    virtual ~Behaviour() = default;

    // The node modes in which the behaviour gets frames, time and resets.
    virtual ModeSet modes() const { return NodeMode::Application; }
    // Added to its node: define objects, hook object reads and writes.
    virtual void attach(SimDrive&) {}
    // Time passes (ms since the bus started).
    virtual void advance(double nowMs) {}
    // A frame the node's core did not take. Returns true when the frame is taken.
    virtual bool receive(const CanMsg&, double nowMs) { return false; }
    // NMT reset of the application, before the boot-up frame.
    virtual void onReset() {}
    // NMT reset of the communication (also part of a reset of the application), before the
    // boot-up frame.
    virtual void onResetCommunication() {}
    // The node's NMT state changed.
    virtual void onNmt(NmtState before, NmtState after, double nowMs) {}
    // Milliseconds until the behaviour next sends on its own, or -1.
    virtual double msUntilNext(double nowMs) const { return -1; }

protected:
    SimDrive& drive() const { return *drive_; }

private:
    friend class SimDrive;
    SimDrive* drive_ = nullptr;
};

} // namespace sim
