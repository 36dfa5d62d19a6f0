// Bus detection on the simulated bus: the bit-rate scan with its boxes, the further tests for a
// unit in LSS state or in its boot loader, the help window's stop, "Scan Nodes", the LSS node
// set-up and the node-id window.
#include <algorithm>
#include <map>

#include "fixture.h"
#include "app/form16.h"
#include "app/indexgrid.h"
#include "sim/boot/bootloader.h"
#include "sim/lss/lssslave.h"
#include "upgrade/detect.h"
#include "upgrade/form31.h"

namespace {

// Bit-timing codes, one per bit rate. The simulated units are set with the same codes that the bus
// records in initCodes, so a test can compare directly which rate was opened and which rate a unit
// talks at.
constexpr uint16_t k1M = 0x0014, k500K = 0x001C, k250K = 0x011C, k125K = 0x031C, k100K = 0x432F, k50K = 0x472F,
                   k20K = 0x532F, k10K = 0x672F;
// Fastest rate first. A unit at 125K is therefore reached in the fourth pass, after 1M, 500K and
// 250K. The silent-bus test expects this order twice, for the scan itself and for the specific
// loader test.
const std::vector<uint16_t> kScanOrder = {k1M, k500K, k250K, k125K, k100K, k50K, k20K, k10K};

// Frames and lines handed to the trace.
struct TextTrace : TraceSink {
    std::vector<std::pair<QString, CanMsg>> frames;
    QStringList texts;
    QStringList order; // "F" for a frame, "T" for a text line
    // Keeps kind 0 alone, the kind that the LSS requests arrive with under the prefix ">> ".
    // Received frames come as kind 1 and would otherwise upset the frame counts and the order
    // list.
    void TraceCanMsg(int kind, const QString& prefix, const CanMsg& m, double) override
    {
        if (kind == 0) frames.push_back({prefix, m}), order << QStringLiteral("F");
    }
    void TraceText(int kind, const QString& text) override
    {
        if (kind == 0) texts << text, order << QStringLiteral("T");
    }
};

struct Detect : ProgramFixture {
    // The base set-up comes first because it provides the window and the drive used here. The
    // drive is put at 1M, the first rate of the scan, so a test that wants a later pass has to
    // change it. The last call discards frames sent so far.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        drive->setBitTimingCode(k1M);
        takeSent();
    }
    sim::LssSlave& slave() { return *drive->find<sim::LssSlave>(); }
    sim::BootLoader& loader() { return *sim::FindBootLoader(*drive); }
    Form16& help() { return app->forms.as<Form16>(16); }
    // Runs one whole detection: the click returns when the last box has been answered, so results
    // can be checked right after it. Clearing initCodes first keeps an earlier openPort() out of
    // the expected list of rates.
    void detect()
    {
        bus.initCodes.clear();
        ClickWidget(f1().CmdDetermineBaudAndNodeId);
    }
    // Frames sent on an identifier, per bit rate of the adapter.
    std::map<uint16_t, int> perRate(uint32_t idFrom, uint32_t idTo) const
    {
        std::map<uint16_t, int> n;
        // sent and sentCodes run in parallel: entry i of the second is the rate that was set when
        // frame i went out. A rate without matching frames gets no map entry, so comparing whole
        // maps also proves that the other rates stayed silent.
        for (size_t i = 0; i < bus.sent.size(); ++i)
            if (bus.sent[i].ID >= idFrom && bus.sent[i].ID <= idTo) ++n[bus.sentCodes[i]];
        return n;
    }
    QStringList boxes() const { return dialogs.shown; }
};

// --- the bit-rate scan ---

TEST_F(Detect, UnitAt1MIsFoundInTheFirstPassWithoutCyclingThePort)
{
    detect();
    // A single entry means that the scan stopped after the pass that heard the unit, and that the
    // port was not opened again for the results.
    EXPECT_EQ(bus.initCodes, std::vector<uint16_t>{k1M});
    ASSERT_EQ(boxes().size(), 4);
    // The first box is checked in three pieces because the measured time and the result of the
    // close are left open; the fixed text around them is what counts.
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("Bus Activity Detected and Message Received.\r\nDeltaTimeSec=")));
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral(",  retCanRead=0,  glbRetCanStatus=0,  retCanClose=")));
    EXPECT_TRUE(boxes()[0].endsWith(QStringLiteral(",  bRetCanStatus_AlwaysClean=True\r\ntMsg.ID=41h,  tMsg.LEN=1")));
    EXPECT_EQ(boxes()[1], QStringLiteral("Baud of 1M Detected!"));
    EXPECT_EQ(boxes()[2], QStringLiteral("NodeId(s) detected are 41h"));
    EXPECT_EQ(boxes()[3], QStringLiteral("Test Complete. Press OK and make appropiate settings."));
    for (const auto& b : dialogs.boxes) {
        EXPECT_EQ(b.buttons, MsgBoxButtons::OkOnly);
        EXPECT_TRUE(b.title.isEmpty());
    }
    // the reset-communication broadcast, untraced; the port is closed after the results
    const auto sent = takeSent();
    ASSERT_FALSE(sent.empty());
    // Identifier 0 carries the CANopen network command: 82h asks for a communication reset and
    // node byte 00h addresses all nodes, so units of unknown id react too.
    EXPECT_EQ(uint32_t{sent[0].ID}, 0u);
    EXPECT_EQ(sent[0].LEN, 2);
    EXPECT_EQ(sent[0].DATA[0], 0x82);
    EXPECT_EQ(sent[0].DATA[1], 0x00);
    EXPECT_FALSE(bus.isOpen());
    EXPECT_TRUE(help().isVisible());
    // the first progress line replaces the box's first text
    EXPECT_TRUE(help().helpText().startsWith(QStringLiteral("Checking Unit if in Application Mode  Baud of 1M  NodeId of ")))
        << help().helpText().toStdString();
}

TEST_F(Detect, UnitsAt125KAreFoundAfterTheFasterRatesAndListedByNode)
{
    // Both units must share one rate, because the scan ends with the first rate that hears
    // something; a second unit at another rate would not be listed.
    drive->setNodeId(0x05);
    drive->setBitTimingCode(k125K);
    sim::SimDrive& second = bus.addDrive(0x1A);
    sim::SetUpStandardDrive(second);
    second.setBitTimingCode(k125K);
    // a device at the same rate whose identifier has no node part
    bus.foreignTraffic = true;
    bus.foreignCode = k125K;
    bus.foreignId = 0x700;
    detect();
    EXPECT_EQ(bus.initCodes, (std::vector<uint16_t>{k1M, k500K, k250K, k125K}));
    ASSERT_EQ(boxes().size(), 4);
    EXPECT_EQ(boxes()[1], QStringLiteral("Baud of 125K Detected!"));
    EXPECT_EQ(boxes()[2], QStringLiteral("NodeId(s) detected are 05h 1Ah"));
    // one help line per pass, in the order of the rates
    const QString text = help().helpText();
    // Each position must lie behind the one before. A missing line gives -1, which is not greater
    // than the starting value either, so absence fails as well as wrong order.
    int at = -1;
    for (const char* rate : {"1M", "500K", "250K", "125K"}) {
        const int next = text.indexOf(QStringLiteral("Application Mode  Baud of ") + QString::fromLatin1(rate) + u' ');
        EXPECT_GT(next, at) << rate;
        at = next;
    }
    // 100K follows 125K in the scan order; its absence shows that no further pass was begun after
    // the hit.
    EXPECT_FALSE(text.contains(QStringLiteral("100K")));
}

TEST_F(Detect, OnlyANodelessFrameGivesNoNodeIds)
{
    // With the drive off, the foreign frame is the only traffic. A rate is then reported although
    // no node can be named.
    drive->setMode(sim::NodeMode::Off);
    bus.foreignTraffic = true;
    bus.foreignCode = k500K;
    bus.foreignId = 0x700;
    bus.foreignPeriodMs = 50;
    detect();
    ASSERT_GE(boxes().size(), 3);
    EXPECT_EQ(boxes()[1], QStringLiteral("Baud of 500K Detected!"));
    EXPECT_EQ(boxes()[2], QStringLiteral("No NodeIds Identified"));
}

TEST_F(Detect, SilentBusRunsTheFurtherTestsThenSaysNoBusActivity)
{
    drive->setBitTimingCode(0x7F7F); // 5K: never tried
    detect();
    std::vector<uint16_t> expected = kScanOrder;                        // the bit-rate scan
    expected.push_back(k1M);                                             // the LSS test
    // Indexes 0 and 1 both give the 1M code, so the nine indexes cover eight rates.
    for (int i = 0; i <= 8; ++i) expected.push_back(BaudIndexToCode(i)); // classic: 1M twice
    expected.insert(expected.end(), kScanOrder.begin(), kScanOrder.end()); // specific
    EXPECT_EQ(bus.initCodes, expected);
    ASSERT_GE(boxes().size(), 3);
    // The closing trio is compared first, then the total of three, which shows that none of the
    // three further tests put up a box of its own.
    EXPECT_EQ(boxes().mid(boxes().size() - 3),
              (QStringList{"No Bus activity detected.", "Cycle power to the unit to induce a BootUp Msg.",
                           "Then Re-Initiate the Test."}));
    EXPECT_EQ(boxes().size(), 3);
    // LSS: its two frames once; classic: four probes at each of 9 passes; specific: 4 x 127 a rate
    EXPECT_EQ(perRate(0x7E5, 0x7E5), (std::map<uint16_t, int>{{k1M, 2}}));
    std::map<uint16_t, int> classic;
    // Adding instead of assigning matters for 1M: it is passed twice and collects 4 + 4 = 8
    // probes, while the other rates have 4.
    for (int i = 0; i <= 8; ++i) classic[BaudIndexToCode(i)] += 4;
    EXPECT_EQ(perRate(0x7F8, 0x7F8), classic);
    // The range covers 600h plus node ids 1 to 127. Four probes for each node make 508 frames at
    // each of the eight rates when no loader answers.
    const auto specific = perRate(0x601, 0x67F);
    ASSERT_EQ(specific.size(), 8u);
    for (const auto& [code, n] : specific) EXPECT_EQ(n, 4 * 127) << code;
    // the main window's way of closing at the end
    EXPECT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Closed")));
    EXPECT_FALSE(bus.isOpen());
}

TEST_F(Detect, StatusErrorsGiveTheBusErrorPair)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimBus&)> fault;
    } cases[] = {
        {"status bit", [](sim::SimBus& b) { b.statusBits = CanStatusBits::BUSHEAVY; }},
        {"traffic at a foreign rate", [](sim::SimBus& b) { b.foreignTraffic = true; }},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the boxes and both faults of the previous round are
        // taken back first. Otherwise the second case would still run with BUSHEAVY set and prove
        // nothing about foreign traffic.
        dialogs.shown.clear();
        bus.statusBits = 0;
        bus.foreignTraffic = false;
        c.fault(bus);
        drive->setMode(sim::NodeMode::Off);
        detect();
        // The whole list is compared: after a bus error there must be no LSS or loader result and
        // no "No Bus activity" text behind the pair.
        EXPECT_EQ(boxes(), (QStringList{"Bus Error. Unable to detect baud. Probably CAN bus hardware issue.",
                                        "Check Bus Power and Connections."}))
            << c.name;
    }
}

TEST_F(Detect, ClosingTheHelpWindowEndsTheScanAfterThePass)
{
    drive->setMode(sim::NodeMode::Off);
    bool closed = false;
    // The hook runs inside the program's waiting loops, which is where a user's click would
    // arrive. Two entries in initCodes mean that the 500K pass is under way, and the flag keeps
    // the window from being closed a second time.
    pump.onDoEvents = [&] {
        if (!closed && bus.initCodes.size() == 2 && help().isVisible()) {
            closed = true;
            help().close();
        }
    };
    // a unit waiting for LSS ends the detection at the first further test
    sim::SimDrive& unit = bus.addDrive(0x10);
    unit.add<sim::LssSlave>().makeUnconfigured();
    unit.setBitTimingCode(k1M);
    detect();
    EXPECT_TRUE(closed);
    // 1M and 500K belong to the scan and the last 1M to the LSS test. The rates from 250K down are
    // skipped, but the further tests still run.
    EXPECT_EQ(bus.initCodes, (std::vector<uint16_t>{k1M, k500K, k1M}));
    EXPECT_EQ(boxes().size(), 2);
}

TEST_F(Detect, AnOpenPortIsClosedTheMainWindowsWayBeforeTheFirstPass)
{
    // A library that cannot open an open port would keep it at 125K through the 1M pass.
    drive->setBitTimingCode(k125K);
    // List position 4 opens the port at 125K, the drive's own rate. If it stayed open, the unit
    // would be heard during the first pass and the second box would name 1M.
    openPort(4);
    ASSERT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Initted")));
    // Makes the simulated library turn down an init on an open port, so the detection passes only
    // if it closes the port beforehand.
    bus.refuseInitWhileOpen = true;
    detect();
    ASSERT_GE(boxes().size(), 2);
    EXPECT_EQ(boxes()[1], QStringLiteral("Baud of 125K Detected!"));
    EXPECT_EQ(bus.initCodes, (std::vector<uint16_t>{k1M, k500K, k250K, k125K}));
    EXPECT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Closed")));
    EXPECT_FALSE(bus.isOpen());
}

TEST_F(Detect, WaitsRunAcrossMidnight)
{
    drive->setBitTimingCode(k250K);
    // Half a second before midnight, so the time of day falls back to zero during the first waits.
    // A wait that adds its length to the start time would then aim at a moment beyond 86400 that
    // the clock does not reach.
    clock.set(86400.0 - 0.5);
    const double start = clock.peekMonotonic();
    pump.onDoEvents = [&] {
        // The monotonic clock does not fall back, so it can measure a hang. After 600 simulated
        // seconds the program is told to close, and the check after detect() turns that into a
        // failure instead of an endless test.
        if (clock.peekMonotonic() - start > 600) pump.setProgramClosing(true); // a hang ends here
    };
    detect();
    EXPECT_FALSE(pump.programClosing());
    ASSERT_GE(boxes().size(), 2);
    EXPECT_EQ(boxes()[1], QStringLiteral("Baud of 250K Detected!"));
    // A small time of day shows that midnight really was crossed; without the crossing the clock
    // would still stand above 86399.
    EXPECT_LT(clock.peek(), 10.0); // a few seconds after midnight
}

TEST_F(Detect, CycleReadingIsSwitchedOffWithItsBox)
{
    openPort(0);
    // Detection and cycle reading both use the port, so the detection switches the reading off and
    // says so. That box comes first and moves the others by one: the rate is now in boxes()[2].
    f1().CheckMonitorSdo->setChecked(true);
    detect();
    EXPECT_FALSE(f1().CheckMonitorSdo->isChecked());
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes()[0],
              QStringLiteral("'Cycle reading of indexes' has been unchecked. Waiting for other test to complete."));
    EXPECT_EQ(boxes()[2], QStringLiteral("Baud of 1M Detected!"));
}

// --- the further tests ---

TEST_F(Detect, UnitInLssStateAt1M)
{
    slave().makeUnconfigured();
    detect();
    EXPECT_EQ(boxes(), (QStringList{"Bus Activity Detected, Unit is in\r\nLayer Setting Service Mode.",
                                    "Unit has no NodeId. Assign with LSS.\r\nOpen port with 1M baud, select a NodeId.\r\n"
                                    "Click Set NodeId to"}));
    std::vector<CanMsg> lssFrames;
    for (const CanMsg& m : bus.sent)
        if (m.ID == 0x7E5) lssFrames.push_back(m);
    // Exactly two requests in the whole detection: the LSS test opens 1M alone and ends with the
    // first answer.
    ASSERT_EQ(lssFrames.size(), 2u);
    EXPECT_EQ(lssFrames[0].LEN, 2);
    // 04h with 01h switches LSS units to the configuration state. The inquiry behind it is
    // answered in that state only, so the order of the two frames matters.
    EXPECT_EQ(lssFrames[0].DATA[0], 0x04);
    EXPECT_EQ(lssFrames[0].DATA[1], 0x01);
    EXPECT_EQ(lssFrames[1].LEN, 1);
    EXPECT_EQ(lssFrames[1].DATA[0], 0x5A);
    EXPECT_TRUE(help().helpText().contains(QStringLiteral("Checking Unit if in LSS Mode Test  Baud of 1M  NodeId of ")));
    EXPECT_FALSE(bus.isOpen());

    // Called once more on its own: done goes in as false and comes out true when a unit has
    // answered, which is how the caller knows that the remaining tests can be left out.
    bool done = false;
    detect::DetectLssMode(*app, done);
    EXPECT_TRUE(done);
}

TEST_F(Detect, ClassicLoaderAt125K)
{
    drive->setBitTimingCode(k125K);
    loader().enter();
    // The test function is called directly, without the scan, so the list has to be emptied here;
    // the detect() helper is not used.
    bus.initCodes.clear();
    bool done = false;
    detect::DetectBootModeClassic(*app, done);
    EXPECT_TRUE(done);
    // 1M appears twice because the first two baud indexes share it, and the passes end at 125K,
    // the fifth index.
    EXPECT_EQ(bus.initCodes, (std::vector<uint16_t>{k1M, k1M, k500K, k250K, k125K}));
    // the loader refuses the first probe once it has stalled: the refusal comes in the second's poll
    EXPECT_EQ(perRate(0x7F8, 0x7F8), (std::map<uint16_t, int>{{k1M, 8}, {k500K, 4}, {k250K, 4}, {k125K, 2}}));
    // A single-byte frame with 3Ah is the one probe the classic test may send at any rate.
    for (const CanMsg& m : bus.sent)
        if (m.ID == 0x7F8) { EXPECT_TRUE(m.LEN == 1 && m.DATA[0] == 0x3A); }
    EXPECT_EQ(boxes(), (QStringList{"Bus Activity Detected, Unit is in\r\nUpgrade Mode: Classic Method.",
                                    "Baud of 125K Detected!", "Must complete Upgrade of Unit."}));
    const QString steps = help().helpText();
    EXPECT_TRUE(steps.startsWith(QStringLiteral("  Upgrade Steps when in Boot Mode\r\n")));
    EXPECT_TRUE(steps.contains(QStringLiteral(" Identified\r\n") + QString(44, u'=') + QStringLiteral("\r\n")));
    EXPECT_TRUE(steps.contains(QStringLiteral("125K")));
    EXPECT_TRUE(steps.contains(QStringLiteral("Classic Method")));
    EXPECT_TRUE(steps.contains(QStringLiteral(" 13) ")));
    EXPECT_FALSE(bus.isOpen());
}

TEST_F(Detect, SpecificLoaderOfNode5)
{
    drive->setNodeId(5);
    loader().variant = sim::BootLoader::Variant::Specific;
    loader().enter();
    bool done = false;
    detect::DetectBootModeSpecific(*app, done);
    EXPECT_TRUE(done);
    // The identifiers are listed in sending order, which shows the path of the search: four probes
    // each for nodes 1 to 4, then node 5 answers during its second probe and nothing follows.
    std::vector<uint32_t> ids;
    for (const CanMsg& m : bus.sent) ids.push_back(uint32_t{m.ID});
    const std::vector<uint32_t> expected = {0x601, 0x601, 0x601, 0x601, 0x602, 0x602, 0x602, 0x602, 0x603,
                                            0x603, 0x603, 0x603, 0x604, 0x604, 0x604, 0x604, 0x605, 0x605};
    EXPECT_EQ(ids, expected);
    // The rate and the upgrade request share one box here, whereas the classic test shows them in
    // two.
    EXPECT_EQ(boxes(), (QStringList{"Bus Activity Detected, Unit is in\r\nUpgrade Mode: 05h Specific Method.",
                                    "Baud of 1M Detected!\r\nMust complete Upgrade of Unit."}));
    EXPECT_TRUE(help().helpText().contains(QStringLiteral("Specific Method")));
}

TEST_F(Detect, WholeDetectionFindsAClassicLoader)
{
    drive->setBitTimingCode(k50K);
    loader().enter();
    // The loader does not react to the bit-rate scan, so the detection has to go through all eight
    // rates and the LSS test before the classic test finds it at 50K.
    detect();
    ASSERT_EQ(boxes().size(), 3);
    EXPECT_EQ(boxes()[1], QStringLiteral("Baud of 50K Detected!"));
    EXPECT_EQ(perRate(0x7E5, 0x7E5).size(), 1u); // the LSS test ran before
    EXPECT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Closed")));
}

// --- scan nodes ---

TEST_F(Detect, ScanNodesSendsThreeUntracedReadsAndWaitsForNothing)
{
    openPort(0);
    auto* trace = new TextTrace;
    // The application takes ownership; the raw pointer is kept for reading and is valid as long as
    // this sink stays installed.
    app->installTraceSink(std::unique_ptr<TraceSink>(trace));
    link().glbNodeId = 0x41;
    takeSent();
    const double start = clock.peekMonotonic();
    ClickWidget(f1().CmdScanNodes);
    // Less than 50 ms of simulated time means that the click does not wait for a reply after any
    // of the three requests.
    EXPECT_LT(clock.peekMonotonic() - start, 0.05);
    const auto sent = takeSent();
    ASSERT_EQ(sent.size(), 3u);
    const int objects[3] = {0x6041, 0x6064, 0x6041};
    for (int i = 0; i < 3; ++i) {
        // 600h plus node 41h, the SDO request identifier of the node set above. 40h starts an
        // upload, and the index follows low byte first: 41h 60h is 6041h.
        EXPECT_EQ(uint32_t{sent[i].ID}, 0x641u);
        EXPECT_EQ(sent[i].DATA[0], 0x40);
        EXPECT_EQ(sent[i].DATA[1] | (sent[i].DATA[2] << 8), objects[i]);
        EXPECT_EQ(sent[i].DATA[3], 0);
    }
    EXPECT_TRUE(trace->frames.empty());
    EXPECT_EQ(bus.pending(), 3u); // the answers stay for the polling tick
}

// The scan's answers are ordinary frames: the polling tick traces them, and no SDO read of the
// refresh cycle takes one of them for its own reply, whether the click comes between two passes
// or inside a read of the cycle.
TEST_F(Detect, ScanNodesAnswersReachTheTraceAndNoCycleRead)
{
    enum class When { BetweenPasses, InsideTheVersionRead, CycleReadingOff };
    for (When when : {When::BetweenPasses, When::InsideTheVersionRead, When::CycleReadingOff}) {
        SCOPED_TRACE(static_cast<int>(when));
        openPort(0);
        auto* trace = new RecordingTrace;
        app->installTraceSink(std::unique_ptr<TraceSink>(trace));
        const bool cycle = when != When::CycleReadingOff;
        f1().CheckMonitorSdo->setChecked(cycle);
        takeSent();
        bool clicked = false;
        // The hook fires once the version read has sent its request and is waiting. The click then
        // puts three more requests on the bus, whose answers arrive mixed with the awaited reply.
        if (when == When::InsideTheVersionRead) {
            pump.onDoEvents = [&] {
                // clicked is tested first, so takeSent() is no longer called after the click.
                if (clicked || takeSent().empty()) return; // the cycle's first request is out
                clicked = true;
                ClickWidget(f1().CmdScanNodes);
            };
        } else {
            ClickWidget(f1().CmdScanNodes);
        }
        // Limits the refresh loop inside PollCanBus(), which would otherwise go on while cycle
        // reading is checked.
        app->maxPasses = 3;
        for (int tick = 0; tick < 3; ++tick) app->PollCanBus(); // without cycle reading, a frame a tick
        // The hook refers to clicked, which ends with this round, so it must be gone before the
        // next one.
        pump.onDoEvents = nullptr;
        for (int i = 0; i < f1().List1->count(); ++i)
            EXPECT_FALSE(f1().List1->item(i)->text().startsWith(QStringLiteral("Err=Mismatch")))
                << f1().List1->item(i)->text().toStdString();
        EXPECT_EQ(link().glbWrongIndexReply, 0);
        if (cycle) {
            // The version read is the one the click interrupts; the right text proves that it
            // waited for its own reply.
            EXPECT_EQ(app->st.glbVersion, QString::fromLatin1(drive->od().text(0x100A, 0)));
        }
        std::vector<int> answered;
        // 5C1h is 580h plus node 41h, the SDO reply identifier. Comparing the full list afterwards
        // also shows that the cycle's own replies are not traced as ordinary frames.
        for (const auto& e : trace->frames)
            if (e.kind == 1 && e.prefix == QStringLiteral("<< ") && e.msg.ID == 0x5C1)
                answered.push_back(e.msg.DATA[1] | (e.msg.DATA[2] << 8));
        EXPECT_EQ(answered, (std::vector<int>{0x6041, 0x6064, 0x6041}));
        // Puts the box and the port back so that the next round opens the port from the same
        // state.
        f1().CheckMonitorSdo->setChecked(false);
        f1().CAN_CloseKey->click();
    }
}

// --- Set Node Id To ---

struct SetNodeId : Detect {
    TextTrace* trace = nullptr;
    void SetUp() override
    {
        Detect::SetUp();
        trace = new TextTrace;
        app->installTraceSink(std::unique_ptr<TraceSink>(trace));
    }
    QStringList messages()
    {
        QStringList out;
        for (int i = 0; i < f1().List1->count(); ++i) out << f1().List1->item(i)->text();
        return out;
    }
    // Enters an id the way a user does. The field is emptied first because the typed keys would be
    // added to the text of an earlier case.
    void setNodeId(const QString& id, int listIndex)
    {
        f1().Text1LssNodeId->setText(QString());
        TypeKeys(f1().Text1LssNodeId, id);
        f1().ListBox1_BaudSelect->setCurrentRow(listIndex);
        ClickWidget(f1().Cmd1SetNodeId);
    }
};

TEST_F(SetNodeId, ConfiguresStoresAndTheUnitComesBackWithTheNewIdAndRate)
{
    openPort(0);
    takeSent();
    setNodeId(QStringLiteral("1A"), 4); // 125K
    const auto sent = takeSent();
    ASSERT_EQ(sent.size(), 5u);
    // The CANopen LSS sequence: switch to configuration, node id 1Ah, bit timing by table 0 and
    // index 4, store, back to waiting. The list row is sent unchanged as the table index. The
    // store must come before the switch back.
    const std::vector<std::vector<int>> expected = {{0x04, 1, 0}, {0x11, 0x1A, 0}, {0x13, 0, 4}, {0x17, 0, 0}, {0x04, 0, 0}};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(uint32_t{sent[i].ID}, 0x7E5u);
        EXPECT_EQ(sent[i].LEN, 8);
        for (int b = 0; b < 3; ++b) EXPECT_EQ(sent[i].DATA[b], expected[i][b]) << i << " " << b;
    }
    // comments then frames, as script lines
    ASSERT_EQ(trace->texts.size(), 5);
    for (const QString& t : trace->texts) EXPECT_TRUE(t.startsWith(QStringLiteral("' LSS "))) << t.toStdString();
    EXPECT_TRUE(trace->texts[1].endsWith(QStringLiteral("1Ah")));
    EXPECT_TRUE(trace->texts[2].contains(QStringLiteral("125K")));
    // Each comment line comes before its frame, so a script made from the trace reads in the right
    // order.
    EXPECT_EQ(trace->order.mid(0, 4), (QStringList{"T", "F", "T", "F"}));
    EXPECT_EQ(trace->frames[0].first, QStringLiteral(">> "));
    // the three answers in the message list
    const QStringList lines = messages();
    // Five requests but three lines: the two state switches are not answered, while setting the
    // id, setting the rate and storing are.
    ASSERT_EQ(lines.size(), 3);
    for (const QString& l : lines) EXPECT_TRUE(l.startsWith(QStringLiteral("LSS ")) && l.endsWith(QStringLiteral(", ok"))) << l.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("7E4h 11 00")));
    EXPECT_EQ(slave().storedNodeId(), 0x1A);
    EXPECT_EQ(slave().storedBitTimingCode(), k125K);
    // the node keeps talking as it did until it is powered up again
    EXPECT_EQ(drive->nodeId(), 0x41);
    // The power cycle makes the stored values the active ones. The detection that follows then
    // finds the unit purely by its traffic, at the new rate and under the new id.
    slave().powerCycle();
    EXPECT_EQ(drive->nodeId(), 0x1A);
    EXPECT_EQ(drive->bitTimingCode(), k125K);
    dialogs.shown.clear();
    detect();
    ASSERT_GE(boxes().size(), 3);
    EXPECT_EQ(boxes()[1], QStringLiteral("Baud of 125K Detected!"));
    EXPECT_EQ(boxes()[2], QStringLiteral("NodeId(s) detected are 1Ah"));
}

TEST_F(SetNodeId, AUnitWithoutNodeIdTakesItWhenBackToWaiting)
{
    slave().makeUnconfigured();
    openPort(0);
    setNodeId(QStringLiteral("5"), 0);
    // Unlike a unit that already has an id, this one starts up at once with id 5, without a power
    // cycle, when the last request sends it back to waiting.
    EXPECT_EQ(drive->mode(), sim::NodeMode::Application);
    EXPECT_EQ(drive->nodeId(), 5);
    // its boot-up came after the last request
    CanMsg m;
    // The loop reads the queue until it is empty. The boot-up may stand behind the LSS answers, so
    // a match is kept while later frames are read.
    bool bootUp = false;
    while (bus.CAN_Read(m) == 0) bootUp = bootUp || (m.ID == 0x705 && m.DATA[0] == 0);
    EXPECT_TRUE(bootUp);
}

TEST_F(SetNodeId, BadInputIsRefusedWithABoxAndSendsNothing)
{
    struct Case {
        const char* id;
        int listIndex;
        // In turn: no id, 80h above the highest id 7Fh, zero, a digit that is not hexadecimal, a
        // list row that is refused, and valid input on a closed port.
        bool open;
    } cases[] = {{"", 0, true}, {"80", 0, true}, {"0", 0, true}, {"G1", 0, true}, {"5", 9, true}, {"5", 0, false}};
    for (const Case& c : cases) {
        if (c.open) openPort(0);
        else f1().CAN_CloseKey->click();
        // Discards what opening or closing the port may have sent, so the later check sees the
        // click alone.
        takeSent();
        dialogs.shown.clear();
        setNodeId(QString::fromLatin1(c.id), c.listIndex);
        EXPECT_EQ(dialogs.shown.size(), 1) << c.id;
        EXPECT_TRUE(takeSent().empty()) << c.id;
    }
    EXPECT_EQ(slave().stores, 0);
}

TEST_F(SetNodeId, UnansweredRequestsAreReportedInTheMessageList)
{
    drive->setMode(sim::NodeMode::Off);
    openPort(0);
    setNodeId(QStringLiteral("22"), 2);
    const QStringList lines = messages();
    // The sequence is not cut short by the first missing answer: each of the three requests that
    // expect one gets its own line.
    ASSERT_EQ(lines.size(), 3);
    for (const QString& l : lines) EXPECT_TRUE(l.endsWith(QStringLiteral(": no answer"))) << l.toStdString();
}

// --- the node-id window ---

TEST_F(Detect, NodeIdWindowHasItsGridWithoutRows)
{
    openPort(0);
    ClickWidget(f1().windowButton(QStringLiteral("CmdNodeAndBaud")));
    ASSERT_TRUE(app->forms.exists(31));
    Form31& w = app->forms.as<Form31>(31);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("NodeId and Baud Sdo"));
    EXPECT_EQ(w.grid->rowCount(), 0);
    EXPECT_TRUE(w.grid->options().colourStep);
    EXPECT_TRUE(w.grid->options().readNeedsCycleReading);
    EXPECT_EQ(w.grid->options().subIndex, SubIndexForm::OneDecimal);
    takeSent();
    // A refresh of a grid without rows has nothing to read, so no request may reach the bus.
    app->RefreshWindow(31);
    EXPECT_TRUE(takeSent().empty());
    w.close();
    // Closing removes the window from the list of forms, so the reference w must not be used from
    // here on.
    EXPECT_FALSE(app->forms.exists(31));
}

} // namespace
