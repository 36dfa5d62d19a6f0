// The index grid's entry parsing fed any typed text for any row: every text gives a number of at
// most four bytes or none, with no undefined conversion on the way.
#include "fuzzing.h"

#include "app/indexgrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    GridRow r;
    const uint8_t flags = in.byte();
    r.hex = flags & 1;
    r.isSigned = flags & 2;
    r.size = static_cast<int8_t>(in.byte()) % 9;
    const QString typed = QString::fromLatin1(in.rest());
    const auto value = GridEntryValue(typed, r);
    if (!value) return 0;
    // Only the low four bytes of a number count (hexadecimal digits are one unsigned pattern).
    if (r.hex) FUZZ_CHECK(*value >= 0 && *value <= 0xFFFFFFFFll);
    else FUZZ_CHECK(*value > -0x100000000ll && *value < 0x100000000ll);
    return 0;
}
