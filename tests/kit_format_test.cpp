// Number pictures, date pictures and whole-number conversions.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <QLocale>

#include "link/format.h"

namespace {

// Tables of values and expected texts pin down how numbers and dates are written and how fractions
// become whole numbers. vb::Format and vb::FormatDate follow a picture string and must give the
// same text under any locale. Two rounding rules live side by side: Format rounds halves away from
// zero, while Round and CLng take them to the even neighbour, so 2.5 shows as "3" with picture "0"
// but converts to 2.
struct PictureCase {
    const char* picture;
    double value;
    const char* text;
};

// Each picture the windows use, with 0, negatives, halves and large values.
const PictureCase kPictures[] = {
    // store time: no digits at all for 0
    {"####ms", 0, "ms"},
    {"####ms", 311, "311ms"},
    {"####ms", 123456, "123456ms"}, // more digits than places: all shown
    {"####ms", 11.5, "12ms"},       // halves away from zero
    {"####ms", 12.5, "13ms"},
    // calibration and lead/lag values
    {"##0.00", 0, "0.00"},
    {"##0.00", 12.345, "12.35"},
    {"##0.00", -1.005, "-1.01"}, // rounded on the decimal digits, not the binary value
    {"##0.00", 2.675, "2.68"},
    {"##0.00", 1234.5, "1234.50"},
    {"##0.00", -0.001, "0.00"}, // nothing but zeros shown: no sign
    {"##0.000", -2.0005, "-2.001"},
    {"##0.000", 0.0004, "0.000"},
    {"##0.0", 9.96, "10.0"},
    {"000.00", 12.5, "012.50"},
    {"###.00", 58.8, "58.80"},
    {"###.00", 0.5, ".50"},
    {"#.00", -1.5, "-1.50"},
    {"##0.00 Ecnts", 12345 / 100.0, "123.45 Ecnts"},
    // frequencies and times with separators
    {"#,###.0 Hz", 1e9 / (50 * 0 + 100), "10,000,000.0 Hz"},
    {"#,###.0 Hz", 1e9 / (50 * 1998 + 100), "10,000.0 Hz"},
    {"#,###.0 Hz", 0, ".0 Hz"},
    {"#,###.0 Hz", 999.96, "1,000.0 Hz"}, // the carry reaches a new group
    {"#,###,##0 Hz", 12000000.0 / (0 + 2), "6,000,000 Hz"},
    {"#,###,##0 Hz", 0, "0 Hz"},
    {"#,##0.0 Hz", 1998 * 6000000.0 / 65536, "182,922.4 Hz"},
    {"#,###,### nS", (11 + 1) / 12000000.0 * 1000000000, "1,000 nS"},
    {"#,###,### nS", 0, " nS"},
    {"#,##0", 1234567, "1,234,567"},
    {"#,##0", 999, "999"},
    {"#,##0", 999.5, "1,000"},
    {"#,##0", -1234, "-1,234"},
    {"#,##0", 0, "0"},
    {"#,##0", 4294967295.0, "4,294,967,295"},
    {"#,##0.000", 1234.5678, "1,234.568"},
    {"# ms", 250, "250 ms"},
    {"# ms", 0, " ms"},
    // fixed widths
    {"00#", 5, "005"},
    {"00#", 22, "022"},
    {"00#", 1234, "1234"},
    {"00", 3, "03"},
    {"0000", 42, "0042"},
    {"0000", -42, "-0042"},
    {"###.", 4, "4."},
    {"###0", -140, "-140"},
    {"#0", 0, "0"},
    {"#0", -19, "-19"},
    {"0", 2.5, "3"},
    {"0", -2.5, "-3"},
    {"0", 0.4, "0"},
    {"0", -0.4, "0"},
    {"0", 1e15, "1000000000000000"},
    {"0.0", 1.1 + 0.2 * 3, "1.7"},
    {"0.0", 0.9, "0.9"},
    {"#.0", 0, ".0"},
    {"#.0", 2.25, "2.3"},
    {"#.0", 0.05, ".1"},
    {"#.0", 5000000, "5000000.0"},
    {"#.#", 0, "."},
    {"#.#", 64.45, "64.5"},
    {"#.#", 3, "3."},
    // percent pictures multiply by 100
    {"##0.000%", 0.5, "50.000%"},
    {"##0.000%", 0.999995, "100.000%"},
    {"##0.00%", 10000.0 / (10000 + 2500), "80.00%"},
    {" ##0.00%", 0.05, " 5.00%"},
    // literal text before the digits, comma included
    {", ##0.0Ws", 3.25, ", 3.3Ws"},
    {", ##0.0Ws", 0, ", 0.0Ws"},
};

TEST(KitFormat, PicturesShowValuesAsTheWindowsQuoteThem)
{
    // In a picture "0" always gives a digit and "#" gives none for a leading or trailing zero, so
    // 0 is "0.00" with "##0.00" but "." with "#.#". Rounding works on the decimal digits: -1.005
    // is stored slightly nearer to zero, yet shows as "-1.01". The sign is decided after rounding,
    // which is why -0.001 shows as "0.00".
    for (const PictureCase& c : kPictures)
        EXPECT_EQ(vb::Format(c.value, QString::fromLatin1(c.picture)), QString::fromLatin1(c.text))
            << "picture \"" << c.picture << "\" value " << c.value;
}

TEST(KitFormat, PlainFormatAndTheLocaleDoNotChangeTheDecimalPoint)
{
    // Keeps the current default locale. It is shared by the whole process, so it must be put back
    // at the end or later tests would run under the German one.
    const QLocale before;
    // German writes a comma as decimal point and a point between thousands, so any use of the
    // default locale would show in the texts below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(vb::Format(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1,234.50"));
    EXPECT_EQ(vb::Format(5), QStringLiteral("5"));
    EXPECT_EQ(vb::Format(12.5, QString()), QStringLiteral("12.5"));
    // A picture without digit places shows only its literal text, and the value is dropped.
    EXPECT_EQ(vb::Format(12.5, QStringLiteral("Hz")), QStringLiteral("Hz"));
    EXPECT_EQ(vb::Format(-2.5), QStringLiteral("-2.5"));
    EXPECT_EQ(vb::FormatDate(QDateTime(QDate(2026, 3, 9), QTime(8, 0)), QStringLiteral("mmm")), QStringLiteral("Mar"));
    QLocale::setDefault(before);
}

TEST(KitFormat, NumbersThatAreNotFiniteStillGiveAText)
{
    // Infinity and NaN have no digits to place in a picture. The wording is left open; only an
    // empty text is ruled out.
    EXPECT_FALSE(vb::Format(std::numeric_limits<double>::infinity(), QStringLiteral("#.0")).isEmpty());
    EXPECT_FALSE(vb::Format(std::nan(""), QStringLiteral("0")).isEmpty());
}

TEST(KitFormat, DatePicturesUseEnglishMonthsAndTwoDigitFields)
{
    // A month of two digits with a day and an hour of one tells padded fields from plain ones:
    // "dd" gives 09 where "d" gives 9.
    const QDateTime morning(QDate(2026, 12, 9), QTime(8, 26, 32));
    const QDateTime newYear(QDate(2027, 1, 1), QTime(0, 0, 5));
    struct {
        // A reference, so the two dates above must outlive the table, as they do here.
        const QDateTime& when;
        // "mm" means minutes behind an hour field and the month elsewhere: "hh:mm:ss" gives 26 in
        // the middle, "mm/dd/yy" starts with 12. "nn" is minutes.
        const char* picture;
        const char* text;
    } cases[] = {
        {morning, "dd/mmm/yyyy", "09/Dec/2026"},
        {morning, "dd/Mmm/yyyy", "09/Dec/2026"},
        {morning, "hh:mm:ss", "08:26:32"},
        {morning, "d-mmm h:mm", "9-Dec 8:26"},
        {newYear, "d-mmm h:mm", "1-Jan 0:00"},
        {newYear, "hh:mm:ss", "00:00:05"},
        {morning, "mm/dd/yy", "12/09/26"},
        {morning, "mmmm d", "December 9"},
        {morning, "h:nn", "8:26"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vb::FormatDate(c.when, QString::fromLatin1(c.picture)), QString::fromLatin1(c.text)) << c.picture;
}

TEST(KitFormat, WholeNumberConversionsRoundAsTheirNamesSay)
{
    struct {
        // Int goes down to the next lower whole number and Fix cuts towards zero, so they part
        // only below zero: -2.7 gives -3 and -2. Round takes halves to the even neighbour: 2.5
        // gives 2 and 3.5 gives 4.
        double v, intPart, fixPart, rounded;
    } cases[] = {
        {2.7, 2, 2, 3},     {-2.7, -3, -2, -3}, {2.5, 2, 2, 2},   {3.5, 3, 3, 4},   {-2.5, -3, -2, -2},
        {-3.5, -4, -3, -4}, {0.5, 0, 0, 0},     {1.5, 1, 1, 2},   {-0.5, -1, 0, 0}, {2.4999, 2, 2, 2},
        {7, 7, 7, 7},       {-7, -7, -7, -7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb::Int(c.v), c.intPart) << c.v;
        EXPECT_EQ(vb::Fix(c.v), c.fixPart) << c.v;
        EXPECT_EQ(vb::Round(c.v), c.rounded) << c.v;
        EXPECT_EQ(vb::CLng(c.v), static_cast<int32_t>(c.rounded)) << c.v;
    }
    // Values beyond the 32-bit range stop at its ends; a plain cast of such a double would be
    // undefined in C++.
    EXPECT_EQ(vb::CLng(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(vb::CLng(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(vb::Round(1935 / 2.0 / 120), 8); // 8.0625
    // Exactly half way between -7 and -6, so the even one is taken.
    EXPECT_EQ(vb::Round(-6.5), -6);
}

} // namespace
