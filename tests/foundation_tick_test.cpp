// Opening and closing the adapter from the main window, and the polling tick.
#include <gtest/gtest.h>

#include "app/start.h"
#include "fixture.h"
#include "trace/form22.h"
#include "upgrade/form3.h"

namespace {

CanMsg tickFrame(uint32_t id, int len, std::initializer_list<int> data = {})
{
    return makeCanMsg(id, static_cast<uint8_t>(len), data);
}

TEST_F(ProgramFixture, PortLabelFollowsOpenAndClose)
{
    f1().List1->addItem(QStringLiteral("old line"));
    f1().LabelCanStatus->setText(QStringLiteral("x"));
    openPort(2);
    EXPECT_EQ(f1().Label2->text(), QStringLiteral("Initted, 0, 500K"));
    EXPECT_TRUE(bus.isOpen());
    EXPECT_EQ(bus.openedCode(), 0x1C);
    EXPECT_EQ(f1().List1->count(), 0);
    EXPECT_EQ(f1().LabelCanStatus->text(), QString());

    // Opening again does not call CAN_Init; the label shows the status.
    bus.statusBits = 0x4;
    bus.initStatus = 77;
    f1().CAN_InitKey->click();
    EXPECT_EQ(f1().Label2->text(), QStringLiteral("Initted, 4"));
    bus.statusBits = 0;

    const double start = clock.peek();
    f1().CAN_CloseKey->click();
    EXPECT_EQ(f1().Label2->text(), QStringLiteral("Closed, 0"));
    EXPECT_FALSE(bus.isOpen());
    EXPECT_GT((clock.peek() - start) * 1000, 1000); // a little over one second
    EXPECT_LT((clock.peek() - start) * 1000, 1100);

    // Closing again leaves the adapter alone and shows its status.
    f1().CAN_CloseKey->click();
    EXPECT_EQ(f1().Label2->text(), QStringLiteral("Closed, 65536"));
}

TEST_F(ProgramFixture, FailedOpenCountsAsOpenAndNoSelectionOpensWithCodeZero)
{
    bus.initStatus = 0x2000;
    f1().ListBox1_BaudSelect->setCurrentRow(-1);
    f1().CAN_InitKey->click();
    EXPECT_EQ(f1().Label2->text(), QStringLiteral("Initted, 8192, "));
    EXPECT_EQ(bus.openedCode(), 0);
}

TEST_F(ProgramFixture, StatusAndVersionButtons)
{
    openPort();
    bus.statusBits = 0x10;
    f1().CAN_StatusKey->click();
    EXPECT_EQ(f1().LabelCanStatus->text(), QStringLiteral("10h = BUSOFF"));
    f1().CAN_VersionInfoKey->click();
    ASSERT_EQ(f1().List1->count(), 1);
    EXPECT_TRUE(f1().List1->item(0)->text().startsWith(QStringLiteral("Vantor simulated CAN adapter")));
}

TEST_F(ProgramFixture, ClosedTickResetsCountersAndReloadsTheNodeId)
{
    link().glbNoReplyTimeouts = 5;
    f1().LblNoReply->setText(QStringLiteral("5"));
    link().TxQueue.push(tickFrame(0x100, 0), 0);
    f1().Text1_NodeId->setText(QStringLiteral("7f"));
    EXPECT_FALSE(app->PollCanBus());
    EXPECT_FALSE(app->st.PollFoundClosed);
    EXPECT_EQ(link().glbNoReplyTimeouts, 0);
    EXPECT_EQ(f1().LblNoReply->text(), QStringLiteral("0"));
    EXPECT_TRUE(link().TxQueue.empty());
    EXPECT_EQ(link().glbNodeId, 0x7F);
    // A box that holds no hexadecimal number leaves the node id as it was.
    for (const char* text : {"", "xyz", "12 34"}) {
        f1().Text1_NodeId->setText(QString::fromLatin1(text));
        app->PollCanBus();
        EXPECT_EQ(link().glbNodeId, 0x7F) << text;
    }
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(f1().TextTimerDisplay->text(), QString()); // nothing shown while closed
}

TEST_F(ProgramFixture, OpenTickShowsStatusNodeAndQueues)
{
    openPort();
    app->st.glbUnitType = QStringLiteral("Hybrid");
    bus.statusBits = 0x4;
    app->PollCanBus();
    EXPECT_EQ(f1().Label8glbNodeId->text(), QStringLiteral(" for NodeId 41h"));
    EXPECT_EQ(f1().Label8glbUnitType->text(), QStringLiteral(" UnitType Hybrid"));
    EXPECT_EQ(f1().LabelCanStatus->text(), QStringLiteral("4h = BUSLIGHT"));
    EXPECT_FALSE(f1().TextTimerDisplay->text().isEmpty());
    EXPECT_EQ(f1().Text1SDOQueSize[0]->text(), QStringLiteral("0"));
    // windows 3, 9 and 22 exist (hidden) from the first open tick
    EXPECT_TRUE(app->forms.exists(3));
    EXPECT_TRUE(app->forms.exists(9));
    EXPECT_TRUE(app->forms.exists(22));
    EXPECT_FALSE(app->forms.isVisible(22));
}

TEST_F(ProgramFixture, SdoReplyArrivingInTheTickIsParkedAndShown)
{
    openPort();
    bus.inject(tickFrame(0x5C1, 8, {0x60}));
    bus.inject(tickFrame(0x181, 2));
    app->PollCanBus();
    EXPECT_EQ(f1().Text1SDOQueSize[1]->text(), QStringLiteral("1"));
    EXPECT_EQ(f1().Text1SDOQueSize[0]->text(), QStringLiteral("0"));
}

TEST_F(ProgramFixture, FullMiscQueueIsDrainedInOnePass)
{
    openPort();
    for (int i = 0; i < 15; ++i) link().MiscRxQueue.push(tickFrame(0x180 + i, 1), 0);
    app->PollCanBus();
    EXPECT_TRUE(link().MiscRxQueue.empty());
    EXPECT_EQ(f1().Text1MiscQueSize[0]->text(), f1().Text1MiscQueSize[1]->text());
}

TEST_F(ProgramFixture, UpgradeWindowTerminalTakesEveryDataByte)
{
    openPort();
    Form3& f3 = app->forms.as<Form3>(3);
    f3.show();
    bus.inject(tickFrame(0x7F9, 8, {'H', 'e', 'l', 'l', 'o', ' ', 13, 10}));
    bus.inject(tickFrame(0x7F9, 8, {'O', 'K', 0x07, 'a', 'b', 'c', 'd', 'e'}));
    bus.inject(tickFrame(0x7F9, 0));
    bus.inject(tickFrame(0x7F9, 2, {'Z', 'Z'}));
    app->PollCanBus();
    // one receive block: 16 bytes, ended by the frame without data bytes
    EXPECT_EQ(f3.RichTextBox1->toPlainText(), QStringLiteral("Hello \n\nOK<07>abcde"));
    EXPECT_EQ(bus.pending(), 1u);
    EXPECT_EQ(f3.Text1CanDongleStatus->text(), QStringLiteral("0h = ok"));
    EXPECT_TRUE(f3.Cmd3SetBaud500->isVisible());
    bus.statusBits = 0x10;
    app->PollCanBus();
    EXPECT_NE(f3.Text1CanDongleStatus->text(), QStringLiteral("0h = ok"));
    EXPECT_TRUE(f3.Cmd3SetBaud500->isVisible()) << "the adapter status does not show or hide the 500k button";

    // A record claiming more than 8 data bytes gives the terminal its 8 bytes, no more.
    f3.RichTextBox1->clear();
    bus.inject(tickFrame(0x7F9, 200, {'1', '2', '3', '4', '5', '6', '7', '8'}));
    app->PollCanBus();
    EXPECT_EQ(f3.RichTextBox1->toPlainText(), QStringLiteral("12345678"));
}

TEST_F(ProgramFixture, LoopTimeAcrossMidnightIsNeverNegative)
{
    openPort();
    clock.set(86400.0 - 0.010);
    app->PollCanBus();
    clock.set(0.005);
    app->PollCanBus();
    EXPECT_GE(app->st.LoopElapsedMs, 0);
    EXPECT_LT(app->st.LoopElapsedMs, 100);
    EXPECT_EQ(app->forms.as<Form22>(22).Text22ElapsedLoopTimeMs->text(), QString::number(app->st.LoopElapsedMs));
    EXPECT_GE(app->st.LoopMaxMs, app->st.LoopElapsedMs);
}

TEST_F(ProgramFixture, TxQueueFramesAreSent)
{
    openPort();
    link().TxQueue.push(tickFrame(0x201, 2, {1, 2}), 0);
    takeSent();
    app->PollCanBus();
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x201u);
}

TEST_F(ProgramFixture, EndToEndHeartbeatThroughTheMainLoop)
{
    app->Main(1); // the main window comes up
    EXPECT_TRUE(f1().isVisible());
    openPort();
    EXPECT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Initted")));
    drive->od().set(0x1017, 0, 100); // heartbeat every 100 ms
    RecordingTrace sink;
    link().setTraceSink(&sink);
    app->Main(400);
    std::vector<CanMsg> seen;
    for (const auto& e : sink.frames)
        if (e.kind == 1 && e.prefix == QStringLiteral("<< ")) seen.push_back(e.msg);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(uint32_t{seen[0].ID}, 0x741u);
    EXPECT_EQ(seen[0].DATA[0], 0x7F); // pre-operational
    link().setTraceSink(nullptr);
    f1().CAN_CloseKey->click();
    EXPECT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Closed")));
    // Closing the main window ends the loop.
    int pumps = 0;
    pump.onDoEvents = [&] {
        if (++pumps == 5) f1().close();
    };
    app->Main();
    EXPECT_FALSE(f1().isVisible());
    pump.onDoEvents = nullptr;
}

TEST(StartOptions, AdapterFromArgumentsOrEnvironment)
{
    auto o = ParseStartOptions({"vantor"}, {});
    EXPECT_TRUE(o.adapter.isEmpty());
    EXPECT_TRUE(o.error.isEmpty());
    o = ParseStartOptions({"vantor", "--adapter", "socketcan:can0"}, {QStringLiteral("virtualcan:can1"), {}});
    EXPECT_EQ(o.adapter, QStringLiteral("socketcan:can0"));
    o = ParseStartOptions({"vantor"}, {QStringLiteral("virtualcan:can1"), {}});
    EXPECT_EQ(o.adapter, QStringLiteral("virtualcan:can1"));
    o = ParseStartOptions({"vantor", "--adapter=peakcan:usb0"}, {});
    EXPECT_EQ(o.adapter, QStringLiteral("peakcan:usb0"));
    EXPECT_FALSE(ParseStartOptions({"vantor", "--adapter"}, {}).error.isEmpty());
    EXPECT_FALSE(ParseStartOptions({"vantor", "--adapter", "can0"}, {}).error.isEmpty());
    EXPECT_FALSE(ParseStartOptions({"vantor", "--bogus"}, {}).error.isEmpty());
    EXPECT_TRUE(ParseStartOptions({"vantor", "--help"}, {}).help);
    EXPECT_TRUE(UsageText().contains(QStringLiteral("VANTOR_ADAPTER")));
}

} // namespace

namespace {

TEST_F(ProgramFixture, CloseButtonWaitsWhileATickFindsThePortClosed)
{
    openPort();
    double start = clock.peek();
    f1().CAN_CloseKey->click();
    const double plain = clock.peek() - start;
    openPort();
    app->st.PollFoundClosed = true;
    start = clock.peek();
    f1().CAN_CloseKey->click();
    const double waited = clock.peek() - start;
    EXPECT_NEAR(waited - plain, 0.311, 0.01);
    EXPECT_FALSE(f1().CheckMonitorSdo->isChecked());
}

TEST_F(ProgramFixture, EachCycleReadingPassStartsAfreshAndReadsTheVersionFirst)
{
    openPort();
    f1().show();
    drive->setVersion("V7.99.1");
    // A stale reply parked before the pass must not answer its version read.
    link().SdoQueue.push(makeCanMsg(0x5C1, 8, {0x43, 0x0A, 0x10, 0x00, 'O', 'L', 'D', '!'}), 0);
    link().glbNoReplyTimeouts = 7;
    f1().CheckMonitorSdo->setChecked(true);
    app->maxPasses = 1;
    takeSent();
    app->PollCanBus();
    EXPECT_EQ(app->st.glbVersion, QStringLiteral("V7.99.1"));
    const auto sent = takeSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x641u);
    EXPECT_EQ(sent[0].DATA[0], 0x40);
    EXPECT_EQ(sent[0].DATA[1], 0x0A);
    EXPECT_EQ(sent[0].DATA[2], 0x10);
    EXPECT_EQ(f1().LblNoReply->text(), QStringLiteral("0"));

    // The node id box is read again on every pass.
    f1().Text1_NodeId->setText(QStringLiteral("42"));
    app->PollCanBus();
    const auto next = takeSent();
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(uint32_t{next[0].ID}, 0x642u);
}

// With a node id no drive answers: the version read of every pass is a text transfer, which
// counts nothing and writes its "ErrRet" line; the main window's numeric reads on its turn
// count each pass without a reply, shown until the next pass resets the counters.
TEST_F(ProgramFixture, NoNodeAnsweringCountsTheNumericReadsNotTheVersionRead)
{
    openPort();
    f1().show();
    f1().Text1_NodeId->setText(QStringLiteral("7E"));
    ClickWidget(f1().CheckMonitorSdo);
    app->maxPasses = 1;
    app->PollCanBus(); // the main window's turn
    const long counted = link().glbNoReplyTimeouts;
    EXPECT_GT(counted, 0);
    EXPECT_EQ(counted % 4, 0); // four passes without reply per read
    EXPECT_EQ(f1().LblNoReply->text(), QString::number(counted));
    ASSERT_GE(f1().List1->count(), 1);
    EXPECT_EQ(f1().List1->item(0)->text(), QStringLiteral("ErrRet= 32, Index =100Ah.0"));

    // A second pass refreshes window 2, which is not open: the pass resets the counters and its
    // version read counts nothing.
    const int lines = f1().List1->count();
    app->maxPasses = 2;
    app->PollCanBus();
    EXPECT_EQ(link().glbNoReplyTimeouts, 0);
    EXPECT_EQ(f1().LblNoReply->text(), QStringLiteral("0"));
    EXPECT_GT(f1().List1->count(), lines);
    EXPECT_EQ(f1().List1->item(f1().List1->count() - 1)->text(), QStringLiteral("ErrRet= 32, Index =100Ah.0"));
}

} // namespace
