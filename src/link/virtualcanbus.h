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
#include <QByteArray>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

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
    // a frame is passed on only with its two '#' and printable characters alone.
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
