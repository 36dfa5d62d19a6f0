// The built-in bus tests of the message screen. They run inside their clicks; the traced frames
// with their time stamps are their only report.
#include <cmath>

#include "app/form1.h"
#include "app/vantor.h"
#include "link/procedure.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "trace/busread.h"
#include "trace/form9.h"

namespace {

// Sets link.glbNodeId from the main window's box while it is still 0; an id already set wins over
// the box. The text is taken as hex, so 10 means node 16, and text that is empty or does not parse
// leaves 0.
void nodeIdFromMainWindow(Vantor& a)
{
    if (a.link.glbNodeId != 0) return;
    const QString t = a.form1().Text1_NodeId->text().trimmed();
    a.link.glbNodeId = t.isEmpty() ? 0 : static_cast<int>(vb::ParseHex(t).value_or(0));
}

} // namespace

// Runs at most 101 passes. A pass sends its set-points, collects frames for expected + 150 ms and
// takes the time of the last frame as the move time, which sizes the next window: 661 ms at first,
// 550 ms after a 400 ms move.
void Form9::CmdReverse_State2_Test_Click()
{
    // The three bus tests share BusTestRunning, so a click that gets in while one of them waits is
    // turned away.
    const ProcedureGuard guard(BusTestRunning);
    if (!guard) return;
    Vantor& a = app();
    Link& link = a.link;
    int32_t expected = 511; // move time the next pass allows for
    int32_t moveMs = 0;
    CanMsg last;
    bool haveLast = false;
    for (int dx = 100; dx >= 0; --dx) {
        link.TraceText(1, QStringLiteral("Test dx=") + QString::number(dx));
        const Stopwatch sinceSend(a.clock);
        // Set-point pairs on the receive PDO: controlword 3Fh (new set-point) then 2Fh, target
        // 0, then dx in bytes 2 and 3, then 0 again.
        const int pairs[3][4] = {{0, 0, 0, 0}, {dx, dx, 0xFF, 0xFF}, {0, 0, 0, 0}};
        // Each pair raises bit 4 of the controlword and then clears it, so that the next pair can
        // give a new rising edge.
        for (const auto& p : pairs) {
            link.CanWriteMsg(0x302, 0, true, 6, 0x3F, 0, p[0], p[1], p[2], p[3], 0, 0);
            link.CanWriteMsg(0x302, 0, true, 6, 0x2F, 0, p[0], p[1], p[2], p[3], 0, 0);
            DelayMs(a.clock, a.pump, 1);
        }
        const Stopwatch window(a.clock);
        CanMsg f;
        for (double e = 0; e < expected + 150 && !a.pump.programClosing(); e = window.elapsedMs()) {
            if (link.adapter().CAN_Read(f) == 0) {
                link.TraceCanMsg(1, QStringLiteral("<< "), f, link.TimeStampSeconds());
                moveMs = static_cast<int32_t>(std::lround(sinceSend.elapsedMs()));
                last = f;
                haveLast = true;
            } else {
                busread::Rest(a, expected + 150 - e);
            }
        }
        // Against the first 511 ms a move of 611 ms goes on and one of 612 ms ends the test; above
        // 700 ms it ends whatever was expected.
        bool lastPass = moveMs - expected > 100;
        link.TraceText(1, QStringLiteral("tMoveTimeMs=") + QString::number(moveMs));
        link.TraceText(1, QString());
        if (moveMs > 700) lastPass = true;
        if (!haveLast || last.ID != 0x182 || last.DATA[1] != 0x06) lastPass = true;
        // Frames still waiting are dropped untraced, after the last pass too: the tick does not
        // get them.
        while (link.adapter().CAN_Read(f) == 0) {
        }
        if (lastPass || a.pump.programClosing()) break;
        expected = moveMs;
    }
}

// Steps through 16 combinations: for both brake values, the multiples of 8 in the order 0, 16, 32,
// 48, 8, 24, 40, 56.
void Form9::CmdScriptOpEnableBrakeSyncTimings_Click()
{
    const ProcedureGuard guard(BusTestRunning);
    if (!guard) return;
    Vantor& a = app();
    Link& link = a.link;
    nodeIdFromMainWindow(a);
    const int node = link.glbNodeId;
    auto write = [&](uint32_t index, int sub, int64_t value, int size) {
        link.SdoDownloadExpedited(true, node, index, sub, 311, value, size);
    };
    for (int brake : {0, 4}) {
        write(0x2008, 1, brake, 1);
        for (int j = 0; j <= 1; ++j) {
            for (int k = 0; k <= 3; ++k) {
                const int v = 8 * (j + 2 * k);
                DelayMs(a.clock, a.pump, 10);
                write(0x2031, 0, v, 1);
                // The CiA 402 enable sequence of shutdown, switch on and enable operation, which
                // the drive's state machine takes in this order. The 11 sent half a second later
                // is 15 with bit 2 cleared, a quick stop.
                write(0x6040, 0, 6, 2);
                write(0x6040, 0, 7, 2);
                write(0x6040, 0, 15, 2);
                DelayMs(a.clock, a.pump, 500);
                write(0x6040, 0, 11, 2);
                if (a.pump.programClosing()) return;
                const QString title = QStringLiteral("Brake=") + vb::Str(brake) + QStringLiteral(",  AutoSyncEncEn=") + vb::Hex(v);
                if (a.dialogs.MsgBox(this, QStringLiteral("Continue?"), MsgBoxButtons::OkCancel, title) == MsgBoxResult::Cancel)
                    return;
            }
        }
    }
}

void Form9::CmdScriptOverloadTest_Click()
{
    const ProcedureGuard guard(BusTestRunning);
    if (!guard) return;
    Vantor& a = app();
    Link& link = a.link;
    nodeIdFromMainWindow(a);
    // NMT command 81h resets node 11h; the five frames after it use 700h + 11h and follow without
    // a pause.
    link.CanWriteMsg(0, 0, false, 2, 0x81, 0x11, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 5; ++i) link.CanWriteMsg(0x711, 1, false, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    busread::TraceFramesFor(a, 311);
}
