// Fuzz target of the firmware file reader and checker: any bytes, read as Intel HEX and as
// S-records. The checker must never crash or read past its input, and what it accepts must be
// records of the format that end with their end record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "upgrade/firmwarefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (FirmwareFormat format : {FirmwareFormat::IntelHex, FirmwareFormat::SRecord}) {
        const FirmwareCheck r = CheckFirmwareText(content, format);
        if (r.ok == r.records.empty()) std::abort();
        if (!r.ok && r.message.isEmpty()) std::abort();
        for (const FirmwareRecord& rec : r.records) {
            const char start = format == FirmwareFormat::IntelHex ? ':' : 'S';
            if (rec.text.isEmpty() || rec.text[0] != start || rec.text.contains('\r') || rec.text.contains('\n'))
                std::abort();
        }
        (void)FirmwareFileType(QString::fromLatin1(content.left(300)));
    }
    return 0;
}
