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
// Each client's queue of output is bounded. A client whose queue fills up is waited for while the
// system still takes its output: the senders of frames for it are held back (those of frames for
// other clients alone, on its channel or another, go on). One whose full queue the system has
// taken nothing of for a short while (kVirtualCanStallMs) is behind: it is sent what fits into its
// queue, and the frames that would overflow it are lost to that client alone, and counted, as a
// CAN controller whose receive buffer is full loses them; the message list says when a client
// starts to lose frames and how many it lost once it has taken all its queue. The others go on
// at full speed. So a client that reads as fast as the frames come loses nothing, and one that reads
// slower than the traffic for longer than its queue (and the system's buffers) cover loses frames.
//
// What one client can cost the program is bounded as well: a client joins at most
// kVirtualCanMaxChannels channels, with names of at most kVirtualCanMaxChannelName bytes (past
// either it is sent a line that says so and let go: it leaves every channel at once, nothing more
// is queued for it, and its connection closes once it has taken that line, or is cut soon after),
// and the bus takes at most kVirtualCanMaxClients clients (a further connection is closed at once,
// and the message list says so once until the bus has had room again; connections their clients
// have closed already do not count).
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

// The plugin's clients join one channel each, "can0" or "can1"; a tool of its own may listen to
// more. Channel names past this length, or joins past this number, are a client gone wrong.
constexpr int kVirtualCanMaxChannels = 16;
constexpr qsizetype kVirtualCanMaxChannelName = 32;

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
        QByteArray reply; // a line for the sender (without its '\n') before it is let go: why
    };
    void addClient(int client) { channels_[client]; }
    void removeClient(int client) { channels_.erase(client); }
    // One line a client sent (its '\n' and surrounding blanks may still be on it). A line that is
    // none of the protocol's is dropped, so that no client is sent a line it cannot take apart:
    // a frame is passed on only when IsVirtualCanFrame holds. A join past the bounds above lets
    // the client go, with a reply that says which bound it passed.
    Outcome take(int client, const QByteArray& line);
    bool joined(int client, const QByteArray& channel) const;
    // The channels a client has joined.
    size_t channelCount(int client) const;

private:
    std::map<int, std::set<QByteArray>> channels_;
};

// Where the hosts of the bus tell the user what they refused (the main window's message list);
// an empty function: nowhere. Each says so once, not at every refusal.
void SetVirtualCanBusNotices(std::function<void(const QString&)> notice);

class Clock;
// The clock the hosts judge by whether a client has stopped reading: the system's, unless a test
// sets one of its own (null: the system's again).
void SetVirtualCanBusClock(Clock* clock);

// The system's send and receive buffers, in bytes, of the client connections the hosts accept from
// then on (0: the system's own, which grow with the traffic up to some megabytes). Tests make them
// small, so that what a client that has stopped reading leaves untaken stays in the host's queue,
// and what a held sender has sent stays in its own connection, not in the system's buffers.
void SetVirtualCanBusSocketBuffers(int sendBytes, int receiveBytes);

// Hosts the bus on `port` of the local host (127.0.0.1) unless something listens there already.
// Returns whether this process hosts the bus on that port, now or from an earlier call. The host
// lives as long as the application object, as the plugin's own server does: the program's own
// device leaving the bus (closed, opened again) leaves the other clients connected. Without an
// application object nothing is hosted.
bool HostVirtualCanBus(uint16_t port);

// The most output the host queues for one client, about 10,000 classic frames (and one frame
// more, for a client that still reads).
constexpr qint64 kVirtualCanClientQueueBytes = 256 * 1024;
// A client whose queue is full and that has taken nothing of it for this long has stopped
// reading. Shorter than the program's own wait for an SDO reply (151 ms), so that a tool that
// stops reading (a script halted in a debugger) fails none of the program's transfers on its
// channel, which are held back once for at most this long.
constexpr qint64 kVirtualCanStallMs = 100;
// The clients the bus takes at once: far more than the nodes and tools of a bench, few enough
// that the host's files and memory stay small whatever a tool gone wrong does.
constexpr int kVirtualCanMaxClients = 64;

// How the host of the bus on `port` stands with each of its clients, in the order they came.
struct VirtualCanClientLoad {
    uint16_t peerPort;       // the client's own port
    qint64 queuedBytes;      // output queued for it now, not yet taken by the system
    qint64 mostQueuedBytes;  // the most that was queued for it at once
    qint64 droppedFrames;    // frames not sent to it because it had stopped reading
};
std::vector<VirtualCanClientLoad> VirtualCanBusClients(uint16_t port);

// Whether the host of the bus on `busPort` in this process turned away the connection from
// `clientPort` (the program's own device, say) because the bus was full; what it says then.
bool VirtualCanBusRefused(uint16_t busPort, uint16_t clientPort);
QString VirtualCanBusFullText();
