#pragma once
// The CAN adapter library's calls as one interface. Every call returns a 32-bit status word,
// 0 for success; the status bits are named by CanStatusText.
#include <cstdint>
#include <memory>
#include <QString>

#include "link/canmsg.h"

namespace CanStatusBits {
constexpr uint32_t TMXFULL = 0x1;
constexpr uint32_t OVERRUN = 0x2;
constexpr uint32_t BUSLIGHT = 0x4;
constexpr uint32_t BUSHEAVY = 0x8;
constexpr uint32_t BUSOFF = 0x10;
constexpr uint32_t QRCVEMPTY = 0x20;
constexpr uint32_t QOVERRUN = 0x40;
constexpr uint32_t QXMTFULL = 0x80;
constexpr uint32_t REGTEST = 0x100;
constexpr uint32_t NOVXD = 0x200;
constexpr uint32_t RESOURCE = 0x2000;
constexpr uint32_t ILLPARAMTYPE = 0x4000;
constexpr uint32_t ILLPARAMVAL = 0x8000;
constexpr uint32_t PORTCLOSED = 0x10000;
// A read returning this value ends an SDO reply wait at once.
constexpr uint32_t READ_ABORT = 0x1C20;
} // namespace CanStatusBits

class CanAdapter {
public:
    virtual ~CanAdapter() = default;
    virtual uint32_t CAN_Init(uint16_t bitTimingCode, int msgType) = 0;
    virtual uint32_t CAN_Close() = 0;
    virtual uint32_t CAN_Status() = 0;
    virtual uint32_t CAN_Write(const CanMsg& msg) = 0;
    // Status 0: the oldest received frame was taken into msg; any other status: no frame taken.
    virtual uint32_t CAN_Read(CanMsg& msg) = 0;
    // Writes the library's version text, zero-terminated, into a buffer of 255 characters.
    virtual uint32_t CAN_VersionInfo(char* buffer255) = 0;
    // Hint for idle waits: milliseconds until the adapter may have a frame without being asked
    // (a simulated node's next scheduled frame); -1 when frames announce themselves as events.
    virtual int msUntilInput() { return -1; }
    // The adapter keeps the pace of its frames itself, without the event loop (the simulated bus
    // crossing its wire at the bit rate): its waits need not pump events at every turn.
    virtual bool keepsWirePace() const { return false; }
    // Such an adapter knows when its next frame can be read: milliseconds (fractions count) from
    // now, 0 when one can, -1 when none is on its way.
    virtual double msUntilFrameDue() { return -1; }
    // Why this adapter cannot be had on this machine at all (a driver or plugin that does not
    // exist), for the user; empty when it can be opened, or when only an open can tell.
    virtual QString unavailableReason() const { return QString(); }
    // Why the last CAN_Init failed, in the driver's or plugin's own words, for the user; empty
    // after an open that succeeded or when the adapter has nothing to add to its status.
    virtual QString openFailure() const { return QString(); }
};

// The bit-rate table of the main window's list.
uint16_t BaudIndexToCode(int listIndex, bool* valid = nullptr);
QString BaudCodeToText(int code);
// Bit rate in bit/s of a bit-timing code of the table, 0 for any other code.
int BaudCodeToBitrate(int code);
QString CanStatusText(uint32_t status);
extern const char* const BaudListItems[10];
