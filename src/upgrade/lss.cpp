/*
 * Runs a fixed table of requests that puts a node id and a bit rate into a unit. The click handler
 * first checks the typed id, the selected rate and the open port, then stops cycle reading. Each
 * table row is completed with the user's values, traced and sent, and where an answer is due it is
 * awaited and reported.
 */
#include "upgrade/lss.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "app/form1.h"
#include "app/vantor.h"
#include "link/adapter.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace lss {

namespace {

constexpr uint32_t kMasterId = 0x7E5;
constexpr uint32_t kSlaveId = 0x7E4;

struct Step {
    const char* comment;
    int cmd;
    int b1;            // -1: the node id; -2: the bit-timing table
    int wait;          // ms for the answer; 0: none comes
};

// The order matters: the two configure requests need the configuration state, the store keeps what
// they set, and the last row leaves that state again. The state switches have wait 0, because a
// global switch is not answered.
const Step kSteps[] = {
    {"' LSS Switch State Global: configuration state", 0x04, 1, 0},
    {"' LSS Configure NodeId", 0x11, -1, kAnswerWaitMs},
    {"' LSS Configure Bit Timing, table 0", 0x13, -2, kAnswerWaitMs},
    {"' LSS Store Configuration", 0x17, 0, kStoreWaitMs},
    {"' LSS Switch State Global: waiting state", 0x04, 0, 0},
};

QString Bytes(const CanMsg& m)
{
    QString s;
    for (int i = 0; i < m.dataLen(); ++i) s += QStringLiteral(" ") + HexFixed(m.DATA[i], 1);
    return s;
}

// Waits for the slave's answer to cmd; other frames are parked for the polling tick.
bool Answer(Vantor& app, int cmd, int waitMs, CanMsg& reply)
{
    Link& link = app.link;
    const Stopwatch watch(app.clock);
    for (;;) {
        // The time left is worked out anew on each pass, so a stream of other frames cannot
        // stretch the wait beyond waitMs.
        const double left = waitMs - watch.elapsedMs();
        if (left <= 0 || app.pump.programClosing()) return false;
        CanMsg m;
        // Adding 1 makes up for the cut-off fraction: with 0.4 ms left the read still waits 1 ms
        // instead of 0.
        if (link.CanReadWait(static_cast<int>(left) + 1, m) != 0) continue;
        if (m.ID == kSlaveId && !m.isRemote() && m.DATA[0] == cmd) {
            reply = m;
            return true;
        }
        link.FrameQueuePush(link.MiscRxQueue, m);
    }
}

} // namespace

void Cmd1SetNodeId_Click(Vantor& app)
{
    Form1& f1 = app.form1();
    // The text is read as hexadecimal, so "10" means node 16 and "7F" means 127, the highest id
    // accepted.
    const auto id = vb::ParseHex(f1.Text1LssNodeId->text().trimmed());
    if (!id || *id < 1 || *id > 127) {
        app.dialogs.MsgBox(&f1, QStringLiteral("Type the new NodeId (1 to 7F, hexadecimal) into the LSS box."));
        return;
    }
    // Table 0 of the bit timings follows the list up to 10K; 5K has no entry in it.
    const int table = f1.ListBox1_BaudSelect->currentRow();
    if (table < 0 || table > 8) {
        app.dialogs.MsgBox(&f1, QStringLiteral("Select a baud from 1M to 10K: the LSS bit timing table has no 5K."));
        return;
    }
    if (!f1.Label2->text().startsWith(QStringLiteral("Initted"))) {
        app.dialogs.MsgBox(&f1, QStringLiteral("Open the port (CAN_Init) at the unit's present baud first."));
        return;
    }
    // The tick's reads would take the answers away.
    if (f1.CheckMonitorSdo->isChecked()) {
        f1.CheckMonitorSdo->setChecked(false);
        DelayMs(app.clock, app.pump, 300);
    }
    Link& link = app.link;
    const QString rateText = BaudCodeToText(BaudIndexToCode(table));
    // The commands from the switch into configuration to the switch back belong together.
    const UserInputHold hold(app.pump);
    for (const Step& step : kSteps) {
        if (app.pump.programClosing()) return;
        int b1 = step.b1, b2 = 0;
        QString comment = QString::fromLatin1(step.comment);
        if (step.b1 == -1) {
            b1 = static_cast<int>(*id);
            comment += QStringLiteral(" ") + HexFixed(b1, 1) + QStringLiteral("h");
        } else if (step.b1 == -2) {
            // The rate is sent as table 0 plus an index, and the list row serves as that index.
            // Row 2, 500K, gives the bytes 13h, 0, 2.
            b1 = 0;
            b2 = table;
            comment += QStringLiteral(", index ") + QString::number(table) + QStringLiteral(" = ") + rateText;
        }
        link.TraceText(0, comment);
        link.CanWriteMsg(kMasterId, 0, true, 8, step.cmd, b1, b2, 0, 0, 0, 0, 0);
        if (step.wait == 0) continue;
        // Drops the leading apostrophe and space, which mark a comment in the trace but are not
        // wanted in the message list.
        const QString name = comment.mid(2);
        CanMsg reply;
        if (!Answer(app, step.cmd, step.wait, reply)) {
            link.AddMsgListLine(name + QStringLiteral(": no answer"));
            // A missing answer does not end the sequence, so the closing switch back to the
            // waiting state is still sent.
            continue;
        }
        link.TraceCanMsg(0, QStringLiteral("<< "), reply, link.TimeStampSeconds());
        link.AddMsgListLine(name + QStringLiteral(": 7E4h") + Bytes(reply) +
                            (reply.DATA[1] == 0 ? QStringLiteral(", ok") : QStringLiteral(", error ") + HexFixed(reply.DATA[1], 1) + QStringLiteral("h")));
    }
}

} // namespace lss
