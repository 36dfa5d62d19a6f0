// The DS301 window's decoders fed any version text from the drive and any row values.
#include "fuzzing.h"

#include <cmath>

#include "windows/profile/errortexts.h"
#include "windows/profile/form6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint32_t value = in.u32();
    const int32_t sumSquares = static_cast<int32_t>(in.u32());
    // Four bytes are taken and the upper two dropped, so the length byte of the unit type sits at
    // offset 12 of the input.
    const int16_t sync = static_cast<int16_t>(in.u32());
    const QString unitType = in.text(20);
    const QString version = in.text(80);

    const QString formatted = FormatVersionText(version);
    // Formatting must be stable: a text already formatted comes back unchanged.
    FUZZ_CHECK(FormatVersionText(formatted) == formatted);
    (void)(formatted < FormatVersionText(QStringLiteral("V7.23.4")));

    (void)ErrorHistoryText(value, unitType);
    (void)ErrorCodeText(value);
    (void)IsVersionPairValid(value & 0xFF, value >> 8 & 0xFF);
    (void)IsVersionPairValid2(value & 0xFF, value >> 8 & 0xFF);
    (void)IsVersionPairValid3(value & 0xFF, value >> 8 & 0xFF);

    const double figure = MapStdDevFigure(sumSquares, sync);
    // The bound is about 2.07 (1.72 + 0.35), and 1e-9 leaves room for rounding.
    FUZZ_CHECK(std::isfinite(figure) && figure >= 0 && figure <= 0.65 * std::sqrt(7.0) + 0.05 * 7.0 + 1e-9);
    return 0;
}
