// The simulated drive's parameter store and restore and its reset command, through the link.
#include "sdo_fixture.h"
#include "sim/nvm/store.h"
#include "sim/reset/unitreset.h"
#include "sim/setup.h"

namespace {

struct SimStoreTest : SdoLink {
    void SetUp() override
    {
        SdoLink::SetUp();
        sim::SetUpStandardDrive(drive);
    }
    sim::ParameterStore& store() { return *drive.find<sim::ParameterStore>(); }
};

TEST_F(SimStoreTest, StoreAndRestoreTakeOnlyTheirSignatures)
{
    struct Case {
        uint32_t index;
        uint32_t value;
        bool accepted;
    } cases[] = {
        {0x1010, 0x65766173, true},  // "save"
        {0x1011, 0x64616F6C, true},  // "load"
        {0x1010, 0x64616F6C, false}, // the other signature
        {0x1011, 0x65766173, false},
        {0x1010, 0, false},
        {0x1011, 0x6C6F6164, false}, // "load" in the wrong byte order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const int stores = store().stores, restores = store().restores;
        const int result = link.SdoWriteIndex(c.index, 1, c.value, 4, false);
        EXPECT_EQ(result == 0, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(link.LastSdoReply.DATA[0], 0x80);
            EXPECT_EQ(link.LastSdoReply.DATA[7], 0x08); // 08000020h: cannot be stored
            EXPECT_EQ(link.LastSdoReply.DATA[4], 0x20);
        }
        EXPECT_EQ(store().stores - stores + store().restores - restores, c.accepted ? 1 : 0);
        EXPECT_EQ(link.SdoReadIndex(c.index, 1, false), 1.0) << "the capability reads back";
    }
}

TEST_F(SimStoreTest, StoreAnswersAfterItsLatency)
{
    store().storeLatencyMs = 80;
    const double took = msTaken([&] { EXPECT_EQ(link.SdoWriteIndex(0x1010, 1, 0x65766173, 4, false), 0); });
    EXPECT_GE(took, 80);
    EXPECT_LT(took, 90);
    EXPECT_GE(link.LastSdoWriteMs, 80);
    // A restore and other objects answer at once.
    EXPECT_LT(msTaken([&] { link.SdoWriteIndex(0x1011, 1, 0x64616F6C, 4, false); }), 5);
    // Longer than the write waits: no reply in time, the late reply is left on the bus.
    store().storeLatencyMs = 300;
    EXPECT_EQ(link.SdoWriteIndex(0x1010, 1, 0x65766173, 4, false), Link::kNoReplyWriteCode);
}

TEST_F(SimStoreTest, ResetCommandRestartsTheNodeAfterItsReply)
{
    drive.setNmtState(sim::NmtState::Operational);
    std::vector<CanMsg> fromDrive;
    bus.replyFilter = [&](CanMsg& m) {
        fromDrive.push_back(m);
        return true;
    };
    EXPECT_EQ(link.SdoWriteIndex(0x5300, 0, 1234, 2, false), 0);
    EXPECT_EQ(drive.find<sim::UnitReset>()->resets, 0) << "another value is no reset";
    EXPECT_EQ(link.SdoWriteIndex(0x5300, 0, 6103, 2, false), 0);
    link.pump().WaitForInput(5);
    bus.CAN_Status();
    EXPECT_EQ(drive.find<sim::UnitReset>()->resets, 1);
    ASSERT_GE(fromDrive.size(), 3u);
    EXPECT_EQ(uint32_t{fromDrive[fromDrive.size() - 2].ID}, 0x5C1u); // the write is answered first
    EXPECT_EQ(uint32_t{fromDrive.back().ID}, 0x741u);                // then the boot-up
    EXPECT_EQ(fromDrive.back().DATA[0], 0);
    EXPECT_EQ(drive.nmtState(), sim::NmtState::PreOperational);
}

TEST_F(SimStoreTest, ResetIntoTheBootLoaderIsNoApplicationReset)
{
    link.SdoWriteIndex(0x5300, 0, 6102, 2, false); // the application is to be left
    link.SdoWriteIndex(0x5300, 0, 6103, 2, false);
    link.pump().WaitForInput(5);
    bus.CAN_Status();
    EXPECT_EQ(drive.mode(), sim::NodeMode::BootLoader);
    drive.setMode(sim::NodeMode::Application); // the loader starts the application again
    link.pump().WaitForInput(5);
    bus.CAN_Status();
    EXPECT_EQ(drive.find<sim::UnitReset>()->resets, 0);
}

} // namespace
