/*
 * Sends CAN frames through the adapter and waits for replies while events keep running. The wait
 * loops share a pattern: read the adapter, pump, compare the elapsed time, rest in idle and read
 * again. sdoWaitReply and CanReadNextFrame take turns on one stream of frames, so each looks in
 * its own queue first and parks what belongs to the other; CanReadWait bypasses both queues.
 * SdoReadIndex and SdoWriteIndex send a request, fetch the answer through sdoNodeReply, compare it
 * with the object asked for and leave it in LastSdoReply.
 */
#include "link/link.h"

#include <QLocale>
#include <algorithm>

#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "link/virtualcanbus.h"

using CanStatusBits::READ_ABORT;

// Once kFull lines are reached, a call adds the warning in place of its text, until kDrop lines
// are reached; after that the text is dropped silently.
void PlainLinkUi::AddMsgListLine(const QString& text)
{
    if (lines.size() < MsgListCap::kFull) lines << text;
    else if (lines.size() < MsgListCap::kDrop) lines << QString::fromLatin1(MsgListCap::kWarning);
}

namespace {
const Link* g_noticesLink = nullptr; // the link the served bus's refusals go to
} // namespace

// The notices have one receiver for the whole program, so the Link made last takes them over from
// an earlier one.
Link::Link(CanAdapter& adapter, Clock& clock, EventPump& pump, LinkUi& ui)
    : adapter_(&adapter), clock_(clock), pump_(pump), ui_(ui)
{
    g_noticesLink = this;
    SetVirtualCanBusNotices([this](const QString& text) { AddMsgListLine(text); });
}

Link::~Link()
{
    // A Link made later owns the notices now, and they must stay connected to it. Otherwise the
    // callback has to go, since it holds a pointer to this object.
    if (g_noticesLink != this) return;
    g_noticesLink = nullptr;
    SetVirtualCanBusNotices({});
}

// With an adapter that keeps wire pace, calls within kPacedPumpMs of the last pump do nothing, so
// the read loops can call this on each round.
void Link::PumpEvents()
{
    if (adapter_->keepsWirePace()) {
        const double now = clock_.MonotonicMs();
        if (now < nextPacedPumpMs_) return;
        // Set before pumping, so that a wait started by an event handler is held to the same pace.
        nextPacedPumpMs_ = now + kPacedPumpMs;
    }
    pump_.DoEvents();
}

// Rests once at most and then returns, whether or not a frame came; the calling loop reads the
// adapter again and works out the time left.
void Link::idle(double remainingMs)
{
    double frameDue = -1;
    if (adapter_->keepsWirePace()) {
        frameDue = adapter_->msUntilFrameDue();
        if (frameDue == 0) {
            // A frame has crossed the wire already.
            PumpEvents();
            return;
        }
        if (frameDue > 0 && frameDue < remainingMs && UserInputWaiting()) {
            // The user's input waits for this exchange to end: the frame is read as soon as it
            // can be, pumping every kPacedPumpMs meanwhile, so that the input is delivered at
            // once instead of after a rest.
            const double untilPump = nextPacedPumpMs_ - clock_.MonotonicMs();
            // With a frame due in 5 ms and the next pump in 2 ms this sleeps 2 ms; the caller's
            // next round then pumps and comes back here for the rest.
            if (untilPump <= 0) PumpEvents();
            else pump_.Sleep(std::min(frameDue, untilPump));
            return;
        }
    }
    // The cast cuts off fractions. With 0.8 ms left and a frame due in 0.3 ms wait is 0, so no
    // input wait is made and the last branch sleeps the 0.3 ms.
    int wait = static_cast<int>(remainingMs);
    const int hint = adapter_->msUntilInput();
    // A hint of 0 or more can only shorten the wait; a negative one leaves it alone.
    if (hint >= 0 && hint < wait) wait = hint;
    if (wait > 0) pump_.WaitForInput(wait);
    else if (frameDue > 0 && frameDue < remainingMs) pump_.Sleep(frameDue); // under a millisecond, and no alarm
}

void Link::TraceCanMsg(int kind, const QString& prefix, const CanMsg& m, double stamp)
{
    // Without a trace set, events are pumped instead, so event handlers can run here before
    // CanWriteMsg hands its frame to the adapter.
    if (trace_) trace_->TraceCanMsg(kind, prefix, m, stamp);
    else pump_.DoEvents();
}

void Link::TraceText(int kind, const QString& text)
{
    if (trace_) trace_->TraceText(kind, text);
}

uint32_t Link::CanWriteMsg(uint32_t id, uint8_t msgType, bool trace, int len, int d0, int d1, int d2, int d3, int d4,
                           int d5, int d6, int d7)
{
    CanMsg m;
    m.ID = id;
    m.MSGTYPE = msgType;
    m.LEN = static_cast<uint8_t>(len);
    const int d[8] = {d0, d1, d2, d3, d4, d5, d6, d7};
    // Only the low byte of each argument is sent, so callers may pass negative values: -1 goes out
    // as 0xFF.
    for (int i = 0; i < 8; ++i) m.DATA[i] = static_cast<uint8_t>(d[i]);
    return CanWriteMsg(m, trace);
}

uint32_t Link::CanWriteMsg(const CanMsg& m, bool trace)
{
    // The line is traced before the write, so it appears even when the adapter then refuses the
    // frame.
    if (trace) TraceCanMsg(0, QStringLiteral(">> "), m, clock_.Timer());
    return adapter_->CAN_Write(m);
}

uint32_t Link::SdoWaitReply(int node, CanMsg& frame) { return sdoWaitReply(node, frame, kReplyWaitMs); }

uint32_t Link::sdoWaitReply(int node, CanMsg& frame, int limitMs)
{
    double stamp;
    // A parked reply is returned at once, whatever node it is from, and leaves LastSdoReplyMs as
    // it was; sdoNodeReply sorts out the node.
    if (SdoQueue.pop(frame, stamp)) return 0;
    const Stopwatch watch(clock_);
    for (;;) {
        uint32_t status = adapter_->CAN_Read(frame);
        PumpEvents();
        const double elapsed = watch.elapsedMs();
        // READ_ABORT and a closing program end the wait without a further rest. With limitMs 0 the
        // adapter is read twice and nothing waits.
        if (status != 0 && status != READ_ABORT && !closing()) {
            if (elapsed < limitMs) {
                idle(limitMs - elapsed);
                continue;
            }
            // The time may have run out inside the pump (a long handler): a frame that came in
            // meanwhile came in time. One more read takes it before the wait gives up.
            status = adapter_->CAN_Read(frame);
        }
        LastSdoReplyMs = elapsed;
        if (status != 0) return status;
        // Other traffic, and replies to requests nobody waits for, are kept for CanReadNextFrame.
        // The id test comes first because takeUnawaitedReply removes the request it matches.
        if (!isSdoReplyId(frame.ID) || takeUnawaitedReply(frame)) {
            FrameQueuePush(MiscRxQueue, frame);
            continue;
        }
        if (static_cast<int>(frame.ID & 0x7F) == node) return 0;
        // an SDO reply of another node: dropped
    }
}

// The counterpart of sdoWaitReply for all other frames. A parked frame is returned with the stamp
// of its push and without the node test, which applies only to frames read here.
uint32_t Link::CanReadNextFrame(int timeoutMs, int node, CanMsg& frame, double& stamp)
{
    if (MiscRxQueue.pop(frame, stamp)) return 0;
    const Stopwatch watch(clock_);
    for (;;) {
        const uint32_t status = adapter_->CAN_Read(frame);
        PumpEvents();
        const double elapsed = watch.elapsedMs();
        if (status != 0 && elapsed < timeoutMs && !closing()) {
            idle(timeoutMs - elapsed);
            continue;
        }
        stamp = TimeStampSeconds();
        if (status != 0) return status;
        // An SDO reply that some caller may be waiting for is parked for sdoWaitReply, not
        // returned.
        if (isSdoReplyId(frame.ID) && !takeUnawaitedReply(frame)) {
            FrameQueuePush(SdoQueue, frame);
            continue;
        }
        // Node 0 accepts frames of any node; otherwise the low seven bits of the id must match, as
        // 5 does for 0x185. Other frames are dropped.
        if (node == 0 || static_cast<int>(frame.ID & 0x7F) == node) return 0;
    }
}

// Returns the next frame of any kind straight from the adapter. Parked frames are not seen, and an
// SDO reply read here never reaches sdoWaitReply.
uint32_t Link::CanReadWait(int timeoutMs, CanMsg& frame)
{
    const Stopwatch watch(clock_);
    for (;;) {
        const uint32_t status = adapter_->CAN_Read(frame);
        PumpEvents();
        if (status == 0) return 0;
        const double elapsed = watch.elapsedMs();
        // A frame that came in during the last pump came in time: one more read takes it.
        if (elapsed >= timeoutMs || closing()) return adapter_->CAN_Read(frame);
        idle(timeoutMs - elapsed);
    }
}

uint32_t Link::CanReadFirstByte(int& firstByte)
{
    CanMsg m;
    const uint32_t status = CanReadWait(151, m);
    // Set on failure as well, so the status has to be checked before the byte is used.
    firstByte = m.DATA[0];
    return status;
}

uint32_t Link::CanReadFrameBytes(int timeoutMs, uint32_t& id, int& msgType, uint8_t* data, int& len)
{
    CanMsg m;
    const uint32_t status = CanReadWait(timeoutMs, m);
    // The outputs are filled whatever the status. The caller's buffer needs room for dataLen()
    // bytes, and what lies beyond them is left untouched.
    len = m.dataLen();
    for (int i = 0; i < len; ++i) data[i] = m.DATA[i];
    id = m.ID;
    msgType = m.MSGTYPE;
    return status;
}

bool Link::CanIdMatches(uint32_t a, uint32_t b, uint32_t mask)
{
    // Only the bits set in the mask count: with 0x780, 0x583 and 0x585 match, both giving 0x580. A
    // mask of 0 asks for equal ids.
    if (mask != 0) return (a & mask) == (b & mask);
    return a == b;
}

uint32_t Link::SdoSendReadRequest(int node, uint32_t index, int sub, bool trace)
{
    // The index goes low byte first: index 0x1018, sub 1 is sent as 40 18 10 01 and four zero
    // bytes.
    return CanWriteMsg(NodeCobId(0x600, node), 0, trace, 8, 0x40, index & 0xFF, (index >> 8) & 0xFF, sub & 0xFF, 0, 0, 0, 0);
}

uint32_t Link::SdoSendUnawaitedReadRequest(int node, uint32_t index, int sub, bool trace)
{
    constexpr size_t kMaxUnawaited = 16;
    // When the list is full the oldest request is forgotten, and its reply will be treated like
    // one somebody waits for.
    if (unawaited_.size() >= kMaxUnawaited) unawaited_.erase(unawaited_.begin());
    // Index and sub are cut to the width they have in a frame, or takeUnawaitedReply could not
    // match them.
    unawaited_.push_back({NodeCobId(0x580, node), index & 0xFFFF, sub & 0xFF, clock_.MonotonicMs()});
    return SdoSendReadRequest(node, index, sub, trace);
}

bool Link::takeUnawaitedReply(const CanMsg& m)
{
    if (unawaited_.empty()) return false;
    const double now = clock_.MonotonicMs();
    // Requests too old are removed before matching, so that one that was never answered does not
    // claim a later, awaited reply for the same object.
    std::erase_if(unawaited_, [&](const Unawaited& u) { return now - u.sentMs > kUnawaitedMs; });
    const uint32_t index = m.DATA[2] * 256u + m.DATA[1];
    for (auto it = unawaited_.begin(); it != unawaited_.end(); ++it) {
        if (it->replyId == m.ID && it->index == index && it->sub == m.DATA[3]) {
            // One reply settles one request; if the same object was asked for twice, the second
            // entry waits for its own reply.
            unawaited_.erase(it);
            return true;
        }
    }
    return false;
}

uint32_t Link::SdoSendWriteRequest(int node, uint32_t index, int sub, int64_t value, int size, bool trace)
{
    const uint32_t v = static_cast<uint32_t>(value);
    // The command byte tells how many of the four data bytes are unused: size 1 gives 0x2F, 2
    // gives 0x2B and 4 gives 0x23. The size must be from 1 to 4.
    const int cmd = 0x23 | ((4 - size) * 4);
    return CanWriteMsg(NodeCobId(0x600, node), 0, trace, 8, cmd, index & 0xFF, (index >> 8) & 0xFF, sub & 0xFF, v & 0xFF,
                       (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF);
}

void Link::overtimeCheck(double elapsedMs)
{
    // The limit is a text the user may change at any time: taken apart again only when it has.
    const QString limit = ui_.overtimeText();
    if (limit != overtimeText_) {
        overtimeText_ = limit;
        overtimeLimitMs_ = vb::Val(limit);
    }
    // The measured time becomes the new limit text, so the count grows when the previous longest
    // time is exceeded: with a limit of 50, a time of 80 counts and a following 70 does not.
    if (elapsedMs > overtimeLimitMs_) {
        ui_.setOvertimeText(QString::number(qRound64(elapsedMs)));
        ++glbRxOvertime;
        ui_.showRxOvertime(QLocale::system().toString(static_cast<qlonglong>(glbRxOvertime)));
    }
}

void Link::countNoReply()
{
    ++glbNoReplyTimeouts;
    ui_.showNoReply(QString::number(glbNoReplyTimeouts));
}

void Link::countWrongIndex()
{
    ++glbWrongIndexReply;
    ui_.showWrongIndex(QString::number(glbWrongIndexReply));
}

void Link::sdoErrRetLine(uint32_t status, uint32_t index, int sub)
{
    AddMsgListLine(QStringLiteral("ErrRet=") + vb::Str(status) + QStringLiteral(", Index =") + HexFixed(index, 2) +
                   QStringLiteral("h.") + QString::number(sub));
}

void Link::sdoMismatchLine(uint32_t index, int sub, uint32_t gotIndex, int gotSub, const char* separator)
{
    const QString sep = QString::fromLatin1(separator);
    AddMsgListLine(QStringLiteral("Err=Mismatch, ExpIndex =") + HexFixed(index, 2) + sep + QString::number(sub) +
                   QStringLiteral(", ActIndex =") + HexFixed(gotIndex, 2) + sep + QString::number(gotSub));
}

uint32_t Link::sdoNodeReply(int node, CanMsg& frame, int limitMs)
{
    for (;;) {
        // Works on a copy, so that on failure the caller's frame still holds the last reply of
        // this node.
        CanMsg got = frame;
        const uint32_t status = sdoWaitReply(node, got, limitMs);
        if (status != 0) return status;
        // SdoWaitReply hands out parked replies of any node; only this node's reply answers us.
        if (got.ID != NodeCobId(0x580, node)) continue;
        // The bytes a short frame does not carry are cleared, because the callers test all eight.
        for (int i = got.dataLen(); i < 8; ++i) got.DATA[i] = 0;
        frame = got;
        return 0;
    }
}

double Link::SdoReadIndex(uint32_t index, int sub, bool isSigned)
{
    // A request and its reply are one group: bus work a click started inside the wait would take
    // the reply for its own.
    const UserInputHold hold(pump_);
    CanMsg rec;       // the node's last reply (zero-filled until one comes)
    const uint32_t wantIndex = index & 0xFFFF;
    const int wantSub = sub & 0xFF;
    bool matched = false;
    // Passes 0 and 2 send the request, 1 and 3 only listen. If a late reply for another object
    // spoils pass 0, pass 1 can still take the right one without asking again.
    for (int pass = 0; pass <= 3 && !matched; ++pass) {
        if (pass == 0 || pass == 2) {
            const uint32_t st = SdoSendReadRequest(glbNodeId, index, sub, false);
            if (st != 0) sdoErrRetLine(st, index, sub);
        }
        const Stopwatch watch(clock_);
        int count = 0;
        uint32_t status;
        double elapsed;
        for (;;) {
            elapsed = watch.elapsedMs();
            status = sdoNodeReply(glbNodeId, rec);
            if (elapsed >= 311) pump_.DoEvents();
            ++count;
            // A pass without a reply makes at least two waits, however long the first took, unless
            // the read is aborted or the program closes.
            if (status == 0 || status == READ_ABORT || (elapsed >= 151 && count >= 2) || closing()) break;
        }
        overtimeCheck(elapsed);
        if (status != 0) {
            countNoReply();
            pump_.DoEvents();
            if (closing()) break; // no further requests once the program is closing
            continue;
        }
        const uint32_t gotIndex = rec.DATA[2] * 256u + rec.DATA[1];
        const int gotSub = rec.DATA[3];
        matched = gotIndex == wantIndex && gotSub == wantSub;
        if (!matched) {
            countWrongIndex();
            sdoMismatchLine(index, sub, gotIndex, gotSub, "h.");
            pump_.DoEvents();
        }
    }
    // Stored on failure too: the last reply that named another object, or zeros if none came.
    LastSdoReply = rec;
    if (!matched) {
        // No reply for this object came (none at all, or only replies naming another object):
        // a failed read, never the bytes of some other frame.
        SdoReadOk = false;
        return kNoReplyValue;
    }
    // The abort is tested after the object matched, so a refusal meant for another request is not
    // taken for this one's.
    if (rec.DATA[0] == 0x80) {
        SdoReadOk = false;
        return kAbortValue;
    }
    SdoReadOk = true;
    return SdoReplyValue(rec, isSigned);
}

int Link::SdoWriteIndex(uint32_t index, int sub, int64_t value, int size, bool trace)
{
    const UserInputHold hold(pump_); // the request and its reply, as a read's
    CanMsg rec;
    SdoSendWriteRequest(glbNodeId, index, sub, value, size, trace);
    const Stopwatch watch(clock_);
    uint32_t status;
    double elapsed;
    // sdoNodeReply returns early on READ_ABORT; this loop rests and tries again until kReplyWaitMs
    // has passed. Unlike a read, the request is sent only once.
    for (;;) {
        status = sdoNodeReply(glbNodeId, rec);
        PumpEvents();
        elapsed = watch.elapsedMs();
        if (status == 0 || elapsed >= kReplyWaitMs || closing()) break;
        idle(kReplyWaitMs - elapsed);
    }
    // A reply that came in during the last pump came in time.
    if (status != 0 && !closing()) status = sdoNodeReply(glbNodeId, rec, 0);
    LastSdoWriteMs = elapsed;
    LastSdoReply = rec;
    if (status != 0) return kNoReplyWriteCode;
    // Later tests overwrite earlier ones. A refusal starting with 0x80 whose last four bytes are
    // 02 00 01 06 sets 8, then 4, 6 and finally 7. Only 0x60, the right object and four zero bytes
    // give 0.
    int result = 0;
    if (rec.DATA[0] != 0x60) result = 8;
    if (rec.DATA[2] * 256u + rec.DATA[1] != (index & 0xFFFF)) result = 2;
    if (rec.DATA[3] != (sub & 0xFF)) result = 3;
    for (int i = 4; i <= 7; ++i)
        if (rec.DATA[i] != 0) result = i;
    return result;
}

// Expects the result of SdoWriteIndex with the LastSdoReply of the same write. No reply is sorted
// out first, because the reply's bytes say nothing then.
Link::WriteEnd Link::WriteEndOf(int result, const CanMsg& reply)
{
    if (result == 0) return WriteEnd::Taken;
    if (result == kNoReplyWriteCode) return WriteEnd::NoReply;
    if (result != 2 && result != 3 && reply.DATA[0] == 0x80) return WriteEnd::Refused;
    return WriteEnd::OtherReply;
}

double Link::SdoReplyValue(const CanMsg& frame, bool isSigned)
{
    // Bits 2 and 3 of the command give the number of unused data bytes: 0x43 has four bytes of
    // value, 0x4B two and 0x4F one.
    const int n = 4 - (frame.DATA[0] & 0x0C) / 4;
    double value = 0;
    double scale = 1;
    for (int i = 0; i < n; ++i) {
        value += frame.DATA[4 + i] * scale;
        scale *= 256;
    }
    // scale is now 256 to the power n, which turns a set top bit into a negative value: 0x4B with
    // data FE FF gives 65534 - 65536 = -2.
    if (isSigned && (frame.DATA[3 + n] & 0x80)) value -= scale;
    return value;
}

// Counters and their displays are cleared together. The overtime limit, which overtimeCheck may
// have raised, stays.
void Link::resetCounters()
{
    glbNoReplyTimeouts = 0;
    ui_.showNoReply(QStringLiteral("0"));
    glbRxOvertime = 0;
    ui_.showRxOvertime(QStringLiteral("0"));
    glbWrongIndexReply = 0;
    ui_.showWrongIndex(QStringLiteral("0"));
}

// Drops parked frames only; the list of unawaited requests and whatever the adapter still holds
// remain.
void Link::emptyQueues()
{
    SdoQueue.clear();
    MiscRxQueue.clear();
    TxQueue.clear();
}
