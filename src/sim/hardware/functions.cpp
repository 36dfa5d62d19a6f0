#include "sim/hardware/functions.h"

#include <cmath>

namespace sim {

namespace {
const ObjectRow kFunctions[] = {
    // analog in
    {0x2010, 0, 1, 3, Access::RO},
    {0x2010, 1, 2, 512, Access::RO}, // reading
    {0x2010, 2, 1, 0},               // input type: 5 V
    {0x2010, 3, 1, 4},               // filtering
    // supply voltages: aux power and main power in 0.1 V, battery limits in mV
    {0x2014, 0, 1, 3, Access::RO},
    {0x2014, 1, 2, 240, Access::RO},
    {0x2014, 2, 2, 100},
    {0x2014, 3, 2, 280},
    {0x2015, 0, 1, 3, Access::RO},
    {0x2015, 1, 2, 480, Access::RO},
    {0x2015, 2, 2, 100},
    {0x2015, 3, 2, 800},
    {0x2016, 2, 2, 3200},
    {0x2016, 3, 2, 6500},
    // board and bridge temperatures, degrees C
    {0x2018, 0, 1, 3, Access::RO},
    {0x2018, 1, 1, 35, Access::RO, -128, 127},
    {0x2018, 2, 1, 70, Access::RW, -50, 85},
    {0x2018, 3, 1, 85, Access::RW, -50, 85},
    {0x2019, 0, 1, 3, Access::RO},
    {0x2019, 1, 1, 41, Access::RO, -128, 127},
    {0x2019, 2, 1, 75, Access::RW, -50, 85},
    {0x2019, 3, 1, 85, Access::RW, -50, 85},
    // direction, auto-sync, step/direction outputs, capture in
    {0x2030, 0, 1, 0, Access::RW, -128, 127},
    {0x2031, 0, 1, 0x08},
    {0x2032, 0, 1, 2, Access::RO},
    {0x2032, 1, 1, 0x08},
    {0x2032, 2, 1, 3},
    {0x2033, 0, 1, 4, Access::RO},
    {0x2033, 1, 1, 0x01},
    {0x2033, 2, 1, 0x01},
    // 2033h.3, the filter code, comes with the motion objects
    {0x2033, 4, 4, 0xFFFFFB2E, Access::RO}, // -1234
    {0x2036, 0, 2, 100},                    // current reduction delay, ms
    {0x2037, 0, 2, 500},                    // bridge on to encoder settle, ms
    // trip out
    {0x2038, 0, 1, 4, Access::RO},
    {0x2038, 1, 2, 0x8003},
    {0x2038, 2, 4, 51200},
    {0x2038, 3, 4, 25600},
    {0x2038, 4, 1, 12},
    {0x2039, 0, 1, 2}, // encoder in filter
    // user variables and the option word
    {0x2401, 0, 1, 0},
    {0x2402, 0, 1, 4, Access::RO},
    {0x2402, 1, 4, 0},
    {0x2402, 2, 4, 4294967295u},
    {0x2402, 3, 4, 0},
    {0x2402, 4, 4, 0xFFFFFFFE},
    {0x2504, 0, 1, 0},
    // supercapacitor charger, new sub-indices
    {0x5519, 0x0A, 2, 25},    // step delta mV
    {0x5519, 0x0B, 2, 420},   // max minus min mV
    {0x5519, 0x0C, 2, 0x0102}, // charging modifications
    {0x5519, 0x0D, 4, 3000},  // on clock ms
    {0x5519, 0x0E, 4, 30000}, // off clock ms
    // hybrid control
    {0x2202, 0, 1, 0},    // bridge calibration method: HST
    {0x2203, 0, 1, 60},   // calibration current %
    {0x2701, 0, 1, 0x80}, // hybrid enabled
    {0x2702, 0, 1, 0xA2}, // variable current, bounds 1.3, make-up 2.5 MHz
    {0x2703, 0, 4, 2002}, // make-up period or speed
    {0x2704, 0, 1, 0},    // max torque speed
    {0x2708, 0, 1, 2},    // velocity filter
    {0x2710, 0, 2, 1000}, // locked rotor time ms
    {0x2740, 0, 1, 0},    // hybrid control byte
    {0x2741, 0, 1, 0x98, Access::RO}, // filtered status: calibrated, intervening, locked rotor
    {0x2742, 0, 1, 0x08, Access::RO}, // unfiltered status
    {0x2743, 0, 1, 0xFF},             // status filter
    {0x6087, 0, 4, 1000},             // torque slope, 0.1 %/s
};

// The charger's sub-indices of 5519h with the sizes and values the charger has.
struct ChargerSub {
    uint8_t sub;
    uint8_t size;
    uint32_t value;
};
const ChargerSub kCharger[] = {
    {1, 1, 1},      // state: charging
    {2, 2, 5400},   // charge max mV
    {3, 2, 5000},   // charge min mV
    {4, 4, 60000},  // max on time ms
    {5, 4, 120000}, // min off time ms
    {6, 4, 659802}, // total pulse-charge time ms
    {7, 2, 5420},   // supercap max mV
    {8, 2, 4980},   // supercap min mV
    {9, 2, 0x40},   // software flow bits
};
} // namespace

std::span<const ObjectRow> HardwareFunctionObjects() { return kFunctions; }

void HardwareFunctions::attach(SimDrive& d)
{
    AddRows(d, HardwareFunctionObjects());
    ObjectDictionary& od = d.od();
    // 5519h's first sub-indices are defined with the multiturn flow bytes; the charger gives them
    // its own widths and starting values.
    for (const ChargerSub& c : kCharger) {
        if (OdEntry* e = od.find(0x5519, c.sub)) {
            e->size = c.size;
            e->setU32(c.value);
        }
    }
    if (OdEntry* count = od.find(0x5519, 0)) count->setU32(0x0E);
    if (OdEntry* count = od.find(0x2016, 0)) count->setU32(3);
}

void HardwareFunctions::advance(double nowMs)
{
    if (lastMs_ < 0) lastMs_ = nowMs;
    const double dt = nowMs - lastMs_;
    lastMs_ = nowMs;
    ObjectDictionary& od = drive().od();
    if (dt <= 0 || !od.find(0x5519, 6) || (od.get(0x5519, 1) & 1) == 0) return;
    carryMs_ += dt * chargeDuty;
    const double whole = std::floor(carryMs_);
    carryMs_ -= whole;
    od.set(0x5519, 6, od.get(0x5519, 6) + static_cast<uint32_t>(whole));
}

} // namespace sim
