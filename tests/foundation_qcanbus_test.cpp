// The Qt CAN bus backend, on the virtualcan plugin (a local socket, no hardware).
#include <gtest/gtest.h>

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <utility>
#include <QListWidget>
#include <QTemporaryDir>

#include "fixture.h"
#include "link/link.h"
#include "link/qcanbus_adapter.h"
#include "virtualcan.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

TEST(QCanBusBackend, MissingPluginOrInterfaceGivesAStatusNotACrash)
{
    TestApp();
    QCanBusAdapter none(QStringLiteral("nosuchplugin:can0"));
    EXPECT_NE(none.CAN_Init(0x14, 0), 0u);
    EXPECT_EQ(none.CAN_Status(), CanStatusBits::PORTCLOSED);
    CanMsg m;
    EXPECT_NE(none.CAN_Read(m), 0u);
    EXPECT_NE(none.CAN_Write(m), 0u);
    EXPECT_EQ(none.CAN_Close(), 0u);

    QCanBusAdapter half(QStringLiteral("socketcan"));
    EXPECT_NE(half.CAN_Init(0x14, 0), 0u);
    QCanBusAdapter noIface(QStringLiteral("socketcan:nosuchif9"));
    EXPECT_NE(noIface.CAN_Init(0x14, 0), 0u);
    char buf[255];
    noIface.CAN_VersionInfo(buf);
    EXPECT_TRUE(QString::fromLatin1(buf).contains(QStringLiteral("socketcan:nosuchif9")));
}

TEST(QCanBusBackend, FramesBothWaysOverVirtualCan)
{
    TestApp();
    if (!QCanBus::instance()->plugins().contains(QStringLiteral("virtualcan"))) GTEST_SKIP() << "no virtualcan plugin";
    const QString& bus = ProcessVirtualCanBus();
    ASSERT_FALSE(bus.isEmpty());
    QCanBusAdapter adapter(QStringLiteral("virtualcan:") + bus);
    ASSERT_EQ(adapter.CAN_Init(0x1C, 0), 0u) << adapter.lastError().toStdString();
    EXPECT_EQ(adapter.CAN_Status() & CanStatusBits::PORTCLOSED, 0u);

    std::unique_ptr<QCanBusDevice> peer(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), bus));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->connectDevice());
    ASSERT_TRUE(waitFor([&] { return peer->state() == QCanBusDevice::ConnectedState; }));

    // peer -> adapter: a heartbeat and an extended remote frame
    peer->writeFrame(QCanBusFrame(0x741, QByteArray(1, '\x05')));
    QCanBusFrame rtr(0x1ABCDEF, QByteArray(2, '\0'));
    rtr.setExtendedFrameFormat(true);
    rtr.setFrameType(QCanBusFrame::RemoteRequestFrame);
    peer->writeFrame(rtr);
    std::vector<CanMsg> got;
    waitFor([&] {
        CanMsg m;
        while (adapter.CAN_Read(m) == 0) got.push_back(m);
        return got.size() >= 2;
    });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(uint32_t{got[0].ID}, 0x741u);
    EXPECT_EQ(got[0].LEN, 1);
    EXPECT_EQ(got[0].DATA[0], 5);
    EXPECT_EQ(got[0].MSGTYPE, 0);
    EXPECT_EQ(uint32_t{got[1].ID}, 0x1ABCDEFu);
    EXPECT_EQ(got[1].MSGTYPE, 3);
    CanMsg empty;
    EXPECT_EQ(adapter.CAN_Read(empty), CanStatusBits::QRCVEMPTY);

    // adapter -> peer
    ASSERT_EQ(adapter.CAN_Write(makeCanMsg(0x641, 8, {0x40, 0x41, 0x60, 0, 0, 0, 0, 0})), 0u);
    ASSERT_TRUE(waitFor([&] { return peer->framesAvailable() > 0; }));
    const QCanBusFrame f = peer->readFrame();
    EXPECT_EQ(f.frameId(), 0x641u);
    EXPECT_EQ(f.payload().size(), 8);
    EXPECT_EQ(static_cast<uint8_t>(f.payload()[0]), 0x40);

    EXPECT_EQ(adapter.CAN_Close(), 0u);
    EXPECT_EQ(adapter.CAN_Status(), CanStatusBits::PORTCLOSED);
    peer->disconnectDevice();
}

// A plugin that does not exist opens nothing: the port label stays closed, so the polling tick
// treats the port as closed, and the message list names the plugins there are.
TEST(QCanBusBackend, UnknownPluginLeavesThePortClosedAndSaysWhich)
{
    TestApp();
    FakeClock clock;
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    QCanBusAdapter adapter(QStringLiteral("bogus:xyz"));
    auto app = MakeProgram(adapter, clock, pump, dialogs);
    QTemporaryDir dir;
    app->st.glbWorkDir = dir.path();
    Form1& f = app->form1();
    f.show();
    f.ListBox1_BaudSelect->setCurrentRow(0);
    ClickWidget(f.CAN_InitKey);
    EXPECT_TRUE(f.Label2->text().startsWith(QStringLiteral("Closed"))) << f.Label2->text().toStdString();
    ASSERT_EQ(f.List1->count(), 1);
    const QString line = f.List1->item(0)->text();
    EXPECT_TRUE(line.contains(QStringLiteral("\"bogus\""))) << line.toStdString();
    for (const QString& plugin : QCanBus::instance()->plugins())
        EXPECT_TRUE(line.contains(plugin)) << plugin.toStdString();

    // The tick finds the port closed: it shows no status, reads nothing and stays out of the
    // cycle, with cycle reading on as well.
    f.CheckMonitorSdo->setChecked(true);
    app->maxPasses = 3;
    app->PollCanBus();
    EXPECT_TRUE(f.LabelCanStatus->text().isEmpty());
    EXPECT_EQ(f.List1->count(), 1);
    EXPECT_FALSE(app->st.PollFoundClosed);

    // A second click says it again; the close button still reads "Closed" afterwards.
    ClickWidget(f.CAN_InitKey);
    EXPECT_TRUE(f.Label2->text().startsWith(QStringLiteral("Closed")));
    EXPECT_EQ(f.List1->count(), 1);
    f.CheckMonitorSdo->setChecked(false);
    ClickWidget(f.CAN_CloseKey);
    EXPECT_TRUE(f.Label2->text().startsWith(QStringLiteral("Closed, ")));
}

// A plugin that is there with an interface that is not (socketcan without that network
// interface): the port label reads "Initted" with the failed open's status, and the message list
// gives the plugin's own words for the failure.
TEST(QCanBusBackend, InterfaceThatCannotBeOpenedIsNamedInTheMessageList)
{
    TestApp();
    if (!QCanBus::instance()->plugins().contains(QStringLiteral("socketcan"))) GTEST_SKIP() << "no socketcan plugin";
    FakeClock clock;
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    QCanBusAdapter adapter(QStringLiteral("socketcan:nosuchif9"));
    auto app = MakeProgram(adapter, clock, pump, dialogs);
    QTemporaryDir dir;
    app->st.glbWorkDir = dir.path();
    Form1& f = app->form1();
    f.show();
    f.ListBox1_BaudSelect->setCurrentRow(0);
    ClickWidget(f.CAN_InitKey);
    const QString label = f.Label2->text();
    EXPECT_TRUE(label.startsWith(QStringLiteral("Initted, "))) << label.toStdString();
    EXPECT_TRUE(label.endsWith(QStringLiteral(", 1M"))) << label.toStdString();
    EXPECT_NE(label, QStringLiteral("Initted, 0, 1M"));
    ASSERT_FALSE(adapter.lastError().isEmpty());
    ASSERT_EQ(f.List1->count(), 1);
    EXPECT_EQ(f.List1->item(0)->text(),
              QStringLiteral("Cannot open CAN adapter socketcan:nosuchif9: ") + adapter.lastError());

    // Closed and opened again, it says so again, once.
    ClickWidget(f.CAN_CloseKey);
    ClickWidget(f.CAN_InitKey);
    EXPECT_EQ(f.List1->count(), 1);
}

// Over the virtualcan plugin a frame reaches the adapter only while events are pumped. A frame
// that comes in during a wait's last pump came in time: the wait returns it, not a time-out. The
// plugin's connection sends each frame at once (low delay), after every open.
TEST(QCanBusBackend, FrameArrivingInTheLastPumpIsTakenAndTheConnectionHasLowDelay)
{
    TestApp();
    if (!HasVirtualCanPlugin()) GTEST_SKIP() << "no virtualcan plugin";
    const QString& bus = ProcessVirtualCanBus();
    ASSERT_FALSE(bus.isEmpty());
    QCanBusAdapter adapter(QStringLiteral("virtualcan:") + bus);
    ASSERT_EQ(adapter.CAN_Init(0x14, 0), 0u) << adapter.lastError().toStdString();
    EXPECT_TRUE(adapter.lowDelay());
    std::unique_ptr<QCanBusDevice> peer(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), bus));
    ASSERT_TRUE(peer && peer->connectDevice());
    ASSERT_TRUE(waitFor([&] { return peer->state() == QCanBusDevice::ConnectedState; }));

    // A pump during which the peer's frame arrives: the first pump of each wait.
    struct ArrivalPump : EventPump {
        std::function<void()> arrive;
        void DoEvents() override
        {
            if (arrive) std::exchange(arrive, nullptr)();
        }
        void WaitForInput(int) override {}
    } pump;
    FakeClock clock;
    PlainLinkUi ui;
    Link link(adapter, clock, pump, ui);
    struct Case {
        const char* what;
        int timeoutMs;
        std::function<uint32_t(Link&, CanMsg&)> wait;
    } cases[] = {
        {"read wait, no time at all", 0, [](Link& l, CanMsg& m) { return l.CanReadWait(0, m); }},
        {"read wait", 20, [](Link& l, CanMsg& m) { return l.CanReadWait(20, m); }},
        {"first byte", 151, [](Link& l, CanMsg& m) {
             int b = -1;
             const uint32_t st = l.CanReadFirstByte(b);
             m.DATA[0] = static_cast<uint8_t>(b);
             m.ID = 0x7F9;
             return st;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pump.arrive = [&] {
            // The wait's first read found nothing; the frame comes in while events are pumped,
            // and the wait's time is over by then.
            peer->writeFrame(QCanBusFrame(0x7F9, QByteArray(1, '\x06')));
            ASSERT_TRUE(waitFor([&] { return adapter.msUntilInput() == 0; }));
            clock.advance(c.timeoutMs / 1000.0 + 0.001);
        };
        CanMsg m;
        EXPECT_EQ(c.wait(link, m), 0u);
        EXPECT_EQ(uint32_t{m.ID}, 0x7F9u);
        EXPECT_EQ(m.DATA[0], 0x06);
        CanMsg none;
        EXPECT_EQ(adapter.CAN_Read(none), CanStatusBits::QRCVEMPTY); // taken once, not twice
    }

    // Opened again, the new connection has low delay as well.
    EXPECT_EQ(adapter.CAN_Close(), 0u);
    EXPECT_FALSE(adapter.lowDelay());
    ASSERT_EQ(adapter.CAN_Init(0x14, 0), 0u);
    EXPECT_TRUE(adapter.lowDelay());
    adapter.CAN_Close();
    peer->disconnectDevice();
}

} // namespace
