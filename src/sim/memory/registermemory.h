#pragma once
// The drive's memories behind its register-window objects: the flash as words (5301h), the data
// space with the hybrid control logic's registers and RAM (5302h), and the microcontroller's
// memory space (5303h). Every data write through these objects is refused unless the access-code
// object 5007h.0 holds the factory access code. The non-volatile memory (NvmImage) answers for
// its range of both the flash words and the memory space while its view is exposed.
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "sim/node/behaviour.h"

namespace sim {

class NvmImage;

constexpr uint32_t kDriveAccessCode = 41730;
// Abort code of a data write made without the access code.
constexpr uint32_t kAbortNoAccessCode = 0x08000020;

class RegisterMemory : public Behaviour {
public:
    RegisterMemory(); // the images as the drive holds them after power-up
    // Defines 5007h.0 and the register-window objects and hooks their reads and writes.
    void attach(SimDrive& drive) override;

    // --- the images, for the drive's own logic and for tests (no access code needed) ---
    uint8_t dataByte(uint32_t address) const { return data_[address & 0xFFFF]; }
    void setDataByte(uint32_t address, uint8_t v) { data_[address & 0xFFFF] = v; }
    // Little-endian value of `bytes` consecutive data-space cells.
    uint32_t dataValue(uint32_t address, int bytes) const;
    void setDataValue(uint32_t address, uint32_t value, int bytes);
    uint16_t flashWord(uint32_t wordAddress) const;
    void setFlashWord(uint32_t wordAddress, uint16_t v);
    uint8_t memByte(uint32_t address) const;
    void setMemByte(uint32_t address, uint8_t v);
    // State of the 8-byte non-volatile record holding `address`: 0 blank (all FFh), 3 its eight
    // bytes sum to 0 modulo 256 (the last is the checksum), 1 otherwise.
    int recordState(uint32_t address) const;
    // The non-volatile memory behind the views (set when both are on the drive).
    void setNvm(NvmImage* image) { nvm_ = image; }
    // Logic of other areas behind addresses of the memory space (peripheral registers): called for
    // each byte a data write through 5303h puts into memory; a hook that returns true has taken
    // the byte (and stored what reads back), else the byte is stored as written.
    using MemByteHook = std::function<bool(uint32_t address, uint8_t value)>;
    void hookMemWrites(MemByteHook hook) { memHooks_.push_back(std::move(hook)); }

    // A data-space register that acts on a write instead of storing the byte as it is: the
    // behaviours of the chips whose registers live there add these.
    void setDataWriteRule(uint32_t address, std::function<void(uint8_t)> rule)
    {
        dataRules_[address & 0xFFFF] = std::move(rule);
    }

    // A read of 5007h.0 is aborted while the address latch of `object` (5301h, 5302h or 5303h)
    // holds `address`: the save step of the access-code bracket fails for that one cell. Tests
    // set it; clearAccessCodeReadFaults() ends all.
    void failAccessCodeReadAt(uint32_t object, uint32_t address) { accessCodeReadFaults_.push_back({object, address}); }
    void clearAccessCodeReadFaults() { accessCodeReadFaults_.clear(); }

    // Data writes that reached a memory, in order (tests clear it).
    struct Write {
        uint32_t object;  // 5301h, 5302h or 5303h
        uint32_t address; // as latched in sub 1
        uint32_t value;
        int size;
    };
    std::vector<Write> writes;
    long refusedWrites = 0;   // data writes refused for want of the access code
    long velocityStrobes = 0; // bit 0 written to 2021h
    long leadLagStrobes = 0;  // bit 7 written to 205Dh
    long leadLagClears = 0;   // bit 2 written to 205Dh

    // Ranges of the dumps' memories (data) and the erased data flash of the memory space.
    static constexpr uint32_t kDataRamFirst = 0x1000, kDataRamLast = 0x1FFF;
    static constexpr uint32_t kMemRamFirst = 0x1000, kMemRamLast = 0x6FFF;
    static constexpr uint32_t kDataFlashFirst = 0xF1000, kDataFlashLast = 0xF2FFF;

private:
    void writeData(uint32_t address, uint8_t v); // a write through 5302h, with the logic's rules
    void writeMem(uint32_t address, uint32_t value, int bytes);

    std::array<uint8_t, 0x10000> data_{};
    std::array<uint16_t, 0x10000> flash_{};
    std::unordered_map<uint32_t, uint8_t> mem_; // bytes written or set; others read their region's fill
    std::unordered_map<uint32_t, std::function<void(uint8_t)>> dataRules_;
    std::vector<MemByteHook> memHooks_;
    uint32_t flashLatch_ = 0, dataLatch_ = 0, memLatch_ = 0;
    NvmImage* nvm_ = nullptr;
    bool nvmWord(uint32_t wordAddress) const;
    bool nvmByte(uint32_t address) const;
    bool accessCodeHeld() const;
    uint32_t latchOf(uint32_t object) const;
    struct LatchedCell {
        uint32_t object;
        uint32_t address;
    };
    std::vector<LatchedCell> accessCodeReadFaults_;
};

} // namespace sim
