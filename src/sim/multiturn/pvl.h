#pragma once
// The drive's multiturn position sensor and the firmware's bookkeeping around it: the mirror of
// the sensor's registers (5500h), the I2C state machines and counters (5501h-551Bh), the control
// and status bytes (2840h, 2841h), the encoder side of the mapping (5160h, 5164h.1), the supply
// readings (2016h.1, 2017h) and the digital outputs word (60FEh.1). Also the drive's supply as a
// test switches it: off is silent; on at a set time the node boots with the values of that cycle.
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/node/simdrive.h"

namespace sim {

// What the drive reports after one power-up.
struct PvlCycle {
    int32_t position = 4141;     // 5507h
    uint8_t statByte = 0x00;     // 2841h
    uint8_t reg10 = 0x00;        // sensor status register 10h
    uint8_t reg12 = 0x20;        // sensor status register 12h (active state)
    uint16_t pvlStatus = 0x0000; // 5512h
    uint8_t syncState = 5;       // 551Ah: reference known
    uint8_t flow = 0x40;         // 5519h.9
    uint16_t statusword = 0x0660; // 6041h while the node runs after this power-up (bit 8 follows 2841h)
    uint16_t vextBat = 3600;     // 2016h.1, mV
    uint16_t vsc = 5000;         // 2017h, mV
};

class PvlSensor : public Behaviour {
public:
    ModeSet modes() const override { return NodeMode::Application | NodeMode::Off; }
    void attach(SimDrive& drive) override;
    void advance(double nowMs) override;
    double msUntilNext(double nowMs) const override;

    // The sensor's register r (00h..12h) as the mirror holds it, and setting it (no CRC update).
    uint8_t reg(int r) const;
    void setReg(int r, uint8_t v);
    // Sets the multiturn counter (registers 07h-0Ah, lowest byte first) and the stored CRC of
    // the counter block, as the sensor does when it counts.
    void setCounter(uint32_t c);
    // The sensor's CRC-8 over its register bytes (polynomial 2Fh, init 0, result inverted).
    static uint8_t ChipCrc(const uint8_t* bytes, int n);
    // Codes written to 5505h, in order.
    std::vector<uint32_t> commands;

    // --- the supply ---
    // Switches off at offAtMs (bus time) and on again at onAtMs: `before` goes out first, then
    // the boot-up frame, then an emergency frame when `emcy`. Cycles run in the order scripted.
    void scriptCycle(double offAtMs, double onAtMs, const PvlCycle& values = {}, std::vector<CanMsg> before = {},
                     bool emcy = false);
    int powerUps = 0;

private:
    struct Scripted {
        double offAtMs;
        double onAtMs;
        PvlCycle values;
        std::vector<CanMsg> before;
        bool emcy;
        bool off = false;
    };
    void powerUp(const Scripted& s);
    static int subOf(int r);
    std::deque<Scripted> script_;
    bool overrideStatusword_ = false;
    uint16_t statusword_ = 0;
};

} // namespace sim
