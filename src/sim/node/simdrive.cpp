/*
 * Runs the node's core and shares frames, time and state changes among the behaviours in the order
 * they were added. An incoming frame first moves the clock on through advance, then goes to
 * serveCore in application mode, and what the core leaves is offered to the behaviours until one
 * takes it. Both NMT resets and a switch to application mode end in bootUp, which sends the
 * boot-up frame and enters pre-operational. lastMs_ carries the latest time to calls that are
 * given none.
 */
#include "sim/node/simdrive.h"

#include <algorithm>

#include "sim/cia301/objects.h"

namespace sim {

namespace {
constexpr uint32_t kLssMasterId = 0x7E5; // requests of the layer-setting service master
} // namespace

SimDrive::SimDrive(int nodeId) : nodeId_(nodeId)
{
    AddRows(*this, CommunicationObjects());
    AddRows(*this, CommunicationTexts());
    od_.find(0x1017, 0)->onWrite = [this](OdEntry&) {
        nextHeartbeatMs_ = -1; // restart the producer with the new period
        return 0u;
    };
}

SimDrive::~SimDrive() = default;

void AddRows(SimDrive& drive, std::span<const ObjectRow> rows)
{
    for (const ObjectRow& r : rows) drive.od().define(r);
}

void AddRows(SimDrive& drive, std::span<const TextRow> rows)
{
    for (const TextRow& r : rows) drive.od().define(r);
}

void SimDrive::reportAddedTwice(const std::type_info& type)
{
    std::string what = "behaviour added twice: ";
    what += type.name();
    ReportBuildError(what);
}

void SimDrive::adopt(std::unique_ptr<Behaviour> b)
{
    // attach may already call drive(), so the back pointer is set first. ref stays good after the
    // move, because moving the unique_ptr does not move the object.
    b->drive_ = this;
    Behaviour& ref = *b;
    behaviours_.push_back(std::move(b));
    ref.attach(*this);
}

void SimDrive::setMode(NodeMode m)
{
    if (m == mode_) return;
    mode_ = m;
    if (m != NodeMode::Application) return;
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->modes().has(m)) behaviours_[i]->onReset();
    bootUp(lastMs_);
}

void SimDrive::receive(const CanMsg& m, double nowMs)
{
    // Time comes first: delayed frames and a heartbeat that are due go out before any answer to
    // this frame, and a mode switch due by now already decides how it is handled.
    advance(nowMs);
    switch (mode_) {
    case NodeMode::Off:
        return;
    case NodeMode::LssOnly:
        // Without a node id the node listens to the layer-setting service only.
        if (m.isExtended() || m.isRemote() || m.ID != kLssMasterId) return;
        break;
    case NodeMode::Application:
        if (serveCore(m, nowMs)) return;
        break;
    case NodeMode::BootLoader:
        break;
    }
    const NodeMode mode = mode_;
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->modes().has(mode) && behaviours_[i]->receive(m, nowMs)) return;
}

bool SimDrive::serveCore(const CanMsg& m, double nowMs)
{
    if (m.isExtended()) return false;
    const uint32_t id = m.ID;
    if (id == 0 && !m.isRemote() && m.LEN >= 2) {
        const int target = m.DATA[1];
        // Target 0 addresses all nodes. A command for another node still counts as taken, so no
        // behaviour sees it.
        if (target != 0 && target != nodeId_) return true;
        switch (m.DATA[0]) {
        case 0x01: enterNmt(NmtState::Operational, nowMs); break;
        case 0x02: enterNmt(NmtState::Stopped, nowMs); break;
        case 0x80: enterNmt(NmtState::PreOperational, nowMs); break;
        case 0x81: resetApplication(); break;
        // resetCommunication sends no boot-up itself, because resetApplication also calls it and
        // then boots once at its end.
        case 0x82: resetCommunication(); bootUp(nowMs); break;
        default: break;
        }
        return true;
    }
    if (id == 0x700u + nodeId_ && m.isRemote()) {
        CanMsg r;
        r.ID = 0x700 + nodeId_;
        r.LEN = 1;
        // Bit 7 alternates between replies: an operational node answers 05h, 85h, 05h. bootUp
        // starts the sequence again with the bit clear.
        r.DATA[0] = static_cast<uint8_t>((guardToggle_ ? 0x80 : 0) | static_cast<uint8_t>(nmt_));
        guardToggle_ = !guardToggle_;
        transmit(r);
        return true;
    }
    if (id == 0x600u + nodeId_ && !m.isRemote()) {
        if (nmt_ != NmtState::Stopped) serveSdo(m);
        return true;
    }
    return false;
}

void SimDrive::resetApplication()
{
    // Frames still waiting from before the reset must not follow the boot-up frame.
    delayed_.clear();
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->modes().has(NodeMode::Application)) behaviours_[i]->onReset();
    resetCommunication();
    bootUp(lastMs_);
}

void SimDrive::resetCommunication()
{
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->modes().has(NodeMode::Application)) behaviours_[i]->onResetCommunication();
}

void SimDrive::enterNmt(NmtState s, double nowMs)
{
    if (s == nmt_) return;
    const NmtState before = nmt_;
    nmt_ = s;
    const NodeMode mode = mode_;
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->modes().has(mode)) behaviours_[i]->onNmt(before, s, nowMs);
}

void SimDrive::bootUp(double nowMs)
{
    guardToggle_ = false;
    seg_ = Seg::None;
    CanMsg b;
    b.ID = 0x700 + nodeId_;
    b.LEN = 1;
    b.DATA[0] = 0;
    transmit(b);
    nextHeartbeatMs_ = -1;
    lastMs_ = nowMs;
    enterNmt(NmtState::PreOperational, nowMs);
}

void SimDrive::advance(double nowMs)
{
    lastMs_ = nowMs;
    if (mode_ == NodeMode::Off) {
        // Only what runs with the power off (the supply that switches it on again) sees time.
        for (size_t i = 0; i < behaviours_.size(); ++i)
            if (behaviours_[i]->modes().has(NodeMode::Off)) behaviours_[i]->advance(nowMs);
        return;
    }
    // Looking at the front alone needs the list ordered by due time. The entry is copied and
    // erased before it is sent, so transmit finds the list already updated.
    while (!delayed_.empty() && delayed_.front().dueMs <= nowMs) {
        const CanMsg m = delayed_.front().msg;
        delayed_.erase(delayed_.begin());
        transmit(m);
    }
    if (mode_ == NodeMode::Application) {
        const uint32_t period = od_.get(0x1017, 0) & 0xFFFF;
        if (period == 0) {
            nextHeartbeatMs_ = -1;
        } else {
            if (nextHeartbeatMs_ < 0) {
                nextHeartbeatMs_ = nowMs + period;
                heartbeatOffsetMs_ = nextJitter();
            }
            // One heartbeat per due time; a long gap sends only the latest one.
            if (nowMs >= nextHeartbeatMs_ + heartbeatOffsetMs_) {
                CanMsg h;
                h.ID = 0x700 + nodeId_;
                h.LEN = 1;
                h.DATA[0] = static_cast<uint8_t>(nmt_);
                transmit(h);
                // Steps over missed due times: without jitter, a period of 100 due at 100 and
                // served at 350 sends one frame and moves on to 400. The offset is kept apart from
                // the due time, so jitter does not add up.
                while (nextHeartbeatMs_ + heartbeatOffsetMs_ <= nowMs) {
                    nextHeartbeatMs_ += period;
                    heartbeatOffsetMs_ = nextJitter();
                }
            }
        }
    }
    const NodeMode mode = mode_;
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->modes().has(mode)) behaviours_[i]->advance(nowMs);
}

double SimDrive::nextJitter()
{
    if (heartbeatJitterMs <= 0) return 0;
    // The same seed gives the same sequence. With a jitter of 5 ms, a unit of 0.75 gives an offset
    // of +2.5 ms.
    heartbeatJitterSeed = heartbeatJitterSeed * 1664525u + 1013904223u;
    const double unit = static_cast<double>(heartbeatJitterSeed >> 8) / 16777216.0; // 0 .. 1
    return (2 * unit - 1) * heartbeatJitterMs;
}

double SimDrive::msUntilNext(double nowMs) const
{
    double best = -1;
    const auto consider = [&](double d) {
        if (d >= 0 && (best < 0 || d < best)) best = d;
    };
    if (mode_ != NodeMode::Off && !delayed_.empty()) consider(delayed_.front().dueMs - nowMs < 0 ? 0 : delayed_.front().dueMs - nowMs);
    if (mode_ == NodeMode::Application) {
        // A producer not yet started reports 0 when it has a period, so that the next advance sets
        // its first due time.
        if (nextHeartbeatMs_ < 0) consider((od_.get(0x1017, 0) & 0xFFFF) ? 0 : -1);
        else consider(std::max(0.0, nextHeartbeatMs_ + heartbeatOffsetMs_ - nowMs));
    }
    for (const auto& b : behaviours_)
        if (b->modes().has(mode_)) consider(b->msUntilNext(nowMs));
    return best;
}

} // namespace sim
