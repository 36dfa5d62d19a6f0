#pragma once
// The unit types a help line of the chip windows is shown for, as conditions of their help tables.
#include <QString>

namespace helpif {
bool InFamily(const QString& unitType);     // a ZRK or WPL unit
bool NotInFamily(const QString& unitType);  // neither
bool Zrk(const QString& unitType);          // a ZRK unit
bool NotZrk(const QString& unitType);       // not a ZRK unit
bool FamilyNotZrk(const QString& unitType); // a WPL-family unit that is not a ZRK one
bool Wpl(const QString& unitType);          // a WPL unit
bool NotWpl(const QString& unitType);       // not a WPL unit
bool ExactlyWpl(const QString& unitType);   // the type "WPL" itself
} // namespace helpif
