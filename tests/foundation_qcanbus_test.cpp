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
#include "link/virtualcanbus.h"
#include "sim/setup.h"
#include "virtualcan.h"
#include "window_input.h"

#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>

#if defined(__SANITIZE_ADDRESS__)
#define HAS_ALLOCATOR_INTERFACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HAS_ALLOCATOR_INTERFACE 1
#endif
#endif
#if HAS_ALLOCATOR_INTERFACE
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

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

// The program on a Qt CAN adapter, its main window shown.
struct ProgramOnAdapter {
    FakeClock clock;
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    QCanBusAdapter adapter;
    QTemporaryDir dir;
    std::unique_ptr<Vantor> app;
    explicit ProgramOnAdapter(const QString& name) : adapter(name)
    {
        TestApp();
        app = MakeProgram(adapter, clock, pump, dialogs);
        app->st.glbWorkDir = dir.path();
        app->form1().show();
    }
    // The user picks the first bit rate and clicks "CAN_Init".
    Form1& openAtFirstBitRate()
    {
        Form1& f = app->form1();
        f.ListBox1_BaudSelect->setCurrentRow(0);
        ClickWidget(f.CAN_InitKey);
        return f;
    }
};

// A plugin that does not exist opens nothing: the port label stays closed, so the polling tick
// treats the port as closed, and the message list names the plugins there are.
TEST(QCanBusBackend, UnknownPluginLeavesThePortClosedAndSaysWhich)
{
    ProgramOnAdapter p(QStringLiteral("bogus:xyz"));
    auto& app = p.app;
    Form1& f = p.openAtFirstBitRate();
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
    ProgramOnAdapter p(QStringLiteral("socketcan:nosuchif9"));
    QCanBusAdapter& adapter = p.adapter;
    Form1& f = p.openAtFirstBitRate();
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
        void Sleep(double) override {}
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

// --- the bus the program serves ---

// The relay's lines, as the plugin's clients send them: joins and leaves, frames to the other
// clients of the frame's channel only, and nothing a client could not take apart.
TEST(VirtualCanRelayLines, FramesGoToTheOtherClientsOfTheirChannel)
{
    VirtualCanRelay relay;
    for (int c : {1, 2, 3, 4}) relay.addClient(c);
    for (const auto& [client, line] : std::vector<std::pair<int, QByteArray>>{
             {1, "connect:can0\n"}, {2, "connect:can0\n"}, {3, "connect:can1\n"}, {4, "  connect:can0 \r\n"}})
        EXPECT_TRUE(relay.take(client, line).deliveries.empty());
    using Deliveries = std::vector<std::pair<int, QByteArray>>;
    struct Case {
        const char* what;
        int from;
        QByteArray line;
        Deliveries to;
        bool closes;
    } const cases[] = {
        {"frame on can0", 1, "can0:1601#X#4000100000000000\n", {{2, "1601#X#4000100000000000"}, {4, "1601#X#4000100000000000"}}, false},
        {"remote frame without data", 2, "can0:1857#R#\n", {{1, "1857#R#"}, {4, "1857#R#"}}, false},
        {"frame on can1: no one else there", 3, "can1:291##05\n", {}, false},
        {"channel no one joined", 1, "can7:291##05\n", {}, false},
        {"not a frame: one part", 1, "can0:291\n", {}, false},
        {"not a frame: two colons", 1, "can0:291#:#05\n", {}, false},
        {"not a frame: four parts", 1, "can0:1#2#3#4\n", {}, false},
        {"not a frame: a line break inside", 1, "can0:1#2#3\n4\n", {}, false},
        {"not a frame: a blank inside", 1, "can0:1#2 #3\n", {}, false},
        {"empty line", 1, "\n", {}, false},
        {"no channel", 1, ":291##05\n", {}, false},
        // Frames the plugin's clients could not take apart into a valid CAN frame.
        {"identifier not a number", 1, "can0:abc##zz\n", {}, false},
        {"identifier beyond 29 bits", 1, "can0:99999999999##00\n", {}, false},
        {"100 bytes of data", 1, "can0:291##" + QByteArray(200, '5') + "\n", {}, false},
        {"9 bytes in a classic frame", 1, "can0:291##" + QByteArray(18, '5') + "\n", {}, false},
        {"9 bytes in a CAN FD frame", 1, "can0:291#F#" + QByteArray(18, '5') + "\n", {}, false},
        {"half a byte", 1, "can0:291##050\n", {}, false},
        {"data not hexadecimal", 1, "can0:291##0g\n", {}, false},
        {"flag not known", 1, "can0:291#Q#05\n", {}, false},
        {"flag twice", 1, "can0:291#XX#05\n", {}, false},
        {"12 bits without X", 1, "can0:2048##05\n", {}, false},
        {"30 bits with X", 1, "can0:536870912#X#05\n", {}, false},
        {"remote CAN FD frame", 1, "can0:291#RF#\n", {}, false},
        {"no identifier", 1, "can0:#X#05\n", {}, false},
        {"signed identifier", 1, "can0:+291##05\n", {}, false},
        // Frames at the limits, passed on.
        {"12 bits with X", 1, "can0:2048#X#05\n", {{2, "2048#X#05"}, {4, "2048#X#05"}}, false},
        {"29 bits, flags in any order", 1, "can0:536870911#LX#0A0b\n", {{2, "536870911#LX#0A0b"}, {4, "536870911#LX#0A0b"}}, false},
        {"64 bytes of CAN FD with bit-rate switch", 1, "can0:291#FB#" + QByteArray(128, 'f') + "\n",
         {{2, "291#FB#" + QByteArray(128, 'f')}, {4, "291#FB#" + QByteArray(128, 'f')}}, false},
        {"12 bytes marked CAN FD by the error state indicator", 1, "can0:291#E#" + QByteArray(24, '0') + "\n",
         {{2, "291#E#" + QByteArray(24, '0')}, {4, "291#E#" + QByteArray(24, '0')}}, false},
        {"leaves can0, and the server lets it go", 4, "disconnect:can0\n", {}, true},
        {"after the leave", 1, "can0:291##05\n", {{2, "291##05"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VirtualCanRelay::Outcome out = relay.take(c.from, c.line);
        Deliveries got;
        for (const auto& d : out.deliveries) got.push_back({d.client, d.line});
        EXPECT_EQ(got, c.to);
        EXPECT_EQ(out.closeSender, c.closes);
    }
    relay.removeClient(2);
    EXPECT_TRUE(relay.take(1, "can0:291##05\n").deliveries.empty());
    EXPECT_TRUE(relay.take(2, "can0:291##05\n").deliveries.empty()) << "a client gone sends nothing";
}

// A client joins at most kVirtualCanMaxChannels channels, each name at most
// kVirtualCanMaxChannelName bytes long: past either it is told why and let go, and what it had
// joined is all the relay keeps of it.
TEST(VirtualCanRelayLines, AClientJoinsBoundedChannelsOfBoundedNames)
{
    VirtualCanRelay relay;
    relay.addClient(1);
    const QByteArray longest(kVirtualCanMaxChannelName, 'n');
    struct Case {
        const char* what;
        QByteArray line;
        bool closes;
        const char* why; // a part of the line it is sent
        size_t channels; // what the relay keeps of it afterwards
    } const cases[] = {
        {"a name of the longest length", "connect:" + longest + "\n", false, "", 1},
        {"a name one byte longer", "connect:" + longest + "n\n", true, "a channel name has at most 32 bytes", 1},
        {"a name of 3.6 kB", "connect:" + QByteArray(3600, 'c') + "\n", true, "a channel name has at most 32 bytes", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VirtualCanRelay::Outcome out = relay.take(1, c.line);
        EXPECT_EQ(out.closeSender, c.closes);
        EXPECT_TRUE(out.reply.contains(c.why)) << out.reply.toStdString();
        EXPECT_TRUE(out.deliveries.empty());
        EXPECT_EQ(relay.channelCount(1), c.channels);
    }
    for (int i = 1; i < kVirtualCanMaxChannels; ++i)
        EXPECT_FALSE(relay.take(1, "connect:can" + QByteArray::number(i) + "\n").closeSender) << i;
    EXPECT_EQ(relay.channelCount(1), size_t(kVirtualCanMaxChannels));
    EXPECT_FALSE(relay.take(1, "connect:can3\n").closeSender) << "a channel it has joined already";
    const VirtualCanRelay::Outcome past = relay.take(1, "connect:can99\n");
    EXPECT_TRUE(past.closeSender);
    EXPECT_EQ(past.reply, "error: a client joins at most 16 channels; connection closed");
    EXPECT_EQ(relay.channelCount(1), size_t(kVirtualCanMaxChannels));
}

// Raw clients join the bus on `busPort` until it has `total` clients, each taken before the next
// comes (the system queues only so many connections for the server).
void JoinUntil(uint16_t busPort, std::vector<std::unique_ptr<RawBusClient>>& clients, size_t total)
{
    while (VirtualCanBusClients(busPort).size() < total) {
        const size_t before = VirtualCanBusClients(busPort).size();
        clients.push_back(std::make_unique<RawBusClient>(busPort, "can0"));
        ASSERT_GE(clients.back()->fd, 0);
        ASSERT_TRUE(waitFor([&] { return VirtualCanBusClients(busPort).size() == before + 1; }));
    }
}

// Closes raw clients and waits until the host of the bus has let them go (the program's own
// connection may stay), so that nothing it says of them reaches a later test's message list.
void LeaveBus(uint16_t busPort, std::initializer_list<RawBusClient*> clients)
{
    for (RawBusClient* c : clients) {
        if (c->fd >= 0) ::close(c->fd);
        c->fd = -1;
    }
    EXPECT_TRUE(waitFor([&] { return VirtualCanBusClients(busPort).size() <= 1; }));
}

// Whether the other end has closed a raw client's connection (what came before is read first).
bool ClosedByServer(RawBusClient& c)
{
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(c.fd, buf, sizeof buf, 0)) > 0) c.received.append(buf, n);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A private local virtual bus (on a free port) for the test to serve or join, where the plugin is
// at hand.
struct VirtualCanBusServed : ::testing::Test {
    QString bus;
    uint16_t busPort = 0;
    void SetUp() override
    {
        TestApp();
        if (!HasVirtualCanPlugin()) GTEST_SKIP() << "no virtualcan plugin";
        NewBus();
    }
    // Another bus, on another free port.
    void NewBus()
    {
        bus = PrivateVirtualCanBus();
        ASSERT_FALSE(bus.isEmpty());
        busPort = static_cast<uint16_t>(QUrl(bus).port());
    }
};

// The program's adapter opened first on a private local virtual bus, which it therefore serves.
struct ProgramServedBus : VirtualCanBusServed {
    std::unique_ptr<QCanBusAdapter> adapter;
    void SetUp() override
    {
        VirtualCanBusServed::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        adapter = std::make_unique<QCanBusAdapter>(QStringLiteral("virtualcan:") + bus);
        ASSERT_EQ(adapter->CAN_Init(0x14, 0), 0u) << adapter->lastError().toStdString();
    }
};

// The program opened first on a local virtual bus no one serves: it serves the bus itself, and a
// drive or tool that joins later (any client of the plugin) gets the frames at once: each
// connection of the bus sends each frame without waiting for an acknowledgement.
TEST_F(ProgramServedBus, ProgramServesTheBusItOpensFirstAtLowDelay)
{
    QCanBusAdapter& adapter = *this->adapter;
    SystemClock clock;
    VirtualCanNode drive(clock);
    sim::SetUpStandardDrive(drive.bus.addDrive(0x41));
    ASSERT_TRUE(drive.connectTo(bus));
    ASSERT_TRUE(waitFor([&] { return drive.connected(); }));
    // The plugin's device counts as connected once its connection is up; its joining the channel
    // may still be on its way: the first request is sent again until it is answered.
    const CanMsg request = makeCanMsg(0x641, 8, {0x40, 0x00, 0x10, 0, 0, 0, 0, 0});
    CanMsg reply;
    bool replied = false;
    ASSERT_TRUE(waitFor([&] {
        if (!replied && drive.sdoRequests == 0) adapter.CAN_Write(request);
        replied = replied || adapter.CAN_Read(reply) == 0;
        return replied;
    }));
    EXPECT_EQ(uint32_t{reply.ID}, 0x5C1u);
    EXPECT_EQ(reply.DATA[0] & 0xE0, 0x40);

    const std::vector<int> served = BusServerSockets(bus);
    EXPECT_EQ(served.size(), 2u) << "the program's connection and the drive's";
    for (int fd : served) EXPECT_TRUE(SendsAtOnce(fd)) << "socket " << fd;
    adapter.CAN_Close();
}

// Clients of the plugin on the bus the program serves: frames both ways and between two others,
// with their flags, never back to their sender; a client leaving, and the program closing and
// opening again, while the others stay on the bus. (Channels are kept apart by the relay, above.)
TEST_F(ProgramServedBus, PluginClientsShareTheBusTheProgramServes)
{
    QCanBusAdapter& adapter = *this->adapter;
    std::unique_ptr<QCanBusDevice> clients[2];
    for (auto& c : clients) {
        c.reset(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), bus));
        ASSERT_TRUE(c && c->connectDevice());
        ASSERT_TRUE(waitFor([&] { return c->state() == QCanBusDevice::ConnectedState; }));
    }
    QCanBusDevice& a = *clients[0];
    QCanBusDevice& b = *clients[1];
    // Frames a client has had, by identifier; and a frame from the program, sent until `to` has it
    // (a client joins its channel on its own time after it connected).
    std::map<int, std::vector<QCanBusFrame>> heard[2];
    const auto listen = [&] {
        for (int i = 0; i < 2; ++i)
            while (clients[i]->framesAvailable() > 0) {
                const QCanBusFrame f = clients[i]->readFrame();
                heard[i][static_cast<int>(f.frameId())].push_back(f);
            }
    };
    const auto fromProgramUntilHeard = [&](uint32_t id, int to) {
        return waitFor([&] {
            if (heard[to][static_cast<int>(id)].empty()) adapter.CAN_Write(makeCanMsg(id, 1, {7}));
            listen();
            return !heard[to][static_cast<int>(id)].empty();
        });
    };
    ASSERT_TRUE(fromProgramUntilHeard(0x700, 0));
    ASSERT_TRUE(fromProgramUntilHeard(0x700, 1));

    // An extended remote frame from `b` reaches the program and `a`, flags and all.
    QCanBusFrame rtr(0x1ABCDEF, QByteArray(2, '\0'));
    rtr.setExtendedFrameFormat(true);
    rtr.setFrameType(QCanBusFrame::RemoteRequestFrame);
    b.writeFrame(rtr);
    CanMsg m;
    bool got = false;
    ASSERT_TRUE(waitFor([&] { return got = got || adapter.CAN_Read(m) == 0; }));
    EXPECT_EQ(uint32_t{m.ID}, 0x1ABCDEFu);
    EXPECT_EQ(m.MSGTYPE, 3);
    // The program's next frame is relayed after `b`'s was: once `b` has it, a copy of its own
    // frame would have come before it.
    ASSERT_TRUE(fromProgramUntilHeard(0x701, 1));
    ASSERT_TRUE(waitFor([&] {
        listen();
        return !heard[0][0x1ABCDEF].empty();
    }));
    const QCanBusFrame atA = heard[0][0x1ABCDEF].front();
    EXPECT_TRUE(atA.hasExtendedFrameFormat());
    EXPECT_EQ(atA.frameType(), QCanBusFrame::RemoteRequestFrame);
    EXPECT_TRUE(heard[1][0x1ABCDEF].empty()) << "a frame came back to its sender";

    // A data frame from `a` reaches `b` with its bytes.
    a.writeFrame(QCanBusFrame(0x5C1, QByteArray::fromHex("4341600037020000")));
    ASSERT_TRUE(waitFor([&] {
        listen();
        return !heard[1][0x5C1].empty();
    }));
    EXPECT_EQ(heard[1][0x5C1].front().payload(), QByteArray::fromHex("4341600037020000"));

    // `b` leaves; the program closes and opens again: `a` is still on the bus and hears it.
    b.disconnectDevice();
    EXPECT_TRUE(waitFor([&] { return b.state() == QCanBusDevice::UnconnectedState; }));
    ASSERT_EQ(adapter.CAN_Close(), 0u);
    ASSERT_EQ(adapter.CAN_Init(0x14, 0), 0u) << adapter.lastError().toStdString();
    EXPECT_EQ(a.state(), QCanBusDevice::ConnectedState);
    EXPECT_TRUE(fromProgramUntilHeard(0x702, 0));
    adapter.CAN_Close();
    a.disconnectDevice();
}

// Over the socket: a client that joins past the bounds gets the line that says why, then the server
// closes its connection.
TEST_F(ProgramServedBus, AClientThatJoinsPastTheBoundsIsToldWhyAndLetGo)
{
    for (const QByteArray& joins :
         {QByteArray("connect:") + QByteArray(3600, 'c') + "\n",
          [] {
              QByteArray lines;
              for (int i = 0; i <= kVirtualCanMaxChannels; ++i) lines += "connect:ch" + QByteArray::number(i) + "\n";
              return lines;
          }()}) {
        RawBusClient client(busPort, "can0");
        ASSERT_GE(client.fd, 0);
        client.send(joins);
        // Until the server has closed the connection: a read then ends with nothing more.
        bool closed = false;
        ASSERT_TRUE(waitFor([&] {
            client.flush();
            char buf[4096];
            ssize_t n;
            while ((n = ::recv(client.fd, buf, sizeof buf, 0)) > 0) client.received.append(buf, n);
            closed = n == 0;
            return closed;
        }, 20000));
        EXPECT_TRUE(client.received.startsWith("error: ")) << client.received.toStdString();
        EXPECT_TRUE(client.received.endsWith("; connection closed\n")) << client.received.toStdString();
    }
}

// The bytes the process holds on its heap now.
size_t HeapBytes()
{
#if HAS_ALLOCATOR_INTERFACE
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// What the bounds allow a client: 63 clients (the bus's bound, with the program's own) that each
// join 16 channels with names of 32 bytes and leave, over and over. The server's memory after 20 rounds is what it was after the
// first (the sockets it let go deleted): nothing of a client or its channels stays behind.
TEST_F(ProgramServedBus, ClientsJoiningAndLeavingWithinTheBoundsLeaveTheServerAsItWas)
{
    const auto round = [&] {
        // Clients in batches of 16, fewer than the system queues for the server at once.
        for (int batch = 0; batch < 4; ++batch) {
            std::vector<std::unique_ptr<RawBusClient>> clients;
            for (int i = batch * 16; i < batch * 16 + 16 && i + 1 < kVirtualCanMaxClients; ++i) {
                const auto name = [&](int j) { return QByteArray::number(i * 100 + j).rightJustified(kVirtualCanMaxChannelName, 'c'); };
                clients.push_back(std::make_unique<RawBusClient>(busPort, name(0).constData()));
                ASSERT_GE(clients.back()->fd, 0);
                QByteArray lines;
                for (int j = 1; j < kVirtualCanMaxChannels; ++j) lines += "connect:" + name(j) + '\n';
                clients.back()->send(lines + "disconnect:" + name(0) + '\n');
            }
            // Each leaves a channel once it has joined them all: the server closes every connection.
            ASSERT_TRUE(waitFor([&] {
                return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->flush() && ClosedByServer(*c); });
            }));
            for (auto& c : clients) EXPECT_TRUE(c->received.isEmpty()) << c->received.toStdString();
        }
        ASSERT_TRUE(waitFor([&] { return VirtualCanBusClients(busPort).size() == 1; }));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    round();
    const size_t before = HeapBytes();
    for (int i = 0; i < 20; ++i) {
        round();
        if (HasFatalFailure()) return;
    }
    const size_t after = HeapBytes();
    EXPECT_LT(double(after) - double(before), 64.0 * 1024) << before << " bytes before, " << after << " after";
}

// The bus takes kVirtualCanMaxClients clients (the program's own connection among them): a further
// connection is closed at once, and the message list says so once, however many come; once a
// client has left, the next is taken.
TEST_F(ProgramServedBus, ConnectionsPastTheBoundAreRefusedAndTheMessageListSaysSoOnce)
{
    FakeClock clock;
    FakeEventPump pump(clock);
    PlainLinkUi ui;
    Link link(*adapter, clock, pump, ui);
    std::vector<std::unique_ptr<RawBusClient>> clients;
    JoinUntil(busPort, clients, size_t(kVirtualCanMaxClients));
    ASSERT_EQ(clients.size() + 1, size_t(kVirtualCanMaxClients));
    EXPECT_TRUE(ui.lines.isEmpty());

    // Connections past the bound: each is closed at once.
    std::vector<std::unique_ptr<RawBusClient>> refused;
    for (int i = 0; i < 5; ++i) refused.push_back(std::make_unique<RawBusClient>(busPort, "can0"));
    const auto closedByServer = [](RawBusClient& c) {
        char b;
        const ssize_t n = ::recv(c.fd, &b, 1, 0);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    };
    std::vector<bool> closed(refused.size(), false);
    ASSERT_TRUE(waitFor([&] {
        for (size_t i = 0; i < refused.size(); ++i) closed[i] = closed[i] || closedByServer(*refused[i]);
        return std::all_of(closed.begin(), closed.end(), [](bool b) { return b; });
    }));
    EXPECT_EQ(VirtualCanBusClients(busPort).size(), size_t(kVirtualCanMaxClients));
    ASSERT_EQ(ui.lines.size(), 1) << ui.lines.join(u'\n').toStdString();
    EXPECT_EQ(ui.lines.front(), QStringLiteral("Virtual CAN bus on 127.0.0.1:%1: %2 clients on the bus, further connections refused")
                                    .arg(busPort)
                                    .arg(kVirtualCanMaxClients));

    // One leaves: the next connection is taken, and it hears the others.
    clients.pop_back();
    ASSERT_TRUE(waitFor([&] { return VirtualCanBusClients(busPort).size() == size_t(kVirtualCanMaxClients) - 1; }));
    RawBusClient next(busPort, "can0");
    ASSERT_TRUE(waitFor([&] {
        clients.front()->send("can0:291##01\n");
        next.read();
        return !next.received.isEmpty();
    }));
    EXPECT_EQ(ui.lines.size(), 1);
}

VirtualCanClientLoad LoadOf(uint16_t busPort, uint16_t clientPort)
{
    for (const VirtualCanClientLoad& c : VirtualCanBusClients(busPort))
        if (c.peerPort == clientPort) return c;
    ADD_FAILURE() << "no client on port " << clientPort;
    return {};
}

// The clock the served bus judges its clients' stalls by, for one test: it stands still unless
// the test moves it.
struct StallClock {
    FakeClock clock{36000.0, 0.0};
    StallClock() { SetVirtualCanBusClock(&clock); }
    ~StallClock() { SetVirtualCanBusClock(nullptr); }
};

// The served bus's connections with small buffers of the system's, for one test: what a client
// that stops reading has not taken stays in the host's queue (a few kB in the system's at most),
// and what a held sender has sent stays in its connection (some 100 kB at most, rather than the
// megabytes a fast reader's buffer grows to; less would leave the loopback's window shut).
struct SmallSocketBuffers {
    SmallSocketBuffers() { SetVirtualCanBusSocketBuffers(4096, 128 * 1024); }
    ~SmallSocketBuffers() { SetVirtualCanBusSocketBuffers(0, 0); }
};

// Frames "CHANNEL:ID##NNNNNNNN" numbered from `from`, for a client to send.
QByteArray NumberedFrames(const char* channel, int id, long from, long count)
{
    QByteArray lines;
    for (long i = from; i < from + count; ++i)
        lines += QByteArray(channel) + ':' + QByteArray::number(id) + "##" +
                 QByteArray::number(qulonglong(i), 16).rightJustified(8, '0') + '\n';
    return lines;
}

// The numbers of the frames with identifier `id` a client read, in the order they came.
std::vector<long> NumbersOf(const RawBusClient& c, int id)
{
    std::vector<long> out;
    const QByteArray prefix = QByteArray::number(id) + "##";
    for (const QByteArray& line : c.lines())
        if (line.startsWith(prefix)) out.push_back(long(line.mid(prefix.size()).toULongLong(nullptr, 16)));
    return out;
}

std::vector<long> Count(long n)
{
    std::vector<long> v(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i;
    return v;
}

// A tool that connects and closes again and again (never more than one connection open) while
// the bus has some clients: the connections it has closed already, taken by the server in one
// batch before the event loop tells of their end, do not count toward the bound, so a client
// that joins between its bursts is always taken and the message list says nothing.
TEST_F(ProgramServedBus, ConnectionsTheirClientsClosedDoNotCountTowardTheBound)
{
    FakeClock clock;
    FakeEventPump pump(clock);
    PlainLinkUi ui;
    Link link(*adapter, clock, pump, ui);
    std::vector<std::unique_ptr<RawBusClient>> clients;
    JoinUntil(busPort, clients, size_t(kVirtualCanMaxClients / 2));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(busPort);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // A burst of connections, each closed at once, then a client that joins; the server takes
        // them all in one turn of the event loop (fewer than the system queues for it).
        for (int i = 0; i < 40; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            ::close(fd);
        }
        RawBusClient joiner(busPort, "can0");
        ASSERT_GE(joiner.fd, 0);
        bool refused = false;
        ASSERT_TRUE(waitFor([&] {
            clients.front()->send("can0:291##01\n");
            refused = refused || ClosedByServer(joiner);
            return refused || joiner.received.contains("291#");
        }));
        EXPECT_FALSE(refused);
    }
    EXPECT_TRUE(ui.lines.isEmpty()) << ui.lines.join(u'\n').toStdString();
}

// A client that joins past the bounds while its channel floods is let go at once: it leaves every
// channel, so that the line saying why is the last it gets, and the server closes the connection
// while the flood goes on: once the client has taken that line, or, if it reads no more, once it
// has taken nothing for the stall time on the host's clock.
TEST_F(ProgramServedBus, AClientPastTheBoundsOnAFloodedChannelIsLetGoAtOnce)
{
    struct Case {
        const char* what;
        bool readsOn;
    } const cases[] = {{"reads on", true}, {"reads no more", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StallClock stall;
        SmallSocketBuffers small;
        RawBusClient flooder(busPort, "can0"), client(busPort, "can0", 4096);
        ASSERT_TRUE(flooder.fd >= 0 && client.fd >= 0);
        ASSERT_TRUE(waitFor([&] {
            flooder.send("can0:2047##\n");
            client.read();
            return !client.received.isEmpty();
        }));
        // The flood starts; the client reads nothing until half its queue waits for it.
        long sent = 0;
        ASSERT_TRUE(waitFor([&] {
            if (flooder.flush()) {
                flooder.send(NumberedFrames("can0", 1, sent, 1000));
                sent += 1000;
            }
            return LoadOf(busPort, client.port()).queuedBytes >= kVirtualCanClientQueueBytes / 2;
        }, 20000));
        QByteArray joins;
        for (int i = 1; i <= kVirtualCanMaxChannels; ++i) joins += "connect:ch" + QByteArray::number(i) + "\n";
        client.send(joins);
        // The flood goes on, the host's clock a millisecond a turn, until the server has let the
        // client go (and its connection has ended, for the client that reads), or 200,000 frames.
        bool closed = false;
        const auto gone = [&] {
            for (const VirtualCanClientLoad& l : VirtualCanBusClients(busPort))
                if (l.peerPort == client.port()) return false;
            return true;
        };
        const long before = sent;
        while (sent - before < 200'000 && !(gone() && (closed || !c.readsOn))) {
            if (flooder.flush()) {
                flooder.send(NumberedFrames("can0", 1, sent, 1000));
                sent += 1000;
            }
            QCoreApplication::processEvents();
            stall.clock.advance(0.001);
            flooder.read();
            flooder.received.clear();
            if (c.readsOn) closed = closed || ClosedByServer(client);
        }
        EXPECT_TRUE(gone()) << sent << " frames sent";
        if (c.readsOn) {
            ASSERT_TRUE(closed) << sent << " frames sent";
            const QList<QByteArray> lines = client.lines();
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.back(), "error: a client joins at most 16 channels; connection closed");
        }
        LeaveBus(busPort, {&flooder, &client});
    }
}

// The program serves the bus and closes its port; the bus fills meanwhile. Opening the port again,
// its own connection is turned away: the port label shows the failed open's status and the message
// list says why; once a client has left, the next open is taken.
TEST_F(VirtualCanBusServed, TheProgramTurnedAwayByItsFullBusSaysWhyInTheMainWindow)
{
    ProgramOnAdapter p(QStringLiteral("virtualcan:") + bus);
    Form1& f = p.openAtFirstBitRate();
    ASSERT_EQ(f.Label2->text(), QStringLiteral("Initted, 0, 1M"));
    ClickWidget(f.CAN_CloseKey);
    ASSERT_TRUE(f.Label2->text().startsWith(QStringLiteral("Closed"))) << f.Label2->text().toStdString();
    std::vector<std::unique_ptr<RawBusClient>> clients;
    JoinUntil(busPort, clients, size_t(kVirtualCanMaxClients));

    ClickWidget(f.CAN_InitKey);
    EXPECT_TRUE(f.Label2->text().startsWith(QStringLiteral("Initted, "))) << f.Label2->text().toStdString();
    EXPECT_NE(f.Label2->text(), QStringLiteral("Initted, 0, 1M"));
    ASSERT_EQ(f.List1->count(), 1);
    EXPECT_EQ(f.List1->item(0)->text(), QStringLiteral("Cannot open CAN adapter virtualcan:%1: %2 clients on the bus, further connections refused")
                                            .arg(bus)
                                            .arg(kVirtualCanMaxClients));
    EXPECT_EQ(VirtualCanBusClients(busPort).size(), size_t(kVirtualCanMaxClients));

    ClickWidget(f.CAN_CloseKey);
    clients.pop_back();
    ASSERT_TRUE(waitFor([&] { return VirtualCanBusClients(busPort).size() < size_t(kVirtualCanMaxClients); }));
    ClickWidget(f.CAN_InitKey);
    EXPECT_EQ(f.Label2->text(), QStringLiteral("Initted, 0, 1M"));
    EXPECT_EQ(f.List1->count(), 0);
    ClickWidget(f.CAN_CloseKey);
}

// The program serves the bus; on its second channel a client that stops reading, one that reads
// everything, one that reads now and then, and one that floods the channel with numbered frames,
// malformed lines first. The client that does not read loses frames once it has left its full
// queue untaken for a while, and the server's memory for it stays within that bound (and a frame);
// the reading clients get every good frame, in order, and nothing else: the one that falls behind
// is waited for.
TEST_F(VirtualCanBusServed, AClientThatStopsReadingCostsBoundedMemoryAndTheOthersGetEveryFrame)
{
    QCanBusAdapter adapter(QStringLiteral("virtualcan:") + bus);
    ASSERT_EQ(adapter.CAN_Init(0x14, 0), 0u) << adapter.lastError().toStdString();

    // The host's clock moves a millisecond a turn of the flood below: `silent` has taken nothing
    // for the stall time after so many turns, while `slow` takes its queue within a turn.
    StallClock stall;
    RawBusClient silent(busPort, "can1", 4096), reader(busPort, "can1"), slow(busPort, "can1", 4096),
        flooder(busPort, "can1");
    ASSERT_TRUE(silent.fd >= 0 && reader.fd >= 0 && slow.fd >= 0 && flooder.fd >= 0);
    // Each has joined once the flooder's first frame reaches the others; it is sent until then.
    ASSERT_TRUE(waitFor([&] {
        flooder.send("can1:2047##\n");
        silent.read();
        reader.read();
        slow.read();
        return !silent.received.isEmpty() && !reader.received.isEmpty() && !slow.received.isEmpty();
    }, 20000));
    const QByteArray probe = "2047##";

    // From here on `silent` reads nothing. The flood goes on until `silent` has lost frames for a
    // while (and at most some millions, should the system buffer without end).
    flooder.send("can1:abc##zz\ncan1:99999999999##00\ncan1:291##" + QByteArray(200, '5') + "\n");
    long sent = 0;
    const long kMostFrames = 3'000'000;
    // A frame's line beyond the bound, for a client that was still reading when it was sent.
    const qint64 kMostQueued = kVirtualCanClientQueueBytes + 16;
    QElapsedTimer flooding;
    flooding.start();
    while (sent < kMostFrames && flooding.elapsed() < 60'000 && LoadOf(busPort, silent.port()).droppedFrames < 2000) {
        if (flooder.flush()) {
            QByteArray chunk;
            for (int i = 0; i < 2000; ++i) chunk += "can1:1##" + QByteArray::number(qulonglong(sent++), 16).rightJustified(8, '0') + '\n';
            flooder.send(chunk);
        }
        QCoreApplication::processEvents();
        stall.clock.advance(0.001);
        reader.read();
        // `slow` reads only once it has fallen behind (over half its queue waits for it).
        if (LoadOf(busPort, slow.port()).queuedBytes > kVirtualCanClientQueueBytes / 2) slow.read();
        ASSERT_LE(LoadOf(busPort, silent.port()).queuedBytes, kMostQueued);
    }
    ASSERT_TRUE(waitFor([&] {
        flooder.flush();
        reader.read();
        slow.read();
        const auto frames = [&](const RawBusClient& c) { return c.received.count('\n') - c.received.count(probe + '\n'); };
        return flooder.unsent.isEmpty() && frames(reader) >= sent && frames(slow) >= sent;
    }, 20000)) << reader.lines().size() << " and " << slow.lines().size() << " of " << sent;

    const VirtualCanClientLoad s = LoadOf(busPort, silent.port());
    EXPECT_GE(s.droppedFrames, 2000);
    EXPECT_LE(s.mostQueuedBytes, kMostQueued);
    EXPECT_GE(s.mostQueuedBytes, kVirtualCanClientQueueBytes - 16) << "the queue was filled to its bound";
    const VirtualCanClientLoad behind = LoadOf(busPort, slow.port());
    EXPECT_GE(behind.mostQueuedBytes, kVirtualCanClientQueueBytes - 16) << "the slow reader fell behind";
    for (RawBusClient* c : {&reader, &slow}) {
        SCOPED_TRACE(c == &slow ? "reads now and then" : "reads everything");
        EXPECT_EQ(LoadOf(busPort, c->port()).droppedFrames, 0);
        QList<QByteArray> got = c->lines();
        got.removeAll(probe);
        ASSERT_EQ(got.size(), sent) << "nothing but the good frames";
        for (long i = 0; i < sent; ++i)
            ASSERT_EQ(got[i], "1##" + QByteArray::number(qulonglong(i), 16).rightJustified(8, '0')) << "frame " << i;
    }
    LeaveBus(busPort, {&silent, &reader, &slow, &flooder});
    adapter.CAN_Close();
}

// The program serves the bus. A client stops reading on can1 or on can0, and a burst on its channel
// fills its queue; two others exchange numbered frames on can0; a slow reader on the stalled
// client's channel reads only once over half its own queue waits for it. The frames on can0 never wait for the
// stalled client when it is on the other channel; on its own channel they wait for it only until
// it has taken nothing for the stall time (the host's clock stands still otherwise). From then on
// its frames are dropped and counted, and the slow reader, which still reads, gets every frame.
TEST_F(VirtualCanBusServed, AClientThatStopsReadingHoldsBackOnlyItsOwnChannelAndOnlyForAShortWhile)
{
    struct Case {
        const char* what;
        const char* stalledChannel;
    } const cases[] = {{"stalled on the other channel", "can1"}, {"stalled on the same channel", "can0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool sameChannel = QByteArray(c.stalledChannel) == "can0";
        StallClock stall;
        SmallSocketBuffers small;
        ASSERT_NO_FATAL_FAILURE(NewBus()); // a bus of its own for each case
        QCanBusAdapter adapter(QStringLiteral("virtualcan:") + bus);
        ASSERT_EQ(adapter.CAN_Init(0x14, 0), 0u) << adapter.lastError().toStdString();
        // The message list, where the bus tells of the frames a client loses.
        FakeClock linkClock;
        FakeEventPump pump(linkClock);
        PlainLinkUi ui;
        Link link(adapter, linkClock, pump, ui);
        RawBusClient stalled(busPort, c.stalledChannel, 4096), slow(busPort, c.stalledChannel, 4096),
            burst(busPort, c.stalledChannel, 0, 4096), sender(busPort, "can0"), receiver(busPort, "can0");
        ASSERT_TRUE(stalled.fd >= 0 && slow.fd >= 0 && burst.fd >= 0 && sender.fd >= 0 && receiver.fd >= 0);
        // Each has joined once the probes of the burst and the sender reach the others.
        ASSERT_TRUE(waitFor([&] {
            burst.send(QByteArray(c.stalledChannel) + ":2047##\n");
            sender.send("can0:2046##\n");
            for (RawBusClient* r : {&stalled, &slow, &receiver}) r->read();
            return stalled.received.contains("2047##") && slow.received.contains("2047##") &&
                   receiver.received.contains("2046##");
        }, 20000));
        const auto slowReads = [&] {
            if (LoadOf(busPort, slow.port()).queuedBytes > kVirtualCanClientQueueBytes / 2) slow.read();
        };

        // From here on `stalled` reads nothing. The burst goes on until its queue is full, and some
        // frames more wait in the burst's connection.
        long burstSent = 0;
        ASSERT_TRUE(waitFor([&] {
            if (burst.flush() && LoadOf(busPort, stalled.port()).mostQueuedBytes < kVirtualCanClientQueueBytes - 16) {
                burst.send(NumberedFrames(c.stalledChannel, 1, burstSent, 2000));
                burstSent += 2000;
            }
            receiver.read();
            slowReads();
            return LoadOf(busPort, stalled.port()).mostQueuedBytes >= kVirtualCanClientQueueBytes - 16;
        }, 20000));
        burst.send(NumberedFrames(c.stalledChannel, 1, burstSent, 2000));
        burstSent += 2000;

        // Numbered frames from `sender` to `receiver` on can0.
        const long kTimed = 50;
        sender.send(NumberedFrames("can0", 100, 0, kTimed));
        const double stallSeconds = kVirtualCanStallMs / 1000.0 + 1e-6;
        if (sameChannel) stall.clock.advance(stallSeconds); // its stall time passes
        ASSERT_TRUE(waitFor([&] {
            sender.flush();
            burst.flush();
            receiver.read();
            slowReads();
            return long(NumbersOf(receiver, 100).size()) >= kTimed;
        }, 20000)) << NumbersOf(receiver, 100).size() << " of " << kTimed;
        EXPECT_EQ(NumbersOf(receiver, 100), Count(kTimed));
        if (!sameChannel) {
            EXPECT_EQ(LoadOf(busPort, stalled.port()).droppedFrames, 0) << "its stall time has not passed";
        }

        // The burst goes on, the host's clock a millisecond a turn, until the stalled client has
        // lost frames (the system may take a few kB of its output first); the slow reader gets all
        // of it.
        ASSERT_TRUE(waitFor([&] {
            if (burst.flush() && LoadOf(busPort, stalled.port()).droppedFrames == 0) {
                burst.send(NumberedFrames(c.stalledChannel, 1, burstSent, 2000));
                burstSent += 2000;
            }
            stall.clock.advance(0.001);
            receiver.read();
            slowReads();
            return LoadOf(busPort, stalled.port()).droppedFrames > 0 && burst.flush();
        }, 20000)) << burstSent << " frames sent";
        ASSERT_TRUE(waitFor([&] {
            burst.flush();
            stall.clock.advance(0.001);
            receiver.read();
            slow.read();
            return burst.unsent.isEmpty() && long(NumbersOf(slow, 1).size()) >= burstSent;
        }, 20000)) << NumbersOf(slow, 1).size() << " of " << burstSent << ", lost "
                   << LoadOf(busPort, slow.port()).droppedFrames;
        EXPECT_EQ(NumbersOf(slow, 1), Count(burstSent));
        if (sameChannel) {
            EXPECT_EQ(NumbersOf(slow, 100), Count(kTimed));
        }
        EXPECT_EQ(LoadOf(busPort, slow.port()).droppedFrames, 0);

        // What the stalled client did not get was dropped and counted: it reads again and finds
        // every other frame.
        const long addressed = burstSent + (sameChannel ? kTimed : 0);
        const long dropped = LoadOf(busPort, stalled.port()).droppedFrames;
        EXPECT_GT(dropped, 0);
        const auto got = [&] { return long(NumbersOf(stalled, 1).size() + NumbersOf(stalled, 100).size()); };
        ASSERT_TRUE(waitFor([&] {
            stalled.read();
            return got() + dropped >= addressed;
        }, 20000));
        EXPECT_EQ(got() + dropped, addressed);
        // The message list told when it started to lose frames, and once it kept up again, how
        // many: two lines, whatever the number of frames lost.
        const QString busName = QStringLiteral("Virtual CAN bus on 127.0.0.1:%1: the client on port %2 ").arg(busPort).arg(stalled.port());
        ASSERT_TRUE(waitFor([&] { return ui.lines.size() >= 2; })) << ui.lines.join(u'\n').toStdString();
        EXPECT_EQ(ui.lines, QStringList({busName + QStringLiteral("does not read what comes to it; frames for it are dropped"),
                                         busName + QStringLiteral("lost %1 frames").arg(dropped)}));
        LeaveBus(busPort, {&stalled, &slow, &burst, &sender, &receiver});
        adapter.CAN_Close();
    }
}

// A flood into the program's own adapter while the program does not read: the adapter keeps the
// oldest frames, up to its receive queue's size, and loses the others, which its status shows as a
// receive-queue overrun, on the main window as well.
TEST_F(VirtualCanBusServed, AFloodIntoTheProgramIsCutAtItsReceiveQueueAndShownAsOverrun)
{
    ProgramOnAdapter p(QStringLiteral("virtualcan:") + bus);
    Form1& f = p.openAtFirstBitRate();
    ASSERT_TRUE(f.Label2->text().startsWith(QStringLiteral("Initted, 0"))) << f.Label2->text().toStdString();
    QCanBusAdapter& adapter = p.adapter;
    RawBusClient flooder(busPort, "can0");
    ASSERT_TRUE(flooder.fd >= 0);
    // The flooder has joined once the program's frame reaches it.
    ASSERT_TRUE(waitFor([&] {
        adapter.CAN_Write(makeCanMsg(0x7FF, 0, {}));
        flooder.read();
        return !flooder.received.isEmpty();
    }, 20000));
    EXPECT_EQ(adapter.CAN_Status() & CanStatusBits::QOVERRUN, 0u);

    const long sent = long(QCanBusAdapter::kReceiveQueueFrames) + 1000;
    QByteArray flood;
    for (long i = 0; i < sent; ++i) flood += "can0:1##" + QByteArray::number(qulonglong(i), 16).rightJustified(8, '0') + '\n';
    flooder.send(flood);
    ASSERT_TRUE(waitFor([&] {
        flooder.flush();
        return long(adapter.framesQueued()) + adapter.framesLost() >= sent;
    }, 20000));
    EXPECT_EQ(adapter.framesQueued(), QCanBusAdapter::kReceiveQueueFrames);
    EXPECT_EQ(adapter.framesLost(), 1000);
    EXPECT_EQ(VirtualCanBusClients(busPort).front().droppedFrames, 0) << "the program's own connection";

    // The main window's tick shows the overrun with the status it reads.
    p.app->maxPasses = 1;
    p.app->PollCanBus();
    EXPECT_TRUE(f.LabelCanStatus->text().contains(QStringLiteral("QOVERRUN"))) << f.LabelCanStatus->text().toStdString();
    EXPECT_EQ(adapter.CAN_Status() & CanStatusBits::QOVERRUN, 0u) << "shown once, until the next status read";
    // The tick's pass took the oldest frames; the rest follow in order.
    long next = long(QCanBusAdapter::kReceiveQueueFrames - adapter.framesQueued());
    EXPECT_GT(next, 0);
    CanMsg m;
    while (adapter.CAN_Read(m) == 0) {
        ASSERT_EQ(uint32_t{m.ID}, 1u);
        ASSERT_EQ(long((m.DATA[0] << 24) | (m.DATA[1] << 16) | (m.DATA[2] << 8) | m.DATA[3]), next) << "frame " << next;
        ++next;
    }
    EXPECT_EQ(next, long(QCanBusAdapter::kReceiveQueueFrames));
    ClickWidget(f.CAN_CloseKey);
}

// A connection that does not come about (the bus's port takes no more connections) ends the open
// after its wait, with the plugin's word in the message list; a click made meanwhile waits for the
// open to end and is then taken.
TEST(QCanBusBackend, ConnectionThatNeverComesEndsTheOpenAndHeldClicksFollow)
{
    TestApp();
    if (!HasVirtualCanPlugin()) GTEST_SKIP() << "no virtualcan plugin";
    // A listener whose queue of connections is full: a further connection stays pending.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    std::vector<int> queued;
    for (int i = 0; i < 2; ++i) {
        queued.push_back(::socket(AF_INET, SOCK_STREAM, 0));
        ::fcntl(queued.back(), F_SETFL, O_NONBLOCK);
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ProgramOnAdapter p(QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can0").arg(ntohs(a.sin_port)));
    Form1& f = p.app->form1();
    f.ListBox1_BaudSelect->setCurrentRow(0);
    wsinput::Activate(&f);
    p.app->pump.DoEvents();
    // The user clicks "CAN_Init", then "CAN_Status" while the open waits.
    wsinput::Click(f.CAN_InitKey);
    wsinput::Click(f.CAN_StatusKey);
    p.app->pump.DoEvents();
    EXPECT_TRUE(f.Label2->text().startsWith(QStringLiteral("Initted, "))) << f.Label2->text().toStdString();
    EXPECT_NE(f.Label2->text(), QStringLiteral("Initted, 0, 1M"));
    ASSERT_EQ(f.List1->count(), 1);
    EXPECT_TRUE(f.List1->item(0)->text().startsWith(QStringLiteral("Cannot open CAN adapter virtualcan:tcp://127.0.0.1:")))
        << f.List1->item(0)->text().toStdString();
    // The open cleared the status field as it ended; the held click fills it afterwards.
    p.app->pump.DoEvents();
    EXPECT_EQ(f.LabelCanStatus->text(), CanStatusText(CanStatusBits::PORTCLOSED));
    for (int fd : queued) ::close(fd);
    ::close(listener);
}

} // namespace
