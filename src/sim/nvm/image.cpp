/*
 * Keeps a drive's parameters as a byte-for-byte flash image. The constructor lays down factory
 * records; attach and each save then overwrite the active sector with values from the drive's
 * object dictionary. Value and text records go through setRecord, which adds the checksum, while
 * designate words are written bare over a blanked record. The active sector is not cached but read
 * back from those words. Objects must be in the dictionary before attach, as a missing one leaves
 * the factory record standing.
 */
#include "sim/nvm/image.h"

#include <cstring>

#include "sim/memory/registermemory.h"
#include "sim/node/presets.h"
#include "sim/node/simdrive.h"

namespace sim {

namespace {
using Stored = NvmImage::StoredObject;
// The objects a save stores, by partition. The factory value is the record of a new unit.
const Stored kStoredObjects[] = {
    // Generic (NVM 080h..27Ch)
    {0x080, 0x1005, 0, 0x00000080},
    {0x084, 0x100C, 0, 0},
    {0x088, 0x100D, 0, 0},
    {0x08C, 0x1017, 0, 0},
    {0x09C, 0x1400, 1, 0x00000200},
    // Manufact (280h..3FCh)
    {0x280, 0x5001, 1, 0x00FFFFFF},
    // Device (400h..4FCh)
    {0x400, 0x6060, 0, 0},
    {0x404, 0x607C, 0, 0},
    {0x408, 0x6098, 0, 35},
    {0x430, 0x6082, 0, 100},
    {0x434, 0x6081, 0, 0x0007D000},
    {0x438, 0x6083, 0, 100000},
    {0x43C, 0x6084, 0, 100000},
    {0x440, 0x6085, 0, 1000000},
    // User (500h..5FCh)
    {0x500, 0x6099, 1, 5000},
    {0x504, 0x6099, 2, 1000},
};

const NvmImage::Partition kPartitions[] = {
    {"Generic", 0x010, 0x080, 0x27C},
    {"Manufact", 0x014, 0x280, 0x3FC},
    {"Device", 0x018, 0x400, 0x4FC},
    {"User", 0x01C, 0x500, 0x5FC},
};

// Records of the header: format version, node id, bit-rate list index.
constexpr uint16_t kFormatVersionNvm = 0x004, kNodeIdNvm = 0x008, kBaudNvm = 0x00C;
constexpr uint32_t kFormatVersion = 3;
constexpr uint32_t kValidFlag = 0xFF; // "0100 0000 0000 00FF"

// Records of blocks 14 and 15 (offsets in the block).
constexpr uint32_t kIndicatorAt = 0x000, kMiscAt = 0x008, kOptionsAt = 0x010, kGenValidAt = 0x018,
                   kSerialAt = 0x020, kPartNumberAt = 0x040, kPwmAt = 0x070, kFpgaAt = 0x078, kPvlMapAt = 0x080;
const char kMakerSignature[] = "KVTORB ";
const char kSerialNumber[] = "VT2612A004170000000000000000"; // four records
const char kPartNumber[] = "ZRK23-CL-1204-B                           "; // six records
// Each record takes 7 characters and a checksum. writeBlock copies at fixed steps of 7, so a
// shorter string would be read past its end and a longer one cut off.
static_assert(sizeof kSerialNumber - 1 == 4 * 7 && sizeof kPartNumber - 1 == 6 * 7);
constexpr uint32_t kPwmSettings = 0x00200A10;
} // namespace

std::span<const NvmImage::StoredObject> NvmImage::StoredObjects() { return kStoredObjects; }
std::span<const NvmImage::Partition> NvmImage::Partitions() { return kPartitions; }

NvmImage::NvmImage()
{
    // bytes_ has no initialiser, so it is blanked first; whatever no record covers then reads as
    // erased flash.
    bytes_.fill(0xFF);
    writeSector(1, false);
    writeSector(2, false);
    setActiveSector(2);
    writeBlock(kBlock14, "UPGRADE");
    writeBlock(kBlock15, "UG DONE");
    eraseRecord(kBlock15 + kBlockDesignate);
    eraseRecord(kBlock14 + kBlockDesignate);
    // Only block 14 gets a backup word; the erased record of block 15 reads FFFFh, which marks it
    // active.
    setWord(kBlock14 + kBlockDesignate + 6, kBackup);
}

void NvmImage::attach(SimDrive& drive)
{
    if (RegisterMemory* m = drive.find<RegisterMemory>()) m->setNvm(this);
    // The active copy holds what the drive powered up with.
    writeSector(activeSector(), true);
    // Both blocks get the same values. save() does not touch them, so they keep what the
    // dictionary held at attach; a missing object leaves the value from writeBlock.
    for (uint32_t block : {kBlock14, kBlock15}) {
        OdEntry* options = drive.od().find(0x5001, 1);
        if (options) setValueRecord(block + kOptionsAt, options->u32(), 0x5001, 1);
        if (OdEntry* e = drive.od().find(0x5161, 0)) setValueRecord(block + kFpgaAt, e->u32(), 0x5161, 0);
        if (OdEntry* e = drive.od().find(0x5511, 0)) setValueRecord(block + kPvlMapAt, e->u32(), 0x5511, 0);
    }
}

void NvmImage::setWord(uint32_t address, uint16_t v)
{
    setByte(address, static_cast<uint8_t>(v));
    setByte(address + 1, static_cast<uint8_t>(v >> 8));
}

int NvmImage::recordState(uint32_t address) const
{
    const uint32_t first = address & ~7u;
    bool blank = true;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint8_t b = byte(first + i);
        blank = blank && b == 0xFF;
        sum = static_cast<uint8_t>(sum + b);
    }
    // Blank has to be tested before the sum: eight FFh bytes add up to 7F8h, whose low byte F8h
    // would give 1. A backup designate record (seven FFh and one 00h) does give 1, as it carries
    // no checksum.
    if (blank) return 0;
    return sum == 0 ? 3 : 1;
}

void NvmImage::setRecord(uint32_t address, std::span<const uint8_t, 7> data)
{
    const uint32_t first = address & ~7u;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < 7; ++i) {
        setByte(first + i, data[i]);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    // The cast turns 100h into 00h when the data already sums to 0.
    setByte(first + 7, static_cast<uint8_t>(0x100 - sum));
}

// For 6098h sub 0 with value 35 the data is 23 00 00 00 98 60 00; it sums to 11Bh, so the checksum
// is E5h.
void NvmImage::setValueRecord(uint32_t address, uint32_t value, uint16_t index, uint8_t sub)
{
    const uint8_t data[7] = {static_cast<uint8_t>(value),       static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24),
                             static_cast<uint8_t>(index),       static_cast<uint8_t>(index >> 8),
                             sub};
    setRecord(address, data);
}

// Copies exactly seven characters without a terminator, so text7 must have at least that many;
// shorter texts are padded with spaces by the caller.
void NvmImage::setTextRecord(uint32_t address, const char* text7)
{
    uint8_t data[7];
    std::memcpy(data, text7, 7);
    setRecord(address, data);
}

void NvmImage::eraseRecord(uint32_t address)
{
    for (uint32_t i = 0; i < 8; ++i) setByte((address & ~7u) + i, 0xFF);
}

void NvmImage::setDesignate(int sector, uint16_t w)
{
    const uint32_t at = nvmAddress(sector, kDesignateNvm);
    // Clearing the whole record first means that kActive leaves it fully blank. For sector 1 the
    // record is at 101FF8h and the word at 101FFEh.
    eraseRecord(at);
    setWord(at + 6, w);
}

void NvmImage::setActiveSector(int sector)
{
    setDesignate(sector, kActive);
    setDesignate(sector == 1 ? 2 : 1, kBackup);
}

int NvmImage::activeSector() const
{
    if (designate(2) == kActive) return 2;
    if (designate(1) == kActive) return 1;
    return 2; // neither marked: the dominant active side
}

void NvmImage::writeSector(int sector, bool fromDrive)
{
    // The constructor passes false because it has no drive to read from yet; drive() is called
    // only when values are wanted from it.
    SimDrive* d = fromDrive ? &drive() : nullptr;
    setValueRecord(nvmAddress(sector, kFormatVersionNvm), kFormatVersion);
    setValueRecord(nvmAddress(sector, kNodeIdNvm), d ? static_cast<uint32_t>(d->nodeId()) : 0x41);
    setValueRecord(nvmAddress(sector, kBaudNvm), 0);
    for (const StoredObject& s : kStoredObjects) {
        uint32_t value = s.factoryValue;
        if (d) {
            OdEntry* e = d->od().find(s.index, s.sub);
            if (!e) continue; // the firmware does not have it: the record stays as it was
            // read() rather than get(), so that a live value is refreshed first. The result is
            // zero-extended: a one-byte object holding -1 is stored as 000000FFh.
            value = d->od().read(s.index, s.sub);
        }
        setValueRecord(nvmAddress(sector, s.nvm), value, s.index, s.sub);
    }
    for (const Partition& p : kPartitions) setValueRecord(nvmAddress(sector, p.validNvm), kValidFlag);
}

void NvmImage::writeBlock(uint32_t block, const char* indicator)
{
    setTextRecord(block + kIndicatorAt, indicator);
    setTextRecord(block + kMiscAt, kMakerSignature);
    setValueRecord(block + kOptionsAt, 0x00FFFFFF, 0x5001, 1);
    setValueRecord(block + kGenValidAt, kValidFlag);
    // Text advances by 7 while flash advances by 8. The serial number fills 20h..3Fh and the part
    // number 40h..6Fh, ending right before kPwmAt.
    for (int i = 0; i < 4; ++i) setTextRecord(block + kSerialAt + 8 * i, kSerialNumber + 7 * i);
    for (int i = 0; i < 6; ++i) setTextRecord(block + kPartNumberAt + 8 * i, kPartNumber + 7 * i);
    setValueRecord(block + kPwmAt, kPwmSettings);
    setValueRecord(block + kFpgaAt, 250, 0x5161, 0);
    setValueRecord(block + kPvlMapAt, 10, 0x5511, 0);
}

void NvmImage::save()
{
    ++saves;
    const int sector = activeSector();
    // Rewrites both designate words, so exactly one sector is marked active even if neither or
    // both were before. The sector itself does not change: successive saves overwrite the same
    // copy.
    setActiveSector(sector);
    writeSector(sector, true);
}

void ExposeNvmViewOf(SimDrive& drive, UnitModel model)
{
    NvmImage* image = drive.find<NvmImage>();
    if (!image) return;
    const bool records = model == UnitModel::ZRK_Closed_Loop || model == UnitModel::ZRK_Open_Loop || model == UnitModel::WPL;
    image->exposeViews(records ? NvmImage::kRecords : NvmImage::kWords);
}

} // namespace sim
