#pragma once
// One CAN frame as exchanged with the adapter: 14 bytes, packed, ID little-endian.
#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <initializer_list>

#pragma pack(push, 1)
struct CanMsg {
    uint32_t ID = 0;       // 11-bit COB-ID, or 29-bit identifier when MSGTYPE bit 1 is set
    uint8_t MSGTYPE = 0;   // bit 0 remote frame, bit 1 extended identifier
    uint8_t LEN = 0;       // 0..8 data bytes (a backend may hand out more; readers clamp)
    uint8_t DATA[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    // Number of data bytes that may be read: LEN, never more than 8.
    int dataLen() const { return LEN > 8 ? 8 : LEN; }
    bool isRemote() const { return (MSGTYPE & 1) != 0; }
    bool isExtended() const { return (MSGTYPE & 2) != 0; }
};
#pragma pack(pop)
static_assert(sizeof(CanMsg) == 14, "CanMsg must be 14 bytes packed");

inline CanMsg makeCanMsg(uint32_t id, uint8_t len, std::initializer_list<int> data, uint8_t msgType = 0)
{
    CanMsg m;
    m.ID = id;
    m.MSGTYPE = msgType;
    m.LEN = len;
    int i = 0;
    for (int b : data) {
        if (i >= 8) break;
        m.DATA[i++] = static_cast<uint8_t>(b);
    }
    return m;
}

// Identifier of a node's service: base + node id in unsigned 32-bit arithmetic, so that any node
// id the user types gives an identifier without overflow. Node 0 gives the base itself.
inline uint32_t NodeCobId(uint32_t base, int node) { return base + static_cast<uint32_t>(node); }

// Frames a SDO client sees from a server: 581h..5FFh (580h itself is not a reply).
inline bool isSdoReplyId(uint32_t id) { return id > 0x580 && id <= 0x5FF; }
