/*
 * Register values pass through hexadecimal text here: HexFixed reduces a number to its 32-bit
 * pattern and padCut trims that to the wanted width. ToSignedBySize reads those digits back and
 * applies the sign, and Hex48ToSigned uses it in turn for signed sizes below five bytes. DelayMs
 * stands apart and alternates between handling events and sleeping.
 */
#include "link/valuehelpers.h"

#include <cmath>

#include "link/clock.h"

namespace {
QString padCut(const QString& digits, int bytes)
{
    // Seven zeros and at least one digit fill the eight places of four bytes; a wider request can
    // come out shorter than its width.
    const QString padded = QStringLiteral("0000000") + digits;
    const int width = 2 * bytes;
    if (width <= 0) return QString();
    if (padded.size() < width) return padded;
    return padded.right(width);
}
} // namespace

QString HexFixed(int64_t value, int bytes)
{
    const int64_t two32 = 4294967296LL;
    // 2^32 + 5 becomes 5. Exactly 2^32 is not reduced here and gets its 0 from the branch below.
    if (value > two32) value = value - (value / two32) * two32;
    QString digits;
    if (value > 2147483647LL) {
        const int64_t pattern = value - two32; // 0 for 2^32 itself
        digits = pattern == 0 ? QStringLiteral("0")
                              : QString::number(static_cast<uint32_t>(static_cast<int32_t>(pattern)), 16).toUpper();
    } else if (value < 0) {
        digits = QString::number(static_cast<uint32_t>(static_cast<int32_t>(value)), 16).toUpper();
    } else {
        digits = QString::number(value, 16).toUpper();
    }
    return padCut(digits, bytes);
}

QString HexFixed16(int16_t value, int bytes)
{
    if (value >= 0) return HexFixed(value, bytes);
    // The pattern has 16 bits and is widened with zeros: -1 in four bytes is 0000FFFF, where
    // HexFixed would give FFFFFFFF.
    return padCut(QString::number(static_cast<uint16_t>(value), 16).toUpper(), bytes);
}

double ToSignedBySize(double value, int bytes, bool isSigned)
{
    if (bytes < 1 || bytes > 4) return 0;
    // Infinity and NaN have no integer value to cast to.
    if (!std::isfinite(value)) return 0;
    // Only the low 32 bits count: reduced first (exactly), so any value converts.
    const double whole = std::fmod(std::floor(value), 4294967296.0);
    // The cut to the width drops the higher bytes: 511 in one byte becomes "FF", hence 255
    // unsigned or -1 signed.
    const QString digits = HexFixed(static_cast<int64_t>(whole), bytes);
    const double u = static_cast<double>(digits.toULongLong(nullptr, 16));
    if (!isSigned) return u;
    switch (bytes) {
    case 1: return u >= 128 ? u - 256 : u;
    case 2: return u >= 32768 ? u - 65536 : u;
    case 4: return u >= 2147483648.0 ? u - 4294967296.0 : u;
    default: return 0; // 3 bytes signed: not defined
    }
}

double Hex48ToSigned(const QString& text, int bytes, bool isSigned)
{
    // Unsigned: 1 to 5 bytes. Signed: 1, 2, 4 or 5 (three signed bytes have no rule and give 0).
    if (bytes < 1 || bytes > 5) return 0;
    const int width = 2 * bytes;
    // A signed text that is too short is filled with F and so reads as negative: "80" in two bytes
    // becomes FF80, which is -128.
    const QString pad = isSigned ? QStringLiteral("FFFFFFFFFFFF") : QStringLiteral("000000000000");
    const QString t = (pad + text).right(width);
    if (bytes == 5) {
        // Ten digits are split into the upper four and the lower six, hence the factor 16^6. From
        // 2^39 on the sign bit is set and 2^40 comes off: FFFFFFFFFF is -1.
        const double hi = static_cast<double>(t.left(4).toULongLong(nullptr, 16));
        const double lo = static_cast<double>(t.right(6).toULongLong(nullptr, 16));
        double n = hi * 16777216.0 + lo;
        if (isSigned && n >= 549755813888.0) n -= 1099511627776.0;
        return n;
    }
    const double u = static_cast<double>(t.toULongLong(nullptr, 16));
    if (!isSigned) return u;
    return ToSignedBySize(u, bytes, true);
}

int32_t StepResolutionFromCode(int32_t code)
{
    // Codes 14 and 15 yield 0, just like codes outside the table, so callers must expect 0 before
    // dividing by the result.
    static const int32_t table[22] = {2, 4, 8, 16, 32, 64, 128, 256, 5, 10, 25, 50, 125, 250, 0, 0, 1, 180, 100, 127, 200, 108};
    if (code < 0 || code > 21) return 0;
    return table[code];
}

QString ByteToPrintable(int b)
{
    // Line breaks pass through unchanged, while other control characters show as their code, such
    // as <09>.
    if (b == 10 || b == 13) return QString(QChar(b));
    if (b >= 0 && b <= 15) return QStringLiteral("<0") + QString::number(b, 16).toUpper() + QStringLiteral(">");
    if (b >= 16 && b <= 31) return QStringLiteral("<") + QString::number(b, 16).toUpper() + QStringLiteral(">");
    if (b >= 32 && b <= 126) return QString(QChar(b));
    // The mask brings any int into one byte: 127 gives <7F> and -1 gives <FF>.
    return QStringLiteral("<") + HexFixed(b & 0xFF, 1) + QStringLiteral(">");
}

void DelayMs(Clock& clock, EventPump& pump, double ms)
{
    const Stopwatch watch(clock);
    for (;;) {
        pump.DoEvents();
        const double elapsed = watch.elapsedMs();
        if (elapsed >= ms || pump.programClosing()) return;
        // Sleep until the next event or the end of the pause rather than spinning.
        const int left = static_cast<int>(ms - elapsed);
        // An event can end the sleep early, so the loop measures again; with less than 2 ms left
        // it polls instead.
        if (left > 1) pump.WaitForInput(left);
    }
}
