/*
 * Wraps the unit-family tests as named functions of one signature, so that help tables can hold
 * them as conditions; the Not forms without a family are plain negations of their counterparts.
 */
#include "windows/hardware/helpconditions.h"

#include "app/unitfamily.h"

namespace helpif {
bool InFamily(const QString& u) { return IsZrkOrWplFamily(u); }
bool NotInFamily(const QString& u) { return !IsZrkOrWplFamily(u); }
bool Zrk(const QString& u) { return IsZrkFamily(u); }
bool NotZrk(const QString& u) { return !IsZrkFamily(u); }
bool FamilyNotZrk(const QString& u) { return IsZrkOrWplFamily(u) && !IsZrkFamily(u); }
bool Wpl(const QString& u) { return IsWplUnit(u); }
bool NotWpl(const QString& u) { return !IsWplUnit(u); }
bool ExactlyWpl(const QString& u) { return IsExactlyWpl(u); }
} // namespace helpif
