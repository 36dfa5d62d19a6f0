#pragma once
// Number and text conversions used all over the program. None of them throws or reads past a
// string's end: out-of-range positions give empty or shortened texts.
#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QString>

namespace vb {

// Leftmost / rightmost n characters (n < 0 counts as 0).
QString Left(const QString& s, int n);
QString Right(const QString& s, int n);
// Substring from 1-based position start, n characters (n < 0: to the end).
QString Mid(const QString& s, int start, int n = -1);

// Decimal text of a whole number with a leading blank when it is not negative (" 32", "-5").
QString Str(int64_t n);
// Decimal text of a number without leading blank; whole numbers have no decimals.
QString CStr(double v);
QString CStr(int64_t v);
inline QString CStr(int v) { return CStr(static_cast<int64_t>(v)); }
inline QString CStr(uint32_t v) { return CStr(static_cast<int64_t>(v)); }

// Hexadecimal entry: the trimmed text is 1..8 hexadecimal digits (upper or lower case).
// Returns the value as an unsigned 32-bit number; nothing when the text is no such number.
std::optional<uint32_t> ParseHex(const QString& text);
// Decimal entry: the trimmed text is a number (sign, digits, an optional fraction and exponent).
std::optional<double> ParseDecimal(const QString& text);
// A number as the user may type it anywhere a number is asked for: a decimal number, or "&H"
// (either case) and one to eight hexadecimal digits, eight digits being a signed 32-bit word
// ("&HFFFFFFFF" is -1). Nothing when the trimmed text is neither.
std::optional<double> ParseNumber(const QString& text);
// Leading number of a text ("311 ms" -> 311; no number -> 0), as Val does.
double Val(const QString& text);

// Upper-case hexadecimal without leading zeros (Hex of a 32-bit pattern).
QString Hex(int64_t v);

// Texts of files (settings, scripts, traces) are 8-bit characters; a text with characters beyond
// them is kept as UTF-8, and a file that is valid UTF-8 is read as such, else as Latin-1.
QByteArray EncodeFileText(const QString& text);
QString DecodeFileText(const QByteArray& bytes);

// Latin-1 bytes <-> text, one character per byte.
QString FromLatin1Bytes(const uint8_t* data, int n);

} // namespace vb
