/*
 * Acts as a CAN adapter whose bus and drives live in the same process. A written frame is handed
 * to the drives at once, and their answers go into one receive queue sorted by the time each falls
 * due. Nothing runs in the background: drives and foreign traffic advance when the program reads,
 * asks for the status or writes, so the waiting functions tell it when to come back. Bus time, the
 * open bit rate and the wire's occupation are shared by all these paths.
 */
#include "sim/simbus.h"

#include <algorithm>
#include <cstring>

namespace sim {

using namespace CanStatusBits;

SimBus::SimBus(Clock& clock) : clock_(clock) {}

double SimBus::nowMs()
{
    // Bus time follows the monotonic clock, so a step of the wall clock does not move it.
    const double t = clock_.MonotonicMs();
    // The first call only notes the clock, so bus time starts at 0 there; later calls add the time
    // passed since the one before.
    if (lastClockMs_ >= 0) busMs_ += t - lastClockMs_;
    lastClockMs_ = t;
    return busMs_;
}

SimDrive& SimBus::addDrive(int nodeId)
{
    // Each drive has its own allocation, so the pointer held by its send callback stays valid when
    // the vector grows.
    drives_.push_back(std::make_unique<SimDrive>(nodeId));
    SimDrive* d = drives_.back().get();
    d->send = [this, d](const CanMsg& m) { deliverFromDrive(*d, m); };
    return *d;
}

double SimBus::frameMs(const CanMsg& m) const
{
    // A code the table does not have (the program's list with nothing selected opens at 0): the
    // drives, which take any code, talk at the fastest rate a CAN bus has.
    int rate = BaudCodeToBitrate(code_);
    if (rate <= 0) rate = BaudCodeToBitrate(BaudIndexToCode(0));
    // A data frame of 8 bytes has 47 + 64 = 111 bits, which is 0.888 ms at 125 kbit/s.
    return FrameBits(m.isRemote() ? 0 : m.dataLen()) * 1000.0 / rate;
}

double SimBus::occupyWire(const CanMsg& m, double earliest)
{
    const double t = frameMs(m);
    // Frames queue for the wire: with the wire busy until 10.5, a 0.2 ms frame wanted at 10.0 ends
    // at 10.7.
    const double end = std::max(earliest, wireFreeMs_) + t;
    wireFreeMs_ = end;
    wireBusyMs += t;
    ++wireFrames;
    return end;
}

bool SimBus::rateMatches(const SimDrive& d) const
{
    const uint16_t rate = d.bitTimingCode() ? d.bitTimingCode() : busCode;
    return rate == 0 || rate == code_;
}

void SimBus::advanceForeign(double now)
{
    if (!foreignTraffic || !open_ || foreignCode != code_) {
        nextForeignMs_ = -1;
        return;
    }
    if (nextForeignMs_ < 0) nextForeignMs_ = now + foreignPeriodMs;
    while (nextForeignMs_ <= now) {
        CanMsg m;
        m.ID = foreignId;
        // Each frame keeps its own due time however late the poll: with a period of 100 and the
        // next due at 300, a poll at 520 queues 300, 400 and 500.
        insertAt(m, nextForeignMs_);
        // The lower bound of 1 ms lets the loop end when the period is set to zero.
        nextForeignMs_ += std::max(foreignPeriodMs, 1.0);
    }
}

void SimBus::deliverFromDrive(const SimDrive& from, const CanMsg& m)
{
    if (!open_ || !rateMatches(from)) return;
    CanMsg copy = m;
    if (replyFilter && !replyFilter(copy)) return;
    if (wireModel) {
        // Inside CAN_Write the drives answer before the request has crossed in bus time, so the
        // answer waits for the request's end. At other times answerAfterMs_ is -1 and the present
        // time decides.
        const double from = std::max(nowMs(), answerAfterMs_) + replyDelayMs;
        insertAt(copy, occupyWire(copy, from));
        return;
    }
    inject(copy, replyDelayMs);
}

void SimBus::inject(const CanMsg& m, double delayMs)
{
    insertAt(m, nowMs() + delayMs);
}

void SimBus::insertAt(const CanMsg& m, double due)
{
    // A full queue drops the new frame and keeps the old ones; the overrun stays reported until
    // the next successful CAN_Init.
    if (rx_.size() >= kRxCapacity) {
        overrun_ = true;
        return;
    }
    // keep the queue ordered by due time (stable for equal times)
    auto it = std::upper_bound(rx_.begin(), rx_.end(), due, [](double t, const Pending& p) { return t < p.dueMs; });
    rx_.insert(it, Pending{m, due});
}

void SimBus::advanceDrives()
{
    const double now = nowMs();
    if (!open_) return;
    for (auto& d : drives_) d->advance(now);
    advanceForeign(now);
}

uint32_t SimBus::CAN_Init(uint16_t bitTimingCode, int)
{
    if (recordSent) initCodes.push_back(bitTimingCode);
    if (open_ && refuseInitWhileOpen) return RESOURCE;
    open_ = true;
    nextForeignMs_ = -1;
    code_ = bitTimingCode;
    overrun_ = false;
    rx_.clear();
    nowMs();
    return initStatus;
}

uint32_t SimBus::CAN_Close()
{
    open_ = false;
    rx_.clear();
    if (alarm_) alarm_->cancel();
    return 0;
}

uint32_t SimBus::CAN_Status()
{
    if (!open_) return PORTCLOSED;
    advanceDrives();
    uint32_t s = statusBits;
    if (overrun_) s |= QOVERRUN;
    if (foreignClash()) s |= BUSHEAVY;
    return s;
}

uint32_t SimBus::CAN_Write(const CanMsg& msg)
{
    if (!open_) return PORTCLOSED;
    if (writeStatus != 0) return writeStatus;
    if (recordSent) {
        sent.push_back(msg);
        sentCodes.push_back(code_);
    }
    const double now = nowMs();
    if (wireModel) answerAfterMs_ = occupyWire(msg, now);
    for (auto& d : drives_)
        if (rateMatches(*d)) d->receive(msg, now);
    if (onProgramFrame) onProgramFrame(msg);
    // Frames the drives send later on their own must not be tied to this request.
    answerAfterMs_ = -1;
    return 0;
}

uint32_t SimBus::CAN_Read(CanMsg& msg)
{
    if (!readStatuses.empty()) {
        const uint32_t s = readStatuses.front();
        readStatuses.pop_front();
        return s;
    }
    if (!open_) return PORTCLOSED | QRCVEMPTY;
    advanceDrives();
    // The queue is sorted, so if its front is not yet due, nothing behind it is.
    if (rx_.empty() || !hasFallenDue(rx_.front().dueMs, busMs_)) return foreignClash() ? BUSHEAVY : QRCVEMPTY;
    msg = rx_.front().msg;
    rx_.pop_front();
    return 0;
}

uint32_t SimBus::CAN_VersionInfo(char* buffer255)
{
    static const char text[] = "Vantor simulated CAN adapter 1.0";
    std::memset(buffer255, 0, 255);
    std::memcpy(buffer255, text, sizeof text);
    return 0;
}

double SimBus::msUntilNextFrame(double now)
{
    double best = -1;
    if (!rx_.empty()) best = hasFallenDue(rx_.front().dueMs, now) ? 0.0 : rx_.front().dueMs - now;
    for (auto& d : drives_) {
        const double n = d->msUntilNext(now);
        // A negative time means nothing is scheduled, so it must not win the minimum.
        if (n >= 0 && (best < 0 || n < best)) best = n;
    }
    if (nextForeignMs_ >= 0) {
        const double n = std::max(0.0, nextForeignMs_ - now);
        if (best < 0 || n < best) best = n;
    }
    return best;
}

double SimBus::msUntilFrameDue()
{
    if (!open_) return -1;
    return msUntilNextFrame(nowMs());
}

int SimBus::msUntilInput()
{
    if (!open_) {
        if (alarm_) alarm_->cancel();
        return -1;
    }
    const double next = msUntilNextFrame(nowMs());
    if (alarm_) {
        if (next == 0) return 0;
        if (next < 0) alarm_->cancel();
        else alarm_->wakeIn(next);
        return -1;
    }
    if (next < 0) return -1;
    // The fraction is cut off: 3.7 ms gives 3.
    return static_cast<int>(next); // rather a little early than late
}

} // namespace sim
