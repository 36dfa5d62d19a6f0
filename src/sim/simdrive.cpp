/*
 * Simulates one CANopen node: network management, node guarding, heartbeat and an SDO server over
 * its object dictionary. Received frames go first to these services, and what they do not take is
 * offered to the installed frame handlers. Time enters only through the nowMs arguments, and
 * advance sends what has fallen due. Block transfers are not served; one segmented transfer can be
 * open at a time, kept in the seg fields between requests.
 */
#include "sim/simdrive.h"

namespace sim {

SimDrive::SimDrive(int nodeId) : nodeId_(nodeId)
{
    od_.addNumber(0x1000, 0, 4, 0x00020192, Access::RO);
    od_.addNumber(0x1001, 0, 1, 0, Access::RO);
    od_.addText(0x1008, 0, "Vantor sim drive");
    od_.addText(0x1009, 0, "HW1.0");
    od_.addText(0x100A, 0, "V7.23.4");
    od_.addNumber(0x100C, 0, 2, 0);
    od_.addNumber(0x100D, 0, 1, 0);
    // The hook runs for writes over SDO; setting the object through the dictionary itself does not
    // restart the producer.
    od_.addNumber(0x1017, 0, 2, 0).onWrite = [this](OdEntry&) {
        nextHeartbeatMs_ = -1; // restart the producer with the new period
        return 0u;
    };
    // Sub 0 holds the highest sub-index, so it must follow when identity rows are added.
    od_.addNumber(0x1018, 0, 1, 4, Access::RO);
    od_.addNumber(0x1018, 1, 4, 0x000002AB, Access::RO);
    od_.addNumber(0x1018, 2, 4, 0x00001234, Access::RO);
    od_.addNumber(0x1018, 3, 4, 0x00070017, Access::RO);
    od_.addNumber(0x1018, 4, 4, 0x00C0FFEE, Access::RO);
    od_.addNumber(0x5001, 0, 1, 1, Access::RO);
    od_.addNumber(0x5001, 1, 4, 0);
}

void SimDrive::receive(const CanMsg& m, double nowMs)
{
    // Whatever is due goes out before the frame acts, so a heartbeat due now still shows the state
    // from before a state command.
    advance(nowMs);
    if (m.isExtended()) {
        for (auto& h : frameHandlers)
            if (h(m, nowMs)) return;
        return;
    }
    const uint32_t id = m.ID;
    if (id == 0 && !m.isRemote() && m.LEN >= 2) {
        const int target = m.DATA[1];
        // Node 0 addresses every node on the bus.
        if (target != 0 && target != nodeId_) return;
        switch (m.DATA[0]) {
        case 0x01: nmt_ = NmtState::Operational; break;
        case 0x02: nmt_ = NmtState::Stopped; break;
        case 0x80: nmt_ = NmtState::PreOperational; break;
        case 0x81:
            // The reset hooks run before the boot-up frame is sent; a communication reset (0x82)
            // skips them.
            for (auto& f : onResetNode) f();
            bootUp(nowMs);
            break;
        case 0x82: bootUp(nowMs); break;
        default: break;
        }
        return;
    }
    if (id == 0x700u + nodeId_ && m.isRemote()) {
        CanMsg r;
        r.ID = 0x700 + nodeId_;
        r.LEN = 1;
        // The top bit alternates from reply to reply and starts at 0 after a boot-up, so the
        // master can tell a fresh answer from a repeated one.
        r.DATA[0] = static_cast<uint8_t>((guardToggle_ ? 0x80 : 0) | static_cast<uint8_t>(nmt_));
        guardToggle_ = !guardToggle_;
        if (send) send(r);
        return;
    }
    if (id == 0x600u + nodeId_ && !m.isRemote()) {
        // A stopped node gives no SDO answer, not even an abort, and the request is not counted.
        if (nmt_ == NmtState::Stopped) return;
        serveSdo(m);
        return;
    }
    // The first handler to return true ends the search, so the order of installation decides who
    // gets a frame.
    for (auto& h : frameHandlers)
        if (h(m, nowMs)) return;
}

void SimDrive::bootUp(double nowMs)
{
    // Dictionary values survive a boot-up; only the state, the guard toggle, an open transfer and
    // the heartbeat timing start afresh.
    nmt_ = NmtState::PreOperational;
    guardToggle_ = false;
    seg_ = Seg::None;
    CanMsg b;
    b.ID = 0x700 + nodeId_;
    b.LEN = 1;
    b.DATA[0] = 0;
    if (send) send(b);
    nextHeartbeatMs_ = -1;
    lastMs_ = nowMs;
}

void SimDrive::advance(double nowMs)
{
    lastMs_ = nowMs;
    const uint32_t period = od_.get(0x1017, 0) & 0xFFFF;
    if (period == 0) {
        nextHeartbeatMs_ = -1;
    } else {
        // The first heartbeat comes a full period after it is scheduled: period 100 seen at 1000
        // gives 1100. If the next call comes only at 1350, one frame is sent and the next is due
        // at 1400, so the rhythm is kept.
        if (nextHeartbeatMs_ < 0) nextHeartbeatMs_ = nowMs + period;
        // One heartbeat per due time; a long gap sends only the latest one.
        if (nowMs >= nextHeartbeatMs_) {
            CanMsg h;
            h.ID = 0x700 + nodeId_;
            h.LEN = 1;
            h.DATA[0] = static_cast<uint8_t>(nmt_);
            if (send) send(h);
            while (nextHeartbeatMs_ <= nowMs) nextHeartbeatMs_ += period;
        }
    }
    // Tickers run on every advance, including the one inside receive, so each must check for
    // itself whether its time has come.
    for (auto& t : tickers) t(nowMs);
}

double SimDrive::msUntilNext(double nowMs) const
{
    double best = -1;
    // A heartbeat that is enabled but not yet scheduled reports 0, so that advance is called and
    // sets its due time.
    if (nextHeartbeatMs_ < 0) best = (od_.get(0x1017, 0) & 0xFFFF) ? 0 : -1;
    else best = nextHeartbeatMs_ - nowMs < 0 ? 0 : nextHeartbeatMs_ - nowMs;
    for (const auto& w : wakeups) {
        const double d = w(nowMs);
        if (d >= 0 && (best < 0 || d < best)) best = d;
    }
    return best;
}

void SimDrive::sendSdo(const uint8_t d[8])
{
    CanMsg r;
    r.ID = 0x580 + nodeId_;
    // The set length is held within 0 to 8; all eight bytes are filled in even when fewer count.
    r.LEN = static_cast<uint8_t>(sdoReplyLen < 0 ? 0 : sdoReplyLen > 8 ? 8 : sdoReplyLen);
    for (int i = 0; i < 8; ++i) r.DATA[i] = d[i];
    if (send) send(r);
}

void SimDrive::sendAbort(uint32_t index, int sub, uint32_t code)
{
    // An abort ends the open transfer, so the client has to start again from the initiate request.
    seg_ = Seg::None;
    const uint8_t d[8] = {0x80,
                          static_cast<uint8_t>(index & 0xFF),
                          static_cast<uint8_t>((index >> 8) & 0xFF),
                          static_cast<uint8_t>(sub),
                          static_cast<uint8_t>(code & 0xFF),
                          static_cast<uint8_t>((code >> 8) & 0xFF),
                          static_cast<uint8_t>((code >> 16) & 0xFF),
                          static_cast<uint8_t>((code >> 24) & 0xFF)};
    sendSdo(d);
}

void SimDrive::serveSdo(const CanMsg& req)
{
    ++sdoRequests;
    // A positive count leaves that many requests unanswered; a negative one is not counted down
    // and silences the server until it is changed.
    if (sdoSilentRequests != 0) {
        if (sdoSilentRequests > 0) --sdoSilentRequests;
        return;
    }
    const uint8_t* q = req.DATA; // bytes past LEN read as 0: the record is zero-filled by the sender
    // The top three bits choose the service: 0x40 gives 2, an upload, and 0x2B gives 1, a
    // download.
    const int ccs = q[0] >> 5;
    const uint32_t index = q[1] | (q[2] << 8);
    const int sub = q[3];

    auto lookup = [&](uint32_t& abort) -> OdEntry* {
        OdEntry* e = od_.find(index, sub);
        // With 1018h present, sub 9 of it gets NoSubIndex, while an index without entries gets
        // NoObject.
        if (!e) abort = od_.hasIndex(index) ? Abort::NoSubIndex : Abort::NoObject;
        return e;
    };

    switch (ccs) {
    case 2: { // initiate upload
        uint32_t abort = 0;
        OdEntry* e = lookup(abort);
        if (!e) return sendAbort(index, sub, abort);
        if (e->access == Access::WO) return sendAbort(index, sub, Abort::WriteOnly);
        // The hook may replace the bytes, so it must run before they are copied.
        if (e->onRead) e->onRead(*e);
        const QByteArray data = e->bytes;
        uint8_t d[8] = {0, q[1], q[2], q[3], 0, 0, 0, 0};
        // Up to four bytes fit in the reply itself. An empty text goes the segmented way, where
        // the size field can say 0.
        if (data.size() <= 4 && (!e->isText || data.size() > 0)) {
            const int n = static_cast<int>(data.size());
            // Bits 2 and 3 hold the number of unused bytes: two data bytes give 0x43 | (2 << 2) =
            // 0x4B.
            d[0] = static_cast<uint8_t>(0x43 | ((4 - n) << 2));
            for (int i = 0; i < n; ++i) d[4 + i] = static_cast<uint8_t>(data[i]);
            seg_ = Seg::None;
        } else {
            d[0] = 0x41;
            const uint32_t size = static_cast<uint32_t>(data.size());
            for (int i = 0; i < 4; ++i) d[4 + i] = static_cast<uint8_t>((size >> (8 * i)) & 0xFF);
            seg_ = Seg::Upload;
            segIndex_ = index;
            segSub_ = sub;
            // The transfer works on a copy, so a change to the object between segments does not
            // mix old and new bytes.
            segData_ = data;
            segPos_ = 0;
            segToggle_ = 0;
            segCount_ = 0;
        }
        return sendSdo(d);
    }
    case 3: { // upload segment
        if (seg_ != Seg::Upload) return sendAbort(index, sub, Abort::UnknownCommand);
        // Segments count from 1, so a setting of 0 never matches. It is cleared on use, so one
        // setting aborts one transfer.
        if (++segCount_ == sdoAbortAtSegment) {
            sdoAbortAtSegment = 0;
            return sendAbort(segIndex_, segSub_, sdoSegmentAbortCode);
        }
        const int toggle = (q[0] >> 4) & 1;
        if (toggle != segToggle_) return sendAbort(segIndex_, segSub_, Abort::ToggleBit);
        const int left = static_cast<int>(segData_.size()) - segPos_;
        const int n = left > 7 ? 7 : left;
        const bool last = left <= 7;
        uint8_t d[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        // Bits 1 to 3 hold the unused bytes and bit 0 marks the end. The 16 characters of object
        // 1008h go as 7, 7 and 2 bytes, with command bytes 0x00, 0x10 and 0x0B.
        d[0] = static_cast<uint8_t>((toggle << 4) | ((7 - n) << 1) | (last ? 1 : 0));
        for (int i = 0; i < n; ++i) d[1 + i] = static_cast<uint8_t>(segData_[segPos_ + i]);
        segPos_ += n;
        segToggle_ ^= 1;
        if (last) seg_ = Seg::None;
        return sendSdo(d);
    }
    case 1: { // initiate download
        uint32_t abort = 0;
        OdEntry* e = lookup(abort);
        if (!e) return sendAbort(index, sub, abort);
        if (e->access == Access::RO || e->access == Access::CONST) return sendAbort(index, sub, Abort::ReadOnly);
        const bool expedited = q[0] & 0x02;
        const bool sized = q[0] & 0x01;
        if (expedited) {
            // 0x2B gives 4 - 2 = 2 bytes; without the size bit all four count.
            const int n = sized ? 4 - ((q[0] >> 2) & 3) : 4;
            if (e->isText) {
                QByteArray old = e->bytes;
                e->bytes = QByteArray(reinterpret_cast<const char*>(q + 4), n);
                if (e->onWrite) {
                    if (uint32_t a = e->onWrite(*e)) { e->bytes = old; return sendAbort(index, sub, a); }
                }
            } else {
                if (sized && n != e->size) return sendAbort(index, sub, Abort::LengthMismatch);
                QByteArray old = e->bytes;
                uint32_t v = 0;
                // Takes only as many bytes as the object is wide, which matters when the request
                // gives no size.
                for (int i = 0; i < e->size && i < 4; ++i) v |= static_cast<uint32_t>(q[4 + i]) << (8 * i);
                e->setU32(v);
                if (e->onWrite) {
                    // The write hook sees the new value already stored; if it refuses, the old
                    // bytes return and its code becomes the abort.
                    if (uint32_t a = e->onWrite(*e)) { e->bytes = old; return sendAbort(index, sub, a); }
                }
            }
            seg_ = Seg::None;
            const uint8_t d[8] = {0x60, q[1], q[2], q[3], 0, 0, 0, 0};
            return sendSdo(d);
        }
        const uint32_t size = q[4] | (q[5] << 8) | (q[6] << 16) | (static_cast<uint32_t>(q[7]) << 24);
        // A wrong size is refused before any data moves; a number sent without a size is checked
        // at the last segment.
        if (!e->isText && sized && static_cast<int>(size) != e->size)
            return sendAbort(index, sub, Abort::LengthMismatch);
        seg_ = Seg::Download;
        segIndex_ = index;
        segSub_ = sub;
        segData_.clear();
        segPos_ = 0;
        segToggle_ = 0;
        segCount_ = 0;
        segSized_ = sized;
        segSize_ = size;
        const uint8_t d[8] = {0x60, q[1], q[2], q[3], 0, 0, 0, 0};
        return sendSdo(d);
    }
    case 0: { // download segment
        if (seg_ != Seg::Download) return sendAbort(index, sub, Abort::UnknownCommand);
        if (++segCount_ == sdoAbortAtSegment) {
            sdoAbortAtSegment = 0;
            return sendAbort(segIndex_, segSub_, sdoSegmentAbortCode);
        }
        const int toggle = (q[0] >> 4) & 1;
        if (toggle != segToggle_) return sendAbort(segIndex_, segSub_, Abort::ToggleBit);
        // A command byte of 0x0B carries 7 - 5 = 2 data bytes and is the last segment.
        const int n = 7 - ((q[0] >> 1) & 7);
        segData_.append(reinterpret_cast<const char*>(q + 1), n);
        segToggle_ ^= 1;
        const uint8_t d[8] = {static_cast<uint8_t>(0x20 | (toggle << 4)), 0, 0, 0, 0, 0, 0, 0};
        // The object changes only here, so a transfer broken off earlier leaves its old value.
        if (q[0] & 1) {
            seg_ = Seg::None;
            // Looked up again because the entry may have been removed since the transfer began.
            OdEntry* e = od_.find(segIndex_, segSub_);
            if (!e) return sendAbort(segIndex_, segSub_, Abort::NoObject);
            if (segSized_ && static_cast<uint32_t>(segData_.size()) != segSize_)
                return sendAbort(segIndex_, segSub_, Abort::LengthMismatch);
            QByteArray old = e->bytes;
            if (e->isText) e->bytes = segData_;
            else {
                if (segData_.size() != e->size) return sendAbort(segIndex_, segSub_, Abort::LengthMismatch);
                e->bytes = segData_;
            }
            if (e->onWrite) {
                if (uint32_t a = e->onWrite(*e)) { e->bytes = old; return sendAbort(segIndex_, segSub_, a); }
            }
        }
        return sendSdo(d);
    }
    case 4: // abort from the client
        // An abort from the client gets no reply.
        seg_ = Seg::None;
        return;
    default:
        return sendAbort(index, sub, Abort::UnknownCommand);
    }
}

} // namespace sim
