#include "sim/ds301/errors.h"

#include "sim/node/simdrive.h"

namespace sim {

namespace {
const ObjectRow kErrorObjects[] = {
    {0x1003, 0, 1, 0},                          // number of errors: write 0 to clear
    {0x1003, 1, 4, 0, Access::RO}, {0x1003, 2, 4, 0, Access::RO}, {0x1003, 3, 4, 0, Access::RO},
    {0x1003, 4, 4, 0, Access::RO}, {0x1003, 5, 4, 0, Access::RO}, {0x1003, 6, 4, 0, Access::RO},
    {0x1003, 7, 4, 0, Access::RO}, {0x1003, 8, 4, 0, Access::RO},
    {0x1014, 0, 4, 0x80},                       // COB-ID EMCY: 80h + node id on attach
    {0x1015, 0, 2, 0},                          // EMCY inhibit time, 100 us
    {0x603F, 0, 2, 0, Access::RO},              // error code
    {0x6402, 0, 2, 9, Access::RO},              // motor type: micro-stepper
    {0x5008, 0, 1, 2, Access::RO},              // boot-loader version
    {0x5008, 1, 4, 5, Access::RO},              //   prefix
    {0x5008, 2, 4, 24, Access::RO},             //   suffix
    {0x5009, 0, 2, 3, Access::RO},              // NVM format
    {0x5010, 0, 1, 0},                          // test mode
    {0x5011, 0, 2, 500},                        // burn-in cycle time, ms
    {0x5012, 0, 4, 1000, Access::RW, -2147483648LL, 2147483647LL}, // burn-in move distance
    {0x5162, 0, 1, 2, Access::RO},              // valid data bits of the mapping runs
    {0x5162, 1, 1, 0xFF, Access::RO},           //   negative
    {0x5162, 2, 1, 0xFF, Access::RO},           //   positive
    {0x5163, 0, 1, 2, Access::RO},              // map averages x100
    {0x5163, 1, 2, 4000, Access::RO},           //   negative
    {0x5163, 2, 2, 4010, Access::RO},           //   positive
    {0x5164, 2, 1, 0x3C, Access::RO},           // SPI status: good, magnet strong enough
    {0x5165, 0, 2, 0, Access::RO},              // map value not stored
    {0x5510, 0, 2, 0, Access::RO},              // sync map value not stored
    {0x551C, 0, 1, 2, Access::RO},              // sums of squares of the mapping runs
    {0x551C, 1, 4, 1200, Access::RO},           //   negative
    {0x551C, 2, 4, 1300, Access::RO},           //   positive
    {0x5530, 0, 1, 2, Access::RO},              // Lattice connection test results
    {0x5530, 1, 4, 0, Access::RO},              //   walking 0
    {0x5530, 2, 4, 0, Access::RO},              //   walking 1
};
} // namespace

void ErrorHistory::attach(SimDrive& d)
{
    AddRows(d, kErrorObjects);
    ObjectDictionary& od = d.od();
    od.set(0x1014, 0, 0x80u + static_cast<uint32_t>(d.nodeId()));
    if (OdEntry* e = od.find(0x5164, 0); e && e->u32() < 2) e->setU32(2); // sub 2 added here
    if (OdEntry* e = od.find(0x1003, 0)) {
        e->onWrite = [this](OdEntry& w) -> uint32_t {
            if (w.u32() != 0) return Abort::ValueRange;
            for (int i = 1; i <= kFields; ++i) drive().od().set(0x1003, i, 0);
            return 0u;
        };
    }
    if (OdEntry* e = od.find(0x5010, 0)) {
        e->onWrite = [this](OdEntry& w) -> uint32_t {
            if (w.u32() == 40) {
                drive().od().set(0x5530, 1, walking0Result);
                drive().od().set(0x5530, 2, walking1Result);
            }
            return 0u;
        };
    }
}

void ErrorHistory::onReset()
{
    // The history is kept over a reset; the error register and code start clear.
    drive().od().set(0x1001, 0, 0);
    drive().od().set(0x603F, 0, 0);
}

void ErrorHistory::raise(uint32_t code, uint8_t registerBits)
{
    ObjectDictionary& od = drive().od();
    for (int i = kFields; i > 1; --i) od.set(0x1003, i, od.get(0x1003, i - 1));
    od.set(0x1003, 1, code);
    const uint32_t count = od.get(0x1003, 0);
    if (count < kFields) od.set(0x1003, 0, count + 1);
    const uint32_t reg = (od.get(0x1001, 0) | registerBits | 0x01) & 0xFF;
    od.set(0x1001, 0, reg);
    od.set(0x603F, 0, code & 0xFFFF);

    const uint32_t cobId = od.get(0x1014, 0);
    if ((cobId & 0x80000000u) || drive().nmtState() == NmtState::Stopped) return;
    CanMsg m;
    m.ID = cobId & 0x7FF;
    m.LEN = 8;
    m.DATA[0] = static_cast<uint8_t>(code);
    m.DATA[1] = static_cast<uint8_t>(code >> 8);
    m.DATA[2] = static_cast<uint8_t>(reg);
    m.DATA[3] = static_cast<uint8_t>(code >> 16);
    m.DATA[4] = static_cast<uint8_t>(code >> 24);
    drive().transmit(m);
    ++emcySent;
}

std::vector<uint32_t> ErrorHistory::history() const
{
    std::vector<uint32_t> out;
    const uint32_t n = drive().od().get(0x1003, 0);
    for (uint32_t i = 1; i <= n && i <= static_cast<uint32_t>(kFields); ++i) out.push_back(drive().od().get(0x1003, static_cast<int>(i)));
    return out;
}

} // namespace sim
