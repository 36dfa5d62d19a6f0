#pragma once
// A simulated CANopen drive. Its core is CiA 301: NMT, node guarding, heartbeat and the SDO
// server over its object dictionary, served while the node runs its application. Everything else
// (CiA 402, PDOs, LSS, boot loader, register windows, ...) is a behaviour added to the drive and
// found again by its type; each frame goes to the core and the behaviours by the node's mode.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>
#include <QByteArray>

#include "link/canmsg.h"
#include "sim/node/behaviour.h"
#include "sim/node/builderror.h"
#include "sim/objects/od.h"

namespace sim {

class SimDrive {
public:
    explicit SimDrive(int nodeId = 0x41);
    ~SimDrive();
    SimDrive(const SimDrive&) = delete;
    SimDrive& operator=(const SimDrive&) = delete;

    int nodeId() const { return nodeId_; }
    void setNodeId(int id) { nodeId_ = id; }
    // The bit rate the node talks at (a bit-timing code of the adapter's table); 0: the bus's.
    uint16_t bitTimingCode() const { return bitTimingCode_; }
    void setBitTimingCode(uint16_t code) { bitTimingCode_ = code; }
    NmtState nmtState() const { return nmt_; }
    // Puts the node into an NMT state at once (behaviours hear of the change).
    void setNmtState(NmtState s) { enterNmt(s, lastMs_); }
    ObjectDictionary& od() { return od_; }

    NodeMode mode() const { return mode_; }
    // NMT reset of the application: behaviours back to their power-on state, then the boot-up
    // frame.
    void resetApplication();
    // Switches what the node runs. Starting the application resets its behaviours and sends the
    // boot-up frame, as at power-on.
    void setMode(NodeMode m);

    // Adds a behaviour (one of each type) and attaches it to the node.
    template <class T, class... Args>
    T& add(Args&&... args)
    {
        if (T* old = findExact<T>()) {
            reportAddedTwice(typeid(T));
            return *old;
        }
        auto b = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *b;
        adopt(std::move(b));
        return ref;
    }
    // The behaviour of that type (or derived from it), or nullptr.
    template <class T>
    T* find() const
    {
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }

    // A frame seen on the bus. Frames the node answers with are handed to `send`.
    void receive(const CanMsg& m, double nowMs);
    // Time passes: heartbeat and the behaviours run.
    void advance(double nowMs);
    // Milliseconds until the node next sends on its own, or -1.
    double msUntilNext(double nowMs) const;
    // Sends a frame from the node.
    void transmit(const CanMsg& m)
    {
        if (send) send(m);
    }

    std::function<void(const CanMsg&)> send;

    // SDO server answers (segmented transfers keep their state here).
    void serveSdo(const CanMsg& req);
    long sdoRequests = 0;

    // --- faults of the SDO server (tests) ---
    // The next n SDO requests get no reply at all (-1: none is answered).
    int sdoSilentRequests = 0;
    // The n-th segment request (1, 2, ...) of the next segmented upload or download is answered
    // by an abort with sdoSegmentAbortCode; the count starts again with each initiate. 0: off.
    int sdoAbortAtSegment = 0;
    uint32_t sdoSegmentAbortCode = 0x08000000;
    // Data length of the SDO replies; the bytes past it go out as they are, not cleared.
    int sdoReplyLen = 8;
    // The reply to the SDO request being served goes out this many ms later (an object that takes
    // time to act, such as a store to non-volatile memory).
    void delayThisReply(double ms) { replyDelayMs_ = ms; }

    // --- heartbeat timing (tests) ---
    // Each heartbeat goes out up to this many ms before or after its due time (spread evenly,
    // the same sequence for the same seed); the due times keep the period of 1017h.
    double heartbeatJitterMs = 0;
    uint32_t heartbeatJitterSeed = 1;

    // Version text of 100Ah, as the unit reports it.
    void setVersion(const QByteArray& v) { od_.setText(0x100A, 0, v); }

private:
    template <class T>
    T* findExact() const
    {
        for (const auto& b : behaviours_) {
            const Behaviour& behaviour = *b;
            if (typeid(behaviour) == typeid(T)) return static_cast<T*>(b.get());
        }
        return nullptr;
    }
    void adopt(std::unique_ptr<Behaviour> b);
    // The message is put together here, once, rather than in every instance of add().
    static void reportAddedTwice(const std::type_info& type);
    bool serveCore(const CanMsg& m, double nowMs);
    void enterNmt(NmtState s, double nowMs);
    void resetCommunication();
    void bootUp(double nowMs);
    void sendSdo(const uint8_t d[8]);
    void sendAbort(uint32_t index, int sub, uint32_t code);
    // Stores a value received by SDO: 0, or the abort code (the old value stays).
    uint32_t storeValue(OdEntry& e, const QByteArray& bytes);

    struct DelayedReply {
        CanMsg msg;
        double dueMs;
    };
    std::vector<DelayedReply> delayed_;
    double replyDelayMs_ = 0;

    int nodeId_;
    uint16_t bitTimingCode_ = 0;
    NodeMode mode_ = NodeMode::Application;
    NmtState nmt_ = NmtState::PreOperational;
    ObjectDictionary od_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    bool guardToggle_ = false;
    double nextHeartbeatMs_ = -1;
    double heartbeatOffsetMs_ = 0; // this heartbeat's jitter
    double nextJitter();
    double lastMs_ = 0;

    // segmented transfer in progress
    enum class Seg { None, Upload, Download } seg_ = Seg::None;
    uint32_t segIndex_ = 0;
    int segSub_ = 0;
    QByteArray segData_;
    int segPos_ = 0;
    int segToggle_ = 0;
    int segCount_ = 0;        // segment requests served in this transfer
    bool segSized_ = false;   // download: size announced in the initiate
    uint32_t segSize_ = 0;
};

// Defines a table of objects on the drive; a row for an object already defined is refused and
// reported (see ReportBuildError).
void AddRows(SimDrive& drive, std::span<const ObjectRow> rows);
void AddRows(SimDrive& drive, std::span<const TextRow> rows);

} // namespace sim
