// The simulated drive's non-volatile memory through SDO: one image behind the flash-word view
// (5301h) and the memory-space view (5303h), its sectors and designate words, the records of
// blocks 14 and 15, the views a unit preset exposes, and a store writing into the active sector.
#include "sdo_fixture.h"
#include "sim/memory/registermemory.h"
#include "sim/node/presets.h"
#include "sim/nvm/image.h"
#include "sim/setup.h"

namespace {

using sim::NvmImage;

struct SimNvm : SdoLink {
    NvmImage* image = nullptr;
    void SetUp() override
    {
        SdoLink::SetUp();
        sim::SetUpStandardDrive(drive);
        image = drive.find<NvmImage>();
        ASSERT_NE(image, nullptr);
    }
    uint32_t read(uint32_t index, int sub) { return static_cast<uint32_t>(link.SdoReadIndex(index, sub, false)); }
    void write(uint32_t index, int sub, int64_t v, int size) { link.SdoWriteIndex(index, sub, v, size, false); }
    uint32_t flashWord(uint32_t w)
    {
        write(0x5301, 1, w, 2);
        return read(0x5301, 2);
    }
    uint32_t memWord(uint32_t a)
    {
        write(0x5303, 1, a, 4);
        return read(0x5303, 3);
    }
    int state(uint32_t a)
    {
        write(0x5303, 1, a, 4);
        return static_cast<int>(read(0x5303, 5));
    }
    // The record's eight bytes through 5303h, as "b0 b1 ... b7" would be in memory.
    std::vector<uint8_t> record(uint32_t a)
    {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < 8; ++i) {
            write(0x5303, 1, a + i, 4);
            out.push_back(static_cast<uint8_t>(read(0x5303, 2)));
        }
        return out;
    }
    static uint32_t valueOf(const std::vector<uint8_t>& r) { return r[0] | r[1] << 8 | r[2] << 16 | uint32_t(r[3]) << 24; }
};

TEST_F(SimNvm, WordAndRecordViewsShowTheSameImage)
{
    // word 2000h + n is the byte pair at 100000h + 2n, in both sectors
    for (uint32_t n : {0x004u, 0x010u, 0x09Cu, 0x434u, 0xFFFu, 0x1434u, 0x1FFFu, 0x3FFFu}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(flashWord(0x2000 + n), memWord(0x100000 + 2 * n));
    }
    // a word written through one view reads back through the other
    write(0x5007, 0, 41730, 2);
    write(0x5301, 1, 0x2435, 2);
    write(0x5301, 2, 0x1234, 2);
    EXPECT_EQ(memWord(0x10086A), 0x1234u);
    write(0x5303, 1, 0x10286A, 4);
    write(0x5303, 3, 0xBEEF, 2);
    EXPECT_EQ(flashWord(0x3435), 0xBEEFu);
    write(0x5007, 0, 0, 2);
}

TEST_F(SimNvm, FactoryImageHasItsSidesAndBlocks)
{
    // designate words: sector 2 active (its record blank), sector 1 backup
    EXPECT_EQ(flashWord(0x3FFF), 0xFFFFu);
    EXPECT_EQ(state(0x103FF8), 0);
    EXPECT_EQ(flashWord(0x2FFF), 0xFF00u);
    EXPECT_NE(state(0x101FF8), 0);
    EXPECT_EQ(image->activeSector(), 2);
    // header, validity and parameter records hold good checksums in both sectors
    for (uint32_t sector : {0x100000u, 0x102000u})
        for (uint32_t nvm : {0x004u, 0x008u, 0x010u, 0x014u, 0x018u, 0x01Cu, 0x434u}) {
            SCOPED_TRACE(sector + 2 * nvm);
            EXPECT_EQ(state(sector + 2 * nvm), 3);
        }
    const std::vector<uint8_t> valid = record(0x100020);
    EXPECT_EQ(valid, (std::vector<uint8_t>{0xFF, 0, 0, 0, 0, 0, 0, 0x01})) << "reads 0100 0000 0000 00FF";
    // the active sector holds the value the drive powered up with, the backup the factory's
    EXPECT_EQ(valueOf(record(0x102000 + 2 * 0x434)), drive.od().get(0x6081, 0));
    EXPECT_EQ(valueOf(record(0x100000 + 2 * 0x434)), 0x0007D000u);
    // blocks 14 and 15: indicator, maker signature, block 15 active
    struct Case {
        uint32_t at;
        const char* text;
    };
    const Case texts[] = {{0x107000, "UPGRADE"}, {0x107800, "UG DONE"}, {0x107008, "KVTORB "}, {0x107808, "KVTORB "}};
    for (const Case& c : texts) {
        const std::vector<uint8_t> r = record(c.at);
        EXPECT_EQ(std::string(r.begin(), r.begin() + 7), c.text);
        EXPECT_EQ(state(c.at + 5), 3) << "good checksum";
    }
    EXPECT_EQ(state(0x107FF8), 0);
    EXPECT_EQ(memWord(0x1077FE), 0xFF00u);
}

TEST_F(SimNvm, StoreWritesTheActiveSectorOnly)
{
    struct Case {
        int activeSector;
        uint32_t written, untouched; // flash address of 6081h's record
    };
    const Case cases[] = {{2, 0x102868, 0x100868}, {1, 0x100868, 0x102868}};
    uint32_t velocity = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activeSector);
        image->setActiveSector(c.activeSector);
        image->setValueRecord(c.written, 1);
        image->setValueRecord(c.untouched, 2);
        image->setValueRecord(0x100000 + 2 * 0x010 + 0x2000 * (c.activeSector - 1), 0); // partition invalid
        write(0x6081, 0, ++velocity, 4);
        const long saves = image->saves;
        EXPECT_EQ(link.SdoWriteIndex(0x1010, 1, 0x65766173, 4, false), 0);
        EXPECT_EQ(image->saves, saves + 1);
        const std::vector<uint8_t> r = record(c.written);
        EXPECT_EQ(valueOf(r), velocity);
        EXPECT_EQ(r[4] | r[5] << 8, 0x6081) << "the object's index";
        EXPECT_EQ(state(c.written), 3);
        EXPECT_EQ(valueOf(record(c.untouched)), 2u);
        EXPECT_EQ(valueOf(record(0x100020 + 0x2000 * (c.activeSector - 1))), 0xFFu) << "partition valid again";
    }
    // a refused store writes nothing
    write(0x6081, 0, 99, 4);
    EXPECT_NE(link.SdoWriteIndex(0x1010, 1, 0x64616F6C, 4, false), 0);
    EXPECT_EQ(valueOf(record(0x100868)), velocity);
}

TEST_F(SimNvm, PresetsExposeTheViewOfTheirFamily)
{
    struct Case {
        sim::UnitModel model;
        bool words, records;
    };
    const Case cases[] = {{sim::UnitModel::ZRK_Closed_Loop, false, true},
                          {sim::UnitModel::WPL, false, true},
                          {sim::UnitModel::Hybrid, true, false},
                          {sim::UnitModel::Torvex, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        sim::ApplyPreset(drive, c.model);
        EXPECT_EQ(flashWord(0x2FFF) == 0xFF00u, c.words);
        EXPECT_EQ(memWord(0x101FFE) == 0xFF00u, c.records);
    }
    image->exposeViews(NvmImage::kBothViews);
    EXPECT_EQ(flashWord(0x2FFF), memWord(0x101FFE));
}

} // namespace
