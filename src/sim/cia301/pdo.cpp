/*
 * Gives the node four receive and four transmit PDOs whose COB-IDs and mappings are object
 * dictionary entries. They are looked up for each frame, so a changed entry counts from the next
 * one. While the node is operational, a frame on a receive COB-ID is unpacked into the mapped
 * objects, and a remote request is answered with a frame packed from them. SYNC and the change to
 * Operational call sendTpdo1().
 */
#include "sim/cia301/pdo.h"

#include <vector>

namespace sim {

namespace {
constexpr uint32_t kRxComm = 0x1400, kRxMap = 0x1600, kTxComm = 0x1800, kTxMap = 0x1A00;
constexpr uint32_t kInvalid = 0x80000000u, kNoRtr = 0x40000000u;
constexpr int kMaxEntries = 8;

// Communication and mapping objects of one PDO (sub 4 of the communication object is absent).
std::vector<ObjectRow> PdoRows(int node)
{
    std::vector<ObjectRow> rows;
    for (int n = 0; n < 4; ++n) {
        const uint16_t rx = static_cast<uint16_t>(kRxComm + n), tx = static_cast<uint16_t>(kTxComm + n);
        rows.push_back({rx, 0, 1, 5, Access::RO});
        // For node 5 the second receive PDO gets 305h, and the second transmit PDO below gets
        // 285h.
        rows.push_back({rx, 1, 4, static_cast<uint32_t>(0x200 + 0x100 * n + node)});
        rows.push_back({rx, 2, 1, 0xFF});
        rows.push_back({rx, 3, 2, 0});
        rows.push_back({rx, 5, 2, 0});
        rows.push_back({tx, 0, 1, 5, Access::RO});
        rows.push_back({tx, 1, 4, static_cast<uint32_t>(0x180 + 0x100 * n + node)});
        rows.push_back({tx, 2, 1, 0xFF});
        rows.push_back({tx, 3, 2, 0});
        rows.push_back({tx, 5, 2, 0});
        for (uint32_t map : {kRxMap + n, kTxMap + n}) {
            const uint16_t m = static_cast<uint16_t>(map);
            // PDO 1 maps the controlword (receive) and the statusword (transmit).
            const uint32_t first = n != 0 ? 0 : (map == kRxMap ? 0x60400010u : 0x60410010u);
            // A mapping entry packs index, sub-index and length in bits: 60400010h is 6040h, sub
            // 0, 16 bits. PDOs 2 to 4 start with a count of 0 and so carry nothing.
            rows.push_back({m, 0, 1, first ? 1u : 0u, Access::RW, 0, kMaxEntries});
            rows.push_back({m, 1, 4, first});
            for (uint8_t s = 2; s <= kMaxEntries; ++s) rows.push_back({m, s, 4, 0});
        }
    }
    return rows;
}

bool Valid(uint32_t cobId) { return (cobId & kInvalid) == 0; }

// Place of a communication object (0..3 receive, 4..7 transmit), and its default COB-ID before
// the node id is added.
int Slot(uint32_t object)
{
    // 1403h gives slot 3 and 1802h gives 4 + 2 = 6, which keeps both kinds apart in defaultNode_.
    return object >= kTxComm ? 4 + static_cast<int>(object - kTxComm) : static_cast<int>(object - kRxComm);
}
uint32_t DefaultBase(uint32_t object)
{
    return object >= kTxComm ? 0x180 + 0x100 * (object - kTxComm) : 0x200 + 0x100 * (object - kRxComm);
}
} // namespace

void TransmitPdos::attach(SimDrive& d)
{
    const std::vector<ObjectRow> rows = PdoRows(d.nodeId());
    AddRows(d, rows);
    for (int n = 0; n < 4; ++n)
        for (uint32_t object : {kRxComm + n, kTxComm + n}) {
            OdEntry* e = d.od().find(object, 1);
            if (!e) continue;
            defaultNode_[Slot(object)] = d.nodeId();
            e->onRead = [this, object](OdEntry& entry) {
                int& node = defaultNode_[Slot(object)];
                const uint32_t base = DefaultBase(object);
                // Moves a default COB-ID along when the node id changes: after a change from node
                // 1 to 5, a 201h reads as 205h. A value that is no longer the default, such as
                // 210h or one with a flag bit set, stays as it was written.
                if (entry.u32() == base + static_cast<uint32_t>(node) && node != drive().nodeId()) {
                    node = drive().nodeId();
                    entry.setU32(base + static_cast<uint32_t>(node));
                }
            };
        }
}

uint32_t TransmitPdos::cobId(uint32_t object) { return drive().od().read(object, 1); }

void TransmitPdos::onNmt(NmtState before, NmtState after, double)
{
    // Only the change into Operational sends; a repeated start command in that state does not.
    if (after == NmtState::Operational && before != NmtState::Operational) sendTpdo1();
}

bool TransmitPdos::receive(const CanMsg& m, double)
{
    if (m.isExtended()) return false;
    const uint32_t id = m.ID;
    if (id == 0x80 && !m.isRemote()) { // SYNC
        if (drive().nmtState() == NmtState::Operational) sendTpdo1();
        return false; // other behaviours may act on SYNC too
    }
    if (drive().nmtState() != NmtState::Operational) return false; // PDOs only while operational
    ObjectDictionary& od = drive().od();
    for (int n = 0; n < 4; ++n) {
        if (m.isRemote()) {
            const uint32_t cob = cobId(kTxComm + n);
            // Bit 31 switches the PDO off and bit 30 forbids remote requests, so with 40000181h a
            // request on 181h gets no answer. The identifier itself is the low 11 bits.
            if (od.find(kTxComm + n, 1) && Valid(cob) && !(cob & kNoRtr) && (cob & 0x7FF) == id) {
                sendTpdo(n);
                return true;
            }
        } else {
            const uint32_t cob = cobId(kRxComm + n);
            if (od.find(kRxComm + n, 1) && Valid(cob) && (cob & 0x7FF) == id) {
                applyRpdo(n, m);
                return true;
            }
        }
    }
    return false;
}

void TransmitPdos::applyRpdo(int n, const CanMsg& m)
{
    ObjectDictionary& od = drive().od();
    const int count = static_cast<int>(od.get(kRxMap + n, 0));
    int pos = 0;
    // Limits the length to the eight data bytes a frame has, so the loop below cannot read past
    // them.
    const int len = m.LEN > 8 ? 8 : m.LEN;
    for (int i = 1; i <= count && i <= kMaxEntries; ++i) {
        const uint32_t entry = od.get(kRxMap + n, i);
        const int bytes = static_cast<int>(entry & 0xFF) / 8;
        // Entries of fewer than 8 bits come to zero bytes and are passed over.
        if (bytes == 0) continue;
        // Entries before this one have already been stored and stay so.
        if (pos + bytes > len) break; // the frame is shorter than the mapping
        uint32_t v = 0;
        // Low byte first, and only four bytes fit the value. The position still moves by the full
        // size, so the entries after a longer one stay aligned.
        for (int j = 0; j < bytes && j < 4; ++j) v |= static_cast<uint32_t>(m.DATA[pos + j]) << (8 * j);
        pos += bytes;
        const uint32_t index = entry >> 16;
        const int sub = static_cast<int>((entry >> 8) & 0xFF);
        // Stored as an SDO write stores it: the object's own reaction runs, a refusal keeps the old value.
        if (OdEntry* e = od.find(index, sub); e && !e->isText) {
            // Saved beforehand because the handler below sees the new value already in place.
            const QByteArray old = e->bytes;
            e->setU32(v);
            if (e->onWrite && e->onWrite(*e) != 0) e->bytes = old;
        }
    }
    ++rpdosApplied;
}

void TransmitPdos::sendTpdo(int n)
{
    SimDrive& d = drive();
    ObjectDictionary& od = d.od();
    CanMsg m;
    m.ID = od.find(kTxComm + n, 1) ? (cobId(kTxComm + n) & 0x7FF) : static_cast<uint32_t>(0x180 + d.nodeId());
    int pos = 0;
    const int count = static_cast<int>(od.get(kTxMap + n, 0));
    for (int i = 1; i <= count && i <= kMaxEntries; ++i) {
        const uint32_t entry = od.get(kTxMap + n, i);
        const int bytes = static_cast<int>(entry & 0xFF) / 8;
        const uint32_t index = entry >> 16;
        const int sub = static_cast<int>((entry >> 8) & 0xFF);
        // An entry whose object does not exist takes no room in the frame, so later entries move
        // up.
        if (bytes == 0 || !od.find(index, sub)) continue;
        const uint32_t v = od.read(index, sub);
        // Packs low byte first: a 16-bit 0237h goes out as 37h, 02h. Bytes beyond the fourth are
        // zero, and packing stops when the frame is full.
        for (int j = 0; j < bytes && pos < 8; ++j, ++pos) m.DATA[pos] = j < 4 ? static_cast<uint8_t>(v >> (8 * j)) : 0;
    }
    if (pos == 0) return; // nothing mapped
    m.LEN = static_cast<uint8_t>(pos);
    d.transmit(m);
}

} // namespace sim
