#include "link/virtualcanbus.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QDebug>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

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
    // "CHANNEL:ID#FLAGS#DATA": the receivers split the frame at its two '#' and nothing else.
    const qsizetype colon = command.indexOf(':');
    if (colon <= 0 || command.indexOf(':', colon + 1) >= 0) return out;
    const QByteArray channel = command.left(colon);
    const QByteArray frame = command.mid(colon + 1);
    if (frame.count('#') != 2) return out;
    // The plugin's clients write nothing but printable characters into a frame; anything else
    // (a line break above all) would reach the receivers as more than one line.
    for (const char ch : frame)
        if (ch < '!' || ch > '~') return out;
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

class VirtualCanHost : public QObject {
public:
    explicit VirtualCanHost(QObject* parent) : QObject(parent)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    bool listen(uint16_t port) { return server_.listen(QHostAddress::LocalHost, port); }

private:
    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Each frame goes out at once: a peer standing for a CAN node answers frame by frame.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket->setReadBufferSize(kReadBufferBytes);
            const int id = nextId_++;
            clients_.insert(id, socket);
            relay_.addClient(id);
            QObject::connect(socket, &QIODevice::readyRead, this, [this, id, socket] { read(id, socket); });
            QObject::connect(socket, &QAbstractSocket::disconnected, this, [this, id, socket] {
                relay_.removeClient(id);
                clients_.remove(id);
                socket->deleteLater();
            });
        }
    }

    void read(int id, QTcpSocket* socket)
    {
        while (socket->canReadLine()) {
            const VirtualCanRelay::Outcome out = relay_.take(id, socket->readLine());
            for (const VirtualCanRelay::Delivery& d : out.deliveries)
                if (QTcpSocket* to = clients_.value(d.client)) to->write(d.line + '\n');
            if (out.closeSender) {
                socket->disconnectFromHost();
                return;
            }
        }
        if (socket->bytesAvailable() >= kMaxLineBytes) socket->abort();
    }

    QTcpServer server_;
    VirtualCanRelay relay_;
    QHash<int, QTcpSocket*> clients_;
    int nextId_ = 1;
};

} // namespace

bool HostVirtualCanBus(uint16_t port)
{
    static QHash<uint16_t, QPointer<VirtualCanHost>> hosts;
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
