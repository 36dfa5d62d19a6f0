/*
 * Scans a fixed table from the top and gives the text of the first entry equal to the option word,
 * else "Unknown", so a second entry with the same word would never be reached.
 */
#include "app/modeltext.h"

namespace {
struct Model {
    const char* optionWord;
    const char* text;
};
const Model kModels[] = {
    {"00FFFFFE", "Zrk17 Closed or Pdx1"},
    {"00FFFFFF", "Zrk23 Closed"},
    {"00FFFFFD", "Zrk34 Closed"},
    {"00FFFFFA", "Zrk17 Open"},
    {"00FFFFFB", "Zrk23 Open"},
    {"00FFFFF9", "Zrk34 Open"},
    {"00FFF89E", "Pdx4 Absolute"},
    {"00FFFCDE", "Zrk17 Absolute"},
    {"00FFFCDF", "Zrk23 Absolute"},
    {"00FFFCDD", "Zrk34 Absolute"},
    {"00FFFFEF", "Wpl"},
};
} // namespace

QString IdentityModelText(const QString& optionWord)
{
    for (const Model& m : kModels)
        if (optionWord == QLatin1String(m.optionWord)) return QLatin1String(m.text);
    return QStringLiteral("Unknown");
}
