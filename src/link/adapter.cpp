/*
 * Translates between the bit-rate list, the adapter's bit-timing codes and readable texts, and
 * spells out status words. The bit-rate functions share one table whose row position is the list
 * index, and they report an unknown index or code by a zero or an empty text.
 */
#include "link/adapter.h"

namespace {
struct BaudRow {
    const char* item;
    uint16_t code;
    const char* text;
};
const BaudRow kBaudTable[10] = {
    {"0 = 1 Mbits", 0x0014, "1M"},     {"1 = 800 kbits", 0x0014, "1M"},
    {"2 = 500 kbits", 0x001C, "500K"}, {"3 = 250 kbits", 0x011C, "250K"},
    {"4 = 125 kbits", 0x031C, "125K"}, {"5 = 100 kbits", 0x432F, "100K"},
    {"6 = 50 kbits", 0x472F, "50K"},   {"7 = 20 kbits", 0x532F, "20K"},
    {"8 = 10 kbits", 0x672F, "10K"},   {"9 = 5 kbits", 0x7F7F, "5K"},
};
struct BitRow {
    uint32_t bit;
    const char* name;
};
const BitRow kStatusBits[] = {
    {0x1, "TMXFULL "},   {0x2, "OVERRUN"},       {0x4, "BUSLIGHT"},     {0x8, "BUSHEAVY"},
    {0x10, "BUSOFF"},    {0x20, "QRCVEMPTY"},    {0x40, "QOVERRUN"},    {0x80, "QXMTFULL"},
    {0x100, "REGTEST"},  {0x200, "NOVXD"},       {0x2000, "RESOURCE"},  {0x4000, "ILLPARAMTYPE"},
    {0x8000, "ILLPARAMVAL"}, {0x10000, "Port Closed"},
};
// Runs parallel to kBaudTable: entry i is the rate for row i, so both must change together.
const int kBitrates[] = {1000000, 1000000, 500000, 250000, 125000, 100000, 50000, 20000, 10000, 5000};
} // namespace

const char* const BaudListItems[10] = {
    kBaudTable[0].item, kBaudTable[1].item, kBaudTable[2].item, kBaudTable[3].item, kBaudTable[4].item,
    kBaudTable[5].item, kBaudTable[6].item, kBaudTable[7].item, kBaudTable[8].item, kBaudTable[9].item,
};

uint16_t BaudIndexToCode(int listIndex, bool* valid)
{
    // The range check comes before the table access, and 0 is returned for a bad index; callers
    // that need to tell may pass `valid`, which can be null.
    bool ok = listIndex >= 0 && listIndex <= 9;
    if (valid) *valid = ok;
    return ok ? kBaudTable[listIndex].code : 0;
}

QString BaudCodeToText(int code)
{
    for (const auto& row : kBaudTable)
        if (row.code == code) return QString::fromLatin1(row.text);
    return QString();
}

int BaudCodeToBitrate(int code)
{
    for (int i = 0; i < 10; ++i)
        if (kBaudTable[i].code == code) return kBitrates[i];
    return 0;
}

QString CanStatusText(uint32_t status)
{
    QString text = status == 0 ? QStringLiteral("ok") : QString();
    // Each name found is put in front, so higher bits read first: 0x12 gives "12h =
    // BUSOFFOVERRUN". A bit without a row shows only in the hex number.
    for (const auto& row : kStatusBits)
        if ((status & row.bit) == row.bit) text = QString::fromLatin1(row.name) + text;
    return QString::number(status, 16).toUpper() + QStringLiteral("h = ") + text;
}
