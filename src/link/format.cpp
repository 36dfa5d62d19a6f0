/*
 * Turns numbers and dates into text by a picture, and rounds numbers to whole ones. For a number,
 * parse splits the picture into literal text and digit counts, roundDigits turns the absolute
 * value into strings of decimal digits, and Format pads, trims, groups and signs these before
 * joining them to the literals. Rounding on digits instead of on the double keeps the binary error
 * of a value such as 2.675 out of the result. FormatDate cuts its picture into letter runs and
 * literals, then writes them out in turn.
 */
#include "link/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <QStringList>

#include "link/textconv.h"

namespace vb {

namespace {

bool isPlace(QChar c) { return c == u'0' || c == u'#'; }

// The parts of a picture: literal text before and after the digits, and the digit places.
struct Picture {
    QString before, after;
    int minInt = 0;       // integer digits always shown (from the first "0" on)
    bool grouped = false; // "," between integer places
    bool point = false;
    int decimals = 0;     // places after the point
    int minDecimals = 0;  // up to the last "0" after the point
    bool percent = false;
    bool digits = false;  // the picture has a digit place or a point
};

Picture parse(const QString& p)
{
    Picture pic;
    const qsizetype n = p.size();
    // The digits run from the first place or point to the last place or point; a "," counts
    // inside that run only.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (isPlace(p[i]) || p[i] == u'.') {
            if (first < 0) first = i;
            last = i;
        }
    pic.percent = p.contains(u'%');
    // Without a place or point the whole picture is literal text; digits stays false, which tells
    // Format to show the picture itself.
    if (first < 0) {
        pic.before = p;
        return pic;
    }
    pic.digits = true;
    pic.before = p.left(first);
    pic.after = p.mid(last + 1);
    // "#,##0.0 Hz" has the run "#,##0.0", split at its first point into "#,##0" and "0". From
    // these come minInt 1, grouped true, decimals 1 and minDecimals 1.
    const QString run = p.mid(first, last - first + 1);
    const qsizetype dot = run.indexOf(u'.');
    const QString intPart = dot < 0 ? run : run.left(dot);
    const QString fracPart = dot < 0 ? QString() : run.mid(dot + 1);
    pic.point = dot >= 0;

    int places = 0;
    bool zeroSeen = false;
    for (qsizetype i = 0; i < intPart.size(); ++i) {
        const QChar c = intPart[i];
        if (isPlace(c)) {
            zeroSeen = zeroSeen || c == u'0';
            // After the first "0" a "#" counts as well, so "#0##" always shows three integer
            // digits.
            if (zeroSeen) ++pic.minInt;
            ++places;
        } else if (c == u',' && places > 0) {
            // a separator needs a place on each side
            for (qsizetype j = i + 1; j < intPart.size(); ++j)
                if (isPlace(intPart[j])) {
                    pic.grouped = true;
                    break;
                }
        }
    }
    for (qsizetype i = 0; i < fracPart.size(); ++i)
        if (isPlace(fracPart[i])) {
            ++pic.decimals;
            // A "0" also fixes the places before it: "0.#0" has minDecimals 2, while "0.0#" has 1
            // and may drop its second decimal.
            if (fracPart[i] == u'0') pic.minDecimals = pic.decimals;
        }
    return pic;
}

// The digits of |v| rounded to `decimals` places after the point, half away from zero on the
// value's 15 significant digits: integer digits (no leading zeros, empty for 0) and exactly
// `decimals` fraction digits.
void roundDigits(double a, int decimals, std::string& intDigits, std::string& fracDigits)
{
    char buf[40];
    // One digit before the point and 14 after it make 15 significant digits. 2.675, stored
    // slightly too low, prints as 2.67500000000000e+00, so the rounding below sees a true 5.
    std::snprintf(buf, sizeof buf, "%.14e", a); // d.dddddddddddddde[+-]xx
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 14);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    int pointPos = a == 0 ? 1 : exponent + 1; // digits before the point
    // For values under 0.1 the zeros after the point become real digits, so that keep counts from
    // the point: 0.004 has exponent -3 and pointPos -2, and turns into "004..." with pointPos 0.
    if (pointPos < 0) {
        digits.insert(0, static_cast<size_t>(-pointPos), '0');
        pointPos = 0;
    }
    const int keep = pointPos + decimals;
    if (static_cast<int>(digits.size()) < keep) digits.append(static_cast<size_t>(keep) - digits.size(), '0');
    // The first digit to be dropped decides, and must be read before resize cuts it off.
    const bool up = keep < static_cast<int>(digits.size()) && digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        // The carry ran out of the front: 9.99 with one decimal is cut to "99", becomes "00" and
        // then "100", with the point after two digits. With nothing kept, as for 0.7 without
        // decimals, the inserted 1 is the whole result.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++pointPos;
        }
    }
    intDigits = digits.substr(0, static_cast<size_t>(pointPos));
    fracDigits = digits.substr(static_cast<size_t>(pointPos));
    // A zero integer part becomes empty, so that minInt alone decides whether a "0" is shown: 0.5
    // gives ".5" with "#.0" and "0.5" with "0.0".
    const size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? std::string() : intDigits.substr(nz);
}

// A comma goes in where the digits still to come are a multiple of three: "1234567" gets one
// before index 1 and index 4, giving "1,234,567".
QString grouped(const std::string& digits)
{
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += QChar(digits[static_cast<size_t>(i)]);
    }
    return out;
}

} // namespace

QString Format(double value, const QString& picture)
{
    if (picture.isEmpty()) return Format(value);
    const Picture pic = parse(picture);
    if (!pic.digits) return picture; // nothing but text
    // This must come before roundDigits, which looks for the "e" of the exponent; the printed form
    // of an infinity or NaN has none.
    if (!std::isfinite(value)) return QString::number(value);
    // The percent sign itself is already part of the literal text: 0.125 with "0.0%" becomes 12.5
    // and is shown as "12.5%".
    if (pic.percent) value *= 100;
    std::string intDigits, fracDigits;
    roundDigits(std::fabs(value), pic.decimals, intDigits, fracDigits);
    // Padding comes before grouping, so added zeros get separators too: 5 with "0,000" gives
    // "0,005".
    if (static_cast<int>(intDigits.size()) < pic.minInt)
        intDigits.insert(0, static_cast<size_t>(pic.minInt) - intDigits.size(), '0');
    // Only the decimals asked for by "#" at the end may go: 2.5 with "0.0#" is rounded to "50" and
    // trimmed to "5".
    while (static_cast<int>(fracDigits.size()) > pic.minDecimals && !fracDigits.empty() && fracDigits.back() == '0')
        fracDigits.pop_back();
    // The sign depends on the digits left after rounding: -0.04 with "0.0" shows "0.0", not
    // "-0.0".
    const bool shownNonZero = intDigits.find_first_not_of('0') != std::string::npos ||
                              fracDigits.find_first_not_of('0') != std::string::npos;

    QString out;
    if (value < 0 && shownNonZero) out += u'-';
    out += pic.before;
    out += pic.grouped ? grouped(intDigits) : QString::fromStdString(intDigits);
    // The point stays even when all decimals were trimmed, so 3 with "0.#" gives "3.".
    if (pic.point) out += u'.';
    out += QString::fromStdString(fracDigits);
    out += pic.after;
    return out;
}

QString Format(double value) { return CStr(value); }

// --- dates -------------------------------------------------------------------------------------

namespace {
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

QString two(int n) { return QString::number(n).rightJustified(2, u'0'); }

struct DateToken {
    QChar letter; // lower case
    int count;
    qsizetype pos;
};
} // namespace

QString FormatDate(const QDateTime& when, const QString& picture)
{
    // Split into runs of the same letter; "m" runs become minutes next to an hour or second.
    std::vector<DateToken> tokens;
    QStringList literals; // literal text before each token, and after the last one
    QString lit;
    const QString p = picture;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i].toLower();
        if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u'n' || c == u's') {
            qsizetype j = i;
            while (j < p.size() && p[j].toLower() == c) ++j;
            literals << lit;
            lit.clear();
            tokens.push_back({c, static_cast<int>(j - i), i});
            i = j;
        } else {
            lit += p[i];
            ++i;
        }
    }
    // This last entry, often empty, keeps literals one longer than tokens, so the loop can index
    // it by token and the text after the last token exists even for an empty picture.
    literals << lit;

    const QDate d = when.date();
    const QTime t = when.time();
    QString out;
    for (size_t k = 0; k < tokens.size(); ++k) {
        out += literals[static_cast<qsizetype>(k)];
        const DateToken& tok = tokens[k];
        QChar letter = tok.letter;
        // The neighbours are judged by their letters in the picture, whatever literal stands
        // between: in "dd/mm hh:mm" the first "mm" is the month and the second the minutes. Runs
        // of three or more stay month names.
        if (letter == u'm' && tok.count <= 2) {
            const bool afterHour = k > 0 && tokens[k - 1].letter == u'h';
            const bool beforeSecond = k + 1 < tokens.size() && tokens[k + 1].letter == u's';
            if (afterHour || beforeSecond) letter = u'n';
        }
        const bool wide = tok.count >= 2;
        switch (letter.unicode()) {
        case 'd': out += wide ? two(d.day()) : QString::number(d.day()); break;
        case 'm':
            if (tok.count >= 4) out += QLatin1String(kMonths[d.month() - 1]);
            else if (tok.count == 3) out += QLatin1String(kMonths[d.month() - 1], 3);
            else out += wide ? two(d.month()) : QString::number(d.month());
            break;
        // One or two letters give two digits (2005 as "05"), three or more the full year.
        case 'y': out += tok.count >= 3 ? QString::number(d.year()) : two(d.year() % 100); break;
        case 'h': out += wide ? two(t.hour()) : QString::number(t.hour()); break;
        case 'n': out += wide ? two(t.minute()) : QString::number(t.minute()); break;
        case 's': out += wide ? two(t.second()) : QString::number(t.second()); break;
        default: break;
        }
    }
    out += literals.back();
    return out;
}

// --- whole numbers -----------------------------------------------------------------------------

double Int(double v) { return std::floor(v); }
double Fix(double v) { return std::trunc(v); }
// floor makes rest lie from 0 up to 1 for negative values too: -2.5 gives down -3 and rest 0.5,
// and as -3 is odd the result is -2.
double Round(double v)
{
    const double down = std::floor(v);
    const double rest = v - down;
    if (rest > 0.5) return down + 1;
    if (rest < 0.5) return down;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

int32_t CLng(double v)
{
    const double r = Round(v);
    // The limits are tested before the cast, which is undefined outside the 32-bit range. The
    // negated comparison also catches NaN, which gives the lower limit.
    if (!(r > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

} // namespace vb
