#pragma once
// Words for CiA 402 values: drive state, homing status, statusword bits, modes of operation, the
// motion generator's state and the S-curve flag. No state, no bus traffic: each function takes a
// value as the SDO read returns it (a statusword read signed may be negative; every bit test works
// on its two's-complement bits) and returns a new text.
#include <cstdint>
#include <QString>
#include <QStringList>

// CiA 402 state name of a statusword (6041h), or "none".
QString StateName402(int64_t statusword);
// Homing status sentence while the mode of operation is 6 (homing), else "none".
QString HomingStatusText402(int64_t statusword, int64_t mode);
// Text of statusword bit 0..15 in a mode of operation, with ", NOT" when the bit is clear
// (never for reserved and manufacturer-specific bits). Bit 8 depends on the factory option word
// (5001h.1), bit 14 on the unit type.
QString StatuswordBitsText402(int64_t statusword, int bit, int64_t mode, int64_t factoryConfig,
                              const QString& unitType);
// Every text statusword bit `bit`'s box can show: each mode, option word and unit type, set and clear.
QStringList StatuswordBitTexts402(int bit);
// The mode's number, ", " and its name ("reserved" for modes without one).
QString ModeOfOperationText402(int64_t mode);
// Two hexadecimal digits, "h = " and the state of the motion generator (5246h).
QString MotionStateText(int64_t code);
// Two hexadecimal digits, "h = " and "Scurve" or "Off".
QString ScurveText(int64_t flag);
// Names of the supported drive modes (6502h).
QString SupportedModesText402(int64_t modes);
