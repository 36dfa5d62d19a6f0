// Chip register values a drive reports, fed to the IIC window's decoders, the CAN window's
// identifier word and the PMX window's needle: any value gives a bounded text or none, an
// identifier within its 13 bits, and a needle of snapped points no longer than the dial allows.
#include <cmath>
#include <cstdlib>

#include "fuzzing.h"

#include "windows/hardware/form32.h"
#include "windows/multiturn/form33.h"
#include "windows/multiturn/iicdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    static const uint32_t kRegisters[] = {iic::ICCR1, iic::ICCR2, iic::ICMR1, iic::ICMR2, iic::ICMR3,
                                          iic::ICFER, iic::ICSR2, iic::ICBRL, iic::ICBRH, iic::Port2PORT};
    const uint8_t pick = in.byte();
    const uint32_t reg = pick < 10 ? kRegisters[pick] : 0x88300u + pick;
    const uint32_t value = in.u32();
    if (const auto text = IicRegisterText(reg, value)) FUZZ_CHECK(!text->isEmpty() && text->size() < 400);
    const StatusLook line = IicDataLine(value);
    FUZZ_CHECK(line.caption != nullptr);

    FUZZ_CHECK(CanRegisterId(in.u32()) <= 0x17FFu);

    const int gainCode = static_cast<int8_t>(in.byte());
    const auto gain = PmxGainFactor(gainCode);
    FUZZ_CHECK(gain.has_value() == (gainCode >= 0 && gainCode <= 7));

    // Encoder counts as a signed 16-bit row shows them, or the abort value.
    const int16_t counts = static_cast<int16_t>(in.u32());
    const double e = in.byte() == 0xAB ? 123456.0 : counts;
    const TwipsCanvas::Circle dial{static_cast<int>(in.u32() % 20000), static_cast<int>(in.u32() % 20000), 1935, 1935};
    const TwipsCanvas::Line l = PmxNeedle(dial, e);
    FUZZ_CHECK(l.x1 % 120 == 0 && l.y1 % 120 == 0 && l.x2 % 120 == 0 && l.y2 % 120 == 0);
    FUZZ_CHECK(std::abs(l.x2 - l.x1) <= 960 && std::abs(l.y2 - l.y1) <= 960);
    FUZZ_CHECK(std::abs(l.x1 - (dial.left + 967)) <= 61 && std::abs(l.y1 - (dial.top + 967)) <= 61);
    return 0;
}
