#pragma once
// Firmware images for tests and benchmarks: a byte image written as Intel HEX or S-records.
#include <cstdint>
#include <map>
#include <QByteArray>

namespace fwimg {

inline QByteArray Hex2(int v) { return QByteArray::number(v & 0xFF, 16).toUpper().rightJustified(2, '0'); }

// One Intel HEX record with its checksum.
inline QByteArray HexRecord(int type, uint32_t addr, const QByteArray& data)
{
    int sum = data.size() + ((addr >> 8) & 0xFF) + (addr & 0xFF) + type;
    QByteArray r = ":" + Hex2(data.size()) + Hex2(addr >> 8) + Hex2(addr) + Hex2(type);
    for (char c : data) {
        r += Hex2(static_cast<uint8_t>(c));
        sum += static_cast<uint8_t>(c);
    }
    return r + Hex2(-sum);
}

// One S-record (type 0..9) with an address of addrBytes bytes.
inline QByteArray SRecord(int type, int addrBytes, uint32_t addr, const QByteArray& data)
{
    const int count = addrBytes + static_cast<int>(data.size()) + 1;
    int sum = count;
    QByteArray r = "S" + QByteArray::number(type) + Hex2(count);
    for (int i = addrBytes - 1; i >= 0; --i) {
        r += Hex2(addr >> (8 * i));
        sum += (addr >> (8 * i)) & 0xFF;
    }
    for (char c : data) {
        r += Hex2(static_cast<uint8_t>(c));
        sum += static_cast<uint8_t>(c);
    }
    return r + Hex2(~sum);
}

// A pseudo-random image of n bytes from address `at`.
inline std::map<uint32_t, uint8_t> Image(uint32_t at, int n, uint32_t seed = 7)
{
    std::map<uint32_t, uint8_t> img;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        img[at + i] = static_cast<uint8_t>(seed >> 16);
    }
    return img;
}

// The image as Intel HEX (16 data bytes per record, extended linear address records where the
// upper address changes, an end record), lines ended by CR LF.
inline QByteArray ToHex(const std::map<uint32_t, uint8_t>& img, int perRecord = 16)
{
    QByteArray out;
    uint32_t upper = 0xFFFFFFFF;
    auto it = img.begin();
    while (it != img.end()) {
        const uint32_t addr = it->first;
        if ((addr >> 16) != upper) {
            upper = addr >> 16;
            QByteArray u;
            u += char(upper >> 8);
            u += char(upper);
            out += HexRecord(4, 0, u) + "\r\n";
        }
        QByteArray data;
        uint32_t next = addr;
        while (it != img.end() && it->first == next && data.size() < perRecord && (next >> 16) == upper) {
            data += static_cast<char>(it->second);
            ++it;
            ++next;
        }
        out += HexRecord(0, addr & 0xFFFF, data) + "\r\n";
    }
    return out + ":00000001FF\r\n";
}

// The image as S-records (S0 header, S3 data, S7 end), lines ended by LF.
inline QByteArray ToSrec(const std::map<uint32_t, uint8_t>& img, int perRecord = 16)
{
    QByteArray out = SRecord(0, 2, 0, "vantor") + "\n";
    auto it = img.begin();
    while (it != img.end()) {
        const uint32_t addr = it->first;
        QByteArray data;
        uint32_t next = addr;
        while (it != img.end() && it->first == next && data.size() < perRecord) {
            data += static_cast<char>(it->second);
            ++it;
            ++next;
        }
        out += SRecord(3, 4, addr, data) + "\n";
    }
    return out + SRecord(7, 4, 0, QByteArray()) + "\n";
}

} // namespace fwimg
