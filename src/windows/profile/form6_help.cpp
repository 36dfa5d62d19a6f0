// Help texts of the DS301 window.
#include "app/unitfamily.h"
#include "link/valuehelpers.h"
#include "windows/profile/errortexts.h"
#include "windows/profile/form6.h"

namespace ds301help {

namespace {
// Plain information on how the window's cells behave; the text is fixed and does not follow the
// unit type, unlike ErrorCodesText below.
const HelpLine kDs301[] = {
    {"DS301 communication profile objects of the current node."},
    {"The identity texts (1008h, 1009h, 100Ah) are read on every pass;"},
    {"100Ah is the firmware version."},
    {"Cells marked RW take a value: type it and press Enter,"},
    {"the next pass writes it and reads it back."},
    {"A click on a row's label switches its value between"},
    {"hexadecimal (h) and decimal (d)."},
    {"A grey cell is being edited, or the drive answered its"},
    {"last read with an abort."},
};
// Sub 3 packs two numbers into one value: 00020005h reads as major revision 2, minor revision 5.
const HelpLine kIdentity1018[] = {
    {"Idx1018h Identity Object"},
    {"  sub 0  number of entries (4)"},
    {"  sub 1  Vendor_ID: 000002ABh, the maker's CiA vendor id"},
    {"  sub 2  Product_code"},
    {"  sub 3  Revision_number: major revision in the upper"},
    {"         word, minor in the lower"},
    {"  sub 4  Serial_number"},
};
// The bits combine, and b0 accompanies the others: a value of 11h is b0 and b4, a communication
// error with the generic bit set.
const HelpLine kErrorRegister1001[] = {
    {"Idx1001h Error Register"},
    {"  b0 generic error (set while any error is present)"},
    {"  b1 current"},
    {"  b2 voltage"},
    {"  b3 temperature"},
    {"  b4 communication error (overrun, error passive, guarding)"},
    {"  b5 device profile specific"},
    {"  b6 reserved"},
    {"  b7 manufacturer specific"},
    {"The register is part of every EMCY message (byte 2)."},
};
// An entry has to be split before it is looked up: 12348130h is EMCY code 8130h with detail code
// 1234h. The grid has rows for the count and for four entries, kRow1003First to kRow1003Last.
const HelpLine kErrorHistory[] = {
    {"Idx1003h Pre-defined Error Field (error history)"},
    {"  sub 0  number of errors in the history"},
    {"  sub 1  the newest error, sub 2 the one before, and so on"},
    {"Each entry: low word = EMCY error code,"},
    {"upper word = manufacturer detail code."},
    {"Write 0 to sub 0 to clear the history (button Clear Idx1003)."},
    {"The label names each known entry;"},
    {"an unknown or empty entry shows nothing."},
};
// For node 5 the default is 80h + 5 = 85h; the same identifier with sending switched off reads
// 80000085h, because b31 is set for off. An inhibit time of 10 is 1 ms.
const HelpLine kCobIdEmergency1014[] = {
    {"Idx1014h COB-ID Emergency Object"},
    {"  b31 On*: 0 = the EMCY object is valid (sent), 1 = not sent"},
    {"  b30 reserved (x)"},
    {"  b29 ext: 0 = 11-bit identifier, 1 = 29-bit identifier"},
    {"  b10..b0 COB-ID, default 80h + node id"},
    {"Idx1015h inhibit time between two EMCY messages in 100 us;"},
    {"0 sends each on its event."},
};
// A Guard Time of 100 ms with a Life Time Factor of 3 gives a timeout of 300 ms.
const HelpLine kNodeGuard[] = {
    {"Node Guarding: the master sends remote frames on 700h + node,"},
    {"the node answers with its NMT state and a toggle bit."},
    {"Idx100Ch Guard Time (ms) x Idx100Dh Life Time Factor"},
    {"  = Node Guarding Timeout."},
    {"Guard Time 0: guarding not used."},
    {"Heartbeat (Idx1017h) not 0: the node sends its heartbeat with that"},
    {"period instead; heartbeat has priority over guarding, both are"},
    {"never active at once."},
};
const HelpLine kMap2[] = {
    {"Mapping related objects"},
    {"  5160h Mps160 value of the encoder side (via ENCMAPx), 0..159"},
    {"  5164h.1 the same value read through the SPI, it must equal"},
    {"          5160h (else red)"},
    {"  5164h.2 SPI status: bits 6..2 must read 01111b,"},
    {"          bit 7 set = magnet strength error"},
    {"  5511h sync map value (ssPvlSync0Map), 5510h the value not yet stored"},
    {"  551Ch.1/.2 sums of squares of the negative and positive mapping runs,"},
    {"          shown as a spread in encoder counts"},
    {"A red SPI status is latched: button Clear removes it."},
};
// Values in 1/100 counts are whole numbers on the bus: 1234 stands for 12.34 encoder counts.
const HelpLine kZrkMap[] = {
    {"Timken mapping (ZRK units)"},
    {"  5161h Quad0 map value, in 1/100 encoder counts"},
    {"  5162h.1/.2 valid data bits of the negative and positive"},
    {"          mapping runs; a pair the firmware does not give is"},
    {"          shown in red"},
    {"  5163h.1/.2 average map value of the negative and positive"},
    {"          runs x100"},
    {"  5165h map value not yet stored, in 1/100 encoder counts"},
};
// With 160 counts in 1/100 steps the values run from 0 to 15999; 8050 is 80.50 counts.
const HelpLine kPvlMapValue[] = {
    {"ssPvlSync0Map (5511h): the position in the encoder's 160-count"},
    {"map at which the multiturn counter of the absolute sensor steps;"},
    {"in 1/100 counts."},
    {"5510h holds a newly found value until it is stored to"},
    {"non-volatile memory."},
};
const HelpLine kTimken[] = {
    {"Timken encoder: the motor encoder whose index map is read through"},
    {"the Lattice (ENCMAPx) and through the SPI. Both reads of the"},
    {"Mps160 value must agree."},
};
const HelpLine kTimkenMps160[] = {
    {"Mps160: the encoder's position within one map period, 0..159."},
    {"A value of 160 or more is outside the map and shown in red."},
};
// The summary line depends on two successive values, which Form6 keeps across passes as
// Previous5010 and Current5010: 25 then 27 gives a line, 0 then 27 gives none.
const HelpLine kTestMode[] = {
    {"Idx5010h TestMode"},
    {"  0      normal operation"},
    {"  4, 6   burn in: moves +/- 5012h counts every 5011h ms"},
    {"  24, 26 burn in of the customer burn-in profile BP-24"},
    {"  25, 27 mapping run; the trace gets a summary line when 27"},
    {"         follows 25 or 27"},
    {"  40     Lattice connection test (see Lattice Connection?)"},
};
// The order matters to the user: the cycle time and the distance have to be in place before the
// mode starts the motion.
const HelpLine kTestModePt1[] = {
    {"TestMode part 1: burn in"},
    {"Write 5011h (cycle time, ms) and 5012h (move distance) first,"},
    {"then the test mode. The drive moves back and forth until the"},
    {"test mode is written 0."},
};
const HelpLine kTestModePt2[] = {
    {"TestMode part 2: mapping"},
    {"Test mode 25 starts a mapping run, 27 repeats it. After each run"},
    {"5162h, 5163h and 551Ch hold the valid data bits, the averages and"},
    {"the sums of squares of both directions."},
};
const HelpLine kTestModePt3[] = {
    {"TestMode part 3: results"},
    {"An invalid pair of valid data bits (5162h) is shown in red."},
    {"The spread figures of 551Ch are limited to 7 encoder counts."},
};
// The bit positions follow the line numbers within each group: 00010001h means that data line d0
// and address line a0 failed.
const HelpLine kLattice[] = {
    {"Test mode 40 toggles the Renesas to Lattice"},
    {"connections one by one."},
    {"Results: 5530h sub 1 walking 0, sub 2"},
    {"walking 1; a bit set = the line failed."},
    {"  b15..b0   data lines d15..d0"},
    {"  b23..b16  address lines a7..a0"},
    {"  b24 WrN"},
    {"  b25 Bc1N"},
    {"  b26 RdN"},
    {"  b27 48 MHz clock (stopped, set high,"},
    {"      tested as such)"},
    {"  b28 Irq2"},
    {"  b29 WaitN"},
    {"  b30 0"},
    {"  b31 Cs7N (set high to avoid"},
    {"      bus contention)"},
};
} // namespace

// A const object at namespace scope is local to its file unless it was declared extern before, so
// form6.h must stay included here for other files to link to these topics. The topics stand below
// their tables because they are built from them.
const HelpTopic Ds301 = MakeHelpTopic(kDs301, 7000, 2800, HelpLines::FitWidth);
const HelpTopic Identity1018 = MakeHelpTopic(kIdentity1018, 6000, 2700, HelpLines::FitWidth);
const HelpTopic ErrorRegister1001 = MakeHelpTopic(kErrorRegister1001, 6300, 3600, HelpLines::FitWidth);
const HelpTopic ErrorHistory = MakeHelpTopic(kErrorHistory, 7000, 2900, HelpLines::FitWidth);
const HelpTopic CobIdEmergency1014 = MakeHelpTopic(kCobIdEmergency1014, 7500, 2900, HelpLines::FitWidth);
const HelpTopic NodeGuard = MakeHelpTopic(kNodeGuard, 7000, 2900, HelpLines::FitWidth);
const HelpTopic Map2 = MakeHelpTopic(kMap2, 7500, 3400, HelpLines::FitWidth);
const HelpTopic ZrkMap = MakeHelpTopic(kZrkMap, 7000, 2800, HelpLines::FitWidth);
const HelpTopic PvlMapValue = MakeHelpTopic(kPvlMapValue, 7500, 2000, HelpLines::FitWidth);
const HelpTopic Timken = MakeHelpTopic(kTimken, 8000, 1800, HelpLines::FitWidth);
const HelpTopic TimkenMps160 = MakeHelpTopic(kTimkenMps160, 6500, 1800, HelpLines::FitWidth);
const HelpTopic TestMode = MakeHelpTopic(kTestMode, 7000, 2800, HelpLines::FitWidth);
const HelpTopic TestModePt1 = MakeHelpTopic(kTestModePt1, 7000, 2000, HelpLines::FitWidth);
const HelpTopic TestModePt2 = MakeHelpTopic(kTestModePt2, 8000, 2000, HelpLines::FitWidth);
const HelpTopic TestModePt3 = MakeHelpTopic(kTestModePt3, 6500, 2000, HelpLines::FitWidth);
const HelpTopic LatticeConnection = MakeHelpTopic(kLattice, 4740, 5235, HelpLines::FitWidth);

// Builds the list on each call instead of from a fixed table, since the history names depend on
// the unit type. The first part is filtered by family, the second lists its whole table.
QString ErrorCodesText(const QString& unitType)
{
    const bool zrkOrWpl = IsZrkOrWplFamily(unitType);
    QStringList lines;
    lines << QStringLiteral("Idx1003h error history entries (detail code, EMCY code):");
    for (const ErrorHistoryRow& r : ErrorHistoryTable()) {
        // A row tied to one family is skipped for units of the other; a row with neither of these
        // two family values is listed for both.
        if (r.family == ErrorFamily::ZrkOrWpl && !zrkOrWpl) continue;
        if (r.family == ErrorFamily::Other && zrkOrWpl) continue;
        // HexFixed takes a number of bytes, so a whole match shows eight digits, such as 12348130.
        // Otherwise just the low word identifies the error, and xxxx stands in for the detail
        // code, as in xxxx8130.
        const QString code = r.match == ErrorMatch::Whole ? HexFixed(r.value, 4)
                                                          : QStringLiteral("xxxx") + HexFixed(r.value, 2);
        lines << QStringLiteral("  ") + code + QStringLiteral("  ") + QLatin1String(r.text);
    }
    // The empty string becomes a blank line between the two parts once the list is joined.
    lines << QString() << QStringLiteral("Idx603Fh error codes:");
    for (const ErrorCodeRow& r : ErrorCodeTable())
        lines << QStringLiteral("  ") + HexFixed(r.value, 2) + QStringLiteral("  ") + QLatin1String(r.text);
    // Joining puts breaks between the lines alone, so the text does not end in an empty line.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace ds301help
