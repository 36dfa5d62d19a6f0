#include "link/virtualcanbus.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QDebug>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <poll.h>

#include "link/clock.h"

bool IsVirtualCanFrame(const QByteArray& frame)
{
    const qsizetype idEnd = frame.indexOf('#');
    const qsizetype flagsEnd = idEnd < 0 ? -1 : frame.indexOf('#', idEnd + 1);
    if (idEnd <= 0 || flagsEnd < 0 || frame.indexOf('#', flagsEnd + 1) >= 0) return false;

    // The identifier: decimal digits alone (ten at most, which is beyond any identifier).
    if (idEnd > 10) return false;
    quint64 id = 0;
    for (qsizetype i = 0; i < idEnd; ++i) {
        const char ch = frame[i];
        if (ch < '0' || ch > '9') return false;
        id = id * 10 + static_cast<quint64>(ch - '0');
    }

    static constexpr char kFlags[] = "RXFBEL";
    unsigned flags = 0;
    for (qsizetype i = idEnd + 1; i < flagsEnd; ++i) {
        const char* known = frame[i] ? std::strchr(kFlags, frame[i]) : nullptr;
        if (!known) return false;
        const unsigned bit = 1u << (known - kFlags);
        if (flags & bit) return false;
        flags |= bit;
    }
    const bool remote = flags & 1u, extended = flags & 2u, fd = flags & (4u | 8u | 16u);
    if (id > (extended ? 0x1FFFFFFFu : 0x7FFu)) return false;
    if (remote && fd) return false;

    const qsizetype digits = frame.size() - flagsEnd - 1;
    if (digits % 2 != 0) return false;
    for (qsizetype i = flagsEnd + 1; i < frame.size(); ++i) {
        const char ch = frame[i];
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) return false;
    }
    const qsizetype bytes = digits / 2;
    if (bytes <= 8) return true;
    if (!fd) return false;
    for (const qsizetype fdLength : {12, 16, 20, 24, 32, 48, 64})
        if (bytes == fdLength) return true;
    return false;
}

VirtualCanRelay::Outcome VirtualCanRelay::take(int client, const QByteArray& line)
{
    Outcome out;
    const auto self = channels_.find(client);
    if (self == channels_.end()) return out;
    const QByteArray command = line.trimmed();
    static const QByteArray kConnect("connect:"), kDisconnect("disconnect:");
    if (command.startsWith(kConnect)) {
        const QByteArray channel = command.mid(kConnect.size());
        if (channel.size() > kVirtualCanMaxChannelName) {
            out.closeSender = true;
            out.reply = "error: a channel name has at most " + QByteArray::number(kVirtualCanMaxChannelName) +
                        " bytes; connection closed";
        } else if (!self->second.count(channel) && self->second.size() >= size_t(kVirtualCanMaxChannels)) {
            out.closeSender = true;
            out.reply = "error: a client joins at most " + QByteArray::number(kVirtualCanMaxChannels) +
                        " channels; connection closed";
        } else {
            self->second.insert(channel);
        }
        return out;
    }
    if (command.startsWith(kDisconnect)) {
        self->second.erase(command.mid(kDisconnect.size()));
        out.closeSender = true;
        return out;
    }
    // "CHANNEL:ID#FLAGS#DATA": the receivers take the frame apart at its two '#' and read each
    // part without a check of their own.
    const qsizetype colon = command.indexOf(':');
    if (colon <= 0 || command.indexOf(':', colon + 1) >= 0) return out;
    const QByteArray channel = command.left(colon);
    const QByteArray frame = command.mid(colon + 1);
    if (!IsVirtualCanFrame(frame)) return out;
    for (const auto& [other, joinedChannels] : channels_)
        if (other != client && joinedChannels.count(channel)) out.deliveries.push_back({other, frame});
    return out;
}

bool VirtualCanRelay::joined(int client, const QByteArray& channel) const
{
    const auto c = channels_.find(client);
    return c != channels_.end() && c->second.count(channel) > 0;
}

size_t VirtualCanRelay::channelCount(int client) const
{
    const auto c = channels_.find(client);
    return c == channels_.end() ? 0 : c->second.size();
}

namespace {

// A client line longer than this is no frame (the longest, CAN FD with 64 bytes, is under 200):
// a client that sends as much without ending its line is let go. Each connection buffers a few
// such lines at most.
constexpr qint64 kMaxLineBytes = 4096;
constexpr qint64 kReadBufferBytes = 16 * kMaxLineBytes;

// After the system has refused a connection (the program out of files), the host takes
// connections again once a client has left, or after this long.
constexpr int kAcceptRetryMs = 1000;

// A client that is let go has this long on the host's clock to take what is queued for it and
// the line that says why; after that, or once it has taken nothing for kVirtualCanStallMs, its
// connection is cut.
constexpr double kLeaveMs = 1000;

// The refused connections the host remembers, for its own process to ask about (the newest).
constexpr size_t kRefusalsKept = 64;

// Whether the client at the other end of a connection has closed it (or the connection is
// broken), whether or not the event loop has told of it yet.
bool PeerClosed(const QTcpSocket* socket)
{
    pollfd p{};
    p.fd = static_cast<int>(socket->socketDescriptor());
    if (p.fd < 0) return true;
#ifdef POLLRDHUP
    p.events = POLLRDHUP;
    if (::poll(&p, 1, 0) < 0) return false;
    return p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL);
#else
    char b;
    const ssize_t n = ::recv(p.fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
#endif
}

std::function<void(const QString&)>& Notices()
{
    static std::function<void(const QString&)> notices;
    return notices;
}

Clock* g_stallClock = nullptr;
int g_sendBufferBytes = 0, g_receiveBufferBytes = 0;

// Milliseconds on the clock a client's stall is judged by.
double StallClockMs()
{
    static SystemClock system;
    return (g_stallClock ? g_stallClock : &system)->MonotonicMs();
}

// A client whose queue fills up is waited for: a sender's line for it stays in the sender's
// connection (and TCP holds that sender back) until the client has taken half its queue. So a
// client that reads slower than a burst comes loses nothing. Only the senders of lines for that
// client wait: a line for other clients alone goes on at once. A client that has taken nothing
// for kVirtualCanStallMs with its queue full has stopped reading: from then on the frames that do
// not fit its queue are lost to it, and no one waits for it, until it has taken half its queue
// after all.
class VirtualCanHost : public QObject {
public:
    VirtualCanHost(QObject* parent, uint16_t port) : QObject(parent), port_(port)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        // The system refused a connection (no files left): Qt stops taking connections then;
        // the host takes them again later instead of trying again at once.
        QObject::connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            server_.pauseAccepting();
            acceptPaused_ = true;
            tell(QStringLiteral("the system refuses it further connections for now (%1)").arg(server_.errorString()));
            retryAccept_.start(kAcceptRetryMs);
        });
        retryAccept_.setSingleShot(true);
        QObject::connect(&retryAccept_, &QTimer::timeout, this, [this] { acceptAgain(); });
        recheck_.setSingleShot(true);
        QObject::connect(&recheck_, &QTimer::timeout, this, [this] { resume(); });
    }
    // The connections still open end with the host (as the application ends), without telling it.
    ~VirtualCanHost() override
    {
        for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) QObject::disconnect(socket, nullptr, this, nullptr);
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, port_); }

    std::vector<VirtualCanClientLoad> load() const
    {
        std::vector<VirtualCanClientLoad> out;
        for (const auto& [id, c] : clients_)
            out.push_back({c.port, c.socket->bytesToWrite(), c.mostQueuedBytes, c.droppedFrames});
        return out;
    }

    // Whether the host refused the connection from `clientPort` (a connection on its way is taken
    // first, as the event loop would).
    bool refused(uint16_t clientPort)
    {
        if (!acceptPaused_) server_.waitForNewConnection(0);
        return std::find(refused_.begin(), refused_.end(), clientPort) != refused_.end();
    }

private:
    enum class Pace { Keeps, Behind, Stopped };
    struct Client {
        QTcpSocket* socket = nullptr;
        uint16_t port = 0; // the client's own (the socket forgets it once closed)
        Pace pace = Pace::Keeps;
        double lastTakenMs = 0; // while Behind: when it fell behind or last took output
        qint64 mostQueuedBytes = 0;
        qint64 droppedFrames = 0;
        QByteArray waitingLine{}; // a line read from it that waits for a client it goes to
        bool leaving = false;     // let go: it has left every channel and is closed once it has its output
        double leavingSinceMs = 0;
        qint64 episodeDropped = -1; // frames lost since it last kept up (-1: it keeps up)
    };

    // The clients that count toward the bound: those whose connection their client has closed
    // (the event loop has not yet told of it) hold nothing for long and do not count.
    size_t liveClients() const
    {
        size_t live = 0;
        for (const auto& [id, c] : clients_) live += !PeerClosed(c.socket);
        return live;
    }

    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            if (clients_.size() >= size_t(kVirtualCanMaxClients) && liveClients() >= size_t(kVirtualCanMaxClients)) {
                // Closed at once, without a line: a plugin client would take any line for a frame.
                refused_.push_back(socket->peerPort());
                if (refused_.size() > kRefusalsKept) refused_.pop_front();
                socket->abort();
                socket->deleteLater();
                tell(VirtualCanBusFullText());
                continue;
            }
            // Each frame goes out at once: a peer standing for a CAN node answers frame by frame.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket->setReadBufferSize(kReadBufferBytes);
            if (g_sendBufferBytes > 0)
                socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, g_sendBufferBytes);
            if (g_receiveBufferBytes > 0)
                socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, g_receiveBufferBytes);
            const int id = nextId_++;
            clients_.emplace(id, Client{socket, socket->peerPort()});
            relay_.addClient(id);
            QObject::connect(socket, &QIODevice::readyRead, this, [this, id, socket] { read(id, socket); });
            QObject::connect(socket, &QIODevice::bytesWritten, this, [this, id] { taken(id); });
            QObject::connect(socket, &QAbstractSocket::disconnected, this, [this, id, socket] {
                relay_.removeClient(id);
                const auto c = clients_.find(id);
                if (c != clients_.end()) {
                    endDropEpisode(c->second);
                    clients_.erase(c);
                }
                held_.erase(id);
                socket->deleteLater();
                // A new refusal is told once the bus has had room for many: a client that comes and
                // goes at the bound is not told of again and again.
                if (told_ && liveClients() <= size_t(kVirtualCanMaxClients / 2)) told_ = false;
                if (acceptPaused_) acceptAgain();
                recheck_.start(0); // the senders that waited for it go on
            });
        }
    }

    void acceptAgain()
    {
        acceptPaused_ = false;
        retryAccept_.stop();
        server_.resumeAccepting();
    }

    // Once until the bus has had room again.
    void tell(const QString& what)
    {
        if (told_) return;
        told_ = true;
        say(what);
    }
    void say(const QString& what) const
    {
        if (Notices()) Notices()(QStringLiteral("Virtual CAN bus on 127.0.0.1:%1: ").arg(port_) + what);
    }

    // A client that loses frames: the message list says so when it starts to, and how many it
    // lost once it has taken all its queue (or leaves): once for a stretch of losses, however
    // often it falls behind and catches up within it.
    void dropFor(Client& to)
    {
        ++to.droppedFrames;
        if (to.episodeDropped < 0) {
            to.episodeDropped = 0;
            say(QStringLiteral("the client on port %1 does not read what comes to it; frames for it are dropped")
                    .arg(to.port));
        }
        ++to.episodeDropped;
    }
    void endDropEpisode(Client& c)
    {
        if (c.episodeDropped < 0) return;
        say(QStringLiteral("the client on port %1 lost %2 frames").arg(c.port).arg(c.episodeDropped));
        c.episodeDropped = -1;
    }
    static void keepsUp(Client& c) { c.pace = Pace::Keeps; }

    // Lets a client go: it leaves every channel at once, nothing more is queued for it, and its
    // connection closes once it has taken its output and `reply`, or is cut after a short while.
    void letGo(int id, QTcpSocket* socket, const QByteArray& reply)
    {
        relay_.removeClient(id);
        held_.erase(id);
        const auto c = clients_.find(id);
        if (c == clients_.end()) return;
        Client& client = c->second;
        client.waitingLine.clear();
        client.leaving = true;
        client.leavingSinceMs = client.lastTakenMs = StallClockMs();
        keepsUp(client);
        endDropEpisode(client);
        recheck_.start(0); // the senders that waited for it go on
        if (!reply.isEmpty()) socket->write(reply + '\n');
        socket->disconnectFromHost(); // may end the connection (and the record) at once
        if (clients_.count(id)) recheckLater();
    }

    // Cuts the connections of the clients let go that have had their time.
    void cutLeavers()
    {
        const double now = StallClockMs();
        std::vector<int> leaving;
        for (const auto& [id, c] : clients_)
            if (c.leaving) leaving.push_back(id);
        for (const int id : leaving) {
            auto c = clients_.find(id);
            if (c == clients_.end()) continue;
            // What the system takes now counts (a connection found broken here is gone at once).
            const bool took = c->second.socket->flush();
            c = clients_.find(id);
            if (c == clients_.end()) continue;
            if (took) c->second.lastTakenMs = now;
            if (now - c->second.lastTakenMs >= kVirtualCanStallMs || now - c->second.leavingSinceMs >= kLeaveMs)
                c->second.socket->abort();
        }
    }

    // Whether the senders of lines for this client wait for it; marks it as stopped once it has
    // taken nothing for kVirtualCanStallMs with its queue full.
    bool waitedFor(int id)
    {
        auto c = clients_.find(id);
        if (c == clients_.end() || c->second.pace != Pace::Behind) return false;
        // What the system takes now counts, whether or not the event loop has told of it yet. (A
        // connection found broken here is gone at once.)
        const bool took = c->second.socket->flush();
        c = clients_.find(id);
        if (c == clients_.end()) return false;
        Client& client = c->second;
        if (took) client.lastTakenMs = StallClockMs();
        if (client.socket->bytesToWrite() <= kVirtualCanClientQueueBytes / 2) keepsUp(client);
        if (client.pace != Pace::Behind) return false;
        if (StallClockMs() - client.lastTakenMs < kVirtualCanStallMs) return true;
        client.pace = Pace::Stopped;
        return false;
    }

    // Looks again once the first of the clients waited for would count as stopped.
    void recheckLater()
    {
        double soonest = kVirtualCanStallMs;
        const double now = StallClockMs();
        for (const auto& [id, c] : clients_) {
            if (c.pace == Pace::Behind || c.leaving) soonest = std::min(soonest, kVirtualCanStallMs - (now - c.lastTakenMs));
            if (c.leaving) soonest = std::min(soonest, kLeaveMs - (now - c.leavingSinceMs));
        }
        const int ms = std::max(1, static_cast<int>(std::ceil(soonest)));
        if (!recheck_.isActive() || recheck_.remainingTime() > ms) recheck_.start(ms);
    }

    void resume()
    {
        cutLeavers();
        std::set<int> held;
        held.swap(held_);
        for (const int id : held) {
            const auto c = clients_.find(id);
            if (c == clients_.end()) continue;
            QTcpSocket* socket = c->second.socket;
            read(id, socket);
            // The socket stops reading from the system while its buffer is full, and starts again
            // only when told of room; lines taken outside its own notification do not tell it.
            if (!held_.count(id) && clients_.count(id)) {
                socket->setReadBufferSize(kReadBufferBytes + 1);
                socket->setReadBufferSize(kReadBufferBytes);
            }
        }
        for (const auto& [id, c] : clients_)
            if (c.leaving) {
                recheckLater();
                break;
            }
    }

    // The system took some of a client's output. The senders that wait for it go on once it has
    // taken half its queue (from the event loop: this may be told inside a sender's turn).
    void taken(int id)
    {
        const auto c = clients_.find(id);
        if (c == clients_.end()) return;
        Client& client = c->second;
        client.lastTakenMs = StallClockMs();
        if (client.socket->bytesToWrite() == 0) endDropEpisode(client);
        if (client.pace == Pace::Keeps || client.socket->bytesToWrite() > kVirtualCanClientQueueBytes / 2) return;
        keepsUp(client);
        if (!held_.empty()) recheck_.start(0);
    }

    void read(int id, QTcpSocket* socket)
    {
        const auto self = clients_.find(id);
        if (self == clients_.end()) return;
        QByteArray& waiting = self->second.waitingLine;
        if (!waiting.isEmpty() && held_.count(id)) return; // its turn comes when the wait ends
        for (;;) {
            QByteArray line;
            if (!waiting.isEmpty()) line.swap(waiting);
            else if (socket->canReadLine()) line = socket->readLine();
            else break;
            const VirtualCanRelay::Outcome out = relay_.take(id, line);
            bool wait = false;
            for (const VirtualCanRelay::Delivery& d : out.deliveries) wait = waitedFor(d.client) || wait;
            if (wait) {
                waiting = line;
                held_.insert(id);
                recheckLater();
                return;
            }
            for (const VirtualCanRelay::Delivery& d : out.deliveries) {
                const auto to = clients_.find(d.client);
                if (to != clients_.end()) send(to->second, d.line);
            }
            if (out.closeSender) {
                letGo(id, socket, out.reply);
                return;
            }
        }
        if (socket->bytesAvailable() >= kMaxLineBytes) socket->abort();
    }

    // What the system has not yet taken of a client's output stays queued here. A client that has
    // stopped reading loses the frames that would take its queue beyond the bound; for the others
    // the senders wait once the queue is full, so it holds at most one frame more.
    void send(Client& to, const QByteArray& line)
    {
        if (to.leaving) return;
        const qint64 queued = to.socket->bytesToWrite() + line.size() + 1;
        if (to.pace == Pace::Stopped && queued > kVirtualCanClientQueueBytes) {
            dropFor(to);
            return;
        }
        to.socket->write(line + '\n');
        to.mostQueuedBytes = std::max(to.mostQueuedBytes, queued);
        if (to.pace != Pace::Keeps || queued < kVirtualCanClientQueueBytes) return;
        to.pace = Pace::Behind;
        to.lastTakenMs = StallClockMs();
    }

    const uint16_t port_;
    QTcpServer server_;
    VirtualCanRelay relay_;
    std::map<int, Client> clients_;
    std::set<int> held_; // senders whose next line waits
    std::deque<uint16_t> refused_; // the ports of the latest connections refused
    QTimer recheck_;     // looks again at the clients waited for while senders wait
    QTimer retryAccept_;
    bool acceptPaused_ = false;
    bool told_ = false; // the user was told of a refusal since the bus last had room
    int nextId_ = 1;
};

// The hosts of this process, by port.
QHash<uint16_t, QPointer<VirtualCanHost>>& Hosts()
{
    static QHash<uint16_t, QPointer<VirtualCanHost>> hosts;
    return hosts;
}

} // namespace

QString VirtualCanBusFullText()
{
    return QStringLiteral("%1 clients on the bus, further connections refused").arg(kVirtualCanMaxClients);
}

bool VirtualCanBusRefused(uint16_t busPort, uint16_t clientPort)
{
    VirtualCanHost* host = Hosts().value(busPort);
    return host && host->refused(clientPort);
}

void SetVirtualCanBusNotices(std::function<void(const QString&)> notice)
{
    Notices() = std::move(notice);
}

void SetVirtualCanBusClock(Clock* clock)
{
    g_stallClock = clock;
}

void SetVirtualCanBusSocketBuffers(int sendBytes, int receiveBytes)
{
    g_sendBufferBytes = std::max(0, sendBytes);
    g_receiveBufferBytes = std::max(0, receiveBytes);
}

bool HostVirtualCanBus(uint16_t port)
{
    auto& hosts = Hosts();
    if (hosts.value(port)) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    auto* host = new VirtualCanHost(app, port);
    if (!host->listen()) {
        delete host;
        return false;
    }
    hosts.insert(port, host);
    // The plugin's own server, which then finds the port taken, says so on the console as well.
    qInfo("Virtual CAN bus on 127.0.0.1:%u served by this program", unsigned(port));
    return true;
}

std::vector<VirtualCanClientLoad> VirtualCanBusClients(uint16_t port)
{
    const VirtualCanHost* host = Hosts().value(port);
    return host ? host->load() : std::vector<VirtualCanClientLoad>{};
}
