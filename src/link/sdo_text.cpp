#include "link/link.h"

#include <QByteArray>

#include "link/textconv.h"
#include "link/valuehelpers.h"

// Segmented text transfers with the current node. Texts travel one byte per character (Latin-1).

namespace {
constexpr double kTextReplyWaitMs = 2311;
}

using CanStatusBits::READ_ABORT;

uint32_t Link::sdoTextReplyWait(CanMsg& reply, double& elapsed)
{
    const Stopwatch watch(clock_);
    int attempts = 0;
    uint32_t status;
    for (;;) {
        elapsed = watch.elapsedMs();
        status = sdoNodeReply(glbNodeId, reply);
        if (elapsed >= 311) pump_.DoEvents();
        ++attempts;
        if (status == 0 || (elapsed >= kTextReplyWaitMs && attempts >= 2) || closing()) return status;
        // The adapter ends every read at once with this status: rest until input may be there
        // instead of asking again and again.
        if (status == READ_ABORT) idle(kTextReplyWaitMs - elapsed);
    }
}

QString Link::SdoReadString(uint32_t index, int sub, bool trace)
{
    // Bus work a click started inside one of the waits would take this upload's replies for its
    // own, and leave it none.
    const UserInputHold hold(pump_);
    SdoTextReadOk = false;
    LastTextRead = TextRead::NoReply;
    const int node = glbNodeId;
    const uint32_t cob = NodeCobId(0x600, node);
    uint32_t st = CanWriteMsg(cob, 0, trace, 8, 0x40, index & 0xFF, (index >> 8) & 0xFF, sub & 0xFF, 0, 0, 0, 0);
    if (st != 0) sdoErrRetLine(st, index, sub);

    CanMsg reply;
    double elapsed = 0;
    st = sdoTextReplyWait(reply, elapsed);
    if (st != 0) {
        sdoErrRetLine(st, index, sub);
        return QString();
    }
    overtimeCheck(elapsed);
    const uint32_t gotIndex = reply.DATA[2] * 256u + reply.DATA[1];
    const int gotSub = reply.DATA[3];
    if (gotIndex != (index & 0xFFFF) || gotSub != (sub & 0xFF)) sdoMismatchLine(index, sub, gotIndex, gotSub, "h.");
    if (reply.DATA[0] == 0x80) {
        LastTextRead = TextRead::Refused;
        return QString();
    }

    QByteArray text;
    int64_t count = 0;
    int64_t size;
    if (reply.DATA[0] & 0x02) {
        const int n = 4 - (reply.DATA[0] & 0x0C) / 4;
        text.append(reinterpret_cast<const char*>(reply.DATA + 4), n);
        count = size = n;
    } else {
        size = static_cast<int64_t>(reply.DATA[4]) | (static_cast<int64_t>(reply.DATA[5]) << 8) |
               (static_cast<int64_t>(reply.DATA[6]) << 16) | (static_cast<int64_t>(reply.DATA[7]) << 24);
    }

    // A server that keeps sending empty segments must not keep us here: no more requests than
    // the announced size needs, plus one. No object of these drives comes near kMaxTextBytes: a
    // node announcing more (or sending on) ends the upload there.
    const int64_t maxRequests = (size + 6) / 7 + 1;
    int64_t requests = 0;
    int toggle = 0x00;
    bool last = false;
    bool failed = false;
    while (count < size && !last && requests < maxRequests) {
        if (count >= kMaxTextBytes) {
            // Ended from this side: the node is told so, as any SDO client ends a transfer.
            CanWriteMsg(cob, 0, trace, 8, 0x80, index & 0xFF, (index >> 8) & 0xFF, sub & 0xFF, kTextTooLong & 0xFF,
                        (kTextTooLong >> 8) & 0xFF, (kTextTooLong >> 16) & 0xFF, (kTextTooLong >> 24) & 0xFF);
            sdoErrRetLine(kTextTooLong, index, sub);
            failed = true;
            break;
        }
        st = CanWriteMsg(cob, 0, trace, 8, 0x60 + toggle, 0, 0, 0, 0, 0, 0, 0);
        ++requests;
        toggle ^= 0x10;
        if (st != 0) sdoErrRetLine(st, index, sub);
        st = sdoTextReplyWait(reply, elapsed);
        if (st != 0) sdoErrRetLine(st, index, sub);
        overtimeCheck(elapsed);
        if (st != 0 || reply.DATA[0] == 0x80) { // silent or aborted: keep what came so far
            failed = true;
            break;
        }
        const int n = 7 - (reply.DATA[0] & 0x0E) / 2;
        text.append(reinterpret_cast<const char*>(reply.DATA + 1), n);
        count += n;
        last = (reply.DATA[0] & 0x01) != 0;
    }
    SdoTextReadOk = !failed;
    LastTextRead = failed ? TextRead::BrokenOff : TextRead::Whole;
    return QString::fromLatin1(text.left(kMaxTextBytes));
}

int Link::SdoWriteString(uint32_t index, int sub, const QString& text)
{
    const UserInputHold hold(pump_);
    const QByteArray bytes = text.toLatin1();
    const int node = glbNodeId;
    const uint32_t cob = NodeCobId(0x600, node);
    const uint32_t size = static_cast<uint32_t>(bytes.size());

    // The frame is built in place: a segment leaves the bytes past its characters as the
    // previous frame had them.
    uint8_t f[8] = {0x21,
                    static_cast<uint8_t>(index & 0xFF),
                    static_cast<uint8_t>((index >> 8) & 0xFF),
                    static_cast<uint8_t>(sub & 0xFF),
                    static_cast<uint8_t>(size & 0xFF),
                    static_cast<uint8_t>((size >> 8) & 0xFF),
                    static_cast<uint8_t>((size >> 16) & 0xFF),
                    static_cast<uint8_t>((size >> 24) & 0xFF)};
    auto send = [&] {
        const uint32_t st = CanWriteMsg(cob, 0, true, 8, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
        if (st != 0) sdoErrRetLine(st, index, sub);
    };

    send();
    CanMsg reply;
    double elapsed = 0;
    uint32_t st = sdoTextReplyWait(reply, elapsed);
    overtimeCheck(elapsed);
    if (st != 0) {
        sdoErrRetLine(st, index, sub);
        return static_cast<int>(st);
    }
    int result = 0;
    const uint32_t gotIndex = reply.DATA[2] * 256u + reply.DATA[1];
    const int gotSub = reply.DATA[3];
    if (gotIndex != (index & 0xFFFF) || gotSub != (sub & 0xFF)) {
        sdoMismatchLine(index, sub, gotIndex, gotSub, "h.");
        result = gotIndex != (index & 0xFFFF) ? kStringWriteOtherIndex : kStringWriteOtherSub;
    }
    if (reply.DATA[0] == 0x80) return kStringWriteAborted;

    // The first segment starts from 00 in bytes 1..3 and the length bytes in 4..7.
    f[1] = f[2] = f[3] = 0;
    int pos = 0;
    int toggle = 0x00;
    bool lastSegment;
    do {
        const int remaining = static_cast<int>(bytes.size()) - pos;
        lastSegment = remaining <= 7;
        const int n = lastSegment ? remaining : 7;
        for (int i = 0; i < n; ++i) f[1 + i] = static_cast<uint8_t>(bytes[pos + i]);
        pos += n;
        f[0] = static_cast<uint8_t>(toggle + (7 - n) * 2 + (lastSegment ? 1 : 0));
        send();
        toggle ^= 0x10;
        st = sdoTextReplyWait(reply, elapsed);
        overtimeCheck(elapsed);
        if (st != 0) {
            sdoErrRetLine(st, index, sub);
            return static_cast<int>(st);
        }
        if (reply.DATA[0] == 0x80) return kStringWriteAborted;
    } while (!lastSegment);
    return result;
}
