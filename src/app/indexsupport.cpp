#include "app/indexsupport.h"

#include <initializer_list>

#include "app/appstate.h"

namespace {

// How a row compares the version text with its literal.
enum class VersionTest { None, AtMost, Below };

struct ObjectRef {
    uint32_t index;
    int sub; // -1: every sub-index
};

struct SupportRow {
    VersionTest test;
    const char* version;  // literal the version text is compared with
    const char* unitType; // nullptr: any unit type
    std::initializer_list<ObjectRef> objects;
};

constexpr int kAny = -1;

// Objects that a firmware version or a unit type lacks. A row removes its objects when all its
// conditions hold; objects in no row are always there.
const SupportRow kSupportTable[] = {
    {VersionTest::AtMost, "V5.27", nullptr,
     {{0x2004, kAny}, {0x2006, kAny}, {0x2020, kAny}, {0x2022, kAny}, {0x2211, kAny}, {0x2212, kAny},
      {0x6062, kAny}, {0x6065, kAny}, {0x6066, kAny}, {0x6068, kAny}, {0x606C, kAny}, {0x607C, kAny},
      {0x60F8, kAny}, {0x6502, kAny}}},
    {VersionTest::Below, "V5.29", nullptr,
     {{0x2031, kAny}, {0x2032, kAny}, {0x2033, kAny}, {0x5007, kAny}, {0x5008, kAny}, {0x5010, kAny},
      {0x5301, kAny}, {0x6007, kAny}}},
    {VersionTest::Below, "V5.33", nullptr,
     {{0x2007, kAny}, {0x2008, kAny}, {0x2018, kAny}, {0x2030, kAny}, {0x2034, kAny}, {0x2035, kAny},
      {0x2098, kAny}, {0x0501, kAny}, {0x522D, kAny}, {0x5231, kAny}, {0x5090, kAny}, {0x608F, kAny},
      {0x6092, kAny}, {0x2002, 4}}},
    {VersionTest::Below, "V5.35", nullptr, {{0x2036, kAny}}},
    {VersionTest::Below, "V5.37", nullptr, {{0x2037, kAny}, {0x5009, kAny}, {0x6084, kAny}, {0x6085, kAny}}},
    {VersionTest::Below, "V5.41", nullptr, {{0x5302, kAny}}},
    {VersionTest::Below, "V5.43", nullptr, {{0x2504, kAny}, {0x2008, 2}}},
    {VersionTest::Below, "V5.45", nullptr, {{0x60C2, kAny}, {0x2038, kAny}}},
    {VersionTest::None, nullptr, "Hybrid", {{0x2032, kAny}}},
    {VersionTest::Below, "V5.47", "Hybrid", {{0x2701, kAny}, {0x2702, kAny}, {0x2703, kAny}}},
    {VersionTest::Below, "V5.49", "Hybrid", {{0x6071, kAny}, {0x2202, kAny}}},
    {VersionTest::None, nullptr, "Torvex",
     {{0x2203, kAny}, {0x2701, kAny}, {0x2702, kAny}, {0x2703, kAny}, {0x2741, kAny}, {0x2710, kAny},
      {0x2740, kAny}, {0x5160, kAny}, {0x5161, kAny}}},
};

bool conditionHolds(const SupportRow& row, const QString& version, const QString& unitType)
{
    if (row.unitType && unitType != QLatin1String(row.unitType)) return false;
    if (row.test == VersionTest::None) return true;
    // Ordinal comparison of UTF-16 code units: "V10.1" < "V5.27", "v7.1" > "V5.45", and a text
    // is smaller than any longer text that begins with it.
    const int c = QString::compare(version, QLatin1String(row.version), Qt::CaseSensitive);
    return row.test == VersionTest::AtMost ? c <= 0 : c < 0;
}

bool listsObject(const SupportRow& row, uint32_t index, int sub)
{
    for (const ObjectRef& o : row.objects)
        if (o.index == index && (o.sub == kAny || o.sub == sub)) return true;
    return false;
}

} // namespace

bool IsIndexSupported(const QString& glbVersion, const QString& glbUnitType, uint32_t index, int sub)
{
    bool supported = true;
    for (const SupportRow& row : kSupportTable)
        if (conditionHolds(row, glbVersion, glbUnitType) && listsObject(row, index, sub)) supported = false;
    return supported;
}

bool IsIndexSupported(const AppState& st, uint32_t index, int sub)
{
    return IsIndexSupported(st.glbVersion, st.glbUnitType, index, sub);
}
