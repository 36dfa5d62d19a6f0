#pragma once
// The tests the windows make on the unit type (glbUnitType), by name, so no window spells the
// text tests out. The unit types are "Torvex", "Hybrid", "ZRK_Open_Loop", "ZRK_Closed_Loop", "ZRK",
// "WPL", or empty while not yet known.
#include <QString>

// A ZRK unit: the type begins with "ZRK".
bool IsZrkFamily(const QString& unitType);
// A WPL unit: the type begins with "WPL".
bool IsWplUnit(const QString& unitType);
// The type is "WPL" itself.
bool IsExactlyWpl(const QString& unitType);
// A unit of the ZRK or WPL family, told by the first two letters ("ZR" or "WP").
bool IsZrkOrWplFamily(const QString& unitType);
// A closed-loop ZRK unit: the type is "ZRK_Closed_Loop".
bool IsZrkClosedLoop(const QString& unitType);
// A "Hybrid" or a "Torvex" unit (the whole type).
bool IsHybridOrTorvex(const QString& unitType);

// Tables chosen by the first three letters of the unit type.
enum class UnitTable { Zrk, Wpl, Other };
UnitTable UnitTableOf(const QString& unitType);
