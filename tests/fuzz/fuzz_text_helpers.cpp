// The number and text helpers fed any texts and positions.
#include "fuzzing.h"

#include <cmath>

#include "link/textconv.h"
#include "link/valuehelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const int n = static_cast<int32_t>(in.u32());
    const int start = static_cast<int32_t>(in.u32());
    const int bytes = static_cast<int8_t>(in.byte());
    const int64_t wide = static_cast<int64_t>(in.u32()) << 32 | in.u32();
    const QByteArray raw = in.rest();
    const QString s = QString::fromLatin1(raw);

    FUZZ_CHECK(vb::Left(s, n).size() <= s.size());
    FUZZ_CHECK(vb::Right(s, n).size() <= s.size());
    FUZZ_CHECK(vb::Mid(s, start, n).size() <= s.size());
    FUZZ_CHECK(vb::Mid(s, start).size() <= s.size());

    if (auto h = vb::ParseHex(s)) FUZZ_CHECK(vb::ParseHex(vb::Hex(*h)) == h);
    if (auto d = vb::ParseDecimal(s)) (void)vb::CStr(*d);
    // A typed number: "&H" and hexadecimal digits stand for a signed 32-bit word, anything else
    // is a decimal number.
    if (auto number = vb::ParseNumber(s)) {
        const QString t = s.trimmed();
        if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
            FUZZ_CHECK(*number >= -2147483648.0 && *number <= 2147483647.0);
            FUZZ_CHECK(vb::ParseHex(t.mid(2)) == static_cast<uint32_t>(static_cast<int32_t>(*number)));
        } else {
            FUZZ_CHECK(vb::ParseDecimal(t) == number || std::isnan(*number));
        }
    }
    const double v = vb::Val(s);
    (void)vb::CStr(v);
    (void)vb::Str(wide);
    (void)vb::CStr(wide);
    (void)vb::Hex(wide);

    // File texts: what is decoded is written back so that it reads the same (a leading byte-order
    // mark is not part of a text).
    const QString decoded = vb::DecodeFileText(raw);
    if (!decoded.startsWith(QChar(0xFEFF))) FUZZ_CHECK(vb::DecodeFileText(vb::EncodeFileText(decoded)) == decoded);
    const QString typed = QString::fromLatin1(raw);
    if (!typed.startsWith(QChar(0xFEFF))) FUZZ_CHECK(vb::DecodeFileText(vb::EncodeFileText(typed)) == typed);
    (void)vb::FromLatin1Bytes(reinterpret_cast<const uint8_t*>(raw.constData()), static_cast<int>(raw.size()));

    (void)HexFixed(wide, bytes);
    (void)HexFixed16(static_cast<int16_t>(wide), bytes);
    (void)ToSignedBySize(static_cast<double>(wide), bytes, n & 1);
    (void)ToSignedBySize(v, bytes, n & 1);
    (void)Hex48ToSigned(s, bytes, n & 1);
    (void)StepResolutionFromCode(static_cast<int32_t>(wide));
    (void)ByteToPrintable(n);
    return 0;
}
