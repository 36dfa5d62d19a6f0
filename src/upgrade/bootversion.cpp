/*
 * Reads the version out of the loader's reply and looks up what follows from it.
 * ParseLoaderVersion yields the two numbers; LoaderSettingsFor and UnitTypeAfterLoaderVersion both
 * go through RowFor, so the download parameters and the unit type come from the same row of
 * kVersionTable.
 */
#include "upgrade/bootversion.h"

#include <iterator>

#include "app/unitfamily.h"
#include "link/format.h"
#include "link/textconv.h"

namespace {
// What a loader version does to the unit type.
enum class UnitRule {
    Keep,              // unchanged
    KeepTorvexHybrid,  // kept when "Hybrid" or "Torvex", else emptied
    Zrk,               // "ZRK" unless it already begins with "ZRK"
    Wpl,               // "WPL" unless it already begins with "WPL"
};

struct VersionRow {
    int major;      // -1: any other major
    int minorFrom;  // minor range, inclusive
    int minorTo;
    LoaderSettings settings;
    UnitRule unit;
};

// Used with both signs as an open end of a minor range.
constexpr int kAny = 0x7FFFFFFF;

// First matching row wins.
const VersionRow kVersionTable[] = {
    {4, 18, kAny, {"0", "8"}, UnitRule::Keep},
    {4, -kAny, 17, {"4000", "1"}, UnitRule::KeepTorvexHybrid},
    {6, -kAny, kAny, {"0", "8"}, UnitRule::Zrk},
    {8, -kAny, kAny, {"0", "8"}, UnitRule::Wpl},
    {-1, -kAny, kAny, {"0", "8"}, UnitRule::Keep},
};

const VersionRow& RowFor(const LoaderVersion& v)
{
    // Minor 22 of major 4 takes the first row, minor 17 the second. Major 5 falls to the -1 row,
    // which must stay last because it matches every major.
    for (const VersionRow& r : kVersionTable)
        if ((r.major == -1 || r.major == v.major) && v.minor >= r.minorFrom && v.minor <= r.minorTo) return r;
    return kVersionTable[std::size(kVersionTable) - 1];
}
} // namespace

std::optional<LoaderVersion> ParseLoaderVersion(const QByteArray& reply)
{
    const QString text = QString::fromLatin1(reply);
    if (text.size() < 12) return std::nullopt;
    // Positions count from 1 and include control bytes: "00040016" in characters 5 to 12 gives
    // major 4 and minor 22, as 16h is 22.
    const auto major = vb::ParseHex(vb::Mid(text, 5, 4));
    const auto minor = vb::ParseHex(vb::Mid(text, 9, 4));
    if (!major || !minor) return std::nullopt;
    return LoaderVersion{static_cast<int>(*major), static_cast<int>(*minor)};
}

QString LoaderVersionText(const LoaderVersion& v)
{
    return vb::Format(v.major, QStringLiteral("###.")) + vb::Format(v.minor, QStringLiteral("00#"));
}

LoaderSettings LoaderSettingsFor(const LoaderVersion& v) { return RowFor(v).settings; }

QString UnitTypeAfterLoaderVersion(const LoaderVersion& v, const QString& unitType)
{
    switch (RowFor(v).unit) {
    case UnitRule::Keep: return unitType;
    case UnitRule::KeepTorvexHybrid: return IsHybridOrTorvex(unitType) ? unitType : QString();
    case UnitRule::Zrk: return IsZrkFamily(unitType) ? unitType : QStringLiteral("ZRK");
    case UnitRule::Wpl: return IsWplUnit(unitType) ? unitType : QStringLiteral("WPL");
    }
    return unitType;
}
