// The simulated node's network management: boot-up, node guarding, heartbeat, a stopped node.
#include <gtest/gtest.h>

#include "fixture.h"
#include "sim/simbus.h"

namespace {

// The order of the members matters: the bus takes the clock, and node refers to the drive the bus
// has made.
struct SimNode : ::testing::Test {
    FakeClock clock{36000.0, 0.0001};
    sim::SimBus bus{clock};
    sim::SimDrive& node = bus.addDrive(0x05);
    void SetUp() override { bus.CAN_Init(0x14, 0); }
    // Reads until the bus reports an empty queue, so a second call shows only the frames sent
    // since the first.
    std::vector<CanMsg> drain()
    {
        std::vector<CanMsg> out;
        CanMsg m;
        while (bus.CAN_Read(m) == 0) out.push_back(m);
        return out;
    }
    // NMT goes out on COB-ID 0 with two bytes, command then node id; target 0 addresses every
    // node.
    void nmt(int cmd, int target) { bus.CAN_Write(makeCanMsg(0, 2, {cmd, target})); }
};

TEST_F(SimNode, ResetsSendBootUpAndGuardingAnswersWithStateAndToggle)
{
    for (int cmd : {0x81, 0x82}) {
        // Started first, so that the reset has to bring the node back from operational for the
        // state check below to hold.
        nmt(0x01, 0);
        nmt(cmd, 0x05);
        auto frames = drain();
        ASSERT_EQ(frames.size(), 1u) << cmd;
        EXPECT_EQ(uint32_t{frames[0].ID}, 0x705u);
        EXPECT_EQ(frames[0].LEN, 1);
        EXPECT_EQ(frames[0].DATA[0], 0x00);
        EXPECT_EQ(node.nmtState(), sim::NmtState::PreOperational);
    }
    nmt(0x81, 0x06); // another node: nothing
    EXPECT_TRUE(drain().empty());

    CanMsg rtr = makeCanMsg(0x705, 0, {}, 1);
    bus.CAN_Write(rtr);
    nmt(0x01, 0x05);
    // Each answer flips bit 7, while the low seven bits hold the state: 0x80 | 0x05 = 0x85.
    bus.CAN_Write(rtr);
    auto frames = drain();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].DATA[0], 0x7F);        // pre-operational, toggle 0
    EXPECT_EQ(frames[1].DATA[0], 0x80 | 0x05); // operational, toggle 1
}

TEST_F(SimNode, StoppedNodeIgnoresSdoAndHeartbeatCarriesTheState)
{
    nmt(0x02, 0);
    bus.CAN_Write(makeCanMsg(0x605, 8, {0x40, 0x00, 0x10, 0}));
    EXPECT_TRUE(drain().empty());
    nmt(0x80, 0);
    bus.CAN_Write(makeCanMsg(0x605, 8, {0x40, 0x00, 0x10, 0}));
    auto frames = drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(uint32_t{frames[0].ID}, 0x585u);

    // A 50 ms period and a 120 ms step make a beat due while the node is stopped: stopping
    // silences SDO but not the heartbeat.
    node.od().set(0x1017, 0, 50);
    nmt(0x02, 0);
    clock.advance(0.120);
    frames = drain();
    ASSERT_FALSE(frames.empty());
    for (const CanMsg& m : frames) {
        EXPECT_EQ(uint32_t{m.ID}, 0x705u);
        EXPECT_EQ(m.DATA[0], 0x04); // stopped
    }
    EXPECT_GE(bus.msUntilInput(), 0);
    EXPECT_LE(bus.msUntilInput(), 50);
}

TEST_F(SimNode, ClosedOrWrongRateBusCarriesNothing)
{
    bus.busCode = 0x1C; // the node talks at 500 kbit/s
    bus.CAN_Init(0x14, 0);
    nmt(0x81, 0x05);
    EXPECT_TRUE(drain().empty());
    // Only the reset after this line may be heard; two frames would mean the earlier one had been
    // queued in spite of the rate.
    bus.CAN_Init(0x1C, 0);
    nmt(0x81, 0x05);
    EXPECT_EQ(drain().size(), 1u);
    bus.CAN_Close();
    CanMsg m;
    EXPECT_EQ(bus.CAN_Read(m), CanStatusBits::PORTCLOSED | CanStatusBits::QRCVEMPTY);
    EXPECT_EQ(bus.CAN_Write(m), CanStatusBits::PORTCLOSED);
    EXPECT_EQ(bus.CAN_Status(), CanStatusBits::PORTCLOSED);
}

} // namespace
