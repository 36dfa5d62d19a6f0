#include "sim/multiturn/pvl.h"

#include <functional>

namespace sim {

namespace {
// Object 5500h mirrors the sensor's registers: sub N holds register N for 01h-11h, register 00h
// lives at sub 12h and register 12h at sub 13h. Defaults: a configured sensor, counter 66h, chip
// release 7, no status bits, active state. The stored CRCs (06h, 0Ch) are filled in on attach.
const ObjectRow kPvl[] = {
    {0x5500, 0x00, 1, 0x13, Access::RO},
    {0x5500, 0x01, 1, 0x00}, {0x5500, 0x02, 1, 0x00}, {0x5500, 0x03, 1, 0x48}, {0x5500, 0x04, 1, 0x08},
    {0x5500, 0x05, 1, 0x04}, {0x5500, 0x06, 1, 0x00}, {0x5500, 0x07, 1, 0x66}, {0x5500, 0x08, 1, 0x00},
    {0x5500, 0x09, 1, 0x00}, {0x5500, 0x0A, 1, 0x00}, {0x5500, 0x0B, 1, 0x00}, {0x5500, 0x0C, 1, 0x00},
    {0x5500, 0x0D, 1, 0x00}, {0x5500, 0x0E, 1, 0x00}, {0x5500, 0x0F, 1, 0x07}, {0x5500, 0x10, 1, 0x00},
    {0x5500, 0x11, 1, 0x00}, {0x5500, 0x12, 1, 0x00}, {0x5500, 0x13, 1, 0x20},
    {0x5501, 0, 2, 0},    // usI2cRdState
    {0x5502, 0, 2, 0},    // usMissingStopCount
    {0x5503, 0, 2, 0},    // usI2cWrState
    {0x5505, 0, 2, 0},    // usI2cPvlCmd
    {0x5506, 0, 2, 7},    // usPvlStateMachine: reading counter and status
    {0x5507, 0, 4, 4141}, // slPvlPosition
    {0x5511, 0, 2, 10},   // ssPvlSync0Map
    {0x5512, 0, 2, 0},    // usPvlStatus
    {0x5513, 0, 2, 0},    // usI2cWrState_LoopCount
    {0x5514, 0, 2, 0},    // usPvlWrError
    {0x5515, 0, 1, 0},    // ucReadRegStackPtr
    {0x5516, 0, 1, 0},    // ucI2cWrQuePop
    {0x5517, 0, 2, 0},    // usI2cRdState_LoopCount
    {0x5518, 0, 2, 0},    // usPvlRdError
    {0x5519, 0, 1, 9, Access::RO}, // multiturn flow: number of entries
    {0x5519, 1, 1, 0}, {0x5519, 2, 1, 0}, {0x5519, 3, 1, 0}, {0x5519, 4, 1, 0}, {0x5519, 5, 1, 0},
    {0x5519, 6, 1, 0}, {0x5519, 7, 1, 0}, {0x5519, 8, 1, 0}, {0x5519, 9, 1, 0x40},
    {0x551A, 0, 1, 5},    // ucPvlEncSyncState: reference known
    {0x551B, 0, 1, 0},    // ucCheckFailedCount
    {0x2840, 0, 1, 0},    // ucPvl_ControlByte
    {0x2841, 0, 1, 0},    // ucPvl_StatByte
    {0x5160, 0, 1, 10, Access::RO}, // encoder side of the mapping
    {0x5164, 0, 1, 1, Access::RO},
    {0x5164, 1, 1, 10, Access::RO},
    {0x2016, 0, 1, 1, Access::RO},
    {0x2016, 1, 2, 3600, Access::RO}, // external battery, mV
    {0x2017, 0, 2, 5000, Access::RO}, // supercapacitor, mV
};
const TextRow kPvlTexts[] = {
    {0x5002, 1, "SN0412345"},   // serial number
    {0x5003, 1, "PN-2301-77"},  // part number
};
// The state the firmware's I2C machine goes to on a command code.
struct CommandState {
    uint32_t code;
    uint32_t state;
};
const CommandState kCommandStates[] = {{1, 16}, {2, 9}, {11, 11}, {13, 11}};
} // namespace

int PvlSensor::subOf(int r)
{
    if (r == 0) return 0x12;
    if (r == 0x12) return 0x13;
    return r;
}

uint8_t PvlSensor::reg(int r) const { return static_cast<uint8_t>(drive().od().get(0x5500, subOf(r))); }

void PvlSensor::setReg(int r, uint8_t v) { drive().od().set(0x5500, subOf(r), v); }

uint8_t PvlSensor::ChipCrc(const uint8_t* bytes, int n)
{
    uint8_t crc = 0;
    for (int i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x2F) : static_cast<uint8_t>(crc << 1);
    }
    return static_cast<uint8_t>(crc ^ 0xFF);
}

void PvlSensor::setCounter(uint32_t c)
{
    for (int i = 0; i < 4; ++i) setReg(7 + i, static_cast<uint8_t>(c >> (8 * i)));
    uint8_t b[5];
    for (int i = 0; i < 5; ++i) b[i] = reg(7 + i);
    setReg(0x0C, ChipCrc(b, 5));
}

void PvlSensor::attach(SimDrive& d)
{
    AddRows(d, kPvl);
    AddRows(d, kPvlTexts);
    uint8_t a[6];
    for (int i = 0; i < 6; ++i) a[i] = reg(i);
    setReg(0x06, ChipCrc(a, 6));
    setCounter(0x66);
    if (OdEntry* e = d.od().find(0x5505, 0)) {
        e->onWrite = [this](OdEntry& w) {
            const uint32_t code = w.u32();
            commands.push_back(code);
            for (const CommandState& c : kCommandStates)
                if (c.code == code) drive().od().set(0x5506, 0, c.state);
            return 0u;
        };
    }
    // The statusword's bit 8 tells that the absolute reference is lost, as long as the status
    // byte holds any of the bits C5h; after a scripted power-up the cycle's statusword is shown.
    if (OdEntry* sw = d.od().find(0x6041, 0)) {
        std::function<void(OdEntry&)> before = sw->onRead;
        sw->onRead = [this, before](OdEntry& e) {
            if (before) before(e);
            uint32_t v = overrideStatusword_ ? statusword_ : e.u32();
            if (drive().od().get(0x2841, 0) & 0xC5) v |= 0x100;
            e.setU32(v);
        };
    }
}

void PvlSensor::scriptCycle(double offAtMs, double onAtMs, const PvlCycle& values, std::vector<CanMsg> before,
                            bool emcy)
{
    script_.push_back(Scripted{offAtMs, onAtMs, values, std::move(before), emcy});
}

void PvlSensor::powerUp(const Scripted& s)
{
    ObjectDictionary& od = drive().od();
    const PvlCycle& v = s.values;
    // Values go only into objects the drive has (a test may have taken one away).
    const auto put = [&od](uint32_t index, int sub, uint32_t value) {
        if (OdEntry* e = od.find(index, sub)) e->setU32(value);
    };
    put(0x5507, 0, static_cast<uint32_t>(v.position));
    put(0x2841, 0, v.statByte);
    put(0x5500, subOf(0x10), v.reg10);
    put(0x5500, subOf(0x12), v.reg12);
    put(0x5512, 0, v.pvlStatus);
    put(0x551A, 0, v.syncState);
    put(0x5519, 9, v.flow);
    put(0x2016, 1, v.vextBat);
    put(0x2017, 0, v.vsc);
    overrideStatusword_ = true;
    statusword_ = v.statusword;
    ++powerUps;
    for (const CanMsg& m : s.before) drive().transmit(m);
    drive().setMode(NodeMode::Application); // sends the boot-up frame
    if (s.emcy) {
        CanMsg e;
        e.ID = 0x80 + drive().nodeId();
        e.LEN = 8;
        e.DATA[0] = 0x00;
        e.DATA[1] = 0x50; // device hardware
        e.DATA[2] = 0x01;
        drive().transmit(e);
    }
}

void PvlSensor::advance(double nowMs)
{
    while (!script_.empty()) {
        Scripted& s = script_.front();
        if (!s.off) {
            if (nowMs < s.offAtMs) return;
            s.off = true;
            drive().setMode(NodeMode::Off);
        }
        if (nowMs < s.onAtMs) return;
        const Scripted done = std::move(s);
        script_.pop_front();
        powerUp(done);
    }
}

double PvlSensor::msUntilNext(double nowMs) const
{
    if (script_.empty()) return -1;
    const Scripted& s = script_.front();
    const double due = s.off ? s.onAtMs : s.offAtMs;
    return due <= nowMs ? 0 : due - nowMs;
}

} // namespace sim
