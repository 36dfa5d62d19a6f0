// The Qt CAN bus backend, on the virtualcan plugin (a local socket, no hardware).
#include <gtest/gtest.h>

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "fixture.h"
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
    const int port = FreeLocalPort();
    ASSERT_NE(port, 0);
    const QString bus = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);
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

} // namespace
