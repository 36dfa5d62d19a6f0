#include "link/virtualcanbus.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>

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
        self->second.insert(command.mid(kConnect.size()));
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

namespace {

// A client line longer than this is no frame (the longest, CAN FD with 64 bytes, is under 200):
// a client that sends as much without ending its line is let go. Each connection buffers a few
// such lines at most.
constexpr qint64 kMaxLineBytes = 4096;
constexpr qint64 kReadBufferBytes = 16 * kMaxLineBytes;

// A client whose queue fills up is waited for: the senders' lines stay in their connections, and
// TCP holds the senders back, until it has taken half its queue. So a client that reads slower
// than a burst comes loses nothing. A client that does not take half its queue within kStallMs
// has stopped reading: from then on the frames that do not fit its queue are lost to it, and the
// others go on at full speed, until it has taken half its queue after all.
constexpr qint64 kStallMs = 1000;

class VirtualCanHost : public QObject {
public:
    explicit VirtualCanHost(QObject* parent) : QObject(parent)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        recheck_.setSingleShot(true);
        QObject::connect(&recheck_, &QTimer::timeout, this, [this] { resume(); });
    }
    bool listen(uint16_t port) { return server_.listen(QHostAddress::LocalHost, port); }

    std::vector<VirtualCanClientLoad> load() const
    {
        std::vector<VirtualCanClientLoad> out;
        for (const auto& [id, c] : clients_)
            out.push_back({c.socket->peerPort(), c.socket->bytesToWrite(), c.mostQueuedBytes, c.droppedFrames});
        return out;
    }

private:
    enum class Pace { Keeps, Behind, Stopped };
    struct Client {
        QTcpSocket* socket;
        Pace pace = Pace::Keeps;
        QElapsedTimer behindSince{};
        qint64 mostQueuedBytes = 0;
        qint64 droppedFrames = 0;
    };

    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Each frame goes out at once: a peer standing for a CAN node answers frame by frame.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket->setReadBufferSize(kReadBufferBytes);
            const int id = nextId_++;
            clients_.emplace(id, Client{socket});
            relay_.addClient(id);
            QObject::connect(socket, &QIODevice::readyRead, this, [this, id, socket] { read(id, socket); });
            QObject::connect(socket, &QIODevice::bytesWritten, this, [this, id] { taken(id); });
            QObject::connect(socket, &QAbstractSocket::disconnected, this, [this, id, socket] {
                relay_.removeClient(id);
                clients_.erase(id);
                held_.erase(id);
                socket->deleteLater();
                resume();
            });
        }
    }

    // Whether a client is waited for; marks those that have stopped reading.
    bool mustWait()
    {
        bool wait = false;
        for (auto& [id, c] : clients_) {
            if (c.pace != Pace::Behind) continue;
            if (c.behindSince.elapsed() >= kStallMs) c.pace = Pace::Stopped;
            else wait = true;
        }
        return wait;
    }

    // The sender's lines wait until the clients it waits for have taken their output, or have
    // stopped reading.
    void hold(int id)
    {
        held_.insert(id);
        if (!recheck_.isActive()) recheck_.start(static_cast<int>(kStallMs / 5));
    }

    void resume()
    {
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
    }

    // The system took some of a client's output.
    void taken(int id)
    {
        const auto c = clients_.find(id);
        if (c == clients_.end() || c->second.pace == Pace::Keeps) return;
        if (c->second.socket->bytesToWrite() > kVirtualCanClientQueueBytes / 2) return;
        c->second.pace = Pace::Keeps;
        resume();
    }

    void read(int id, QTcpSocket* socket)
    {
        if (mustWait()) {
            hold(id);
            return;
        }
        while (socket->canReadLine()) {
            const VirtualCanRelay::Outcome out = relay_.take(id, socket->readLine());
            bool wait = false;
            for (const VirtualCanRelay::Delivery& d : out.deliveries) {
                const auto to = clients_.find(d.client);
                if (to == clients_.end()) continue;
                wait = send(to->second, d.line) || wait;
            }
            if (out.closeSender) {
                socket->disconnectFromHost();
                return;
            }
            if (wait) {
                hold(id);
                return;
            }
        }
        if (socket->bytesAvailable() >= kMaxLineBytes) socket->abort();
    }

    // What the system has not yet taken of a client's output stays queued here. A client that has
    // stopped reading loses the frames that would take its queue beyond the bound; for the others
    // the senders wait once the queue is full, so it holds at most one frame more. True when the
    // client is to be waited for from now on.
    static bool send(Client& to, const QByteArray& line)
    {
        const qint64 queued = to.socket->bytesToWrite() + line.size() + 1;
        if (to.pace == Pace::Stopped && queued > kVirtualCanClientQueueBytes) {
            ++to.droppedFrames;
            return false;
        }
        to.socket->write(line + '\n');
        to.mostQueuedBytes = std::max(to.mostQueuedBytes, queued);
        if (to.pace != Pace::Keeps || queued < kVirtualCanClientQueueBytes) return false;
        to.pace = Pace::Behind;
        to.behindSince.start();
        return true;
    }

    QTcpServer server_;
    VirtualCanRelay relay_;
    std::map<int, Client> clients_;
    std::set<int> held_; // senders whose lines wait
    QTimer recheck_;     // looks again at the clients waited for while senders wait
    int nextId_ = 1;
};

// The hosts of this process, by port.
QHash<uint16_t, QPointer<VirtualCanHost>>& Hosts()
{
    static QHash<uint16_t, QPointer<VirtualCanHost>> hosts;
    return hosts;
}

} // namespace

bool HostVirtualCanBus(uint16_t port)
{
    auto& hosts = Hosts();
    if (hosts.value(port)) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    auto* host = new VirtualCanHost(app);
    if (!host->listen(port)) {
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
