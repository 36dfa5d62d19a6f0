/*
 * Talks to the boot loader in lines sent one character per frame, and judges each reply by its
 * last few bytes. Command joins the two halves: SendLine, then Read with the rule that RuleFor
 * picks from kRules. Read and Unlock each keep the newest bytes in a Window of their own, so no
 * received byte carries over from one call to the next. Sending and reading both watch closing(),
 * which ends them early when the program shuts down.
 */
#include "upgrade/bootexchange.h"

#include "link/link.h"
#include "link/valuehelpers.h"

namespace boot {

namespace {
constexpr int ACK = 0x06, DC1 = 0x11, DC3 = 0x13, CR = 0x0D, LF = 0x0A;

// The command lines and their rules (data). Lines with arguments match by their start.
const CommandRule kRules[] = {
    {"::c", 5311, AckRule::AckDc1Last, EndRule::LfNow},
    {"::o", 5311, AckRule::AckDc1Last, EndRule::LfNow},
    {"::i", 5311, AckRule::AckDc1Last, EndRule::LfNow},
    {"::k", 5311, AckRule::AckDc1Last, EndRule::LfNow},
    {"::M", 5311, AckRule::AckDc1BeforeLast, EndRule::Dc1CrLf},
    {"::S", 2311, AckRule::AckDc1BeforeLast, EndRule::Dc1CrLf},
    {"::W", 5311, AckRule::AckDc1BeforeLast, EndRule::Dc1CrLf},
    {"::r", 3311, AckRule::Dc3AckLast, EndRule::LfNow},
};

// The newest received bytes, newest last; the rules look at most five back.
struct Window {
    // -1 equals no byte value, so a rule cannot hold before enough bytes have come.
    int b[5] = {-1, -1, -1, -1, -1};
    void push(int v)
    {
        for (int i = 0; i < 4; ++i) b[i] = b[i + 1];
        b[4] = v;
    }
    int back(int k) const { return b[4 - k]; } // back(0) is byte n
};

bool AckHolds(AckRule r, const Window& w)
{
    switch (r) {
    case AckRule::AckDc1Last: return w.back(1) == ACK && w.back(0) == DC1;
    case AckRule::AckDc1BeforeLast: return w.back(2) == ACK && w.back(1) == DC1;
    case AckRule::Dc3AckLast: return w.back(1) == DC3 && w.back(0) == ACK;
    }
    return false;
}

bool EndHolds(EndRule r, const Window& w, bool arrived)
{
    switch (r) {
    case EndRule::LfNow: return arrived && w.back(0) == LF;
    case EndRule::Dc1CrLf: return w.back(2) == DC1 && w.back(1) == CR && w.back(0) == LF;
    }
    return false;
}
} // namespace

CommandRule RuleFor(const QString& line, int defaultTimeoutMs)
{
    // The rows differ in their third character, so at most one can match; the time-out argument
    // counts only for lines without a row.
    for (const CommandRule& r : kRules)
        if (line.startsWith(QLatin1String(r.line))) return r;
    return CommandRule{"", defaultTimeoutMs, AckRule::AckDc1Last, EndRule::LfNow};
}

bool Exchange::closing() const { return link_.pump().programClosing(); }

void Exchange::SendLine(uint32_t txCobId, const QString& line)
{
    // With the CR added, the line "::c" goes out as four frames: 3Ah, 3Ah, 63h, 0Dh.
    QByteArray bytes = line.toLatin1();
    bytes.append(static_cast<char>(CR));
    for (char c : bytes) {
        if (closing()) return; // nothing more goes out once the program is closing
        DelayMs(link_.clock(), link_.pump(), kCharDelayMs);
        link_.CanWriteMsg(txCobId, 0, true, 1, static_cast<uint8_t>(c), 0, 0, 0, 0, 0, 0, 0);
    }
}

Reply Exchange::Read(const CommandRule& rule)
{
    Reply r;
    Window w;
    // One time-out covers the whole reply; a new byte does not restart it.
    const Stopwatch watch(link_.clock());
    for (;;) {
        int b = 0;
        const bool arrived = link_.CanReadFirstByte(b) == 0;
        if (arrived) {
            w.push(b);
            if (show_) show_(b);
            r.text.append(static_cast<char>(b));
        }
        link_.pump().DoEvents();
        const double elapsed = watch.elapsedMs();
        // Latched, because the acknowledgement is out of place by the time the reply ends: for
        // "::W" the bytes 06h 11h 0Dh set it at 0Dh, and 0Ah then meets the end rule.
        if (AckHolds(rule.ack, w)) r.acknowledged = true;
        if (elapsed >= rule.timeoutMs || EndHolds(rule.end, w, arrived) || closing()) break;
    }
    return r;
}

Reply Exchange::Command(uint32_t txCobId, const QString& line)
{
    SendLine(txCobId, line);
    return Read(RuleFor(line));
}

bool Exchange::Unlock(uint32_t txCobId)
{
    for (int attempt = 0; attempt < kUnlockAttempts && !closing(); ++attempt) {
        SendLine(txCobId, QLatin1String(kUnlockLine));
        Window w;
        bool sawLf = false;
        const Stopwatch watch(link_.clock());
        for (;;) {
            int b = 0;
            const bool arrived = link_.CanReadFirstByte(b) == 0;
            if (arrived) {
                w.push(b);
                if (show_) show_(b);
            }
            link_.pump().DoEvents();
            // Complete once a LF has come and a read finds the line quiet.
            if (sawLf && !arrived) break;
            if (arrived && b == LF) sawLf = true;
            if (watch.elapsedMs() >= kUnlockTimeoutMs || closing()) break;
        }
        // The four bytes before the last one received; the last (normally LF) is not tested.
        if (w.back(4) == DC3 && w.back(3) == ACK && w.back(2) == DC1 && w.back(1) == CR) return true;
    }
    return false;
}

} // namespace boot
