#pragma once
// CRC-8 of the multiturn sensor's register blocks: polynomial 2Fh (x^8 + x^5 + x^3 + x^2 + x + 1),
// most significant bit first, no reflection, initial value 00h, result inverted (XOR FFh). The
// sensor keeps the CRC of its configuration block (registers 00h-05h) in register 06h and that of
// its counter block (registers 07h-0Bh) in register 0Ch.
#include <array>
#include <cstdint>

class PvlCrc {
public:
    // Fills the table (once per program run, on the window's first turn).
    void BuildCrc8Table();
    bool built() const { return built_; }
    // The CRC of the first n entries of bytes (the table must have been built).
    int Crc8(const uint8_t* bytes, int n) const;
    int entry(int i) const { return PvlCrcTable[i]; }

    // The work array shared by both blocks: entries 0-5 for the configuration block, 0-4 for the
    // counter block.
    std::array<uint8_t, 8> PvlCrcBytes{};

private:
    std::array<int16_t, 256> PvlCrcTable{};
    bool built_ = false;
};
