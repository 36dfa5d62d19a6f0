// The index grid's entry parsing fed any typed text for any row: a number it lets through is
// finite and, for rows of 1..4 bytes, one the row carries (so the write's conversion is defined).
#include "fuzzing.h"

#include <cmath>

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
    bool outOfRange = false;
    const auto value = GridEntryValue(typed, r, outOfRange);
    if (!value) return 0;
    FUZZ_CHECK(!outOfRange);
    FUZZ_CHECK(std::isfinite(*value));
    FUZZ_CHECK(*value == std::nearbyint(*value));
    if (r.hex) FUZZ_CHECK(*value >= 0 && *value <= 4294967295.0);
    if (!r.hex && r.size >= 1 && r.size <= 4) {
        const double span = std::ldexp(1.0, 8 * r.size);
        FUZZ_CHECK(r.isSigned ? *value >= -span / 2 && *value < span / 2 : *value >= 0 && *value < span);
    }
    return 0;
}
