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
#include <QAbstractSocket>
#include <QUrl>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <QList>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <vector>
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
// where a plain plugin device may be the first on the bus, every device of one process uses this
// one private bus. (The program's adapter serves a bus no one serves yet itself, on any port.)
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

// Switches the network connections of a virtualcan device to low delay (each small frame goes
// out at once), as the program's adapter does: a peer that stands for a CAN node answers without
// the delays of TCP's coalescing.
inline void SetLowDelay(QCanBusDevice& device)
{
    for (QAbstractSocket* s : device.findChildren<QAbstractSocket*>())
        if (s->state() == QAbstractSocket::ConnectedState) s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// The bus server's side of each connection of the bus on `busUrl`, where this process serves
// that bus: every connected socket of the process whose own port is the bus's.
inline std::vector<int> BusServerSockets(const QString& busUrl)
{
    std::vector<int> fds;
    const int port = QUrl(busUrl).port();
    if (port <= 0) return fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return fds;
    while (dirent* e = ::readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        if (fd <= 2 || fd == ::dirfd(dir)) continue;
        sockaddr_in a{}, peer{};
        socklen_t len = sizeof a, peerLen = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) continue;
        if (ntohs(a.sin_port) != port) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue; // the listening socket
        fds.push_back(fd);
    }
    ::closedir(dir);
    return fds;
}

// Whether a socket sends each write at once (TCP_NODELAY), as the system has it.
inline bool SendsAtOnce(int fd)
{
    int on = 0;
    socklen_t len = sizeof on;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 && on != 0;
}

// A client of a virtual bus written on plain sockets, as an outside program is: it joins a channel, sends
// what it is given as fast as the system takes it, and reads only when asked to.
struct RawBusClient {
    int fd = -1;
    QByteArray unsent;
    QByteArray received;
    // receiveBuffer, sendBuffer: the system's buffers for the connection (0: the system's choice).
    RawBusClient(int port, const char* channel, int receiveBuffer = 0, int sendBuffer = 0)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (sendBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        send(QByteArray("connect:") + channel + '\n');
    }
    ~RawBusClient()
    {
        if (fd >= 0) ::close(fd);
    }
    uint16_t port() const
    {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    void send(const QByteArray& lines)
    {
        unsent += lines;
        flush();
    }
    // Sends what the system takes now; true when nothing is left.
    bool flush()
    {
        while (!unsent.isEmpty()) {
            const ssize_t n = ::send(fd, unsent.constData(), static_cast<size_t>(unsent.size()), MSG_NOSIGNAL);
            if (n <= 0) break;
            unsent.remove(0, n);
        }
        return unsent.isEmpty();
    }
    void read()
    {
        char buf[65536];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) received.append(buf, n);
    }
    // The lines read so far.
    QList<QByteArray> lines() const
    {
        QList<QByteArray> out = received.split('\n');
        if (!out.isEmpty() && out.back().isEmpty()) out.pop_back();
        return out;
    }
};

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

    // Each frame taken goes to the drives, and their answers go out before the next frame is taken.
    void serve()
    {
        while (device->framesAvailable() > 0) {
            const QCanBusFrame f = device->readFrame();
            if (!f.isValid() || f.frameType() == QCanBusFrame::ErrorFrame) continue;
            const CanMsg m = FromQtFrame(f);
            if ((m.ID & 0x780) == 0x600) ++sdoRequests;
            bus.CAN_Write(m);
            const int n = answer();
            if (recording) exchanges.push_back({m, n});
        }
        answer();
    }

    sim::SimBus bus;
    std::unique_ptr<QCanBusDevice> device;
    long sdoRequests = 0; // SDO requests taken (601h..67Fh)
    // While recording: each frame taken, with the number of frames the drives sent after it.
    struct Exchange {
        CanMsg frame;
        int answers;
    };
    bool recording = false;
    std::vector<Exchange> exchanges;

private:
    int answer()
    {
        int n = 0;
        CanMsg r;
        while (bus.CAN_Read(r) == 0) {
            device->writeFrame(ToQtFrame(r));
            ++n;
        }
        return n;
    }
};
