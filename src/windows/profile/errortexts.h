#pragma once
// Names of the drive's error codes as the DS301 window shows them: the entries of the error
// history (1003h sub 1..4) and the CiA 402 error code (603Fh). The tables are data; a value that
// matches no entry has no name (the empty text).
#include <cstdint>
#include <span>
#include <QString>

// How a history entry is compared with a table row.
enum class ErrorMatch : uint8_t { Whole, LowWord };
// Which units a row applies to: every unit, units of the ZRK or WPL family, or the others.
enum class ErrorFamily : uint8_t { Any, ZrkOrWpl, Other };

struct ErrorHistoryRow {
    ErrorMatch match;
    uint32_t value;
    const char* text;
    ErrorFamily family = ErrorFamily::Any;
};
std::span<const ErrorHistoryRow> ErrorHistoryTable();

struct ErrorCodeRow {
    uint16_t value;
    const char* text;
};
std::span<const ErrorCodeRow> ErrorCodeTable();

// The name of an error history entry for the connected unit type (the family is told by the
// first two letters of glbUnitType); "" when none.
QString ErrorHistoryText(uint32_t value, const QString& unitType);
// The name of a 603Fh error code (the whole 16-bit value); "" when none.
QString ErrorCodeText(uint32_t value);
