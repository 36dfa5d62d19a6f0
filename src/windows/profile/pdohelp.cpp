/*
 * Holds the help texts on PDO set-up and transmission types as constant tables of lines, and wraps
 * each table in a topic that other code can show. The tables are private to this source; only the
 * topics at the end are reachable from outside, through the header's extern declarations.
 */
#include "windows/profile/pdohelp.h"

namespace pdohelp {

namespace {
// The order of the steps matters: a device accepts new mapping entries only while sub 0 is 0, so
// the count is written last. As an example of the limit, four 16-bit entries fill the 64 bits.
const HelpLine kConfigureLines[] = {
    {"Configuring a PDO and its mapping"},
    {""},
    {"1. Turn the PDO off: NMT Pre-Operational, and COB-ID"},
    {"   bit 31 = 1 (example: Idx1800h.1 = 8XXXXXXXh)."},
    {"2. Set the number of mapped objects (sub 0) to 0."},
    {"3. Write the mapping entries as index, sub-index, bit"},
    {"   length: example Idx1A00h.1 = 60410010 maps 6041h"},
    {"   sub 0, 10h = 16 bits."},
    {"   A PDO carries at most 64 bits (8 bytes)."},
    {"4. Set sub 0 to the number of entries."},
    {"5. Enable the PDO (COB-ID bit 31 = 0) and set NMT"},
    {"   Operational: both are needed before the PDO is"},
    {"   sent or taken."},
};
// Unlike the transmit table, 0 to 240 is one row here, because a receiver acts on the next SYNC
// whatever the number.
const HelpLine kRxTypesLines[] = {
    {"RxPDO transmission types (sub 2)"},
    {""},
    {"0 - 240   synchronous: the data is processed at the next SYNC (see Idx1005h)"},
    {"241 - 253 not used"},
    {"254       manufacturer specific (reserved)"},
    {"255       asynchronous"},
};
const HelpLine kTxTypesLines[] = {
    {"TxPDO transmission types (sub 2)"},
    {""},
    {"0         synchronous (acyclic)"},
    {"1 - 240   sent after every n-th SYNC (example: type 34 sends on every 34th SYNC)"},
    {"241 - 251 not used"},
    {"252 - 253 reserved"},
    {"254       manufacturer specific (reserved)"},
    {"255       asynchronous: sent on a change of state, limited by the"},
    {"          inhibit time (sub 3) and the event timer (sub 5)"},
};
// In the example 0180h + 41h = 01C1h. The leading digit 0 leaves bit 31 clear, so that one write
// can set the identifier and enable the PDO; a leading 8 would keep it off.
const HelpLine kCommunicationLines[] = {
    {"Configuring PDO communication"},
    {""},
    {"1. Disable the PDO: COB-ID bit 31 = 1."},
    {"2. Change the transmission type, inhibit time and"},
    {"   event time."},
    {"3. Enter the COB-ID, example Idx1800h.1 = 0XXX01C1:"},
    {"   0180h + node 41h."},
    {"4. Enable the PDO: bit 31 = 0 (this may be the same write"},
    {"   as step 3)."},
    {"5. Set NMT Operational."},
};
const HelpLine kCiaReceptionLines[] = {
    {"CiA 301 reception types"},
    {""},
    {"type      cyclic  acyclic  synchronous  asynchronous  remote request"},
    {"0                   X          X"},
    {"1 - 240     X                  X"},
    {"241 - 251 reserved"},
    {"252                            X                         X"},
    {"253                                         X            X"},
    {"254, 255                                    X"},
};
// The rows match the reception table above, only the title differs, so a change to a shared row
// belongs in both.
const HelpLine kCiaTransmissionLines[] = {
    {"CiA 301 transmission types"},
    {""},
    {"type      cyclic  acyclic  synchronous  asynchronous  remote request"},
    {"0                   X          X"},
    {"1 - 240     X                  X"},
    {"241 - 251 reserved"},
    {"252                            X                         X"},
    {"253                                         X            X"},
    {"254, 255                                    X"},
};
} // namespace

// The topics stand after the tables because objects in one source file are initialized in order of
// definition.
const HelpTopic kConfigure = MakeHelpTopic(kConfigureLines, 6330, 6435, HelpLines::FitWidth);
const HelpTopic kRxTypes = MakeHelpTopic(kRxTypesLines, 8640, 3675, HelpLines::FitWidth);
const HelpTopic kTxTypes = MakeHelpTopic(kTxTypesLines, 9600, 6105, HelpLines::FitWidth);
const HelpTopic kCommunication = MakeHelpTopic(kCommunicationLines, 6315, 6015, HelpLines::FitWidth);
const HelpTopic kCiaReception = MakeHelpTopic(kCiaReceptionLines, 8940, 4860, HelpLines::FitWidth);
const HelpTopic kCiaTransmission = MakeHelpTopic(kCiaTransmissionLines, 8940, 4860, HelpLines::FitWidth);

} // namespace pdohelp
