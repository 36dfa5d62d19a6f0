// The SDO client fed arbitrary reply frames: whatever the node sends (or does not), every call
// returns, and a text upload never takes more characters than the frames carried.
#include "fuzzing.h"

#include <deque>

#include "link/link.h"

namespace {

// A bus whose every read hands out the next frame of the input (or a status of the input).
class ScriptedAdapter : public CanAdapter {
public:
    std::deque<CanMsg> replies;
    std::deque<uint32_t> statuses; // a non-zero status instead of a frame, where the input says so
    size_t written = 0;
    size_t framesRead = 0;
    uint32_t CAN_Init(uint16_t, int) override { return 0; }
    uint32_t CAN_Close() override { return 0; }
    uint32_t CAN_Status() override { return 0; }
    uint32_t CAN_Write(const CanMsg&) override
    {
        ++written;
        return 0;
    }
    uint32_t CAN_Read(CanMsg& msg) override
    {
        if (!statuses.empty()) {
            const uint32_t s = statuses.front();
            statuses.pop_front();
            if (s != 0) return s;
        }
        if (replies.empty()) return CanStatusBits::QRCVEMPTY;
        msg = replies.front();
        replies.pop_front();
        ++framesRead;
        return 0;
    }
    uint32_t CAN_VersionInfo(char* buffer255) override
    {
        buffer255[0] = 0;
        return 0;
    }
};

// Waits move the fake clock on; no window events.
class QuietPump : public EventPump {
public:
    explicit QuietPump(FakeClock& clock) : clock_(clock) {}
    void DoEvents() override {}
    void WaitForInput(int ms) override
    {
        if (ms > 0) clock_.advance(ms / 1000.0);
    }
    void Sleep(double ms) override
    {
        if (ms > 0) clock_.advance(ms / 1000.0);
    }

private:
    FakeClock& clock_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    FakeClock clock(36000.0, 0.0001);
    QuietPump pump(clock);
    ScriptedAdapter bus;
    PlainLinkUi ui;
    Link link(bus, clock, pump, ui);
    link.glbNodeId = in.byte() & 0x7F;
    const int op = in.byte();
    const uint32_t index = in.u32() & 0xFFFF;
    const int sub = in.byte();
    const int64_t value = static_cast<int32_t>(in.u32());
    const QString text = in.text(40);
    while (!in.empty()) {
        const uint8_t kind = in.byte();
        if (kind == 0xFF) bus.statuses.push_back(CanStatusBits::READ_ABORT);
        else if (kind == 0xFE) bus.statuses.push_back(CanStatusBits::BUSOFF | CanStatusBits::QRCVEMPTY);
        else bus.statuses.push_back(0);
        CanMsg m = in.frame();
        // Mostly replies of the node asked, so the deeper steps are reached.
        if (kind & 1) m.ID = 0x580u + static_cast<uint32_t>(link.glbNodeId);
        bus.replies.push_back(m);
    }
    const size_t frames = bus.replies.size();
    switch (op % 8) {
    case 0:
        link.SdoReadIndex(index, sub, op & 0x40);
        break;
    case 1:
        link.SdoWriteIndex(index, sub, value, 1 + (op >> 3) % 4, op & 0x40);
        break;
    case 2: {
        const QString got = link.SdoReadString(index, sub, op & 0x40);
        // At most 7 characters a segment (4 from an expedited reply).
        FUZZ_CHECK(static_cast<size_t>(got.size()) <= 7 * frames);
        break;
    }
    case 3:
        link.SdoWriteString(index, sub, text);
        break;
    case 4: {
        double v = 0;
        link.SdoUploadExpedited(op & 0x40, link.glbNodeId, index, sub, 5 + op % 50, op & 0x20, v);
        break;
    }
    case 5: {
        CanMsg frame;
        link.SdoWaitReply(link.glbNodeId, frame);
        break;
    }
    case 6: {
        // The general reader: other frames come out in order, SDO replies are parked for the
        // SDO client and handed out from there.
        CanMsg frame;
        double stamp = 0;
        const int node = op & 0x40 ? 0 : link.glbNodeId;
        size_t got = 0;
        while (link.CanReadNextFrame(5 + op % 50, node, frame, stamp) == 0) {
            FUZZ_CHECK(!isSdoReplyId(frame.ID));
            FUZZ_CHECK(++got <= frames);
        }
        size_t parked = 0;
        while (link.SdoQueue.pop(frame, stamp)) FUZZ_CHECK(++parked <= 15);
        break;
    }
    case 7: {
        uint32_t id = 0;
        int msgType = 0, len = -1;
        uint8_t bytes[8] = {};
        link.CanReadFrameBytes(5 + op % 50, id, msgType, bytes, len);
        FUZZ_CHECK(len >= 0 && len <= 8);
        break;
    }
    }
    return 0;
}
