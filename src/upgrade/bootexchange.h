#pragma once
// The boot-loader exchange: a command line goes out one character per frame, the reply comes
// back one character per frame and is judged by the command's acknowledgement and end rules.
#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QString>

class Link;

namespace boot {

// When a reply counts as acknowledged ("n" is the newest byte received).
enum class AckRule {
    AckDc1Last,        // bytes n-1, n = 06h 11h
    AckDc1BeforeLast,  // bytes n-2, n-1 = 06h 11h
    Dc3AckLast,        // bytes n-1, n = 13h 06h
};
// When a reply is complete.
enum class EndRule {
    LfNow,        // byte n = 0Ah, in the pass it arrived
    Dc1CrLf,      // bytes n-2..n = 11h 0Dh 0Ah
};

struct CommandRule {
    const char* line;  // the line, or its start for lines with arguments ("::W")
    int timeoutMs;
    AckRule ack;
    EndRule end;
};

// The rule of a command line: the row whose line starts the given one, else the general rule of
// SendAnyBootCmd with the given time-out.
CommandRule RuleFor(const QString& line, int defaultTimeoutMs = 5311);

struct Reply {
    bool acknowledged = false;
    QByteArray text;  // every byte received after the line was sent, in order
};

// Fixed texts of the exchange.
constexpr int kUnlockAttempts = 4;
constexpr int kUnlockTimeoutMs = 151;
constexpr int kCharDelayMs = 10;
inline const char* kUnlockLine = ":ZumTok";
inline const char* kNoChecksum = "????????";

class Exchange {
public:
    // show: each received byte, into the terminal.
    Exchange(Link& link, std::function<void(int)> show) : link_(link), show_(std::move(show)) {}

    // Sends the line's characters and a CR on txCobId, each in its own traced frame after a
    // 10 ms pause.
    void SendLine(uint32_t txCobId, const QString& line);
    // Reads reply bytes by a command rule until its end rule holds or its time-out has passed.
    Reply Read(const CommandRule& rule);
    // Sends a line and reads its reply by the line's rule.
    Reply Command(uint32_t txCobId, const QString& line);
    // The unlock: up to four attempts of the unlock line, each read for 151 ms.
    bool Unlock(uint32_t txCobId);

private:
    bool closing() const;
    Link& link_;
    std::function<void(int)> show_;
};

} // namespace boot
