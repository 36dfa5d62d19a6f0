// The simulated drive's factory identity objects with their write counters, and its PDO objects
// with reception and remote requests, reached through SDO and frames as a program reaches them.
#include "fixture.h"
#include "sim/cia301/pdo.h"
#include "sim/factory/identity.h"

namespace {

// The tests drive the simulated drive through the program's own link, over SDO and raw frames, and
// read the results back the same way. Where a test needs a starting state it writes the drive's
// object dictionary directly through od(), which skips the SDO checks under test. The base fixture
// is set up first, then the port is opened, so each test starts with a link ready to talk to the
// drive.
struct SimIdentityPdo : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        openPort();
    }
};

TEST_F(SimIdentityPdo, IdentityWritesNeedTheAccessCodeAndUseUpTheirCounter)
{
    Link& l = link();
    struct Case {
        uint32_t object;
        uint32_t counter;
    };
    // Each case holds an identity object and the number of writes its sub 2 grants at the start,
    // for example 3 for 5001h.
    for (const Case c : {Case{0x5001, 3}, Case{0x5002, 2}, Case{0x5003, 2}, Case{0x5004, 7}, Case{0x5005, 2}}) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(l.SdoReadIndex(c.object, 2, false), c.counter);
        // The pass before leaves 41730 in 5007h, so the code is cleared here; otherwise the write
        // that must be refused would go through.
        drive->od().set(0x5007, 0, 0);
        const bool text = c.object == 0x5002 || c.object == 0x5003 || c.object == 0x5005;
        auto write = [&](int n) {
            return text ? l.SdoWriteString(c.object, 1, QStringLiteral("T%1").arg(n))
                        : l.SdoWriteIndex(c.object, 1, n, 4, false);
        };
        EXPECT_NE(write(1), 0) << "refused without the access code";
        // A refused write must not use up the counter.
        EXPECT_EQ(l.SdoReadIndex(c.object, 2, false), c.counter);
        drive->od().set(0x5007, 0, 41730);
        // Values count down with the counter: 5001h takes 3, 2, 1, so the last one accepted is 1,
        // or T1 for a text object. The checks below rely on that, since the refused 99 must leave
        // it in place.
        for (uint32_t n = c.counter; n > 0; --n) EXPECT_EQ(write(static_cast<int>(n)), 0);
        EXPECT_EQ(l.SdoReadIndex(c.object, 2, false), 0);
        EXPECT_NE(write(99), 0) << "refused at 0";
        if (text) EXPECT_EQ(l.SdoReadString(c.object, 1, false), QStringLiteral("T1"));
        else EXPECT_EQ(l.SdoReadIndex(c.object, 1, false), 1);
        EXPECT_NE(l.SdoWriteIndex(c.object, 2, 5, 1, false), 0) << "the counter itself is read-only";
    }
}

TEST_F(SimIdentityPdo, PdoObjectsHaveTheirDefaults)
{
    Link& l = link();
    for (int n = 0; n < 4; ++n) {
        // With node 41h the second receive PDO (n = 1) gives 200h + 100h + 41h = 341h, the
        // identifier the reception test sends on.
        EXPECT_EQ(l.SdoReadIndex(0x1400 + n, 1, false), 0x200 + 0x100 * n + 0x41);
        EXPECT_EQ(l.SdoReadIndex(0x1800 + n, 1, false), 0x180 + 0x100 * n + 0x41);
        EXPECT_EQ(l.SdoReadIndex(0x1800 + n, 2, false), 255);
        // The value is of no interest; the read is made for the SdoReadOk it leaves behind.
        l.SdoReadIndex(0x1400 + n, 4, false);
        EXPECT_FALSE(l.SdoReadOk) << "sub 4 is absent";
        EXPECT_EQ(l.SdoReadIndex(0x1600 + n, 8, false), 0);
    }
    EXPECT_EQ(l.SdoReadIndex(0x1A00, 0, false), 1);
    // The mapping entry reads as index 6041h, sub 00h, length 10h, which is 16 bits.
    EXPECT_EQ(l.SdoReadIndex(0x1A00, 1, false), 0x60410010);
    EXPECT_NE(l.SdoWriteIndex(0x1600, 0, 9, 1, false), 0) << "at most 8 entries";
}

TEST_F(SimIdentityPdo, ReceivedPdoIsAppliedOnlyAtAValidCobIdWhileOperational)
{
    drive->od().set(0x1601, 0, 1);
    // One entry maps all 32 bits of 607Ah sub 0, so the four data bytes 78 56 34 12, low byte
    // first, become 12345678h.
    drive->od().set(0x1601, 1, 0x607A0020);
    auto* pdos = drive->find<sim::TransmitPdos>();
    const CanMsg frame = makeCanMsg(0x341, 4, {0x78, 0x56, 0x34, 0x12});
    link().CanWriteMsg(frame, false);
    link().SdoReadIndex(0x1000, 0, false); // lets the bus run
    EXPECT_EQ(drive->od().get(0x607A, 0), 0u) << "not operational";
    drive->setNmtState(sim::NmtState::Operational);
    link().CanWriteMsg(frame, false);
    link().SdoReadIndex(0x1000, 0, false);
    EXPECT_EQ(drive->od().get(0x607A, 0), 0x12345678u);
    EXPECT_EQ(pdos->rpdosApplied, 1);
    // Bit 31 marks the identifier as not valid while the low bits still say 341h. The frame after
    // it carries 1, so applying it by mistake would change 607Ah.
    drive->od().set(0x1401, 1, 0x80000341u); // switched off
    link().CanWriteMsg(makeCanMsg(0x341, 4, {1, 0, 0, 0}), false);
    link().SdoReadIndex(0x1000, 0, false);
    EXPECT_EQ(drive->od().get(0x607A, 0), 0x12345678u);
}

} // namespace

namespace {
TEST_F(SimIdentityPdo, DefaultCobIdsFollowTheNodeIdWrittenOnesStay)
{
    drive->od().set(0x1801, 1, 0x2A5); // set by hand: stays
    drive->setNodeId(0x22);
    // The link addresses the drive by its own copy of the node id, so it has to follow or the SDO
    // reads below would go to the old node.
    link().glbNodeId = 0x22;
    EXPECT_EQ(link().SdoReadIndex(0x1800, 1, false), 0x1A2);
    EXPECT_EQ(link().SdoReadIndex(0x1400, 1, false), 0x222);
    EXPECT_EQ(link().SdoReadIndex(0x1801, 1, false), 0x2A5);
}
} // namespace
