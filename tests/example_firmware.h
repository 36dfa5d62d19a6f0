#pragma once
// The example firmware files of examples/: one per file type the boot loaders ask for (its name
// carries the words the upgrade window decides the type by), each naming the version the drive
// reports once it runs, and one whose check fails. tests/tools/make_examples.cpp writes them;
// examples_test.cpp checks the files in the tree are what it writes.
#include <vector>
#include <QByteArray>

#include "firmware_images.h"

namespace examples {

struct ExampleFile {
    const char* name;
    const char* version;  // what the drive reports in 100Ah after running the image; "" when refused
    QByteArray content;
};

// An image of `size` bytes from `at`, its version text after the marker the application reads.
inline std::map<uint32_t, uint8_t> ApplicationImage(uint32_t at, int size, const QByteArray& version, uint32_t seed)
{
    std::map<uint32_t, uint8_t> img = fwimg::Image(at, size, seed);
    const QByteArray marker = "VERSION=" + version + '\0';
    for (int i = 0; i < marker.size(); ++i) img[at + 0x40 + static_cast<uint32_t>(i)] = static_cast<uint8_t>(marker[i]);
    return img;
}

// The file with one data record's checksum digit changed: the record no longer adds up.
inline QByteArray WithBrokenChecksum(QByteArray text, int line)
{
    qsizetype end = -1;
    for (int i = 0; i < line; ++i) end = text.indexOf('\n', end + 1);
    qsizetype digit = end - 1;
    if (text[digit] == '\r') --digit;
    text[digit] = text[digit] == '0' ? '1' : '0';
    return text;
}

inline std::vector<ExampleFile> Files()
{
    const QByteArray zrk = fwimg::ToSrec(ApplicationImage(0x8000, 1024, "V7.24.0", 28));
    return {
        {"Torvex_QVA_CAN_v5p56.qrx", "V5.56", fwimg::ToHex(ApplicationImage(0x10000, 1024, "V5.56", 6))},
        {"Hybrid_CAN_v5p56.qrx", "V5.56", fwimg::ToHex(ApplicationImage(0x10000, 1024, "V5.56", 25))},
        {"ZRK_CAN_v7p24p0.kvt", "V7.24.0", zrk},
        {"WPL_CAN_v9p05p0.kvt", "V9.05.0", fwimg::ToSrec(ApplicationImage(0x8000, 1024, "V9.05.0", 43))},
        {"ZRK_CAN_v7p24p0_bad_checksum.kvt", "", WithBrokenChecksum(zrk, 10)},
    };
}

} // namespace examples
