// The unit-type tests and the model names of option words.
#include <gtest/gtest.h>

#include "app/modeltext.h"
#include "app/unitfamily.h"

namespace {

// Runs tables of texts through the unit-type tests and the option-word lookup. Each unit type is
// put to every test in turn, so a row also shows where the tests disagree about the same text.
// Near misses such as a changed case or an extra letter fix how strictly each one compares.
TEST(KitUnitFamily, EachTestOnEachUnitType)
{
    struct {
        const char* unitType;
        // Rows are filled by position and these six are all bool, so a swapped pair still
        // compiles; keep this order when adding a row.
        bool zrk, wpl, exactlyWpl, zrkOrWpl, closedLoop, hybridOrTorvex;
        UnitTable table;
    } cases[] = {
        {"ZRK_Closed_Loop", true, false, false, true, true, false, UnitTable::Zrk},
        {"ZRK_Open_Loop", true, false, false, true, false, false, UnitTable::Zrk},
        {"ZRK", true, false, false, true, false, false, UnitTable::Zrk},
        {"WPL", false, true, true, true, false, false, UnitTable::Wpl},
        {"Hybrid", false, false, false, false, false, true, UnitTable::Other},
        {"Torvex", false, false, false, false, false, true, UnitTable::Other},
        {"", false, false, false, false, false, false, UnitTable::Other},
        {"zrk_Closed_Loop", false, false, false, false, false, false, UnitTable::Other}, // exact case
        {"ZR", false, false, false, true, false, false, UnitTable::Other}, // two letters decide the family
        {"WPLx", false, true, false, true, false, false, UnitTable::Wpl},
        {"Hybrid2", false, false, false, false, false, false, UnitTable::Other},
    };
    for (const auto& c : cases) {
        const QString u = QString::fromLatin1(c.unitType);
        EXPECT_EQ(IsZrkFamily(u), c.zrk) << c.unitType;
        EXPECT_EQ(IsWplUnit(u), c.wpl) << c.unitType;
        EXPECT_EQ(IsExactlyWpl(u), c.exactlyWpl) << c.unitType;
        // This is looser than the two family tests together: "ZR" passes here but fails both
        // IsZrkFamily and IsWplUnit, and its table is Other.
        EXPECT_EQ(IsZrkOrWplFamily(u), c.zrkOrWpl) << c.unitType;
        EXPECT_EQ(IsZrkClosedLoop(u), c.closedLoop) << c.unitType;
        EXPECT_EQ(IsHybridOrTorvex(u), c.hybridOrTorvex) << c.unitType;
        EXPECT_EQ(UnitTableOf(u), c.table) << c.unitType;
    }
}

TEST(KitModelText, OptionWordsNameTheirModelExactly)
{
    struct {
        const char* word;
        const char* model;
    } cases[] = {
        {"00FFFFFE", "Zrk17 Closed or Pdx1"}, {"00FFFFFF", "Zrk23 Closed"},   {"00FFFFFD", "Zrk34 Closed"},
        {"00FFFFFA", "Zrk17 Open"},           {"00FFFFFB", "Zrk23 Open"},     {"00FFFFF9", "Zrk34 Open"},
        {"00FFF89E", "Pdx4 Absolute"},        {"00FFFCDE", "Zrk17 Absolute"}, {"00FFFCDF", "Zrk23 Absolute"},
        {"00FFFCDD", "Zrk34 Absolute"},       {"00FFFFEF", "Wpl"},
        {"00fffffe", "Unknown"}, // lower case is another text
        {"FFFFFE", "Unknown"},   {"00FFFFFE ", "Unknown"}, {"", "Unknown"}, {"00000000", "Unknown"},
    };
    // Words are matched as text, not as numbers: "FFFFFE" has the same hexadecimal value as
    // "00FFFFFE" but gives "Unknown", and so does a trailing space.
    for (const auto& c : cases)
        EXPECT_EQ(IdentityModelText(QString::fromLatin1(c.word)), QString::fromLatin1(c.model)) << c.word;
}

} // namespace
