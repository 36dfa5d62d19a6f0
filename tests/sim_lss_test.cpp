// The simulated bus with several nodes at rates of their own, foreign traffic, and the LSS slave.
#include <gtest/gtest.h>

#include "link/clock.h"
#include "sim/boot/bootloader.h"
#include "sim/boot/probe.h"
#include "sim/lss/lssslave.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "sim/simdrive.h"

namespace {

using sim::NodeMode;

// Nodes, foreign frames and the LSS slave share one simulated bus on a fake clock, so time passes
// under the tests' control. A test sends frames with send() and collects what came back with
// drain(), which first moves the clock on. The bus is opened at one bit timing code at a time, and
// the tests check which nodes are heard at it. SimLss builds on this fixture with one node that
// carries an LSS slave.
struct SimBusRates : ::testing::Test {
    FakeClock clock{36000.0, 0.0001};
    sim::SimBus bus{clock};

    std::vector<CanMsg> drain()
    {
        // These 50 ms let answers and periodic frames fall due before reading. Reading stops at
        // the first status other than 0, so a bus error gives an empty list just as silence does.
        clock.advance(0.05);
        std::vector<CanMsg> out;
        CanMsg m;
        while (bus.CAN_Read(m) == 0) out.push_back(m);
        return out;
    }
    // The frame is as long as the list, so a short request really goes out short.
    void send(uint32_t id, std::initializer_list<int> data) { bus.CAN_Write(makeCanMsg(id, static_cast<uint8_t>(data.size()), data)); }
};

TEST_F(SimBusRates, ResetCommunicationBootsEveryNodeAtTheOpenRate)
{
    sim::SimDrive& a = bus.addDrive(0x05);
    sim::SimDrive& b = bus.addDrive(0x1A);
    sim::SimDrive& c = bus.addDrive(0x30);
    a.setBitTimingCode(0x031C);
    b.setBitTimingCode(0x031C);
    c.setBitTimingCode(0x0014);
    struct Case {
        int listIndex;
        // A boot-up frame has the identifier 700h plus the node id, so 05h and 1Ah appear as 705h
        // and 71Ah. List entries 0 and 1 both reach the node at 0014h, entry 4 the two at 031Ch,
        // and entry 2 none.
        std::vector<uint32_t> ids;
    } cases[] = {{0, {0x730}}, {1, {0x730}}, {4, {0x705, 0x71A}}, {2, {}}};
    for (const Case& k : cases) {
        bus.CAN_Close();
        bus.CAN_Init(BaudIndexToCode(k.listIndex), 0);
        // Identifier 0 is network management: 82h resets communication, and node 0 addresses all
        // nodes.
        send(0, {0x82, 0x00});
        std::vector<uint32_t> ids;
        for (const CanMsg& m : drain()) {
            EXPECT_EQ(m.DATA[0], 0);
            ids.push_back(uint32_t{m.ID});
        }
        EXPECT_EQ(ids, k.ids) << k.listIndex;
    }
    // a node without a rate of its own talks at the bus's
    sim::SimDrive& d = bus.addDrive(0x40);
    // busCode is the rate that a node without its own one follows, so it must match the code the
    // port is opened with. The reset names node 40h alone, hence one frame.
    bus.busCode = 0x011C;
    bus.CAN_Init(0x011C, 0);
    send(0, {0x82, 0x40});
    ASSERT_EQ(drain().size(), 1u);
    (void)d;
}

TEST_F(SimBusRates, ForeignTrafficArrivesAtItsRateAndClashesAtOthers)
{
    bus.foreignTraffic = true;
    bus.foreignCode = 0x001C;
    bus.foreignId = 0x123;
    bus.foreignPeriodMs = 10;
    bus.CAN_Init(0x001C, 0);
    EXPECT_EQ(bus.CAN_Status(), 0u);
    const auto frames = drain();
    // At one frame every 10 ms, the 50 ms of drain() hold about five; four allows for where the
    // period starts.
    EXPECT_GE(frames.size(), 4u);
    for (const CanMsg& m : frames) EXPECT_EQ(uint32_t{m.ID}, 0x123u);
    bus.CAN_Close();
    bus.CAN_Init(0x0014, 0);
    EXPECT_EQ(bus.CAN_Status(), CanStatusBits::BUSHEAVY);
    CanMsg m;
    // Both the status and a read report the clash, and drain() therefore returns nothing.
    EXPECT_EQ(bus.CAN_Read(m), CanStatusBits::BUSHEAVY);
    EXPECT_TRUE(drain().empty());
    // The error goes with the traffic that caused it; the port need not be opened again.
    bus.foreignTraffic = false;
    EXPECT_EQ(bus.CAN_Status(), 0u);
}

TEST_F(SimBusRates, ALibraryMayRefuseToOpenAnOpenPort)
{
    bus.refuseInitWhileOpen = true;
    EXPECT_EQ(bus.CAN_Init(0x031C, 0), 0u);
    EXPECT_EQ(bus.CAN_Init(0x0014, 0), CanStatusBits::RESOURCE);
    // A refused open leaves the first rate in force.
    EXPECT_EQ(bus.openedCode(), 0x031C);
    bus.CAN_Close();
    EXPECT_EQ(bus.CAN_Init(0x0014, 0), 0u);
    EXPECT_EQ(bus.openedCode(), 0x0014);
}

struct SimLss : SimBusRates {
    // The node must be declared before the slave, which is added to it during initialisation.
    sim::SimDrive& node = bus.addDrive(0x41);
    sim::LssSlave& slave = node.add<sim::LssSlave>();
    void SetUp() override { bus.CAN_Init(0x0014, 0); }
    // The slave's answers since the last call.
    std::vector<CanMsg> answers()
    {
        std::vector<CanMsg> out;
        // Other frames, such as boot-ups, are read and dropped here, so they don't reach a later
        // call either.
        for (const CanMsg& m : drain())
            if (m.ID == sim::LssSlave::kSlaveId) out.push_back(m);
        return out;
    }
};

TEST_F(SimLss, InquiriesAndConfigurationAnswerOnlyInConfigurationState)
{
    send(0x7E5, {0x5A});
    // Neither an inquiry nor a configuration request is answered while the slave is still waiting.
    send(0x7E5, {0x11, 0x05});
    EXPECT_TRUE(answers().empty());
    send(0x7E5, {0x04, 0x01});
    EXPECT_TRUE(answers().empty()); // switching is not answered
    // The order matters: the accepted id 05h and rate index 4 come before the refused values, and
    // 17h stores last. Ids 0 and 80h are outside 1 to 7Fh and get error 1. Numbers come low byte
    // first, so 01 17 00 00 is 1701h.
    struct Case {
        std::vector<int> request;
        std::vector<int> answer;
    } cases[] = {
        {{0x5A}, {0x5A, 0x54, 0x4E, 0x56, 0x00}},
        {{0x5B}, {0x5B, 0x01, 0x17, 0x00, 0x00}},
        {{0x5E}, {0x5E, 0x41}},
        {{0x11, 0x05}, {0x11, 0x00}},
        {{0x11, 0x80}, {0x11, 0x01}},
        {{0x11, 0x00}, {0x11, 0x01}},
        {{0x13, 0x00, 0x04}, {0x13, 0x00}},
        {{0x13, 0x00, 0x01}, {0x13, 0x01}}, // 800K: not run
        {{0x13, 0x00, 0x09}, {0x13, 0x01}},
        {{0x13, 0x01, 0x00}, {0x13, 0x01}}, // only table 0
        {{0x17}, {0x17, 0x00}},
    };
    for (const Case& c : cases) {
        CanMsg m;
        m.ID = 0x7E5;
        m.LEN = 8;
        for (size_t i = 0; i < c.request.size(); ++i) m.DATA[i] = static_cast<uint8_t>(c.request[i]);
        bus.CAN_Write(m);
        const auto got = answers();
        ASSERT_EQ(got.size(), 1u) << c.request[0];
        EXPECT_EQ(got[0].LEN, 8);
        for (size_t i = 0; i < c.answer.size(); ++i) EXPECT_EQ(got[0].DATA[i], c.answer[i]) << c.request[0] << " " << i;
    }
    // The refused requests after the accepted ones did not replace them: id 05h and index 4, which
    // is 031Ch, were stored.
    EXPECT_EQ(slave.storedNodeId(), 0x05);
    EXPECT_EQ(slave.storedBitTimingCode(), 0x031C);
}

TEST_F(SimLss, SelectiveSwitchNeedsAllFourFieldsInOrder)
{
    // Sends one 32-bit identity field after the command byte, low byte first: 12345678h would go
    // out as 78 56 34 12.
    auto field = [&](int cmd, uint32_t v) {
        send(0x7E5, {cmd, static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                     static_cast<int>(v >> 24), 0, 0, 0});
    };
    field(0x40, slave.vendorId);
    field(0x41, slave.productCode);
    // One wrong field spoils the whole sequence, even though the serial number after it matches.
    // The second try starts again from the vendor.
    field(0x42, slave.revision + 1);
    field(0x43, slave.serial);
    EXPECT_TRUE(answers().empty());
    EXPECT_FALSE(slave.configuring());
    field(0x40, slave.vendorId);
    field(0x41, slave.productCode);
    field(0x42, slave.revision);
    field(0x43, slave.serial);
    const auto got = answers();
    // The first three matching fields bring no answer; 44h comes once the fourth has matched.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].DATA[0], 0x44);
    EXPECT_TRUE(slave.configuring());
}

TEST_F(SimLss, NewIdActsOnResetCommunicationNewRateOnActivationOrPowerUp)
{
    send(0x7E5, {0x04, 0x01});
    send(0x7E5, {0x11, 0x22});
    send(0x7E5, {0x13, 0x00, 0x03});
    // Takes the two configuration answers off the bus so that only the boot-up frame remains to be
    // counted below.
    answers();
    // The accepted id is only pending; the node goes on as 41h until communication is reset.
    EXPECT_EQ(node.nodeId(), 0x41);
    send(0, {0x82, 0x00});
    auto frames = drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(uint32_t{frames[0].ID}, 0x722u);
    // activate bit timing: the node changes its rate after the switch delay
    send(0x7E5, {0x15, 20, 0});
    clock.advance(0.01);
    bus.CAN_Status();
    EXPECT_EQ(node.bitTimingCode(), 0);
    clock.advance(0.02);
    bus.CAN_Status();
    EXPECT_EQ(node.bitTimingCode(), 0x011C);
    // nothing stored: a power cycle keeps the node as it is
    slave.powerCycle();
    EXPECT_EQ(node.nodeId(), 0x22);
    EXPECT_EQ(node.mode(), NodeMode::Application);
}

TEST_F(SimLss, UnconfiguredUnitListensToLssOnly)
{
    slave.makeUnconfigured();
    send(0, {0x82, 0x00});
    // This is an SDO read of 1000h addressed to node 41h, which an application would answer.
    send(0x641, {0x40, 0x00, 0x10, 0x00});
    EXPECT_TRUE(drain().empty());
    send(0x7E5, {0x04, 0x01});
    send(0x7E5, {0x5E});
    auto got = answers();
    ASSERT_EQ(got.size(), 1u);
    // FFh stands for no node id configured.
    EXPECT_EQ(got[0].DATA[1], 0xFF);
    // without a configured id, back to waiting changes nothing
    send(0x7E5, {0x04, 0x00});
    EXPECT_EQ(node.mode(), NodeMode::LssOnly);
    send(0x7E5, {0x04, 0x01});
    send(0x7E5, {0x11, 0x07});
    answers();
    // Once an id is pending, leaving configuration state starts the application at once, with no
    // reset needed: the boot-up frame is 700h + 7.
    send(0x7E5, {0x04, 0x00});
    EXPECT_EQ(node.mode(), NodeMode::Application);
    EXPECT_EQ(node.nodeId(), 7);
    const auto frames = drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(uint32_t{frames[0].ID}, 0x707u);
    // a power cycle without a stored id: waiting for LSS again
    slave.powerCycle();
    EXPECT_EQ(node.mode(), NodeMode::LssOnly);
}

TEST_F(SimBusRates, LockedLoaderRefusesAStalledProbeOnly)
{
    sim::SimDrive& node = bus.addDrive(0x05);
    sim::SetUpStandardDrive(node);
    sim::BootLoader& loader = *sim::FindBootLoader(node);
    bus.CAN_Init(0x0014, 0);
    for (auto variant : {sim::BootLoader::Variant::Classic, sim::BootLoader::Variant::Specific}) {
        loader.variant = variant;
        loader.enter();
        drain();
        // With no step of its own the clock moves only by the advances below, so the gaps between
        // characters are exact.
        clock.setStep(0);
        // paced lines (10 ms a character) get no refusal
        for (char c : QByteArray(":ZumTo")) {
            // Gaps of 10 ms are still taken as a line being typed, whereas the lone colon further
            // down is refused within 14 + 50 = 64 ms.
            send(loader.rxId(), {c});
            clock.advance(0.010);
        }
        send(loader.rxId(), {'k'});
        send(loader.rxId(), {'\r'});
        EXPECT_TRUE(loader.unlocked());
        for (const CanMsg& m : drain()) EXPECT_NE(m.DATA[0], 0x15);
        // a probe that stalls is refused, once
        loader.enter();
        // Entering the loader again has started a new wait, so this colon opens a fresh probe
        // although the loader was unlocked just before.
        send(loader.rxId(), {':'});
        clock.advance(0.014);
        EXPECT_TRUE(drain().size() == 1u); // 50 ms later: the NAK
        send(loader.rxId(), {':'});
        EXPECT_TRUE(drain().empty());
        clock.setStep(0.0001);
    }
    // One refusal for each variant; the paced lines and the second colon added none.
    EXPECT_EQ(node.find<sim::BootProbeAnswer>()->answers, 2);
}

} // namespace
