/*
 * Sorts a unit-type text by case-sensitive comparison of its beginning or its whole, so an empty
 * type passes none of these tests and lands in UnitTable::Other.
 */
#include "app/unitfamily.h"

bool IsZrkFamily(const QString& unitType) { return unitType.startsWith(QLatin1String("ZRK")); }
bool IsWplUnit(const QString& unitType) { return unitType.startsWith(QLatin1String("WPL")); }
bool IsExactlyWpl(const QString& unitType) { return unitType == QLatin1String("WPL"); }

bool IsZrkOrWplFamily(const QString& unitType)
{
    return unitType.startsWith(QLatin1String("ZR")) || unitType.startsWith(QLatin1String("WP"));
}

bool IsZrkClosedLoop(const QString& unitType) { return unitType == QLatin1String("ZRK_Closed_Loop"); }

bool IsHybridOrTorvex(const QString& unitType)
{
    return unitType == QLatin1String("Hybrid") || unitType == QLatin1String("Torvex");
}

UnitTable UnitTableOf(const QString& unitType)
{
    // Both "ZRK_Open_Loop" and "ZRK_Closed_Loop" give Zrk, while "Hybrid" and "Torvex" fall
    // through to Other.
    if (IsZrkFamily(unitType)) return UnitTable::Zrk;
    if (IsWplUnit(unitType)) return UnitTable::Wpl;
    return UnitTable::Other;
}
