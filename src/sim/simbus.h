#pragma once
// The built-in simulated adapter: an in-process bus with simulated drives on it. Tests reach in
// to inject faults: dropped, delayed or altered replies, unsolicited frames, status words.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "link/adapter.h"
#include "link/clock.h"
#include "link/inputalarm.h"
#include "sim/node/simdrive.h"

namespace sim {

class SimBus : public CanAdapter {
public:
    explicit SimBus(Clock& clock);

    uint32_t CAN_Init(uint16_t bitTimingCode, int msgType) override;
    uint32_t CAN_Close() override;
    uint32_t CAN_Status() override;
    uint32_t CAN_Write(const CanMsg& msg) override;
    uint32_t CAN_Read(CanMsg& msg) override;
    uint32_t CAN_VersionInfo(char* buffer255) override;
    // Without an alarm: whole milliseconds until the next frame falls due (rather early than late).
    // With one, the bus announces its frames: 0 when a frame is due, else -1, the alarm set for
    // the moment the next one falls due (every wait asks just before it rests).
    int msUntilInput() override;
    void setInputAlarm(InputAlarm* alarm) { alarm_ = alarm; }
    bool keepsWirePace() const override { return wireModel; }
    double msUntilFrameDue() override;

    SimDrive& addDrive(int nodeId);
    SimDrive& drive(size_t i = 0) { return *drives_.at(i); }
    size_t driveCount() const { return drives_.size(); }
    bool isOpen() const { return open_; }
    uint16_t openedCode() const { return code_; }

    // Time on the bus: milliseconds since the bus was made, steady across midnight.
    double nowMs();

    // --- fault injection and inspection ---
    // The bit rate the drives talk at (a code of the bit-rate table); 0 accepts any code. A drive
    // with a rate of its own (SimDrive::bitTimingCode) talks at that one instead: frames pass
    // between the adapter and a drive only when their rates match.
    uint16_t busCode = 0;
    // A library that refuses to open a port that is open: CAN_Init then returns RESOURCE and the
    // port keeps its bit rate.
    bool refuseInitWhileOpen = false;
    // Another device talks on the bus at foreignCode (0: at a rate the adapter cannot run). While
    // the adapter is open at another rate it sees only error frames: CAN_Status and an empty
    // CAN_Read report BUSHEAVY. At its rate, its frame foreignId arrives every foreignPeriodMs.
    bool foreignTraffic = false;
    uint16_t foreignCode = 0;
    uint32_t foreignId = 0x080;
    double foreignPeriodMs = 100;
    // Bit-timing code of every CAN_Init call, in order (when recording).
    std::vector<uint16_t> initCodes;
    // Status returned by the next CAN_Init calls instead of 0 (the port still counts as opened).
    uint32_t initStatus = 0;
    // Extra status bits that CAN_Status reports while open.
    uint32_t statusBits = 0;
    // Statuses that the next CAN_Read calls return instead of reading (front first).
    std::deque<uint32_t> readStatuses;
    // Status returned by CAN_Write (the frame is still sent when it is 0).
    uint32_t writeStatus = 0;
    // Delay of every frame a drive sends, in ms.
    double replyDelayMs = 0;
    // Sees each frame a drive sends; may change it; returning false drops it.
    std::function<bool(CanMsg&)> replyFilter;
    // Frames sent by the program, when recording.
    bool recordSent = false;
    std::vector<CanMsg> sent;
    std::vector<uint16_t> sentCodes; // the adapter's bit-timing code as each frame was sent
    // Hears each frame the program sends, after the drives (a node of the test's own making: it
    // may answer with inject()).
    std::function<void(const CanMsg&)> onProgramFrame;
    // Put a frame on the bus as if a node sent it, after delayMs.
    void inject(const CanMsg& m, double delayMs = 0);

    // --- optional wire model (off by default) ---
    // Every frame occupies the bus for its bit time at the open bit rate (a code of no known rate:
    // the fastest), one after the other: a node sees a frame once it has crossed the wire, and its
    // answer crosses after it. A frame is read once it has crossed the wire (it falls due), never
    // before: the time the program measures for an exchange is never shorter than its frames' bit
    // times.
    bool wireModel = false;
    double wireBusyMs = 0;  // time frames occupied the wire
    long wireFrames = 0;
    // Bit time of a data frame with a standard identifier and len data bytes (no stuffing).
    static int FrameBits(int len) { return 47 + 8 * len; }
    double frameMs(const CanMsg& m) const;
    size_t pending() const { return rx_.size(); }
    static constexpr size_t kRxCapacity = 4096;

private:
    struct Pending {
        CanMsg msg;
        double dueMs;
    };
    void advanceDrives();
    void insertAt(const CanMsg& m, double dueMs);
    // Wire model: the frame takes the wire at `earliest` or when it is free; returns its end.
    double occupyWire(const CanMsg& m, double earliest);
    void deliverFromDrive(const SimDrive& from, const CanMsg& m);
    // The drive talks at the rate the adapter is open at.
    bool rateMatches(const SimDrive& d) const;
    // Foreign traffic at another rate than the adapter's: error frames only.
    bool foreignClash() const { return foreignTraffic && open_ && foreignCode != code_; }
    void advanceForeign(double now);
    // Milliseconds from now until the next frame falls due (0: due), -1 for none scheduled.
    double msUntilNextFrame(double now);
    // A frame due at `dueMs` has crossed by bus time `nowMs` (a nanosecond's rounding of the sum of
    // clock steps forgiven: a wait woken at the moment it was set for finds the frame there).
    static bool hasFallenDue(double dueMs, double nowMs) { return dueMs <= nowMs + 1e-6; }

    Clock& clock_;
    bool open_ = false;
    uint16_t code_ = 0;
    bool overrun_ = false;
    double lastClockMs_ = -1;
    double busMs_ = 0;
    double wireFreeMs_ = 0;     // wire model: when the frame on the wire ends
    double answerAfterMs_ = -1; // wire model: end of the frame the drives are answering
    double nextForeignMs_ = -1;
    InputAlarm* alarm_ = nullptr;
    std::deque<Pending> rx_;
    std::vector<std::unique_ptr<SimDrive>> drives_;
};

} // namespace sim
