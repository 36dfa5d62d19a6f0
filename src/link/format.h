#pragma once
// Number and date pictures for the texts the windows show, and the whole-number conversions that
// go with them. The decimal point is always "." and month names are English, whatever the
// system's locale.
#include <cstdint>
#include <QDateTime>
#include <QString>

namespace vb {

// The value shown with a picture:
//   "0"  a digit that is always shown (leading zeros kept),
//   "#"  a digit shown only when significant ("#" alone gives nothing for 0),
//   ","  between digit places: thousands separators,
//   "."  the decimal point; the value is rounded to the places after it, half away from zero,
//        on its 15 significant digits (so 2.675 with "0.00" gives "2.68"),
//   "%"  the value is multiplied by 100 and the sign is shown where it stands.
// Everything else is copied as it stands, before or after the digits ("#,##0.0 Hz", "####ms").
// A negative value gets "-" in front, unless every digit shown is zero. An empty picture gives
// the plain text of the value; a picture without digit places is shown as it stands.
QString Format(double value, const QString& picture);
// The value without a picture: its plain decimal text.
QString Format(double value);

// Date and time pictures: "d"/"dd" day, "m"/"mm" month (minutes right after an hour or before a
// second), "mmm" the month's English abbreviation ("Dec"), "mmmm" its full name, "yy"/"yyyy" year,
// "h"/"hh" hour of the 24-hour clock, "n"/"nn" minutes, "s"/"ss" seconds. Letters are matched
// in either case; everything else is copied. "dd/mmm/yyyy" gives "09/Dec/2026".
QString FormatDate(const QDateTime& when, const QString& picture);

// The whole part: Int rounds down (Int(-2.5) = -3), Fix toward zero (Fix(-2.5) = -2).
double Int(double v);
double Fix(double v);
// Rounding to the nearest whole number, halves to the even neighbour (Round(2.5) = 2,
// Round(3.5) = 4, Round(-2.5) = -2). CLng gives it as an integer, held at the 32-bit limits.
double Round(double v);
int32_t CLng(double v);

} // namespace vb
