// The simulated node's make-up: behaviours found by type, frames dispatched by the node's mode,
// objects defined once from tables, the first transmit PDO, and the unit-model presets as the
// program sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/indexsupport.h"
#include "fixture.h"
#include "link/link.h"
#include "mainwin_helpers.h"
#include "sdo_fixture.h"
#include "sim/cia301/pdo.h"
#include "sim/cia402/cia402.h"
#include "sim/node/builderror.h"
#include "sim/node/presets.h"
#include "sim/simbus.h"

namespace {

using sim::NodeMode;

// Records what the node hands it; N only makes distinct types.
template <int N>
struct Recorder : sim::Behaviour {
    sim::ModeSet serves;
    std::vector<uint32_t> ids;
    int advances = 0;
    int resets = 0;
    // What receive() returns: true claims the frame, false leaves it for the behaviour added after
    // this one.
    bool take = true;
    explicit Recorder(sim::ModeSet m) : serves(m) {}
    sim::ModeSet modes() const override { return serves; }
    void advance(double) override { ++advances; }
    bool receive(const CanMsg& m, double) override
    {
        ids.push_back(uint32_t{m.ID}); // by value: the member is packed
        return take;
    }
    void onReset() override { ++resets; }
};

// Build errors reported while it lives, instead of failing the test.
struct BuildErrors {
    std::vector<std::string> seen;
    // The handler in force before, put back by the destructor. It is declared after seen, so the
    // list already exists when the new handler, which writes to it through this, is installed.
    sim::BuildErrorHandler old;
    BuildErrors() : old(sim::SetBuildErrorHandler([this](const std::string& w) { seen.push_back(w); })) {}
    ~BuildErrors() { sim::SetBuildErrorHandler(old); }
};

struct SimNodeBus : ::testing::Test {
    FakeClock clock{36000.0, 0.0001};
    sim::SimBus bus{clock};
    sim::SimDrive& node = bus.addDrive(0x05);
    void SetUp() override { bus.CAN_Init(0x14, 0); }
    std::vector<CanMsg> drain()
    {
        std::vector<CanMsg> out;
        CanMsg m;
        while (bus.CAN_Read(m) == 0) out.push_back(m);
        return out;
    }
    static std::vector<uint32_t> idsOf(const std::vector<CanMsg>& frames)
    {
        std::vector<uint32_t> out;
        for (const CanMsg& m : frames) out.push_back(uint32_t{m.ID});
        return out;
    }
};

TEST_F(SimNodeBus, BehavioursAreFoundByTypeAndAddedOnce)
{
    EXPECT_EQ(node.find<sim::Cia402Drive>(), nullptr);
    auto& a = node.add<Recorder<1>>(NodeMode::Application);
    auto& b = node.add<Recorder<2>>(NodeMode::BootLoader);
    EXPECT_EQ(node.find<Recorder<1>>(), &a);
    EXPECT_EQ(node.find<Recorder<2>>(), &b);
    EXPECT_EQ(node.find<sim::Cia402Drive>(), nullptr);

    // A second behaviour of a type is refused: the first stays and is the one found.
    BuildErrors errors;
    // The refused call still returns a usable reference, to the first instance, and its BootLoader
    // argument is dropped: serves keeps Application.
    auto& again = node.add<Recorder<1>>(NodeMode::BootLoader);
    EXPECT_EQ(&again, &a);
    EXPECT_EQ(errors.seen.size(), 1u);
    EXPECT_TRUE(a.serves.has(NodeMode::Application));

    sim::SetUpStandardDrive(node);
    EXPECT_NE(node.find<sim::Cia402Drive>(), nullptr);
    EXPECT_NE(node.find<sim::TransmitPdos>(), nullptr);
    EXPECT_EQ(errors.seen.size(), 1u) << "the standard drive defines each object once";
}

TEST_F(SimNodeBus, FramesGoWhereTheNodeModeSendsThem)
{
    const CanMsg frames[] = {
        makeCanMsg(0x605, 8, {0x40, 0x00, 0x10, 0}), // SDO read of 1000h
        makeCanMsg(0x705, 0, {}, 1),                 // guarding request
        makeCanMsg(0x000, 2, {0x01, 0x05}),          // NMT start
        makeCanMsg(0x7E5, 8, {0x04, 0x01}),          // layer-setting service
        makeCanMsg(0x7F8, 1, {0x0D}),                // boot loader
    };
    // In Application the node itself handles SDO, guarding and NMT, so only the last two frames
    // reach the behaviours. In BootLoader it handles none of them and all five are passed on; in
    // LssOnly just 0x7E5 gets through.
    struct Case {
        NodeMode mode;
        std::vector<uint32_t> answered;  // COB-IDs the node sends back
        std::vector<uint32_t> appSeen;   // frames reaching the application behaviour
        std::vector<uint32_t> otherSeen; // frames reaching the boot-loader / LSS behaviour
    } cases[] = {
        {NodeMode::Off, {}, {}, {}},
        {NodeMode::Application, {0x585, 0x705}, {0x7E5, 0x7F8}, {0x7E5, 0x7F8}},
        {NodeMode::BootLoader, {}, {}, {0x605, 0x705, 0x000, 0x7E5, 0x7F8}},
        {NodeMode::LssOnly, {}, {}, {0x7E5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Each case gets its own drive under the same node id, with fresh recorders. The fixture's
        // node has to be off, or two drives would answer for node 5.
        sim::SimDrive& d = bus.addDrive(0x05);
        auto& app = d.add<Recorder<1>>(NodeMode::Application);
        // app is added first and declines its frames; if it claimed them, other would not see
        // 0x7E5 and 0x7F8 in Application mode.
        app.take = false;
        auto& other = d.add<Recorder<2>>(NodeMode::Application | NodeMode::BootLoader | NodeMode::LssOnly);
        d.setMode(c.mode);
        node.setMode(NodeMode::Off);
        drain();
        // Forgets what the mode change and the drain may have counted, so the checks below see
        // only what happens from the writes on.
        app.advances = other.advances = 0;

        for (const CanMsg& m : frames) bus.CAN_Write(m);
        EXPECT_EQ(idsOf(drain()), c.answered);
        EXPECT_EQ(app.ids, c.appSeen);
        EXPECT_EQ(other.ids, c.otherSeen);
        EXPECT_EQ(app.advances > 0, c.mode == NodeMode::Application);
        EXPECT_EQ(other.advances > 0, c.mode != NodeMode::Off);

        // The heartbeat is the application's: no other mode sends it.
        d.od().set(0x1017, 0, 10);
        bus.CAN_Status();
        clock.advance(0.025);
        const auto beats = drain();
        EXPECT_EQ(beats.empty(), c.mode != NodeMode::Application);
        // A negative msUntilNext() means the drive has nothing scheduled, which is expected in
        // every mode but Application.
        EXPECT_EQ(d.msUntilNext(bus.nowMs()) >= 0, c.mode == NodeMode::Application);
        d.od().set(0x1017, 0, 0);
        d.setMode(NodeMode::Off); // out of the way of the next case
    }
}

TEST_F(SimNodeBus, StartingTheApplicationBootsAndResetsIt)
{
    sim::SetUpStandardDrive(node);
    auto& rec = node.add<Recorder<1>>(NodeMode::Application);
    auto& cia = *node.find<sim::Cia402Drive>();
    // 0x2B writes two bytes, here to 6040h. Controlword 0x06 leads from switch on disabled to
    // ready to switch on; 0x0F then passes through switched on to operation enabled in one write,
    // without a separate 0x07.
    bus.CAN_Write(makeCanMsg(0x605, 8, {0x2B, 0x40, 0x60, 0, 0x06}));
    bus.CAN_Write(makeCanMsg(0x605, 8, {0x2B, 0x40, 0x60, 0, 0x0F}));
    ASSERT_EQ(cia.state(), sim::Cia402Drive::State::OperationEnabled);
    drain();

    node.setMode(NodeMode::Off); // power off: silent
    bus.CAN_Write(makeCanMsg(0x605, 8, {0x40, 0x41, 0x60, 0}));
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(rec.resets, 0);

    // The start gives exactly one boot-up frame and one onReset(). The drive was enabled when the
    // power went, so SwitchOnDisabled shows that its old state is not carried over.
    node.setMode(NodeMode::Application); // power on
    const auto out = drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(uint32_t{out[0].ID}, 0x705u);
    EXPECT_EQ(out[0].DATA[0], 0x00);
    EXPECT_EQ(rec.resets, 1);
    EXPECT_EQ(cia.state(), sim::Cia402Drive::State::SwitchOnDisabled);
    EXPECT_EQ(node.nmtState(), sim::NmtState::PreOperational);
}

TEST_F(SimNodeBus, AnObjectIsDefinedOnce)
{
    BuildErrors errors;
    // The columns are index, subindex, size in bytes and value, then the access, which is
    // read-write when left out.
    const sim::ObjectRow rows[] = {
        {0x2100, 0, 2, 5},
        {0x2100, 0, 4, 7, sim::Access::RO}, // the same object again: refused
        {0x1017, 0, 4, 99},                 // the node's own heartbeat time: refused
    };
    // A refused row does not end the table: the third row is still tried and gives the second
    // error. The size, value and access of the first definition all stay, as the checks below
    // show.
    sim::AddRows(node, rows);
    ASSERT_EQ(errors.seen.size(), 2u);
    EXPECT_EQ(errors.seen[0], "object 2100h.0 is defined twice");
    EXPECT_EQ(errors.seen[1], "object 1017h.0 is defined twice");
    const sim::OdEntry* e = node.od().find(0x2100, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 2);
    EXPECT_EQ(e->u32(), 5u);
    EXPECT_EQ(e->access, sim::Access::RW);
    EXPECT_EQ(node.od().find(0x1017, 0)->size, 2);
    EXPECT_EQ(node.od().get(0x1017, 0), 0u);

    // Text rows follow the same rule: 100Ah already holds V7.23.4, so V1.0 is reported and
    // dropped.
    const sim::TextRow texts[] = {{0x100A, 0, "V1.0"}};
    sim::AddRows(node, texts);
    EXPECT_EQ(errors.seen.size(), 3u);
    EXPECT_EQ(node.od().text(0x100A, 0), QByteArray("V7.23.4"));

    // The heartbeat still works with the first definition.
    node.od().set(0x1017, 0, 20);
    bus.CAN_Status();
    // With a 20 ms period, 25 ms holds one beat; the next would be due at 40 ms.
    clock.advance(0.025);
    EXPECT_EQ(idsOf(drain()), std::vector<uint32_t>{0x705});
}

struct RangeLink : SdoLink {};

TEST_F(RangeLink, WritesOutsideARowsRangeAreAbortedAndChangeNothing)
{
    // The last two numbers are the lowest and highest value allowed. For 2111h the two bytes are
    // compared as a signed number: 0xFED4 is 65236 - 65536 = -300 and passes, 0xFED3 is -301 and
    // is refused.
    const sim::ObjectRow rows[] = {
        {0x2110, 0, 1, 50, sim::Access::RW, 0, 100},
        {0x2111, 0, 2, 0, sim::Access::RW, -300, 300},
    };
    sim::AddRows(drive, rows);
    struct Case {
        uint32_t index;
        int size;
        uint32_t value;
        bool accepted;
        // The object's value after the write. The rows share one drive, so a refused write expects
        // what the last accepted one left, and reordering the rows changes these values.
        uint32_t stored;
    } cases[] = {
        {0x2110, 1, 100, true, 100},
        {0x2110, 1, 101, false, 100},
        {0x2110, 1, 0, true, 0},
        {0x2111, 2, 0xFED4, true, 0xFED4}, // -300
        {0x2111, 2, 0xFED3, false, 0xFED4}, // -301
        {0x2111, 2, 301, false, 0xFED4},
        {0x2111, 2, 300, true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        link.SdoWriteIndex(c.index, 0, c.value, c.size, false);
        EXPECT_EQ(drive.od().get(c.index, 0), c.stored);
        // Command byte 0x80 marks an abort; bytes 4 to 7 then hold its code, lowest byte first.
        const bool aborted = (link.LastSdoReply.DATA[0] == 0x80);
        EXPECT_EQ(aborted, !c.accepted);
        if (aborted) {
            const uint32_t code = link.LastSdoReply.DATA[4] | (link.LastSdoReply.DATA[5] << 8) |
                                  (link.LastSdoReply.DATA[6] << 16) | (link.LastSdoReply.DATA[7] << 24);
            EXPECT_EQ(code, sim::Abort::ValueRange);
        }
    }
}

TEST_F(SimNodeBus, Tpdo1CarriesTheStatuswordOnEnteringOperational)
{
    sim::SetUpStandardDrive(node);
    auto nmt = [&](int cmd) { bus.CAN_Write(makeCanMsg(0, 2, {cmd, 0x05})); };
    // Walks the drive up one state per controlword: ready to switch on, switched on, operation
    // enabled.
    auto enable = [&] {
        for (int cw : {0x06, 0x07, 0x0F}) bus.CAN_Write(makeCanMsg(0x605, 8, {0x2B, 0x40, 0x60, 0, cw}));
    };

    nmt(0x01);
    auto out = drain();
    ASSERT_EQ(out.size(), 1u);
    // The first transmit PDO goes out on 0x180 plus the node id: 0x180 + 5 = 0x185.
    EXPECT_EQ(uint32_t{out[0].ID}, 0x185u);
    EXPECT_EQ(out[0].LEN, 2);
    EXPECT_EQ(out[0].DATA[0] | (out[0].DATA[1] << 8), node.od().read(0x6041, 0));
    // The mask 0x6F keeps the state bits and drops voltage enabled (bit 4) and warning (bit 7),
    // which are no part of the state.
    EXPECT_EQ(out[0].DATA[0] & 0x6F, 0x40); // switch on disabled

    nmt(0x01); // already operational: nothing new
    EXPECT_TRUE(drain().empty());

    // The statusword is read live when the PDO goes out.
    enable();
    // Throws away the replies to the three SDO writes, so that the counts below see only the PDO.
    drain();
    // Leaving operational for pre-operational (0x80) or stopped (0x02) makes the next start send
    // again. Neither command disables the drive, which is why both rounds expect 0x27.
    for (int cmd : {0x80, 0x02}) {
        nmt(cmd);
        nmt(0x01);
        out = drain();
        ASSERT_EQ(out.size(), 1u) << cmd;
        EXPECT_EQ(uint32_t{out[0].ID}, 0x185u);
        EXPECT_EQ(out[0].DATA[0] | (out[0].DATA[1] << 8), node.od().read(0x6041, 0));
        EXPECT_EQ(out[0].DATA[0] & 0x6F, 0x27); // operation enabled
    }

    // A reset goes through pre-operational; the next start sends again. A node without a
    // statusword has nothing mapped and sends nothing.
    nmt(0x81);
    nmt(0x01);
    EXPECT_EQ(idsOf(drain()), (std::vector<uint32_t>{0x705, 0x185}));
    sim::SimDrive& bare = bus.addDrive(0x06);
    bare.add<sim::TransmitPdos>();
    bus.CAN_Write(makeCanMsg(0, 2, {0x01, 0x06}));
    EXPECT_TRUE(drain().empty());
}

TEST_F(MainWindowFixture, OperationalButtonBringsTheFirstTransmitPdo)
{
    CanMsg m;
    // Empties the queue first, so that the one frame counted below comes from the click.
    while (bus.CAN_Read(m) == 0) {}
    f1().CmdNmt[2]->click(); // "Operational"
    std::vector<CanMsg> got;
    while (bus.CAN_Read(m) == 0) got.push_back(m);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(uint32_t{got[0].ID}, 0x1C1u);
    EXPECT_EQ(got[0].DATA[0] | (got[0].DATA[1] << 8), od(0x6041));
}

struct PresetCase {
    sim::UnitModel model;
    // The type the program should arrive at. It is kept apart from model because OldV5 has to be
    // taken for Hybrid.
    const char* unitType;
};

struct PresetTest : ProgramFixture, ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetTest, TheProgramTakesTheDriveForItsModel)
{
    const PresetCase& c = GetParam();
    // The preset goes in before the port opens, so the program's first reads already meet this
    // model.
    sim::ApplyPreset(*drive, c.model);
    f1().show();
    openPort();
    ClickWidget(f1().CheckMonitorSdo); // "Cycle Reading of Indexes"
    ASSERT_TRUE(f1().CheckMonitorSdo->isChecked());
    app->maxPasses = 2;
    app->PollCanBus();
    EXPECT_EQ(app->st.glbVersion, QString::fromLatin1(sim::PresetOf(c.model).version));
    EXPECT_EQ(app->st.glbUnitType, QString::fromLatin1(c.unitType));
    EXPECT_EQ(f1().Label8glbUnitType->text(), QStringLiteral(" UnitType ") + QString::fromLatin1(c.unitType));
    // The old firmware lacks the objects newer versions brought.
    EXPECT_EQ(IsIndexSupported(app->st, 0x6062, 0), c.model != sim::UnitModel::OldV5);
}

INSTANTIATE_TEST_SUITE_P(Models, PresetTest,
                         ::testing::Values(PresetCase{sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop"},
                                           PresetCase{sim::UnitModel::ZRK_Open_Loop, "ZRK_Open_Loop"},
                                           PresetCase{sim::UnitModel::WPL, "WPL"},
                                           PresetCase{sim::UnitModel::Hybrid, "Hybrid"},
                                           PresetCase{sim::UnitModel::Torvex, "Torvex"},
                                           PresetCase{sim::UnitModel::OldV5, "Hybrid"}));

TEST(SimPresets, EveryModelHasOnePreset)
{
    // The models are written out by hand: a new one has to be added here and to the values for
    // PresetTest, or neither test covers it.
    for (sim::UnitModel m : {sim::UnitModel::ZRK_Closed_Loop, sim::UnitModel::ZRK_Open_Loop, sim::UnitModel::WPL,
                             sim::UnitModel::Hybrid, sim::UnitModel::Torvex, sim::UnitModel::OldV5}) {
        int n = 0;
        // The comparison adds 1 for each match, so a missing preset gives 0 and a duplicate 2;
        // both fail.
        for (const sim::UnitPreset& p : sim::UnitPresets()) n += p.model == m;
        EXPECT_EQ(n, 1) << static_cast<int>(m);
    }
}

} // namespace
