#pragma once
// Fixed-width hexadecimal, signed re-reading of register bytes, microstep codes, printable
// bytes and the millisecond pause that keeps the windows alive.
#include <cstdint>
#include <QString>

class Clock;
class EventPump;

// 2 x bytes upper-case hexadecimal digits of value (high digits beyond the width cut off).
QString HexFixed(int64_t value, int bytes);
// The same for a value held as a 16-bit integer: a negative value gives a 4-digit pattern.
QString HexFixed16(int16_t value, int bytes);
// The low 8 x bytes bits of value as two's complement (signed) or unsigned; bytes 1..4.
// A signed reading of 3 bytes is not defined and gives 0.
double ToSignedBySize(double value, int bytes, bool isSigned);
// Hexadecimal text of 1, 2, 4 or 5 bytes as a number; other sizes give 0.
double Hex48ToSigned(const QString& text, int bytes, bool isSigned);
int32_t StepResolutionFromCode(int32_t code);
QString ByteToPrintable(int b);
// Returns after at least ms milliseconds (at once when the program is closing), pumping events in
// every pass (at least once).
void DelayMs(Clock& clock, EventPump& pump, double ms);
