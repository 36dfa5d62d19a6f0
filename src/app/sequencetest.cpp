#include "app/sequencetest.h"

#include <optional>

#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "link/adapter.h"
#include "link/procedure.h"
#include "link/textconv.h"

namespace {

constexpr int kReadWaitMs = 20;
constexpr uint32_t kAbsentNodeRequest = 0x655; // SDO request of node 55h, whatever the node id
constexpr uint32_t kReceiveQueueEmpty = CanStatusBits::QRCVEMPTY; // 32

struct Answer {
    uint32_t status = 0;
    uint32_t id = 0;
};

Answer ReadAnswer(Link& link)
{
    Answer a;
    int msgType = 0;
    int len = 0;
    uint8_t data[8] = {};
    a.status = link.CanReadFrameBytes(kReadWaitMs, a.id, msgType, data, len);
    return a;
}

QString FailureText(int round, const Answer& a0, const Answer& a1)
{
    QString text = QStringLiteral("x=") + QString::number(round) + QStringLiteral(",         ret0=") +
                   QString::number(a0.status) + QStringLiteral(",  ret1=") + QString::number(a1.status) +
                   QStringLiteral("\r\n") + QStringLiteral("cobid0=") + vb::Hex(a0.id) +
                   QStringLiteral(",     cobid1=") + vb::Hex(a1.id) + QStringLiteral("\r\n");
    if (a0.status == kReceiveQueueEmpty || a1.status == kReceiveQueueEmpty)
        text += QStringLiteral("\r\nret=32 ==> RcvQueue was empty, no Msg returned");
    return text;
}

} // namespace

void RunSequenceTest(Vantor& app)
{
    // A click on the button while the test runs (at one of its event pumps) starts no second one.
    const MainProcedure running(app, app.form1().panel.SequenceTestRunning);
    if (!running) return;
    Link& link = app.link;
    EventPump& pump = app.pump;
    // Identifiers are built as the SDO client builds them, from the whole node id; the NMT
    // frames carry the node in one byte.
    const int nodeId = link.glbNodeId;
    const int nmtNode = nodeId & 0xFF;
    const uint32_t sdoRequest = NodeCobId(0x600, nodeId);
    const uint32_t sdoReply = NodeCobId(0x580, nodeId);
    const uint32_t pdo = NodeCobId(0x180, nodeId);
    for (int x = 1; x <= kSequenceTestRounds && !pump.programClosing(); ++x) {
        // A round's frames and the two answers read belong together: clicks wait until its
        // frames are out and read, and run between rounds.
        std::optional<UserInputHold> hold(std::in_place, pump);
        link.CanWriteMsg(0, 0, false, 2, 0x01, nmtNode, 0, 0, 0, 0, 0, 0);
        // 6081h := 03C8C0h on the node, then the same write twice to the absent node.
        link.CanWriteMsg(sdoRequest, 0, false, 8, 0x23, 0x81, 0x60, 0x00, 0xC0, 0xC8, 0x03, 0x00);
        for (int i = 0; i < 2; ++i)
            link.CanWriteMsg(kAbsentNodeRequest, 0, false, 8, 0x23, 0x81, 0x60, 0x00, 0x55, 0x55, 0x55, 0x55);
        pump.DoEvents();
        const Answer a0 = ReadAnswer(link);
        pump.DoEvents();
        const Answer a1 = ReadAnswer(link);
        pump.DoEvents();
        link.CanWriteMsg(0, 0, false, 2, 0x80, nmtNode, 0, 0, 0, 0, 0, 0);
        hold.reset();
        const bool passed = (a0.id == sdoReply && a1.id == pdo) || (a0.id == pdo && a1.id == sdoReply);
        if (!passed) {
            pump.DoEvents();
            const int answer = app.dialogs.MsgBox(&app.form1(), FailureText(x, a0, a1), MsgBoxButtons::OkCancel,
                                                  QStringLiteral("Missing Response"));
            pump.DoEvents();
            // OK starts the count again; Cancel ends the test after this round.
            x = answer == MsgBoxResult::Cancel ? kSequenceTestRounds : 0;
        }
        pump.DoEvents();
    }
}
