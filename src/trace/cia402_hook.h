#pragma once
// The CiA 402 texts and the shown mode of operation that the trace comments use for statuswords
// inside transmit PDOs. They are provided by the main window's side of the program; until they
// are connected the comments carry empty texts in their place.
#include <cstdint>
#include <functional>
#include <QString>

class Vantor;

namespace cia402hook {

// State name of a statusword ("Operation Enabled", ...).
inline std::function<QString(int64_t statusword)> StateName402;
// Text of one statusword bit for a mode of operation ("Bit12 = Set-point Ack", ", NOT" when clear);
// some bits depend on the factory option word and the unit type.
inline std::function<QString(int64_t statusword, int bit, int64_t mode, int64_t factoryConfig, const QString& unitType)>
    StatuswordBitsText402;
// Text of the main window's mode-of-operation display box (its first two characters are the mode).
inline std::function<QString(Vantor& app)> ModeOfOperationShown;

inline QString StateName(int64_t s) { return StateName402 ? StateName402(s) : QString(); }
inline QString BitsText(int64_t s, int bit, int64_t mode, int64_t factoryConfig, const QString& unitType)
{
    return StatuswordBitsText402 ? StatuswordBitsText402(s, bit, mode, factoryConfig, unitType) : QString();
}
inline QString ModeShown(Vantor& app) { return ModeOfOperationShown ? ModeOfOperationShown(app) : QString(); }

} // namespace cia402hook
