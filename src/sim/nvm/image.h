#pragma once
// The microcontroller's emulated non-volatile memory: one image of 32 KB of data flash
// (100000h..107FFFh, sixteen blocks of 800h bytes) behind two views of the register-window
// objects - 5301h sees flash word 2000h + n as the bytes 100000h + 2n (little-endian), 5303h sees
// the bytes themselves.
//
// Layout: sector 1 (blocks 0-3, 100000h..101FFFh) and sector 2 (blocks 4-7, 102000h..103FFFh)
// each hold a copy of the parameters. An NVM address n (a word address, 0..FFFh) lies at
// 100000h + 2n in sector 1 and 102000h + 2n in sector 2; NVM addresses x0, x4, x8, xC each name
// an 8-byte record whose eight bytes sum to 0 modulo 256 (the last byte is the checksum). The
// designate word, the top word of the record at NVM address FFCh, reads FFFFh (the record left
// blank) on the active side and FF00h on the backup side. Blocks 14 (107000h) and 15 (107800h)
// hold the upgrade indicator, the maker signature and the unit's identity records, with their own
// designate words at 1077FEh and 107FFEh. Parameter records hold the value little-endian in
// bytes 0-3, the object's index in bytes 4-5 and its sub-index in byte 6.
//
// A save (1010h) writes the stored objects' records and the partitions' validity records into the
// active sector. A unit preset exposes only the view of its family; a test may expose both.
#include <array>
#include <cstdint>
#include <span>

#include "sim/node/behaviour.h"

namespace sim {

enum class UnitModel;

class NvmImage : public Behaviour {
public:
    static constexpr uint32_t kFirst = 0x100000, kBytes = 0x8000;
    static constexpr uint32_t kSector1 = 0x100000, kSector2 = 0x102000, kSectorBytes = 0x2000;
    static constexpr uint32_t kBlock14 = 0x107000, kBlock15 = 0x107800, kBlockBytes = 0x800;
    // 5301h word address of NVM address 0 of sector 1 (sector 2 follows at 3000h).
    static constexpr uint32_t kFirstWord = 0x2000;
    static constexpr uint32_t kDesignateNvm = 0xFFC;      // NVM address of the designate record
    static constexpr uint32_t kBlockDesignate = 0x7F8;    // offset of a block's designate record
    static constexpr uint16_t kActive = 0xFFFF, kBackup = 0xFF00;

    enum Views { kWords = 1, kRecords = 2, kBothViews = 3 };

    NvmImage(); // the image as a unit leaves the factory
    void attach(SimDrive& drive) override;

    // --- the views -------------------------------------------------------------------------------
    void exposeViews(int views) { views_ = views; }
    bool wordsExposed() const { return views_ & kWords; }
    bool recordsExposed() const { return views_ & kRecords; }
    static bool holdsByte(uint32_t address) { return address >= kFirst && address < kFirst + kBytes; }
    static bool holdsWord(uint32_t word) { return word >= kFirstWord && word < kFirstWord + kBytes / 2; }
    static uint32_t byteOfWord(uint32_t word) { return kFirst + 2 * (word - kFirstWord); }

    // --- contents (no access code needed) ---------------------------------------------------
    uint8_t byte(uint32_t address) const { return bytes_[(address - kFirst) & (kBytes - 1)]; }
    void setByte(uint32_t address, uint8_t v) { bytes_[(address - kFirst) & (kBytes - 1)] = v; }
    uint16_t word(uint32_t address) const { return static_cast<uint16_t>(byte(address) | (byte(address + 1) << 8)); }
    void setWord(uint32_t address, uint16_t v);
    // 0 blank (all FFh), 3 its eight bytes sum to 0 modulo 256, 1 otherwise.
    int recordState(uint32_t address) const;
    // Writes seven data bytes and the checksum that makes the record's bytes sum to 0.
    void setRecord(uint32_t address, std::span<const uint8_t, 7> data);
    void setValueRecord(uint32_t address, uint32_t value, uint16_t index = 0, uint8_t sub = 0);
    void setTextRecord(uint32_t address, const char* text7);
    void eraseRecord(uint32_t address);
    // Flash address of an NVM address in sector 1 or 2.
    static uint32_t nvmAddress(int sector, uint32_t nvm) { return (sector == 1 ? kSector1 : kSector2) + 2 * nvm; }

    // Marks a sector (1 or 2) active and the other one backup, through their designate words.
    void setActiveSector(int sector);
    // The sector a save writes: the one whose designate word reads FFFFh (sector 2 first).
    int activeSector() const;
    void setDesignate(int sector, uint16_t word);
    uint16_t designate(int sector) const { return word(nvmAddress(sector, kDesignateNvm) + 6); }

    // Writes the records of the stored objects (their current values) and the validity records
    // into the active sector.
    void save();
    long saves = 0;

    // The objects a save stores: NVM address (sector-relative), object.
    struct StoredObject {
        uint16_t nvm;
        uint16_t index;
        uint8_t sub;
        uint32_t factoryValue; // the record before the unit's first save
    };
    static std::span<const StoredObject> StoredObjects();
    // NVM addresses of the validity records of the four partitions (Generic, Manufact, Device,
    // User) and the ranges of the partitions' records.
    struct Partition {
        const char* name;
        uint16_t validNvm;
        uint16_t firstNvm, lastNvm;
    };
    static std::span<const Partition> Partitions();

private:
    void writeSector(int sector, bool fromDrive);
    void writeBlock(uint32_t block, const char* indicator);
    std::array<uint8_t, kBytes> bytes_;
    int views_ = kBothViews;
};

// The view of the NVM that a unit of the model shows: records through 5303h for units of the
// ZRK and WPL family, words through 5301h for the others.
void ExposeNvmViewOf(SimDrive& drive, UnitModel model);

} // namespace sim
