#pragma once
// A simulated CANopen drive: NMT, node guarding, heartbeat, SDO server over its object dictionary.
// Further behaviour (CiA 402, register windows, LSS, boot loader) hooks in through its tickers
// and object hooks.
#include <cstdint>
#include <functional>
#include <vector>
#include <QByteArray>

#include "link/canmsg.h"
#include "sim/od.h"

namespace sim {

enum class NmtState : uint8_t { Initialising = 0x00, Stopped = 0x04, Operational = 0x05, PreOperational = 0x7F };

class SimDrive {
public:
    explicit SimDrive(int nodeId = 0x41);

    int nodeId() const { return nodeId_; }
    void setNodeId(int id) { nodeId_ = id; }
    NmtState nmtState() const { return nmt_; }
    void setNmtState(NmtState s) { nmt_ = s; }
    ObjectDictionary& od() { return od_; }

    // A frame seen on the bus. Frames the node answers with are handed to `send`.
    void receive(const CanMsg& m, double nowMs);
    // Time passes: heartbeat and the tickers run.
    void advance(double nowMs);
    // Milliseconds until the node next sends on its own (heartbeat), or -1.
    double msUntilNext(double nowMs) const;

    std::function<void(const CanMsg&)> send;
    // Run on every advance with the current time (ms since the bus started).
    std::vector<std::function<void(double)>> tickers;
    // Milliseconds until a behaviour next sends on its own (-1: nothing planned); waits use it.
    std::vector<std::function<double(double)>> wakeups;
    // Run for frames the node does not handle itself (LSS, boot loader, ...). Return true when taken.
    std::vector<std::function<bool(const CanMsg&, double)>> frameHandlers;
    // Run after an NMT reset of the node (0x81), before the boot-up frame.
    std::vector<std::function<void()>> onResetNode;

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

    // Version text of 100Ah and the factory option word 5001h.1, as the unit reports them.
    void setVersion(const QByteArray& v) { od_.setText(0x100A, 0, v); }

private:
    void bootUp(double nowMs);
    void sendSdo(const uint8_t d[8]);
    void sendAbort(uint32_t index, int sub, uint32_t code);

    int nodeId_;
    NmtState nmt_ = NmtState::PreOperational;
    ObjectDictionary od_;
    bool guardToggle_ = false;
    double nextHeartbeatMs_ = -1;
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

} // namespace sim
