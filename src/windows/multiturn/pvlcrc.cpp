/*
 * Computes a CRC-8 with one table lookup per byte; each entry holds the result of eight shifts of
 * its index.
 */
#include "windows/multiturn/pvlcrc.h"

void PvlCrc::BuildCrc8Table()
{
    for (int i = 0; i < 256; ++i) {
        int c = i;
        // Entry 1 reaches 80h after seven shifts, and the eighth turns it into 2Fh.
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80) ? (((c & 0x7F) * 2) ^ 0x2F) : c * 2;
        PvlCrcTable[i] = static_cast<int16_t>(c);
    }
    built_ = true;
}

int PvlCrc::Crc8(const uint8_t* bytes, int n) const
{
    int crc = 0;
    for (int i = 0; i < n; ++i) crc = PvlCrcTable[(bytes[i] ^ crc) & 0xFF];
    return crc ^ 0xFF;
}
