/*
 * Holds the fixed texts and presets for a unit's factory configuration and the small lookups over
 * them. The unit type decides which option table, size list and help lines apply. OptionTexts and
 * SizePairText work together on the option word: the first explains single bits, the second the
 * two lowest bits taken as a pair. KeyPadDigit turns a key and its entry position into a
 * character. All of it is constant data, so the spans handed out stay valid for the whole run and
 * the calls can come in any order.
 */
#include "windows/profile/factorytables.h"

#include "app/unitfamily.h"

namespace factory {

namespace {
// The index is the bit number, with the text for a clear bit first and for a set bit second. The
// presets agree: 00FFFFFA, ZRK17 Open, has bit 2 clear and so reads "=NO Encoder". All three
// tables have 15 entries, so the same bit index fits whichever one is chosen.
const OptionText kZrkTexts[15] = {
    {"", ""}, // bits 0 and 1: the size pair
    {"", ""},
    {"=NO Encoder", "=w/Encoder"},
    {"=EtherNet", "=NOT EtherNet"},
    {"=WPL Module", "=ZRK Units"},
    {"=PVL Chip", "=NO PVL Chip"},
    {"=Irun Boost 50%", "=Irun Normal"},
    {"", ""},
    {"=NO Analog In", "=Analog In"},
    {"=NO Bridge Temp", "=Bridge Temp"},
    {"=NO Inputs 3&4", "=Inputs 3&4 exist"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
};
// Bits 2 to 4 are the only ones with texts here; the rest are empty rows that keep each index
// equal to its bit number.
const OptionText kWplTexts[15] = {
    {"", ""},
    {"", ""},
    {"=NO Encoder", "=w/Encoder"},
    {"=EtherNet", "=NOT EtherNet"},
    {"=WPL Module", "=ZRK Units"},
    {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""},
};
// Bits 0 and 1 are ordinary options in this table, not a size pair.
const OptionText kOtherTexts[15] = {
    {"=IO1 to IO13", "=IO1 to IO5 Only"},
    {"=w/TemptureChip", "=NO TemptureChip"},
    {"=400 Step Motor", "=200 Step Motor"},
    {"=NO Encoder", "=w/Encoder"},
    {"=NO Index", "=w/Index"},
    {"=Ext Analog", "=Int Analog"},
    {"=Pulsor", "=NOT Pulsor"},
    {"=Rmt Encoder, No IO7-8, 9-12", "=NO Rmt Encoder"},
    {"=Hybrid", "=Torvex"},
    {"=CAN Comm", "=NO CAN"},
    {"=CAN SelfPwr", "=CAN User Pwr"},
    {"=Q7001", "=Q7000"},
    {"=User limited 67% Imax", "=User 100% Imax"},
    {"=tbd", "=tbd"},
    {"=tag as Q7000 2nd Gen", "=tag as 1st Generation"},
};

// Size pair: index bit1 * 2 + bit0.
const char* const kZrkSizes[4] = {"=Size?", "=Size34", "=Size17", "=Size23"};
// Both bits must be set for a valid WPL size; the other three combinations read as an error.
const char* const kWplSizes[4] = {"=Error", "=Error", "=Error", "=Baseline Size23"};

// Each item starts with the eight hex digits of the value, followed by its label. The value alone
// does not identify an item: 210A5FB9 stands for both the ac120 and the ac240 H060-50.
const char* const kMotorConfigItems[] = {
    "2EAA5A88 = longest default",      "24AA5F99 = QVA17 '514 bd",         "23AA5A88 = QVA17 or 23",
    "29AA5FA8 = QVA34 24 dc",          "29AA5FDC = QVA34 31 dc",           "29AA5FFD = QVA34 47 dc",
    "210A5FB9 = QVA34 ac120 H060-50",  "210A5FBA = QVA34 ac120 H080-50",   "210A5FCA = QVA34 ac120 H120-70",
    "210A5FB9 = QVA34 ac240 H060-50",  "210A5FBA = QVA34 ac240 H080-50",   "210A5FBA = QVA34 ac2404H120-35",
    "28AA5FCC = RXF34 all",            "210A5CDC = QVA42 ac120 H100-80",   "210A5CDC = QVA42 ac120 H150-100",
    "210A5CDD = QVA42 ac240 H100-40",  "210A5CDD = QVA42 ac240 H150-50",   "2EAA5F98 = Zarnekins",
    "2EAA5F11 = ZRK17 all",            "22AF5AAA = ZRK23 all",             "28AA5FCC = ZRK34 all",
    "23AA5FAA = WPL all",
};

// The option word follows the bit tables above. Example: 00FFFCDE, ZRK17 Absolute, ends in bits
// 10, size index 2 or Size17, and has bit 5 clear, "=PVL Chip". Two models can share a word, as
// ZRK17 Closed and PDX1 do, so the word does not tell which preset was used. The words are texts,
// and the last one has xx for its two low digits.
const ModelPreset kPresets[] = {
    {"CmdZrkSetZrk17", "ZRK17 Closed", "00FFFFFE", "ZRKCA42x-xxx-xx", "2EAA5F11 = ZRK17 all"},
    {"CmdZrkSetZrk17Open", "ZRK17 Open", "00FFFFFA", "ZRKOA42x-xxx-xx", "2EAA5F11 = ZRK17 all"},
    {"CmdZrkSetZrk23", "ZRK23 Closed", "00FFFFFF", "ZRKCA57x-xxx-xx", "22AF5AAA = ZRK23 all"},
    {"CmdZrkSetZrk23Open", "ZRK23 Open", "00FFFFFB", "ZRKOA57x-xxx-xx", "22AF5AAA = ZRK23 all"},
    {"CmdZrkSetZrk34", "ZRK34 Closed", "00FFFFFD", "ZRKCA85x-xxx-xx", "28AA5FCC = ZRK34 all"},
    {"CmdZrkSetZrk34Open", "ZRK34 Open", "00FFFFF9", "ZRKOA85x-xxx-xx", "28AA5FCC = ZRK34 all"},
    {"CmdZrkSetZrk17Absolute", "ZRK17 Absolute", "00FFFCDE", "ZRKAA42x-xxx-xx", "2EAA5F11 = ZRK17 all"},
    {"CmdZrkSetZrk23Absolute", "ZRK23 Absolute", "00FFFCDF", "ZRKAA57x-xxx-xx", "22AF5AAA = ZRK23 all"},
    {"CmdZrkSetZrk34Absolute", "ZRK34 Absolute", "00FFFCDD", "ZRKAA85x-xxx-xx", "28AA5FCC = ZRK34 all"},
    {"CmdZrkSetWpl", "WPL", "00FFFFEF", "WPL-15-A", "2EAA5F11 = ZRK17 all"},
    {"CmdZrkSetPdx1", "PDX1", "00FFFFFE", "PDX-01-A42-00", "2EAA5F11 = ZRK17 all"},
    {"CmdZrkSetPdx4", "PDX 4 Absolute", "00FFF89E", "PDX-04-A42-00", "2EAA5F11 = ZRK17 all"},
    {"CmdQvaSetQva17Bd514", "QVA17 '514 Bd", "00FFBDxx", "QVAxCCB17C4-xx", "24AA5F99 = ZRK17 '514Bd"},
};

// The key pad is scrambled: what a key adds depends on how much was keyed before it. Rows: keys
// 1..3; columns: entry positions 1..5.
const char kKeyDigits[3][5] = {
    {'1', '2', '3', '5', '6'},
    {'9', '7', '8', '2', '1'},
    {'5', '6', '0', '0', '9'},
};

// These predicates take the unit type and serve as conditions in the help lines below. IsTorvex
// needs an exact match, including case.
bool NotZrkOrWpl(const QString& unitType) { return !IsZrkOrWplFamily(unitType); }
bool IsTorvex(const QString& unitType) { return unitType == QLatin1String("Torvex"); }
bool NotTorvex(const QString& unitType) { return !IsTorvex(unitType); }

const HelpLine kFactoryConfigLines[] = {
    {"Factory Unit Configuration"},
    {""},
    {"Consult Factory for Details"},
    {""},
    {"Read: reads the option word, serial number, part number, motor"},
    {"  configuration and the writes still available on each of them."},
    {"Write: writes every identity box; each write uses up one of the"},
    {"  unit's writes."},
    {"Writes need the access code keyed in on the key pad first."},
    {""},
    {"Memory addresses:"},
    {"  App Checksum Address = FFFEFFC8", IsZrkOrWplFamily},
    {"  Boot Version Address = FFFFFF00", IsZrkOrWplFamily},
    {"  Checksum Address = FFBA", NotZrkOrWpl},
};
const HelpLine kBoardGenerationLines[] = {
    {"QVA Board Generations"},
    {""},
    {"Consult Factory for Details"},
    {""},
    {"  Generation"},
    {" 1st      2nd    Product"},
    {" '366     '514   QVA17"},
    {" '315     '525   QVA14"},
};
// IsTorvex and NotTorvex are opposites, so the lines form two versions of the topic. The "Consult
// Factory" line stands in both; change it in both places.
const HelpLine kRestoreWritesLines[] = {
    {"Restoring the Identity Writes"},
    {""},
    {"Consult Factory for Details", IsTorvex},
    {"Legacy Torvex units: consult factory.", IsTorvex},
    {"Consult Factory for Details", NotTorvex},
    {"1. Load the boot-restore firmware file through the Upgrade window,", NotTorvex},
    {"   as for an application upgrade.", NotTorvex},
    {"2. Cycle power: the unit is then in boot mode.", NotTorvex},
    {"3. Load an application firmware file again.", NotTorvex},
    {"4. Check options, serial number, part number and motor configuration", NotTorvex},
    {"   (Idx5001h1 to Idx5004h1) in this window.", NotTorvex},
    {"The remaining write counters should then read \"3,2,2,7\".", NotTorvex},
};
} // namespace

// Any unit that UnitTableOf puts in neither the Zrk nor the Wpl table gets kOtherTexts, so the
// result is never an empty span.
std::span<const OptionText> OptionTexts(const QString& unitType)
{
    switch (UnitTableOf(unitType)) {
    case UnitTable::Zrk: return kZrkTexts;
    case UnitTable::Wpl: return kWplTexts;
    default: return kOtherTexts;
    }
}

// Bit 1 weighs 2 and bit 0 weighs 1, so bit 1 set with bit 0 clear gives index 2, Size17 in the
// ZRK list. Any unit outside the Wpl table is looked up in the ZRK list, so call this only where
// bits 0 and 1 hold the size.
QString SizePairText(const QString& unitType, bool bit1, bool bit0)
{
    const int i = (bit1 ? 2 : 0) + (bit0 ? 1 : 0);
    return QString::fromLatin1(UnitTableOf(unitType) == UnitTable::Wpl ? kWplSizes[i] : kZrkSizes[i]);
}

std::span<const char* const> MotorConfigItems() { return kMotorConfigItems; }

std::span<const ModelPreset> ModelPresets() { return kPresets; }

// Key and position both count from 1. Example: key 2 as the fourth entry reads row 1, column 3,
// and gives '2'.
char KeyPadDigit(int key, int position)
{
    if (key < 1 || key > 3) return kKeyPadFirstDigit;
    // Positions outside 1 to 5 are pulled to the nearest end, which keeps the index inside the
    // table; a sixth entry uses the column of the fifth.
    const int p = position < 1 ? 1 : (position > 5 ? 5 : position);
    return kKeyDigits[key - 1][p - 1];
}

// Each topic takes its text from the line table of the matching name above, so wording is changed
// there and only the sizes here.
const HelpTopic kHelpFactoryConfig = MakeHelpTopic(kFactoryConfigLines, 7200, 4600, HelpLines::FitWidth);
const HelpTopic kHelpBoardGenerations = MakeHelpTopic(kBoardGenerationLines, 4500, 3300, HelpLines::FitWidth);
const HelpTopic kHelpRestoreWrites = MakeHelpTopic(kRestoreWritesLines, 8400, 4600, HelpLines::FitWidth);

} // namespace factory
