// The SDO server of the simulated node: expedited and segmented upload and download over the
// object dictionary, with the faults tests ask for.
#include "sim/node/simdrive.h"

namespace sim {

// The reply goes out at 580h plus the node id, so node 5 answers at 585h. The length is clamped to
// 0..8 but all eight data bytes are filled whatever it is, so a test can shorten the frame without
// changing its content.
void SimDrive::sendSdo(const uint8_t d[8])
{
    CanMsg r;
    r.ID = 0x580 + nodeId_;
    r.LEN = static_cast<uint8_t>(sdoReplyLen < 0 ? 0 : sdoReplyLen > 8 ? 8 : sdoReplyLen);
    for (int i = 0; i < 8; ++i) r.DATA[i] = d[i];
    // A delay holds back one reply and is then cleared. serveSdo zeroes it at the start of each
    // request, so it has to be set while that request is handled, for example by an object's hook.
    if (replyDelayMs_ > 0) {
        delayed_.push_back({r, lastMs_ + replyDelayMs_});
        replyDelayMs_ = 0;
        return;
    }
    if (send) send(r);
}

// Ends any segmented transfer before answering, so further segments are refused until a new
// initiate. Index and code go out low byte first: code 06090030h becomes 30 00 09 06.
void SimDrive::sendAbort(uint32_t index, int sub, uint32_t code)
{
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

// Returns 0 or the abort code to send. The new bytes go into the entry before the checks because
// both the range test and the hook read the value from the entry; a refusal by either puts the old
// bytes back. Texts have no range test.
uint32_t SimDrive::storeValue(OdEntry& e, const QByteArray& bytes)
{
    QByteArray old = e.bytes;
    e.bytes = bytes;
    if (!e.isText && !e.inRange(e.u32())) {
        e.bytes = old;
        return Abort::ValueRange;
    }
    // Only the entry's bytes are rolled back, so a hook that may refuse should do so before it
    // changes other state.
    if (e.onWrite) {
        if (uint32_t a = e.onWrite(e)) {
            e.bytes = old;
            return a;
        }
    }
    return 0;
}

void SimDrive::serveSdo(const CanMsg& req)
{
    ++sdoRequests;
    replyDelayMs_ = 0;
    // A positive count drops that many requests and then answers again; a negative one is not
    // counted down and keeps the server silent. Dropped requests still count in sdoRequests.
    if (sdoSilentRequests != 0) {
        if (sdoSilentRequests > 0) --sdoSilentRequests;
        return;
    }
    const uint8_t* q = req.DATA; // bytes past LEN read as 0: the record is zero-filled by the sender
    const int ccs = q[0] >> 5;
    const uint32_t index = q[1] | (q[2] << 8);
    const int sub = q[3];

    auto lookup = [&](uint32_t& abort) -> OdEntry* {
        OdEntry* e = od_.find(index, sub);
        if (!e) abort = od_.hasIndex(index) ? Abort::NoSubIndex : Abort::NoObject;
        return e;
    };

    // Uploads and downloads share one set of segment fields, so only one transfer can be open and
    // an accepted initiate replaces an unfinished one.
    switch (ccs) {
    case 2: { // initiate upload
        uint32_t abort = 0;
        OdEntry* e = lookup(abort);
        if (!e) return sendAbort(index, sub, abort);
        if (e->access == Access::WO) return sendAbort(index, sub, Abort::WriteOnly);
        // The gate comes before onRead, so a refused read does not refresh the value.
        if (e->readGate) {
            const uint32_t gate = e->readGate();
            if (gate == OdEntry::kNoAnswer) return;
            if (gate != 0) return sendAbort(index, sub, gate);
        }
        // The hook may compute the value, as for the statusword, so it must run before the copy.
        // Later segments are cut from that copy and stay consistent if the object changes
        // meanwhile.
        if (e->onRead) e->onRead(*e);
        const QByteArray data = e->bytes;
        uint8_t d[8] = {0, q[1], q[2], q[3], 0, 0, 0, 0};
        // An empty text goes the segmented way, since the two-bit count of unused bytes cannot
        // express four.
        if (data.size() <= 4 && (!e->isText || data.size() > 0)) {
            const int n = static_cast<int>(data.size());
            // Bits 2..3 hold the unused bytes: a two-byte value gives 4Bh, a four-byte one 43h.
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
            segData_ = data;
            segPos_ = 0;
            segToggle_ = 0;
            segCount_ = 0;
        }
        return sendSdo(d);
    }
    case 3: { // upload segment
        if (seg_ != Seg::Upload) return sendAbort(index, sub, Abort::UnknownCommand);
        // Segments count from 1, so 0 never matches. The setting is cleared on use and spoils one
        // transfer only.
        if (++segCount_ == sdoAbortAtSegment) {
            sdoAbortAtSegment = 0;
            return sendAbort(segIndex_, segSub_, sdoSegmentAbortCode);
        }
        const int toggle = (q[0] >> 4) & 1;
        if (toggle != segToggle_) return sendAbort(segIndex_, segSub_, Abort::ToggleBit);
        const int left = static_cast<int>(segData_.size()) - segPos_;
        const int n = left > 7 ? 7 : left;
        // Ten bytes go as seven with command 00h, then three with 19h. Exactly seven left is
        // already the last segment, and an empty text takes one segment with 0Fh.
        const bool last = left <= 7;
        uint8_t d[8] = {0, 0, 0, 0, 0, 0, 0, 0};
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
            // Command 2Bh means two data bytes and 2Fh one; without the size flag all four count.
            const int n = sized ? 4 - ((q[0] >> 2) & 3) : 4;
            if (!e->isText && sized && n != e->size) return sendAbort(index, sub, Abort::LengthMismatch);
            const int len = e->isText ? n : (e->size < 4 ? e->size : 4);
            if (uint32_t a = storeValue(*e, QByteArray(reinterpret_cast<const char*>(q + 4), len)))
                return sendAbort(index, sub, a);
            seg_ = Seg::None;
            const uint8_t d[8] = {0x60, q[1], q[2], q[3], 0, 0, 0, 0};
            return sendSdo(d);
        }
        const uint32_t size = q[4] | (q[5] << 8) | (q[6] << 16) | (static_cast<uint32_t>(q[7]) << 24);
        if (!e->isText && sized && static_cast<int>(size) != e->size)
            return sendAbort(index, sub, Abort::LengthMismatch);
        // Nothing is stored yet: the object keeps its old value until the last segment has passed
        // the checks.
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
        const int n = 7 - ((q[0] >> 1) & 7);
        segData_.append(reinterpret_cast<const char*>(q + 1), n);
        segToggle_ ^= 1;
        const uint8_t d[8] = {static_cast<uint8_t>(0x20 | (toggle << 4)), 0, 0, 0, 0, 0, 0, 0};
        if (q[0] & 1) {
            seg_ = Seg::None;
            // The transfer remembers index and sub rather than the entry, so the entry is looked
            // up again. The announced size is compared only if the client gave one, but a number
            // must match its object's size either way.
            OdEntry* e = od_.find(segIndex_, segSub_);
            if (!e) return sendAbort(segIndex_, segSub_, Abort::NoObject);
            if (segSized_ && static_cast<uint32_t>(segData_.size()) != segSize_)
                return sendAbort(segIndex_, segSub_, Abort::LengthMismatch);
            if (!e->isText && segData_.size() != e->size)
                return sendAbort(segIndex_, segSub_, Abort::LengthMismatch);
            if (uint32_t a = storeValue(*e, segData_)) return sendAbort(segIndex_, segSub_, a);
        }
        return sendSdo(d);
    }
    // A client's abort closes the transfer and gets no reply.
    case 4: // abort from the client
        seg_ = Seg::None;
        return;
    default:
        return sendAbort(index, sub, Abort::UnknownCommand);
    }
}

} // namespace sim
