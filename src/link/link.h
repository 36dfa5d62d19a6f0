#pragma once
// The CAN link: the adapter, the three frame rings, the frame senders and receivers and the
// SDO client, with the counters that the main window shows.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include <QString>
#include <QStringList>

#include "link/adapter.h"
#include "link/canmsg.h"
#include "link/clock.h"
#include "link/framequeue.h"

// What the link writes into windows: the main window's message list and SDO counter labels.
class LinkUi {
public:
    virtual ~LinkUi() = default;
    // One line into the main window's message list, under its line cap.
    virtual void AddMsgListLine(const QString& text) = 0;
    // Text1Overtime: the longest reply wait so far, as the user sees (and may edit) it.
    virtual QString overtimeText() const = 0;
    virtual void setOvertimeText(const QString& text) = 0;
    virtual void showNoReply(const QString& text) = 0;     // LblNoReply
    virtual void showWrongIndex(const QString& text) = 0;  // LblWrngIndx
    virtual void showRxOvertime(const QString& text) = 0;  // Lbl1RxOverTime
};

// Where traced frames and lines go (the message screen).
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void TraceCanMsg(int kind, const QString& prefix, const CanMsg& msg, double stamp) = 0;
    virtual void TraceText(int kind, const QString& text) = 0;
};

// A LinkUi without widgets: keeps what it is told, for tools and tests of the link alone.
class PlainLinkUi : public LinkUi {
public:
    QStringList lines;
    QString overtime = QStringLiteral("311");
    QString noReply = QStringLiteral("0"), wrongIndex = QStringLiteral("0"), rxOvertime = QStringLiteral("0");
    void AddMsgListLine(const QString& text) override;
    QString overtimeText() const override { return overtime; }
    void setOvertimeText(const QString& text) override { overtime = text; }
    void showNoReply(const QString& t) override { noReply = t; }
    void showWrongIndex(const QString& t) override { wrongIndex = t; }
    void showRxOvertime(const QString& t) override { rxOvertime = t; }
};

// Line cap of the main window's message list.
namespace MsgListCap {
constexpr int kFull = 32700;
constexpr int kDrop = 32710;
inline const char* kWarning = "End of the list warning";
} // namespace MsgListCap

class Link {
public:
    // What the bus this program serves for other programs refuses (virtualcan) goes to the
    // message list of the last link made, while it lives.
    Link(CanAdapter& adapter, Clock& clock, EventPump& pump, LinkUi& ui);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    CanAdapter& adapter() { return *adapter_; }
    void setAdapter(CanAdapter& a) { adapter_ = &a; }
    Clock& clock() { return clock_; }
    EventPump& pump() { return pump_; }
    // The pump of the waits and of the tick's pass: the user's input and the windows' paints. On
    // a bus that keeps the wire's pace itself (the simulated one) it pumps every kPacedPumpMs, not
    // every time: the transfers there come one after the other, a fifth of a millisecond each at
    // 1 Mbit/s, and pumping two or three times a transfer took more of the processor than the
    // transfers. Once a millisecond, not less often: besides the user's input, the pumps serve the
    // window system's and the accessibility bus's requests, which come in exchanges of many
    // messages (a screen reader reading a window, the window manager framing one); pumped every
    // 10 ms these took four times as long. While it waits for a reply to cross the wire the program
    // rests in the event loop (idle), which takes what comes in at once. Where frames come in
    // through the pumps (the other adapters), it pumps every time.
    void PumpEvents();
    static constexpr double kPacedPumpMs = 1;
    LinkUi& ui() { return ui_; }
    void setTraceSink(TraceSink* sink) { trace_ = sink; }
    TraceSink* traceSink() const { return trace_; }

    // --- shared state (globals of the link) ---
    int glbNodeId = 0x41;
    FrameQueue SdoQueue, MiscRxQueue, TxQueue;
    bool SdoReadOk = true;
    CanMsg LastSdoReply;
    double LastSdoReplyMs = 0;
    double LastSdoWriteMs = 0;
    long glbNoReplyTimeouts = 0;
    long glbWrongIndexReply = 0;
    long glbRxOvertime = 0;

    double TimeStampSeconds() { return clock_.TimeStampSeconds(); }
    bool FrameQueuePush(FrameQueue& q, const CanMsg& m) { return q.push(m, TimeStampSeconds()); }
    static bool FrameQueuePop(FrameQueue& q, CanMsg& m, double& stamp) { return q.pop(m, stamp); }

    // --- frame sending and receiving ---
    uint32_t CanWriteMsg(uint32_t id, uint8_t msgType, bool trace, int len, int d0, int d1, int d2, int d3,
                         int d4, int d5, int d6, int d7);
    uint32_t CanWriteMsg(const CanMsg& m, bool trace);
    uint32_t SdoWaitReply(int node, CanMsg& frame);
    uint32_t CanReadNextFrame(int timeoutMs, int node, CanMsg& frame, double& stamp);
    uint32_t CanReadWait(int timeoutMs, CanMsg& frame);
    uint32_t CanReadFirstByte(int& firstByte);
    // Hands out the first LEN (at most 8) data bytes into data[0..LEN-1].
    uint32_t CanReadFrameBytes(int timeoutMs, uint32_t& id, int& msgType, uint8_t* data, int& len);
    static bool CanIdMatches(uint32_t a, uint32_t b, uint32_t mask);
    void AddMsgListLine(const QString& text) { ui_.AddMsgListLine(text); }
    void TraceCanMsg(int kind, const QString& prefix, const CanMsg& m, double stamp);
    void TraceText(int kind, const QString& text);

    // --- SDO client, expedited ---
    // An exchange (SdoReadIndex, SdoWriteIndex, the timed ones) holds the user's input from its
    // request to its reply (UserInputHold): a click that starts other bus work inside the wait
    // would have that work take the reply. The input is delivered when the exchange ends.
    uint32_t SdoSendReadRequest(int node, uint32_t index, int sub, bool trace);
    uint32_t SdoSendWriteRequest(int node, uint32_t index, int sub, int64_t value, int size, bool trace);
    // A read request whose reply no one waits for (the node scan): that reply is an ordinary
    // received frame, handed to the polling tick and its trace, never taken as the answer of
    // some later SDO wait. It is told apart by node, index and sub-index for kUnawaitedMs.
    uint32_t SdoSendUnawaitedReadRequest(int node, uint32_t index, int sub, bool trace);
    static constexpr double kUnawaitedMs = 2311;
    // Value read; 123456 after an abort. A read that got no reply at all returns kNoReplyValue
    // with SdoReadOk false (never bytes of some other frame).
    double SdoReadIndex(uint32_t index, int sub, bool isSigned);
    // 0 accepted, else the result code; a write without any reply gives kNoReplyWriteCode.
    int SdoWriteIndex(uint32_t index, int sub, int64_t value, int size, bool trace);
    static constexpr double kAbortValue = 123456;
    static constexpr double kNoReplyValue = 0;
    static constexpr int kNoReplyWriteCode = 9;
    // How a write ended, told from its result code and the reply it left in LastSdoReply.
    enum class WriteEnd {
        Taken,      // result 0
        NoReply,    // no reply within the wait
        Refused,    // an abort reply for the object
        OtherReply, // a reply naming another object, or not the write's answer
    };
    static WriteEnd WriteEndOf(int result, const CanMsg& reply);

    // --- SDO client, texts (segmented) ---
    // Text of the object (one character per byte, Latin-1); empty when the node does not answer
    // the initiate, aborts it or announces size 0. A segment request without reply ends the
    // upload with the characters received so far; so does a text growing beyond kMaxTextBytes,
    // which is cut there: the node gets an abort with code kTextTooLong (out of memory), the
    // message list an "ErrRet" line with that code. A text transfer's requests and replies are
    // one group: it holds the user's input (UserInputHold) from its first request to its end, so
    // that no click starts bus work that takes its replies; so does SdoWriteString.
    QString SdoReadString(uint32_t index, int sub, bool trace);
    // How the last SdoReadString ended.
    enum class TextRead {
        Whole,     // ran to its end: the text is the object's (an empty text then is its own)
        Refused,   // the node answered the request with an abort: it has no such text to give
        BrokenOff, // the node took the request, then a segment was aborted, went unanswered or was cut
        NoReply,   // the request got no answer at all
    };
    TextRead LastTextRead = TextRead::Whole;
    // True after the last SdoReadString that ran to its end without abort, silence or cut.
    bool SdoTextReadOk = true;
    static constexpr int64_t kMaxTextBytes = 65536;
    static constexpr uint32_t kTextTooLong = 0x05040005;
    // 0 when every request was answered; the non-zero status of the first reply wait that got no
    // reply (the transfer stops there); kStringWriteAborted after an abort (the transfer stops);
    // kStringWriteOtherIndex / kStringWriteOtherSub when the initiate reply named another object.
    int SdoWriteString(uint32_t index, int sub, const QString& text);
    static constexpr int kStringWriteOtherIndex = 2;
    static constexpr int kStringWriteOtherSub = 3;
    static constexpr int kStringWriteAborted = 8;

    // --- single timed exchanges and the test-report line ---
    static double SdoReplyValue(const CanMsg& frame, bool isSigned);
    int SdoDecodeUploadReply(const CanMsg& frame, uint32_t expectedCobId, uint32_t index, int sub, bool isSigned,
                             double& value);
    uint32_t SdoUploadExpedited(bool trace, int node, uint32_t index, int sub, int waitMs, bool isSigned,
                                double& value);
    void SdoDownloadExpedited(bool trace, int node, uint32_t index, int sub, int waitMs, int64_t value, int size);
    static QString FormatPassFail(double number, double expected, double actual, const QString& label);

    // Counters back to 0 with their labels (part of the tick's reset).
    void resetCounters();
    void emptyQueues();

private:
    // SdoWaitReply for the node's own reply: a parked reply of another node is set aside, and the
    // data bytes past LEN read as 0. A limit of 0 takes only what has come in already.
    uint32_t sdoNodeReply(int node, CanMsg& frame, int limitMs = kReplyWaitMs);
    uint32_t sdoWaitReply(int node, CanMsg& frame, int limitMs);
    static constexpr int kReplyWaitMs = 151;
    // The reply wait of the text transfers: up to about 2.3 s; elapsed is taken at the start of
    // its last attempt.
    uint32_t sdoTextReplyWait(CanMsg& reply, double& elapsed);
    void sdoErrRetLine(uint32_t status, uint32_t index, int sub);
    void sdoMismatchLine(uint32_t index, int sub, uint32_t gotIndex, int gotSub, const char* separator);
    // After a read that yielded nothing: let the CPU rest until input may be there. On a bus that
    // keeps the wire's pace, a frame that has crossed the wire already is read after a (paced)
    // pump. For a frame on its way the wait rests in the event loop until the bus's alarm
    // announces it, at the moment it has crossed, as elsewhere: what comes in meanwhile (the
    // window system's and the accessibility bus's requests, the user's input) is taken as it
    // comes. A run of transfers thus rests once a transfer, each exchange taking at least its two
    // frames' bit time. While the user's input waits for the exchange to end, the wait instead
    // sleeps until the frame has crossed, pumping every kPacedPumpMs, so that the input is not
    // held over a rest.
    void idle(double remainingMs);
    double nextPacedPumpMs_ = -1e300;
    // The program is closing: waits end at once.
    bool closing() const { return pump_.programClosing(); }
    void overtimeCheck(double elapsedMs);
    QString overtimeText_;
    double overtimeLimitMs_ = 0;
    // True (and forgotten) when m replies to an unawaited read request.
    bool takeUnawaitedReply(const CanMsg& m);
    struct Unawaited {
        uint32_t replyId;
        uint32_t index;
        int sub;
        double sentMs;
    };
    std::vector<Unawaited> unawaited_;
    void countNoReply();
    void countWrongIndex();

    CanAdapter* adapter_;
    Clock& clock_;
    EventPump& pump_;
    LinkUi& ui_;
    TraceSink* trace_ = nullptr;
};

// Bus work that goes to one node throughout (a register row, a dump, Store Setup's reads) while
// the user may enter another node id between two of its groups: while one of these lives the node
// the work began on is in effect, and the node in effect before is back when it ends. Made after
// the group's hold and so ended before it, a node id entered during the group takes effect after.
class NodePin {
public:
    NodePin(Link& link, int node) : link_(link), was_(std::exchange(link.glbNodeId, node)) {}
    ~NodePin() { link_.glbNodeId = was_; }
    NodePin(const NodePin&) = delete;
    NodePin& operator=(const NodePin&) = delete;

private:
    Link& link_;
    int was_;
};
