#pragma once
// A private virtual CAN bus for tests and benchmarks: a free local port for the virtualcan
// plugin (so a run never shares the machine-wide bus of other programs), and a simulated drive
// behind its own Qt CAN device on that bus.
#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QObject>
#include <QString>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/clock.h"
#include "sim/simbus.h"

// A local TCP port no one listens on now; 0 when none could be had.
inline int FreeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// "tcp://127.0.0.1:PORT/can0" on a free port, or "" when none could be had.
inline QString PrivateVirtualCanBus()
{
    const int port = FreeLocalPort();
    return port ? QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port) : QString();
}

// The plugin runs one bus server per process, on the port of the first device that connects:
// every device of one process uses this one private bus.
inline const QString& ProcessVirtualCanBus()
{
    static const QString url = PrivateVirtualCanBus();
    return url;
}

inline bool HasVirtualCanPlugin() { return QCanBus::instance()->plugins().contains(QStringLiteral("virtualcan")); }

inline QCanBusFrame ToQtFrame(const CanMsg& m)
{
    QCanBusFrame f(m.ID, QByteArray(reinterpret_cast<const char*>(m.DATA), m.dataLen()));
    f.setExtendedFrameFormat(m.isExtended());
    if (m.isRemote()) f.setFrameType(QCanBusFrame::RemoteRequestFrame);
    return f;
}

inline CanMsg FromQtFrame(const QCanBusFrame& f)
{
    CanMsg m;
    const QByteArray p = f.payload().left(8);
    m.ID = f.frameId();
    m.MSGTYPE = static_cast<uint8_t>((f.frameType() == QCanBusFrame::RemoteRequestFrame ? 1 : 0) |
                                     (f.hasExtendedFrameFormat() ? 2 : 0));
    m.LEN = static_cast<uint8_t>(p.size());
    std::memcpy(m.DATA, p.constData(), static_cast<size_t>(p.size()));
    return m;
}

// Simulated drives on a Qt CAN device of their own: every frame the device receives goes to the
// simulated bus, every frame a drive sends goes out on the device. Runs on the event loop.
class VirtualCanNode {
public:
    explicit VirtualCanNode(Clock& clock) : bus(clock) {}
    ~VirtualCanNode()
    {
        if (device) device->disconnectDevice();
    }

    // Connects to the virtual bus; false when the device cannot be had.
    bool connectTo(const QString& busUrl)
    {
        device.reset(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), busUrl));
        if (!device) return false;
        QObject::connect(device.get(), &QCanBusDevice::framesReceived, device.get(), [this] { serve(); });
        bus.CAN_Init(0, 0);
        return device->connectDevice();
    }
    bool connected() const { return device && device->state() == QCanBusDevice::ConnectedState; }

    void serve()
    {
        while (device->framesAvailable() > 0) {
            const QCanBusFrame f = device->readFrame();
            if (!f.isValid() || f.frameType() == QCanBusFrame::ErrorFrame) continue;
            const CanMsg m = FromQtFrame(f);
            if ((m.ID & 0x780) == 0x600) ++sdoRequests;
            bus.CAN_Write(m);
        }
        CanMsg r;
        while (bus.CAN_Read(r) == 0) device->writeFrame(ToQtFrame(r));
    }

    sim::SimBus bus;
    std::unique_ptr<QCanBusDevice> device;
    long sdoRequests = 0; // SDO requests taken (601h..67Fh)
};
