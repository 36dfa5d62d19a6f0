#pragma once
// The virtual CAN bus of Qt's virtualcan plugin, hosted by this program: a TCP server on the local
// host that relays each client's frames to the other clients of the same channel. The plugin
// starts such a server itself inside the first program that opens a local bus, but its
// connections wait for the peer's acknowledgement before each small frame (a stall of some 40 ms
// per frame against a peer that answers late). This one speaks the same line protocol and sends
// every frame at once.
//
// The protocol, one line per message, each ending with '\n':
//   "connect:CHANNEL"     the client joins the channel ("can0", "can1")
//   "disconnect:CHANNEL"  the client leaves it, and the server closes the connection
//   "CHANNEL:FRAME"       a frame ("ID#FLAGS#HEXDATA") for every other client on that channel,
//                         which gets the line "FRAME"
// A frame's ID is decimal; its FLAGS are letters, each at most once: R remote request, X 29-bit
// identifier, F CAN FD, B bit-rate switch, E error state indicator (B and E mark a CAN FD frame
// as well), L local echo; its data is two hexadecimal digits a byte.
//
// Each client's queue of output is bounded. A client that reads slower than the frames come is
// waited for (the senders are held back) as long as it still reads; one that has stopped reading
// is sent what fits into its queue, and the frames that would overflow it are lost to that client
// alone, as a CAN controller whose receive buffer is full loses them. The others go on at full
// speed.
#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

// Whether a frame ("ID#FLAGS#HEXDATA", without channel or line end) is one that the plugin's
// clients take apart into a valid CAN frame: an identifier in range (11 bits, 29 with X), flags
// they know, whole bytes of data within the frame's length (8, or a CAN FD length up to 64; a
// remote request is never CAN FD).
bool IsVirtualCanFrame(const QByteArray& frame);

// The relay of the protocol's lines, without sockets: clients are numbers.
class VirtualCanRelay {
public:
    struct Delivery {
        int client;
        QByteArray line; // without its '\n'
    };
    struct Outcome {
        std::vector<Delivery> deliveries;
        bool closeSender = false;
    };
    void addClient(int client) { channels_[client]; }
    void removeClient(int client) { channels_.erase(client); }
    // One line a client sent (its '\n' and surrounding blanks may still be on it). A line that is
    // none of the protocol's is dropped, so that no client is sent a line it cannot take apart:
    // a frame is passed on only when IsVirtualCanFrame holds.
    Outcome take(int client, const QByteArray& line);
    bool joined(int client, const QByteArray& channel) const;

private:
    std::map<int, std::set<QByteArray>> channels_;
};

// Hosts the bus on `port` of the local host (127.0.0.1) unless something listens there already.
// Returns whether this process hosts the bus on that port, now or from an earlier call. The host
// lives as long as the application object, as the plugin's own server does: the program's own
// device leaving the bus (closed, opened again) leaves the other clients connected. Without an
// application object nothing is hosted.
bool HostVirtualCanBus(uint16_t port);

// The most output the host queues for one client, about 10,000 classic frames (and one frame
// more, for a client that still reads).
constexpr qint64 kVirtualCanClientQueueBytes = 256 * 1024;

// How the host of the bus on `port` stands with each of its clients, in the order they came.
struct VirtualCanClientLoad {
    uint16_t peerPort;       // the client's own port
    qint64 queuedBytes;      // output queued for it now, not yet taken by the system
    qint64 mostQueuedBytes;  // the most that was queued for it at once
    qint64 droppedFrames;    // frames not sent to it because it had stopped reading
};
std::vector<VirtualCanClientLoad> VirtualCanBusClients(uint16_t port);
