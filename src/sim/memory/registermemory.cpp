#include "sim/memory/registermemory.h"

#include "sim/node/simdrive.h"
#include "sim/nvm/image.h"

namespace sim {

namespace {
// The hybrid control logic's registers after power-up (data space 2000h..20FFh): address, size,
// value (little-endian across `size` cells). Values chosen so that every decoder has work.
struct RegisterValue {
    uint32_t address;
    int size;
    uint32_t value;
};
const RegisterValue kHybridRegisters[] = {
    {0x2000, 1, 0x3F},       {0x2001, 1, 0x80},       {0x2002, 1, 0x10},       {0x2003, 1, 0x41}, // PWM, driver on
    {0x2004, 1, 0x40},       {0x2005, 1, 0x20},       {0x2006, 2, 0x0100},
    {0x2008, 4, 0x00001000}, {0x200C, 4, 0x00100000}, {0x2010, 4, 0x00000400}, {0x2014, 4, 0x00000800},
    {0x2018, 4, 0x00FFFF00}, // measured lead/lag, 22-bit signed
    {0x201C, 4, 0x00008000}, {0x2020, 1, 0x01},       {0x2021, 1, 0x00},       {0x2022, 2, 0x0064},
    {0x2023, 1, 0x00},       {0x2025, 1, 0xFF},       {0x203A, 1, 0x00},       {0x203B, 1, 0xFF},
    {0x203C, 1, 0x00},       {0x203D, 1, 0x00},
    {0x2042, 1, 0x91},       {0x2043, 1, 0x87},       {0x2044, 1, 0x0A},       {0x2045, 1, 0x05},
    {0x204F, 4, 0xFFFFFF9C}, {0x2053, 4, 1000},       {0x2057, 4, 1000},       {0x205B, 2, 1998},
    {0x205D, 1, 0x58},       {0x205E, 1, 0xF7},       {0x205F, 1, 0x30},       {0x2060, 1, 0x28},
    {0x2061, 2, 250},        {0x2063, 1, 0x71},       {0x2064, 2, 250},        {0x2066, 1, 0x90},
    {0x2067, 1, 0x00},       {0x2068, 1, 0x00},       {0x2069, 1, 10},         {0x206A, 2, 0xFFFE},
    {0x206C, 1, 170},        {0x206E, 1, 170},        {0x20FF, 1, 0x12},
};

// Power-up contents of the RAMs: a fixed pattern that differs from cell to cell.
uint8_t DataRamByte(uint32_t a) { return static_cast<uint8_t>(a * 3 + (a >> 8)); }
uint8_t MemRamByte(uint32_t a) { return static_cast<uint8_t>(a ^ (a >> 8) ^ 0x5A); }

// The access-code object and the register-window objects.
const ObjectRow kRegisterObjects[] = {
    {0x5007, 0, 2, 0},                      // device access code
    {0x5301, 0, 1, 2, Access::RO},          // flash window: number of entries
    {0x5301, 1, 2, 0},                      // flash word address
    {0x5301, 2, 2, 0xFFFF},                 // flash word
    {0x5302, 0, 1, 2, Access::RO},          // data-space window: number of entries
    {0x5302, 1, 2, 0},                      // data-space address
    {0x5302, 2, 1, 0},                      // data-space byte
    {0x5303, 0, 1, 5, Access::RO},          // memory window: number of entries
    {0x5303, 1, 4, 0},                      // memory address
    {0x5303, 2, 1, 0},                      // byte
    {0x5303, 3, 2, 0},                      // word, little-endian
    {0x5303, 4, 4, 0},                      // four bytes, little-endian
    {0x5303, 5, 1, 0, Access::RO},          // state of the non-volatile record
};
} // namespace

RegisterMemory::RegisterMemory()
{
    for (uint32_t a = kDataRamFirst; a <= kDataRamLast; ++a) data_[a] = DataRamByte(a);
    for (const RegisterValue& r : kHybridRegisters) setDataValue(r.address, r.value, r.size);
    flash_.fill(0xFFFF); // erased; the non-volatile memory's words come from its image
}

bool RegisterMemory::nvmWord(uint32_t w) const { return nvm_ && nvm_->wordsExposed() && NvmImage::holdsWord(w); }
bool RegisterMemory::nvmByte(uint32_t a) const { return nvm_ && nvm_->recordsExposed() && NvmImage::holdsByte(a); }

uint16_t RegisterMemory::flashWord(uint32_t w) const
{
    w &= 0xFFFF;
    return nvmWord(w) ? nvm_->word(NvmImage::byteOfWord(w)) : flash_[w];
}

void RegisterMemory::setFlashWord(uint32_t w, uint16_t v)
{
    w &= 0xFFFF;
    if (nvmWord(w)) nvm_->setWord(NvmImage::byteOfWord(w), v);
    else flash_[w] = v;
}

void RegisterMemory::setMemByte(uint32_t a, uint8_t v)
{
    if (nvmByte(a)) nvm_->setByte(a, v);
    else mem_[a] = v;
}

uint32_t RegisterMemory::dataValue(uint32_t address, int bytes) const
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | dataByte(address + i);
    return v;
}

void RegisterMemory::setDataValue(uint32_t address, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) setDataByte(address + i, static_cast<uint8_t>(value >> (8 * i)));
}

uint8_t RegisterMemory::memByte(uint32_t a) const
{
    if (nvmByte(a)) return nvm_->byte(a);
    if (auto it = mem_.find(a); it != mem_.end()) return it->second;
    if (a >= kMemRamFirst && a <= kMemRamLast) return MemRamByte(a);
    if (a >= kDataFlashFirst && a <= kDataFlashLast) return 0xFF;
    return 0;
}

int RegisterMemory::recordState(uint32_t address) const
{
    const uint32_t first = address & ~7u;
    bool blank = true;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint8_t b = memByte(first + i);
        blank = blank && b == 0xFF;
        sum = static_cast<uint8_t>(sum + b);
    }
    if (blank) return 0;
    return sum == 0 ? 3 : 1;
}

void RegisterMemory::writeData(uint32_t a, uint8_t v)
{
    if (auto rule = dataRules_.find(a); rule != dataRules_.end()) {
        rule->second(v);
        return;
    }
    switch (a) {
    case 0x2021: // velocity strobe: latches the velocity registers, the bit reads back clear
        if (v & 0x01) ++velocityStrobes;
        setDataByte(a, v & 0xFE);
        return;
    case 0x205D: // lead/lag strobe (bit 7) and clear (bit 2): both read back clear
        if (v & 0x80) ++leadLagStrobes;
        if (v & 0x04) {
            ++leadLagClears;
            setDataValue(0x2018, 0, 4);
        }
        setDataByte(a, v & 0x7B);
        return;
    case 0x206C: // encoder map: written here, read at 206Eh
        setDataByte(a, v);
        setDataByte(0x206E, v);
        return;
    case 0x2069: // stator table position: read-only
    case 0x206E:
        return;
    default: setDataByte(a, v); return;
    }
}

void RegisterMemory::writeMem(uint32_t a, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        const uint8_t b = static_cast<uint8_t>(value >> (8 * i));
        bool taken = false;
        for (const MemByteHook& hook : memHooks_)
            if ((taken = hook(a + static_cast<uint32_t>(i), b))) break;
        if (!taken) setMemByte(a + static_cast<uint32_t>(i), b);
    }
}

bool RegisterMemory::accessCodeHeld() const { return drive().od().get(0x5007, 0) == kDriveAccessCode; }

uint32_t RegisterMemory::latchOf(uint32_t object) const
{
    return object == 0x5301 ? flashLatch_ : object == 0x5302 ? dataLatch_ : memLatch_;
}

void RegisterMemory::attach(SimDrive& drive)
{
    AddRows(drive, kRegisterObjects);
    if (NvmImage* image = drive.find<NvmImage>()) nvm_ = image;
    ObjectDictionary& od = drive.od();

    od.find(0x5007, 0)->readGate = [this]() -> uint32_t {
        for (const LatchedCell& c : accessCodeReadFaults_)
            if (latchOf(c.object) == c.address) return Abort::General;
        return 0;
    };
    // sub 1: the address latches
    od.find(0x5301, 1)->onWrite = [this](OdEntry& e) { flashLatch_ = e.u32() & 0xFFFF; return 0u; };
    od.find(0x5302, 1)->onWrite = [this](OdEntry& e) { dataLatch_ = e.u32() & 0xFFFF; return 0u; };
    od.find(0x5303, 1)->onWrite = [this](OdEntry& e) { memLatch_ = e.u32(); return 0u; };

    // Every data write below is refused unless 5007h.0 holds the access code.
    OdEntry& flashValue = *od.find(0x5301, 2);
    flashValue.onRead = [this](OdEntry& e) { e.setU32(flashWord(flashLatch_)); };
    flashValue.onWrite = [this](OdEntry& e) -> uint32_t {
        if (!accessCodeHeld()) return ++refusedWrites, kAbortNoAccessCode;
        writes.push_back({0x5301, flashLatch_, e.u32(), 2});
        setFlashWord(flashLatch_, static_cast<uint16_t>(e.u32()));
        return 0u;
    };

    OdEntry& dataValueEntry = *od.find(0x5302, 2);
    dataValueEntry.onRead = [this](OdEntry& e) { e.setU32(dataByte(dataLatch_)); };
    dataValueEntry.onWrite = [this](OdEntry& e) -> uint32_t {
        if (!accessCodeHeld()) return ++refusedWrites, kAbortNoAccessCode;
        writes.push_back({0x5302, dataLatch_, e.u32(), 1});
        writeData(dataLatch_, static_cast<uint8_t>(e.u32()));
        return 0u;
    };

    // 5303h: sub 2 byte, sub 3 word, sub 4 four bytes (little-endian from the address), sub 5
    // the record state.
    for (int sub = 2; sub <= 4; ++sub) {
        const int bytes = sub == 2 ? 1 : sub == 3 ? 2 : 4;
        OdEntry& m = *od.find(0x5303, sub);
        m.onRead = [this, bytes](OdEntry& e) {
            uint32_t v = 0;
            for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | memByte(memLatch_ + i);
            e.setU32(v);
        };
        m.onWrite = [this, bytes](OdEntry& e) -> uint32_t {
            if (!accessCodeHeld()) return ++refusedWrites, kAbortNoAccessCode;
            writes.push_back({0x5303, memLatch_, e.u32(), bytes});
            writeMem(memLatch_, e.u32(), bytes);
            return 0u;
        };
    }
    od.find(0x5303, 5)->onRead = [this](OdEntry& e) { e.setU32(static_cast<uint32_t>(recordState(memLatch_))); };
}

} // namespace sim
