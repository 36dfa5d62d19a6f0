/*
 * Holds the help pages of one hardware window as constant tables of text lines and hands them out
 * as one read-only set. A table entry is either a bare string or a string paired with a condition
 * from helpconditions.h, which lets one table serve several unit types. kForm13Help builds a topic
 * from each table, and Form13HelpTopics returns a reference to that set; the tables sit in an
 * unnamed namespace, so other files reach them through that function. The register facts are
 * display text: editing a line changes what the user reads, not how the window decodes a register.
 */
#include "windows/hardware/form13_help.h"

#include "windows/hardware/helpconditions.h"

using namespace helpif;

namespace {

// The limits are in millivolts, so 3200 stands for 3.200 Vdc. With that Low limit, a reading of
// 3.200 Vdc sets the warning and it clears at 3.300 Vdc, because of the 0.1 Vdc hysteresis. A Low
// limit of 0 does not outlast a power up or reset with more than 2.500 Vdc on the battery input,
// since 3200 is then put back.
const HelpLine kBatteryLimits[] = {
    "Warning Limits (Idx2016h2, and Idx2016h3)",
    "",
    "  A warning is set when the reading reaches the Low or the High limit.",
    "    The Low limit warning is held off for 3 seconds",
    "    during initial power up.",
    "  The warning is cleared when the reading recedes from the limit",
    "    by a hysteresis of 0.1 Vdc.",
    "  A limit of 0 disables its warning.",
    "",
    "VBatLowWarnLimit (Idx2016h2)",
    "  0     = Off",
    "  >3200 = 3.200 Vdc and up",
    "  A value from 1 to 3199 becomes 3200.",
    "  During power up or application reset, when Vbattery > 2.500 Vdc",
    "    and the limit is 0, the limit is set to 3.200 Vdc.",
    "  A change takes effect 6 seconds after a power up or application reset.",
    "",
    "Note: Warnings will generate an Emergency Message",
};

// A shown 0 is therefore not a measured zero: a battery at 0.9 Vdc and an unconnected pin look the
// same. This is the one table passed with HelpLines::AsGiven rather than FitWidth.
const HelpLine kBatteryReading[] = {
    "Vbattery Reading",
    "  Vbattery < 1.000 Vdc, will report as 0",
    "    To avoid confusion of an unconnected VbatIn pin",
    "",
};

// The window takes its own charger text from ChargerStateText, declared in form13.h, so a state
// added or reworded here needs the same change there.
const HelpLine kChargerStatesHelp[] = {
    "Idx5519h1, Holdup Charger",
    "  00h  Not Charging",
    "  01h  Charging",
    "  02h  Not Charging",
    "  05h  Charging, OverMaxLimit",
    "  06h  Not Charging, OverMaxLimit",
    "  09h  Charging, Min Duty Cycle",
    "  0Bh  Charging, Min Duty Cycle, OverMaxLimit",
    "  10h  Not Charging, Start Up Wait",
    "  21h  Refresh Charge Cycle",
    "  25h  Refresh Charge Cycle, OverMaxLimit",
    "  42h  Not Charging, MaxLine Reached",
    "",
    "Idx5519h6, Pulse Charge Times",
    "  About 0.8 to 1.2 minutes of charge at 15 mA,",
    "  or 1.5 to 2.0 minutes at 5 mA, per day of holdup.",
};

const HelpLine kChargerNotes[] = {
    "Idx5519h, Holdup Charger Notes",
    "",
    "  .4  Maximum On (charge) time.",
    "  .5  Minimum Off time.  (.4 and .5 are writable and storable for testing)",
    "  .6  Total pulse charge time in ms since power up.",
    "      Also shown in minutes, duty cycle and estimated energy for a 5 mA charger:",
    "      Ein est = 5.42vdc * (.005A) * 659.802s = 17.88Ws",
    "      Goal: 70 Ws from a spent supercap.",
    "  .7  Maximum recorded supercap voltage.",
    "  .8  Minimum recorded supercap voltage.",
    "  .A  Measurement of the Off to On transition across the supercap,",
    "      a relative measure of its series resistance.",
    "  .B  Delta from the Max line (stop charging) to the Min line (start charging).",
    "      Writable and storable for testing.",
    "  .C  Charging options (writable after unlocking):",
    "      b0  Enable PWM for the first 4 ms of On time",
    "      b1  Enable a minimum On time of 100 ms (enabled by default)",
    "      b8  Enable the Refresh algorithm",
    "  .D  On clock: counts the On time of the present cycle,",
    "      up to the point where charging stops.",
};

// The allowed settings are sums of the bits explained above them: 28h is bit 5 plus bit 3, meaning
// Encoder <== f(Position) with encoder operations enabled, and 30h is bits 5 and 4 with them
// disabled. Bit 2 is described here under NotInFamily alone; its InFamily meaning is in
// kPinDirection, so a change to that bit's text concerns both tables.
const HelpLine kAutoSync[] = {
    "Auto Sync Option will Automatically sync the encoder ",
    "  with the demanded position (Idx6062h) when the controlword command",
    "  Enable_Operation starts powering the bridge and the encoder",
    "  settling time (Idx2037h) has expired.",
    "",
    "Idx2031h",
    "  Bits 5,4  EncoderAutoSync Action",
    "    0 0  None",
    "    0 1  Position <== f(Encoder)",
    "    1 0  Encoder  <== f(Position)",
    "    1 1  Position <== -HomeOffset",
    "         Encoder <== f(-HomeOffset)",
    "         Note: 1 1 Equivalent to homing 35",
    "  Bit 3  Enable Encoder Operation Bit",
    "    0 = Do not enable encoder operations",
    "    1 = Enable encoder operations",
    {"  Bit 2  CaptIn Vs TripOut Pin Direction Bit", NotInFamily},
    {"    0 = Configured as CaptIn Pins (Input)", NotInFamily},
    {"    1 = Configured as TripOut Pins (Output)", NotInFamily},
    {"Note: Encoder settings not allowed for Open Loop Units", InFamily},
    {"  Allowed settings:", InFamily},
    {"    Open Loop:    00h, 30h", Zrk},
    {"    Closed Loop:  00h, 10h, 20h, 30h, 08h, 18h, 28h, 38h", Zrk},
    {"    00h, 10h, 20h, 30h, 08h, 18h, 28h, 38h", FamilyNotZrk},
};

// The bits combine freely in one byte: 98h is bits 7, 4 and 3, which gives enabled outputs, an
// inverted Direction signal and a square wave, with clock type 0 0. Even in square wave mode
// Idx2032h2 still matters, because it sets the width of the last pulse.
const HelpLine kStepDirection[] = {
    "Configuration of output signals Step and Direction",
    "",
    "Idx2032h1",
    "  Bit 7  1 = Invert the Direction signal",
    "  Bit 6  1 = Invert the Step signal",
    "  Bit 4  Pulse width",
    "    0 = Set by Idx2032h2",
    "    1 = Square wave pulse train, except the last pulse,",
    "        whose width Idx2032h2 sets",
    "  Bit 3  1 = Enable the Step and Direction outputs",
    "  Bits 1,0  Clock type",
    "    0 0  Step and Direction",
    "    0 1  Quadrature",
    "    1 0  Step Up and Step Down",
};

// Two buttons share this text, one for the step width and one for the trip output, so it has to
// suit both. For n = 1 the formula gives 50 x 3 = 150 ns, which TripOut uses as it is while Step
// is raised to its 200 ns floor. From n = 2 on the two columns are equal, and the largest n, 255,
// gives 50 x 257 = 12850 ns.
const HelpLine kStepWidth[] = {
    "Step Width and TripOut (when configured as output)",
    "",
    "Idx2032h2, in 50 ns steps",
    "  TripOut width = 50 x (n + 2) ns",
    "  Step width    = the same, but at least 200 ns",
    "",
    "  n      Step      TripOut",
    "  0      200 ns    100 ns",
    "  1      200 ns    150 ns",
    "  2      200 ns    200 ns",
    "  3      250 ns    250 ns",
    "  4      300 ns    300 ns",
    "  5      350 ns    350 ns",
    "  6      400 ns    400 ns",
    "  ...",
    "  252    12.700 us",
    "  253    12.750 us",
    "  254    12.800 us",
    "  255    12.850 us",
};

// The control values are built from parts: 10h selects the encoder in place of the position, and
// the low digit selects the edge or delta. So 13h captures the encoder on falling edges. A
// captured position of 25600 is half a revolution, while half a revolution of the internal encoder
// is 1024.
const HelpLine kCaptureIn[] = {
    "Capture In  ",
    "  An edge on the CaptureIn pin captures either the demanded",
    "  position or the encoder position, both in internal units.",
    "",
    "Idx2033h1  Control Index",
    "  00h  Not enabled",
    "  01h  Position on rising edges",
    "  03h  Position on falling edges",
    "  05h  Position delta, rising to falling edge",
    "  07h  Position delta, falling to rising edge",
    "  11h, 13h, 15h, 17h  The same four for the encoder",
    "  Firmware up to v5.48: only 00h, 01h and 11h.  From v5.50: all.",
    "",
    "Idx2033h2  Bit 0  Capture flag",
    "  0 = No new value",
    "  1 = New value (write 0 to clear)",
    "",
    "Idx2033h3  Bits 3..0  Filter time",
    "  0 = 50 ns, 1 = 150, 2 = 200, 3 = 300, 4 = 500 ns, 5 = 900 ns,",
    "  6 = 1.7 us, 7 = 3.3, 8 = 6.5, 9 = 12.9 us",
    {"Note: Filter time for both CaptureIn pin and BridgeEnable pin", ExactlyWpl},
    "",
    "Idx2033h4  Captured value",
    "  Position: 51200 per revolution",
    "  Encoder:  the encoder scale",
    "            (internal encoder 2048 per revolution)",
};

// Bits 5 and 4 both govern supercap charging but with opposite sense: a 1 in bit 5 turns the
// standard algorithm on, a 1 in bit 4 turns charging off. Keep the two lists apart when editing.
// CANopen counts inhibit times in units of 100 us, so the bit 1 rule turns register values below
// 20 into 1000.
const HelpLine kOptionWord[] = {
    "",
    "Idx2504h0  KVT Control Index",
    "  Bit 5  Supercap charging (v57 Only)",
    "    0 = Disabled",
    "    1 = Standard algorithm",
    "  Bit 4  Supercap charging",
    "    0 = Standard algorithm",
    "    1 = Disabled",
    "  Bit 1  Mirvo Parameter Compatibility",
    "    0 = Standard legacy defaults",
    "    1 = Parameters changed at application reset:",
    "        TPDO inhibit times 1801h.3 and 1802h.3 become 100 ms",
    "        when below 2 ms",
    "  Bit 0  Inhibit of the Restore command (Idx1011h)",
    "    0 = Restore supported (default)",
    "    1 = Restore not supported",
};

// With Idx2038h1 = 8003h (enabled, three points), a start of 1000 and a spacing of 5120, the
// pulses come at 1000, 6120 and 11240, a tenth of a revolution apart. 8000h keeps the logic
// enabled with no end to the series, because a count of 0 means infinite rather than none.
const HelpLine kTripOut[] = {
    "Trip Out Pin  ",
    "  The TripOut pin pulses when the demanded position",
    "  (not the actual or encoder position) reaches given",
    "  positions, in internal units of 51200 per revolution.",
    "  A series starts at Idx2038h2 and adds Idx2038h3 for each",
    "  further point, for the number of points set in Idx2038h1.",
    "",
    "Idx2038h1",
    "  Bit 15      TripOut logic enable",
    "  Bits 14..12 Not assigned (x)",
    "  Bits 11..0  Number of trip points",
    "    0         = Infinite",
    "    1 to 4095 = That many from the start",
    "",
    "Idx2038h2  1st trip position, 32 bits,",
    "           51200 per revolution",
    "Idx2038h3  Trip spacing (modulo), 32 bits,",
    "           51200 per revolution",
};

// Every line here has a condition, and the two groups use opposite ones, since the same bit (mask
// 04h of Idx2031h) is worded differently for the two kinds of unit. A line added without a
// condition would belong to both wordings.
const HelpLine kPinDirection[] = {
    {"CaptIn Vs TripOut Pin Direction ", NotInFamily},
    {"Idx2031h Bit 2", NotInFamily},
    {"  0 = Configured as CaptIn Pins (Input)", NotInFamily},
    {"  1 = Configured as TripOut Pins (Output)", NotInFamily},
    {"Out3 As TripOut Enable", InFamily},
    {"Idx2031h Bit 2 TripOut Logic and Out3 Pin Enable", InFamily},
    {"  0 = General purpose Out3", InFamily},
    {"  1 = TripOut pin", InFamily},
};

const HelpLine kAnalogIn[] = {
    "Analog In  ",
    {"Idx2010h1  Reading, 10 bits (0 to 1023)", NotInFamily},
    {"Idx2010h1  Reading, 12 bits (0 to 4095)", InFamily},
    "",
    "Idx2010h2  Bits 3..0  Input type",
    {"  0 = 5V scale   (4.986 V gives 4095 counts)", NotWpl},
    {"  8 = 10V scale  (9.973 V gives 4095 counts)", NotWpl},
    {"  2 = 0 to 20 mA (20 mA gives 4095 counts)", NotWpl},
    {"  0 = 3.3V scale (only)", Wpl},
    "",
    "Idx2010h3  Bits 4..0  Filtering level 0 to 31",
    "  0 = No filtering, 31 = about 31 ms time constant",
};

// Both supply buttons show this text, so it names no register of either supply. It follows
// kBatteryLimits in wording but has ten times the hysteresis: a Low limit of 20 Vdc warns at 20
// and clears at 21, a High limit of 40 warns at 40 and clears at 39.
const HelpLine kSupplyLimits[] = {
    "Warning Limits",
    "",
    "  A warning is set when the reading reaches the Low or the High limit.",
    "    The Low limit warning is held off for 3 seconds",
    "    during initial power up.",
    "  The warning is cleared when the reading recedes from the limit",
    "    by a hysteresis of 1 Vdc.",
    "  A limit of 0 disables its warning.",
    "",
    "Note: Warnings will generate an Emergency Message",
};

const HelpLine kEncoderFilter[] = {
    "Encoder In Filtering",
    "",
    "Idx2039h  Min Pulse Width  Max Counter Freq",
    "  0       50 ns            40.0 MHz",
    "  1       150 ns           13.2 MHz",
    "  2       200 ns           10.0 MHz",
    "  3       300 ns           6.67 MHz",
    "  4       500 ns           4.00 MHz",
    "  5       900 ns           2.22 MHz",
    "  6       1.7 us           1.18 MHz",
    "  7       3.3 us           606 kHz",
    "  8       6.5 us           308 kHz",
    "  9       12.9 us          155 kHz",
};

// Expands to separate array elements, so both LED tables share one wording. There is no comma
// after the last string because each use supplies its own; a comma lost between two strings would
// silently join them into one line.
#define CAN_STATUS_LED                                                                                          \
    "Led 2 (CAN status)", "  Single green flash   STOPPED", "  Blinking green (2.5 Hz)   PRE_OPERATIONAL",         \
        "  Green on   OPERATIONAL", "  Single red flash   Warning limit of the CAN error counters reached",        \
        "  Double red flash   Error control event (node guarding or heartbeat)",                                   \
        "  Triple red flash   SYNC not received within the communication",                                        \
        "                     cycle period (1006h)",                                                              \
        "  Red on   Bus off"

// Low limit 0 switches off the range test, so the colours for out of range apply only with a limit
// set.
const HelpLine kLedsZrk[] = {
    "Led Definitions",
    "",
    "Both Leds red = Upgrade mode",
    "",
    "Led 1 (Power)",
    "  Off             No power",
    "  Green           Supply in range",
    "  Flashing green  Supply off, auxiliary power in range",
    "  Red             Supply out of range and not off",
    "  Flashing red    Supply off, auxiliary power out of range",
    "  Off means at most 2.0 Vdc.",
    "  The range is tested only when the Low limit is not 0 Vdc.",
    "",
    CAN_STATUS_LED,
};

// With no Led 1 to tell them apart, a steady red Led 2 has two meanings here, whereas the ZRK
// table shows upgrade mode by both LEDs being red.
const HelpLine kLedsOther[] = {
    "Led Definitions",
    "",
    "There is NO Led 1 (Power) indicator for WPL.",
    "Led 2 red = Upgrade mode or Bus off",
    "",
    CAN_STATUS_LED,
};
#undef CAN_STATUS_LED

// The entries are matched to the members of Form13Help by position alone. All members have the
// same type, so two swapped lines would still compile and would open the wrong page; a new topic
// goes at the same place in both lists.
const Form13Help kForm13Help = {
    MakeHelpTopic(kBatteryLimits, 7575, 6015, HelpLines::FitWidth),
    MakeHelpTopic(kBatteryReading, 5955, 5955, HelpLines::AsGiven),
    MakeHelpTopic(kChargerStatesHelp, 5670, 4305, HelpLines::FitWidth),
    MakeHelpTopic(kChargerNotes, 9465, 6825, HelpLines::FitWidth),
    MakeHelpTopic(kAutoSync, 7080, 6045, HelpLines::FitWidth),
    MakeHelpTopic(kStepDirection, 7080, 6375, HelpLines::FitWidth),
    MakeHelpTopic(kStepWidth, 5790, 5415, HelpLines::FitWidth),
    MakeHelpTopic(kCaptureIn, 6885, 8490, HelpLines::FitWidth),
    MakeHelpTopic(kOptionWord, 6630, 4560, HelpLines::FitWidth),
    MakeHelpTopic(kTripOut, 6390, 8055, HelpLines::FitWidth),
    MakeHelpTopic(kPinDirection, 5175, 5175, HelpLines::FitWidth),
    MakeHelpTopic(kAnalogIn, 6960, 4635, HelpLines::FitWidth),
    MakeHelpTopic(kSupplyLimits, 7575, 3720, HelpLines::FitWidth),
    MakeHelpTopic(kEncoderFilter, 5325, 4305, HelpLines::FitWidth),
    MakeHelpTopic(kLedsZrk, 8625, 10305, HelpLines::FitWidth),
    MakeHelpTopic(kLedsOther, 8625, 8115, HelpLines::FitWidth),
};

} // namespace

// The reference stays valid for the life of the program. Static initialisers in other files should
// not call this, as the set may not be built yet at that point.
const Form13Help& Form13HelpTopics() { return kForm13Help; }
