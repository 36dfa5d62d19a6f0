/*
 * Converts between text and numbers, and between text and file bytes. The strict parsers accept a
 * text only as a whole and return nothing otherwise, while Val takes what number it finds at the
 * front. ParseNumber picks hexadecimal or decimal by the prefix and leaves the digits to ParseHex
 * or ParseDecimal. EncodeFileText relies on DecodeFileText to prove that its bytes will read back
 * as the same text, so the two must change together.
 */
#include "link/textconv.h"

#include <cmath>
#include <QStringDecoder>

namespace vb {

QString Left(const QString& s, int n) { return n <= 0 ? QString() : s.left(n); }
QString Right(const QString& s, int n) { return n <= 0 ? QString() : s.right(n); }
QString Mid(const QString& s, int start, int n)
{
    // A start before the text moves to 1 without shortening n: Mid("abc", -1, 2) is "ab".
    if (start < 1) start = 1;
    if (start > s.size()) return QString();
    return n < 0 ? s.mid(start - 1) : s.mid(start - 1, n);
}

QString Str(int64_t n) { return n >= 0 ? QStringLiteral(" ") + QString::number(n) : QString::number(n); }

QString CStr(int64_t v) { return QString::number(v); }

QString CStr(double v)
{
    // Whole numbers go through int64_t to show every digit, where 15 significant digits would turn
    // 1234567890123456 into an exponent form. The bound stays below the int64_t limit, beyond
    // which the cast is undefined.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18) return QString::number(static_cast<int64_t>(v));
    return QString::number(v, 'g', 15);
}

std::optional<uint32_t> ParseHex(const QString& text)
{
    const QString t = text.trimmed();
    // Eight digits fill 32 bits exactly, so the shift below never pushes a digit out.
    if (t.isEmpty() || t.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (QChar c : t) {
        int d;
        if (c >= u'0' && c <= u'9') d = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F') d = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f') d = c.unicode() - u'a' + 10;
        else return std::nullopt;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

std::optional<double> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        // ParseHex trims its text, so "&H 10" would pass without this test for a blank.
        if (digits.isEmpty() || digits.front().isSpace()) return std::nullopt;
        const auto v = ParseHex(digits);
        if (!v) return std::nullopt;
        return static_cast<double>(static_cast<int32_t>(*v));
    }
    return ParseDecimal(t);
}

std::optional<double> ParseDecimal(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    int digits = 0;
    // isDigit also accepts digits of other scripts; the bound of 128 keeps to ASCII.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (digits == 0) return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        int ed = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++ed; }
        if (ed == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double Val(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i;
    }
    bool ok = false;
    // An exponent is not read, so "1e3" gives 1. A lone sign fails to convert and gives 0.
    double v = t.left(i).toDouble(&ok);
    return ok ? v : 0.0;
}

QString Hex(int64_t v)
{
    // A negative value is cut to its low 32 bits, so -1 gives FFFFFFFF; a positive one keeps all
    // its digits.
    if (v < 0) v = static_cast<int64_t>(static_cast<uint32_t>(static_cast<int32_t>(v)));
    return QString::number(static_cast<qulonglong>(v), 16).toUpper();
}

QByteArray EncodeFileText(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF) return text.toUtf8();
    // 8-bit characters whose bytes happen to form UTF-8 ("Ã©") would be read back as other
    // characters ("é"): such a text is kept as UTF-8 too.
    const QByteArray latin1 = text.toLatin1();
    bool high = false;
    for (char b : latin1) high = high || static_cast<unsigned char>(b) >= 0x80;
    // Pure ASCII reads the same either way, so only texts with high bytes need this trial
    // decoding.
    if (high && DecodeFileText(latin1) != text) return text.toUtf8();
    return latin1;
}

QString DecodeFileText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on the conversion to QString, so hasError must be asked after it. Being
    // stateless, the decoder counts a sequence cut off at the end as an error.
    QString t = utf8.decode(bytes);
    if (!utf8.hasError()) return t;
    return QString::fromLatin1(bytes);
}

QString FromLatin1Bytes(const uint8_t* data, int n)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(data), n);
}

} // namespace vb
