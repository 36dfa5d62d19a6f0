/*
 * Looks up names for drive error codes in two constant tables. ErrorHistoryText first works out
 * the family of the unit, then passes over rows meant for other units and compares the rest either
 * whole or by low word. ErrorCodeText compares the code alone and takes no account of the unit.
 * Both return the empty text when nothing matches, and the table accessors give out the same rows
 * the lookups use.
 */
#include "windows/profile/errortexts.h"

#include "app/unitfamily.h"

namespace {
using M = ErrorMatch;
using F = ErrorFamily;

// In the order the entries are compared; they are distinct, so at most one matches.
const ErrorHistoryRow kHistory[] = {
    {M::Whole, 0x00008110, "CAN Overrun Rx"},
    {M::Whole, 0x00208110, "CAN Overrun Rx Driver"},
    {M::Whole, 0x80208110, "CAN Overrun Rx Driver"},
    {M::Whole, 0x10008110, "Overrun Software Rx Buff"},
    {M::Whole, 0x20008110, "Overrun Software Tx Buff"},
    {M::Whole, 0x00008120, "CAN Error Passive"},
    {M::Whole, 0x00008130, "LifeGuard or Heartbeat"},
    {M::Whole, 0x00008140, "Recovered from BusOff"},
    {M::Whole, 0x00008210, "PDO process err"},
    {M::Whole, 0x0001FF01, "Should be Idle Err"},
    {M::Whole, 0x0002FF01, "MotorState Err"},
    {M::Whole, 0x0009FF01, "Calculation Warn"},
    {M::Whole, 0x0000FF11, "Hardware Clock"},
    {M::Whole, 0x000B3110, "Vin Low Warn"},
    {M::Whole, 0x000C3110, "Vin High Warn"},
    {M::Whole, 0x000D3110, "AuxPwr Low Warn"},
    {M::Whole, 0x000E3110, "AuxPwr High Warn"},
    {M::Whole, 0x00104210, "OverTemp Warn", F::Other},
    {M::Whole, 0x00084210, "OverTemp Err", F::Other},
    {M::Whole, 0x000F4210, "Board OverTemp Warn", F::ZrkOrWpl},
    {M::Whole, 0x00104210, "Bridge OverTemp Warn", F::ZrkOrWpl},
    {M::Whole, 0x00074210, "Board OverTemp Err", F::ZrkOrWpl},
    {M::Whole, 0x00084210, "Bridge OverTemp Err", F::ZrkOrWpl},
    {M::LowWord, 0x5114, "External Battery Range"},
    {M::LowWord, 0x5115, "Internal Pvl Cap Low"},
    {M::Whole, 0x00147121, "Locked Rotor"},
    {M::LowWord, 0x7306, "MultiTurn_Encoder2_Issue"},
    {M::LowWord, 0x7320, "MultiTurn_Encoder2_Issue"},
    {M::LowWord, 0x7321, "MultiTurn_Encoder2_Issue"},
    {M::LowWord, 0x7322, "MultiTurn_Encoder2_Issue"},
    {M::Whole, 0x00158611, "Follow_Err_React_Emcy"},
};

// These codes lack the upper word of a history entry, so one name covers several causes: 3110h is
// one row here but four in kHistory, told apart by 000Bh to 000Eh.
const ErrorCodeRow kCodes[] = {
    {0x8110, "CAN Overrun"},
    {0x8120, "CAN Error Passive"},
    {0x8130, "LifeGuard or Heartbeat"},
    {0x8140, "Recovered from BusOff"},
    {0x8210, "PDO process err"},
    {0x3110, "Voltage Limit Warn"},
    {0x4210, "OverTemp Warn/Err"},
    {0x5114, "External Battery Range"},
    {0x5115, "Internal Pvl Cap Low"},
    {0x7121, "Locked Rotor"},
    {0x7306, "MultiTurn_Encoder2_Pvl"},
    {0x8611, "Follow_Err_React_Emcy"},
    {0xFF01, "Calculation Warn"},
    {0xFF11, "Hardware Clock"},
};

// ZrkOrWpl and Other exclude each other, which lets kHistory hold the same value twice: 00084210h
// is "Bridge OverTemp Err" for a ZRK or WPL unit and "OverTemp Err" for the others.
bool familyFits(ErrorFamily f, bool zrkOrWpl)
{
    switch (f) {
    case ErrorFamily::Any: return true;
    case ErrorFamily::ZrkOrWpl: return zrkOrWpl;
    case ErrorFamily::Other: return !zrkOrWpl;
    }
    return false;
}
} // namespace

std::span<const ErrorHistoryRow> ErrorHistoryTable() { return kHistory; }
std::span<const ErrorCodeRow> ErrorCodeTable() { return kCodes; }

QString ErrorHistoryText(uint32_t value, const QString& unitType)
{
    const bool zrkOrWpl = IsZrkOrWplFamily(unitType);
    QString text;
    for (const ErrorHistoryRow& r : kHistory) {
        if (!familyFits(r.family, zrkOrWpl)) continue;
        // A LowWord row ignores the upper half, so 00057320h matches 7320h, while a Whole row
        // needs all 32 bits equal.
        const bool hit = r.match == ErrorMatch::Whole ? value == r.value : (value & 0xFFFF) == r.value;
        // The loop runs on after a hit, so if a new row overlapped an older one for the same unit,
        // the later row would win.
        if (hit) text = QLatin1String(r.text);
    }
    return text;
}

// The value is not masked: 00018110h finds no name although its low word is in the table.
QString ErrorCodeText(uint32_t value)
{
    QString text;
    for (const ErrorCodeRow& r : kCodes)
        if (value == r.value) text = QLatin1String(r.text);
    return text;
}
