/*
 * Answers layer-setting frames for one node. receive() takes the two state switches at any time
 * and the other commands only while configuring_ is set. Configured values wait in pendingId_ and
 * pendingCode_, and command 17h copies them to the stored pair. A pending id takes effect on a
 * communication reset, or on leaving configuration in LssOnly mode; a pending rate waits for
 * advance() to reach the activation time. powerCycle() drops pending values and restarts from the
 * stored ones.
 */
#include "sim/lss/lssslave.h"

#include "link/adapter.h"
#include "sim/node/simdrive.h"

namespace sim {

namespace {
// Table 0 entries: 1M, 800K (not run here), 500K, 250K, 125K, 100K, 50K, 20K, 10K.
constexpr int kTableCodes[9] = {0x0014, 0, 0x001C, 0x011C, 0x031C, 0x432F, 0x472F, 0x532F, 0x672F};
} // namespace

uint16_t LssTableCode(int tableIndex)
{
    if (tableIndex < 0 || tableIndex > 8) return 0;
    return static_cast<uint16_t>(kTableCodes[tableIndex]);
}

// With withValue set, b1 is ignored and the value goes out low byte first: 00012345h fills
// DATA[1..4] with 45 23 01 00.
void LssSlave::reply(uint8_t cmd, uint8_t b1, uint32_t value, bool withValue)
{
    CanMsg r;
    r.ID = kSlaveId;
    r.LEN = 8;
    r.DATA[0] = cmd;
    if (withValue) {
        for (int i = 0; i < 4; ++i) r.DATA[1 + i] = static_cast<uint8_t>(value >> (8 * i));
    } else {
        r.DATA[1] = b1;
    }
    drive().transmit(r);
}

void LssSlave::selective(const CanMsg& m)
{
    const uint32_t v = m.DATA[1] | (m.DATA[2] << 8) | (m.DATA[3] << 16) | (static_cast<uint32_t>(m.DATA[4]) << 24);
    const int field = m.DATA[0] - 0x40;
    const uint32_t want[4] = {vendorId, productCode, revision, serial};
    // The four fields must match in order, 40h to 43h. A miss starts over, but a matching vendor
    // id counts as step 1, so a new sequence can begin at once.
    if (field != selectiveStep_ || v != want[field]) {
        selectiveStep_ = field == 0 && v == want[0] ? 1 : 0;
        return;
    }
    if (++selectiveStep_ < 4) return;
    selectiveStep_ = 0;
    configuring_ = true;
    reply(0x44);
}

bool LssSlave::receive(const CanMsg& m, double nowMs)
{
    if (m.ID != kMasterId || m.isRemote() || m.isExtended() || m.dataLen() < 1) return false;
    const uint8_t cmd = m.DATA[0];
    if (cmd == 0x04) {
        const bool toConfiguration = m.DATA[1] == 1;
        const bool wasConfiguring = configuring_;
        configuring_ = toConfiguration;
        selectiveStep_ = 0;
        // A node without an id takes a configured one when it goes back to waiting.
        if (wasConfiguring && !toConfiguration && drive().mode() == NodeMode::LssOnly && pendingId_ >= 1 &&
            pendingId_ <= 127) {
            drive().setNodeId(pendingId_);
            drive().setMode(NodeMode::Application);
        }
        return true;
    }
    if (cmd >= 0x40 && cmd <= 0x43) {
        selective(m);
        return true;
    }
    if (!configuring_) return true;
    switch (cmd) {
    case 0x11: {
        const int id = m.DATA[1];
        const bool ok = (id >= 1 && id <= 127) || id == kUnconfigured;
        if (ok) pendingId_ = id;
        reply(0x11, ok ? 0 : 1);
        break;
    }
    case 0x13: {
        // Code 0 means refused: table 0 index 2 gives 001Ch, while index 1 or another table gives
        // 0, answers 1 and keeps the earlier pending code.
        const uint16_t code = m.DATA[1] == 0 ? LssTableCode(m.DATA[2]) : 0;
        if (code) pendingCode_ = code;
        reply(0x13, code ? 0 : 1);
        break;
    }
    case 0x15:
        // Delay in ms, low byte first: F4h 01h sets the change 500 ms from now. No reply is sent.
        activateAtMs_ = nowMs + (m.DATA[1] | (m.DATA[2] << 8));
        break;
    case 0x17:
        // A pending FFh is stored as well, so the next power cycle comes up in LssOnly mode.
        storedId_ = pendingId_ >= 0 ? pendingId_ : drive().mode() == NodeMode::LssOnly ? kUnconfigured : drive().nodeId();
        storedCode_ = pendingCode_ ? pendingCode_ : drive().bitTimingCode();
        haveStored_ = true;
        ++stores;
        reply(0x17, 0);
        break;
    case 0x5A: reply(0x5A, 0, vendorId, true); break;
    case 0x5B: reply(0x5B, 0, productCode, true); break;
    case 0x5C: reply(0x5C, 0, revision, true); break;
    case 0x5D: reply(0x5D, 0, serial, true); break;
    case 0x5E:
        reply(0x5E, static_cast<uint8_t>(drive().mode() == NodeMode::LssOnly ? kUnconfigured : drive().nodeId()));
        break;
    default: break;
    }
    return true;
}

void LssSlave::advance(double nowMs)
{
    // Cleared before use, so one activation fires once; with no pending code the rate stays as it
    // is.
    if (activateAtMs_ >= 0 && nowMs >= activateAtMs_) {
        activateAtMs_ = -1;
        if (pendingCode_) drive().setBitTimingCode(pendingCode_);
    }
}

double LssSlave::msUntilNext(double nowMs) const
{
    if (activateAtMs_ < 0) return -1;
    return activateAtMs_ > nowMs ? activateAtMs_ - nowMs : 0;
}

void LssSlave::onResetCommunication()
{
    if (pendingId_ >= 1 && pendingId_ <= 127) drive().setNodeId(pendingId_);
}

void LssSlave::powerCycle()
{
    drive().setMode(NodeMode::Off);
    configuring_ = false;
    selectiveStep_ = 0;
    activateAtMs_ = -1;
    pendingId_ = -1;
    pendingCode_ = 0;
    if (!haveStored_) {
        drive().setMode(NodeMode::Application);
        return;
    }
    // Rate and id are set before the mode becomes Application, because the boot-up goes out with
    // them.
    drive().setBitTimingCode(storedCode_);
    if (storedId_ >= 1 && storedId_ <= 127) {
        drive().setNodeId(storedId_);
        drive().setMode(NodeMode::Application);
    } else {
        drive().setMode(NodeMode::LssOnly);
    }
}

void LssSlave::makeUnconfigured()
{
    storedId_ = kUnconfigured;
    storedCode_ = drive().bitTimingCode();
    // Marks FFh as a stored id; otherwise powerCycle() would return the node to Application.
    haveStored_ = true;
    pendingId_ = -1;
    drive().setMode(NodeMode::LssOnly);
    configuring_ = false;
}

} // namespace sim
