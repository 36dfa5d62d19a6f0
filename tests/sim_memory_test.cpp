// The simulated drive's memories behind the register-window objects, through SDO as the program
// reaches them: the access-code gate, the address latches, the little-endian views of the memory
// space, the record states and the hybrid logic's register rules.
#include "register_fixture.h"

namespace {

// The tests reach the drive's memories through windows: sub 1 of an object takes an address, and
// the higher subs then read or write the data there. The helpers wrap the link's SDO calls, and
// code() sets the access code in 5007h that data writes depend on. Some tests also fill or inspect
// the memory directly through mem, to compare both sides of a window.
struct SimMemory : RegisterFixture {
    double read(uint32_t index, int sub) { return link().SdoReadIndex(index, sub, false); }
    int write(uint32_t index, int sub, int64_t v, int size) { return link().SdoWriteIndex(index, sub, v, size, false); }
    void code(int64_t v) { write(0x5007, 0, v, 2); }
};

TEST_F(SimMemory, DataWritesNeedTheAccessCode)
{
    struct Case {
        uint32_t object;
        int sub, size;
    };
    // Each case is an object, a data sub and its width in bytes; 5303h shows the same address as
    // 1, 2 and 4 bytes.
    const Case cases[] = {{0x5301, 2, 2}, {0x5302, 2, 1}, {0x5303, 2, 1}, {0x5303, 3, 2}, {0x5303, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.object << "." << c.sub);
        // The address is 4 bytes wide for 5303h and 2 for the others.
        write(c.object, 1, 0x1100, c.object == 0x5303 ? 4 : 2);
        const double before = read(c.object, c.sub);
        // One below the valid code, so the gate must compare the value and not merely find it
        // nonzero.
        code(41729);
        EXPECT_NE(write(c.object, c.sub, 0x12, c.size), 0) << "refused";
        EXPECT_EQ(read(c.object, c.sub), before);
        code(41730);
        EXPECT_EQ(write(c.object, c.sub, 0x12, c.size), 0);
        EXPECT_EQ(read(c.object, c.sub), 0x12);
        code(0);
    }
    // One refused write for each of the five cases; the accepted ones don't count.
    EXPECT_EQ(mem->refusedWrites, 5);
}

TEST_F(SimMemory, MemorySpaceViewsRecordStatesAndErasedFlash)
{
    // Fills 2000h to 2003h with 11h, 22h, 33h, 44h, so the 16-bit view is 2211h and the 32-bit
    // view 44332211h.
    for (uint32_t i = 0; i < 4; ++i) mem->setMemByte(0x2000 + i, static_cast<uint8_t>(0x11 * (i + 1)));
    write(0x5303, 1, 0x2000, 4);
    EXPECT_EQ(read(0x5303, 2), 0x11);
    EXPECT_EQ(read(0x5303, 3), 0x2211);
    EXPECT_EQ(read(0x5303, 4), 0x44332211);

    const uint32_t rec = sim::RegisterMemory::kDataFlashFirst;
    // The address points into the middle of an 8-byte record, yet sub 5 reports on the whole
    // record from its first byte.
    write(0x5303, 1, rec + 3, 4);
    EXPECT_EQ(read(0x5303, 4), 0xFFFFFFFF) << "erased";
    EXPECT_EQ(read(0x5303, 5), 0) << "blank";
    // 1 to 7 add up to 28, and 28 + 228 = 256.
    const uint8_t good[8] = {1, 2, 3, 4, 5, 6, 7, 228}; // the eight bytes sum to 0 modulo 256
    for (uint32_t i = 0; i < 8; ++i) mem->setMemByte(rec + i, good[i]);
    EXPECT_EQ(read(0x5303, 5), 3) << "checksum good";
    // The sum is now 28 + 28 = 56, so the check fails.
    mem->setMemByte(rec + 7, 28);
    EXPECT_EQ(read(0x5303, 5), 1) << "not blank, checksum bad";

    write(0x5301, 1, 0x3000, 2);
    EXPECT_EQ(read(0x5301, 2), 0xFFFF);
}

TEST_F(SimMemory, HybridLogicRegisterRules)
{
    // Opens the gate first, or the writes below would be refused for the wrong reason.
    code(41730);
    write(0x5302, 1, 0x2069, 2);
    write(0x5302, 2, 99, 1);
    EXPECT_EQ(read(0x5302, 2), 10) << "stator table position is read-only";
    write(0x5302, 1, 0x2021, 2);
    // Of the two bits written, bit 0 is the strobe: it is counted and dropped, and bit 1 stays.
    write(0x5302, 2, 0x03, 1);
    EXPECT_EQ(read(0x5302, 2), 0x02) << "the strobe bit reads back clear";
    EXPECT_EQ(mem->velocityStrobes, 1);
    write(0x5302, 1, 0x205D, 2);
    write(0x5302, 2, 0x84, 1);
    EXPECT_EQ(mem->leadLagClears, 1);
    EXPECT_EQ(mem->dataValue(0x2018, 4), 0u) << "clear lead/lag";
    write(0x5302, 1, 0x206C, 2);
    write(0x5302, 2, 42, 1);
    write(0x5302, 1, 0x206E, 2);
    EXPECT_EQ(read(0x5302, 2), 42) << "the encoder map written at 206Ch reads at 206Eh";
}

} // namespace
