/*
 * Finds a unit on the CAN bus by opening the adapter at one bit rate after another, sending
 * something the unit should answer and waiting for a frame. CmdDetermineBaudAndNodeId_Click leads;
 * the LSS and boot tests it calls share the steps held in Scan and report through `done`. The
 * event pump runs between steps, so the user can close the help window or the program meanwhile,
 * and the rate loops test for both. The latest bus status is kept in app.st.glbRetCanStatus.
 * ScanNodeRequest stands apart and only sends three read requests.
 */
#include "upgrade/detect.h"

#include <QCheckBox>
#include <QLabel>
#include <QStringList>

#include "app/form1.h"
#include "app/form16.h"
#include "app/help.h"
#include "app/vantor.h"
#include "link/adapter.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace detect {

namespace {

const char* const kCycleOffText = "'Cycle reading of indexes' has been unchecked. Waiting for other test to complete.";

// A read result that ends a poll: a frame, or one of the bus states.
bool EndsPoll(uint32_t r) { return r == 0 || r == 4 || r == 8 || r == 0x10; }

// Read results 0 and 20h are accepted; any non-zero status counts as unclean.
bool Unclean(uint32_t read, uint32_t status) { return (read != 0 && read != 0x20) || status != 0; }

CanMsg Frame(uint32_t id, std::initializer_list<int> data)
{
    return makeCanMsg(id, static_cast<uint8_t>(data.size()), data);
}

// The state of one scan: the adapter, the clock and the user's boxes.
struct Scan {
    Vantor& app;
    CanAdapter& a;
    explicit Scan(Vantor& v) : app(v), a(v.link.adapter()) {}

    bool closing() const { return app.pump.programClosing(); }
    void wait(double ms) { DelayMs(app.clock, app.pump, ms); }
    void box(const QString& text) { app.dialogs.MsgBox(&app.form1(), text); }

    // Cycle reading would read the adapter between the scan's reads: it goes off first.
    void stopCycleReading()
    {
        Form1& f1 = app.form1();
        if (!f1.CheckMonitorSdo->isChecked()) return;
        f1.CheckMonitorSdo->setChecked(false);
        box(QString::fromLatin1(kCycleOffText));
        wait(300);
    }
    // Index 0 waits kSettleMs alone; each further index adds kSettlePerIndexMs.
    void settle(int listIndex) { wait(kSettleMs + kSettlePerIndexMs * listIndex); }

    // Reads after a probe until a frame or a bus state comes, or kProbeWaitMs have passed.
    uint32_t poll(CanMsg& m)
    {
        const Stopwatch pass(app.clock);
        uint32_t r = 0;
        for (;;) {
            app.pump.DoEvents();
            r = a.CAN_Read(m);
            wait(kPollPauseMs);
            // Tested after the read, so a frame that comes in the last pass still counts. Bus
            // states 4, 8 and 10h end the poll as well, but callers do not take them for an
            // answer.
            if (pass.elapsedMs() > kProbeWaitMs || EndsPoll(r) || closing()) return r;
        }
    }
    // Sends `frame` up to kProbeSends times, each followed by a poll, until a frame comes (0).
    // `r` is the last poll's result; nothing is sent once the program is closing.
    void probe(const CanMsg& frame, CanMsg& m, uint32_t& r)
    {
        // If the program is already closing, nothing is sent and `r` keeps the caller's 0, which
        // looks like an answer; callers therefore test closing() along with the result.
        for (int sends = 0; sends < kProbeSends && !closing(); ++sends) {
            a.CAN_Write(frame);
            r = poll(m);
            if (r == 0) break;
        }
    }
    // The end of one bit rate's pass: whether it found the unit (`r` 0). The bus state is kept;
    // a rate without an answer is closed and the next one is due.
    bool rateDone(uint32_t r, int& index)
    {
        const bool found = r == 0;
        // Only a failed rate moves the index; the caller took its baud code before this, so the
        // code still names the rate just tried.
        if (!found) ++index;
        app.st.glbRetCanStatus = a.CAN_Status();
        if (!found) a.CAN_Close();
        return found;
    }
    // The common start of the further tests: a port left in a bad state is closed.
    void start(CanMsg& m)
    {
        stopCycleReading();
        const uint32_t r = a.CAN_Read(m);
        app.st.glbRetCanStatus = a.CAN_Status();
        if (Unclean(r, app.st.glbRetCanStatus)) a.CAN_Close();
    }
};

} // namespace

void ShowDetectHelp(Vantor& app, const QString& mode, const QString& baudText, const QString& nodeText)
{
    Form16& help = app.forms.as<Form16>(16);
    if (!help.isVisible()) help.show();
    help.appendLine(QStringLiteral("Checking Unit if in ") + mode + QStringLiteral("  Baud of ") + baudText +
                    QStringLiteral("  NodeId of ") + nodeText);
}

// nodeText is put directly before "Baud of", so it must end in a blank, as in "5h ", or be empty.
void ShowUpgradeSteps(Vantor& app, const QString& baudText, const QString& method, const QString& nodeText)
{
    const QStringList lines = {
        QStringLiteral("  Upgrade Steps when in Boot Mode"),
        QStringLiteral("  Boot Mode: ") + method + QStringLiteral(" Method, ") + nodeText + QStringLiteral("Baud of ") +
            baudText + QStringLiteral(" Identified"),
        QString(44, u'='),
        QStringLiteral("Main Screen:"),
        QStringLiteral("  1) CAN_Close, then select the baud of ") + baudText,
        QStringLiteral("  2) CAN_Init"),
        QStringLiteral("  3) Click Upgrade"),
        QStringLiteral("Upgrade Screen:"),
        QStringLiteral("  Skip to \"Boot Side : Upgrade Commands\" section:"),
        QStringLiteral("  4) Select the upgrade method: ") + method + QStringLiteral(" Method"),
        QStringLiteral("  5) Select or Browse the upgrade file"),
        QStringLiteral("  6) Unlock"),
        QStringLiteral("  7) Verify Config"),
        QStringLiteral("  8) Warmboot Version"),
        QStringLiteral("  9) Erase Apps (the NVM is not erased)"),
        QStringLiteral(" 10) Download"),
        QStringLiteral(" 11) Optional: Erase NVM"),
        QStringLiteral(" 12) Run Application"),
        QStringLiteral(" 13) Close this help window"),
    };
    ShowHelp(app, lines.join(QStringLiteral("\r\n")), 7000, 6000, HelpLines::FitWidth);
}

// Asks the current node for the statusword (6041h), the actual position (6064h) and the statusword
// again.
void ScanNodeRequest(Vantor& app)
{
    Link& link = app.link;
    // No one waits for the answers: they reach the user through the trace.
    link.SdoSendUnawaitedReadRequest(link.glbNodeId, 0x6041, 0, false);
    link.SdoSendUnawaitedReadRequest(link.glbNodeId, 0x6064, 0, false);
    link.SdoSendUnawaitedReadRequest(link.glbNodeId, 0x6041, 0, false);
}

void CmdScanNodes_Click(Vantor& app) { ScanNodeRequest(app); }

// Tries only the rate of index 0, and any received frame counts as an answer: its identifier is
// not compared. `done` is set on both ways out, to true only when a frame came and the program is
// not closing.
void DetectLssMode(Vantor& app, bool& done)
{
    Scan s(app);
    CanMsg tMsg;
    s.start(tMsg);
    const Stopwatch scan(app.clock);
    const uint16_t code = BaudIndexToCode(0);
    s.a.CAN_Init(code, 0);
    s.settle(0);
    ShowDetectHelp(app, QStringLiteral("LSS Mode Test"), BaudCodeToText(code), QString());
    // LSS master frames: switch all nodes to the configuration state, then ask for the vendor id.
    // The first has no reply, so the poll below waits for the answer to the second.
    s.a.CAN_Write(Frame(0x7E5, {0x04, 0x01}));
    s.a.CAN_Write(Frame(0x7E5, {0x5A}));
    const uint32_t r = s.poll(tMsg);
    const bool found = r == 0;
    app.st.glbRetCanStatus = s.a.CAN_Status();
    if (!found) s.a.CAN_Close();
    if (scan.elapsedMs() / 1000.0 >= kLateSec) app.pump.DoEvents();
    if (found && !s.closing()) {
        s.box(QStringLiteral("Bus Activity Detected, Unit is in\r\nLayer Setting Service Mode."));
        s.box(QStringLiteral("Unit has no NodeId. Assign with LSS.\r\nOpen port with 1M baud, select a NodeId.\r\n"
                             "Click Set NodeId to"));
        s.a.CAN_Close();
        done = true;
        return;
    }
    done = false;
    app.form1().CANclose();
}

// Tries indexes 0 to 8, sending 3Ah, the ":" that starts the boot command lines, on 7F8h at each
// rate. The loop ends at the first frame received, after the last index, at the time limit, or
// when the help window or the program is closed.
void DetectBootModeClassic(Vantor& app, bool& done)
{
    Scan s(app);
    CanMsg tMsg;
    s.start(tMsg);
    int index = 0;
    bool found = false;
    uint16_t code = 0;
    const Stopwatch scan(app.clock);
    app.st.HelpWindowClosed = false;
    for (;;) {
        code = BaudIndexToCode(index); // index 1 is 1M once more
        s.a.CAN_Init(code, 0);
        s.settle(index);
        ShowDetectHelp(app, QStringLiteral("Boot Mode: Classic"), BaudCodeToText(code), QString());
        uint32_t r = 0;
        s.probe(Frame(0x7F8, {0x3A}), tMsg, r);
        found = s.rateDone(r, index);
        const double delta = scan.elapsedMs() / 1000.0;
        if (delta >= kLateSec) app.pump.DoEvents();
        // rateDone has already moved the index on, so 9 means that index 8 was tried too.
        if (found || app.st.HelpWindowClosed || index > 8 || delta >= kScanLimitSec || s.closing()) break;
    }
    if (found && !s.closing()) {
        const QString baud = BaudCodeToText(code);
        s.box(QStringLiteral("Bus Activity Detected, Unit is in\r\nUpgrade Mode: Classic Method."));
        s.box(QStringLiteral("Baud of ") + baud + QStringLiteral(" Detected!"));
        s.a.CAN_Close();
        s.box(QStringLiteral("Must complete Upgrade of Unit."));
        ShowUpgradeSteps(app, baud, QStringLiteral("Classic"), QString());
        done = true;
        return;
    }
    done = false;
    app.form1().CANclose();
}

// Sends the probe to each node number from 1 to 127 at each rate, on 605h for node 5. This loop
// has no time limit: without an answer it goes through eight rates times 127 nodes, 1016 probes of
// up to kProbeSends frames each, unless the help window or the program is closed.
void DetectBootModeSpecific(Vantor& app, bool& done)
{
    Scan s(app);
    CanMsg tMsg;
    s.start(tMsg);
    int index = 0;
    int node = 0;
    bool found = false;
    uint16_t code = 0;
    const Stopwatch scan(app.clock);
    for (;;) {
        // rateDone adds one, so 0 leads to 1 and is moved on to 2 here, before the rate is looked
        // up.
        if (index == 1) index = 2; // 800K is not tried
        code = BaudIndexToCode(index);
        s.a.CAN_Init(code, 0);
        s.settle(index);
        node = 0;
        // Cleared for each rate; a close during the node loop is still seen, because the test at
        // the end of this pass comes before the next clearing.
        app.st.HelpWindowClosed = false;
        uint32_t r = 0;
        do {
            ++node;
            ShowDetectHelp(app, QStringLiteral("Boot Mode: Specific"), BaudCodeToText(code),
                           HexFixed(node, 1) + QStringLiteral("h"));
            s.probe(Frame(NodeCobId(0x600, node), {0x3A}), tMsg, r);
        } while (!(app.st.HelpWindowClosed || node == 127 || r == 0 || s.closing()));
        found = s.rateDone(r, index);
        if (scan.elapsedMs() / 1000.0 >= kLateSec) app.pump.DoEvents();
        if (found || app.st.HelpWindowClosed || index > 8 || s.closing()) break;
    }
    if (found && !s.closing()) {
        const QString baud = BaudCodeToText(code);
        const QString nodeText = HexFixed(node, 1);
        s.a.CAN_Close();
        s.box(QStringLiteral("Bus Activity Detected, Unit is in\r\nUpgrade Mode: ") + nodeText +
              QStringLiteral("h Specific Method."));
        s.box(QStringLiteral("Baud of ") + baud + QStringLiteral(" Detected!\r\nMust complete Upgrade of Unit."));
        ShowUpgradeSteps(app, baud, QStringLiteral("Specific"), nodeText + QStringLiteral("h "));
        done = true;
        return;
    }
    done = false;
    app.form1().CANclose();
}

// Looks for a unit running its application: at each rate it resets communication on all nodes and
// waits for any frame, since a node reports its boot-up after such a reset. On a hit the node
// numbers are listed; otherwise the LSS test and the two boot tests follow, in that order, until
// one sets `done`.
void CmdDetermineBaudAndNodeId_Click(Vantor& app)
{
    Scan s(app);
    AppState& st = app.st;
    Form1& f1 = app.form1();
    s.stopCycleReading();
    CanMsg tMsg;
    uint32_t retCanRead = s.a.CAN_Read(tMsg);
    st.glbRetCanStatus = s.a.CAN_Status();
    uint32_t retCanClose = 0;
    if (f1.Label2->text().startsWith(QStringLiteral("Initted"))) {
        // An open port is closed the main window's way first: a library that cannot open an open
        // port would otherwise run the first pass at the old rate, and the port label would still
        // read open after the scan.
        f1.CANclose();
    } else if (Unclean(retCanRead, st.glbRetCanStatus)) {
        retCanClose = s.a.CAN_Close();
        s.wait(300);
        app.pump.DoEvents();
    }

    const CanMsg nmt = Frame(0, {0x82, 0x00}); // reset communication, all nodes
    bool bFound = false;
    bool alwaysClean = true;
    int index = 0;
    uint16_t code = 0;
    double deltaSec = 0;
    const Stopwatch scan(app.clock);
    st.HelpWindowClosed = false;
    for (;;) {
        code = BaudIndexToCode(index);
        s.a.CAN_Init(code, 0);
        s.settle(index);
        // The result is ignored; this takes at most one waiting frame out before the reset is
        // sent.
        s.a.CAN_Read(tMsg);
        ShowDetectHelp(app, QStringLiteral("Application Mode"), BaudCodeToText(code), QString());
        s.a.CAN_Write(nmt);
        const Stopwatch pass(app.clock);
        for (int polls = 1;; ++polls) {
            // Counting from 1 puts the first repeat at poll number kNmtResendPolls; a count from 0
            // would repeat the reset in the first pass.
            if (polls % kNmtResendPolls == 0) s.a.CAN_Write(nmt);
            app.pump.DoEvents();
            retCanRead = s.a.CAN_Read(tMsg);
            s.wait(kPollPauseMs);
            st.glbRetCanStatus = s.a.CAN_Status();
            // A frame or bus state ends the wait only with a zero status. Otherwise polling goes
            // on and the next read replaces retCanRead, so a frame read under a bad status counts
            // only if the wait ends in that same pass.
            if ((EndsPoll(retCanRead) && st.glbRetCanStatus == 0) || pass.elapsedMs() > kBootUpWaitMs || s.closing())
                break;
        }
        if (retCanRead == 0) {
            bFound = true;
            st.glbRetCanStatus = s.a.CAN_Status();
        }
        if (!bFound) {
            ++index;
            if (index == 1) index = 2; // 800K: the adapter runs it as 1M
            st.glbRetCanStatus = s.a.CAN_Status();
            retCanClose = s.a.CAN_Close();
        }
        // Once false it stays false: a single bad rate is enough to select the bus error text at
        // the end.
        if (st.glbRetCanStatus != 0) alwaysClean = false;
        deltaSec = scan.elapsedMs() / 1000.0;
        if (deltaSec >= kLateSec) app.pump.DoEvents();
        if (bFound || index > 8 || deltaSec >= kScanLimitSec || st.HelpWindowClosed || s.closing()) break;
    }
    if (s.closing()) return;

    if (bFound && retCanRead == 0) {
        // The port stays open at the rate found while the results are shown.
        s.box(QStringLiteral("Bus Activity Detected and Message Received.\r\nDeltaTimeSec=") + vb::CStr(deltaSec) +
              QStringLiteral(",  retCanRead=") + QString::number(retCanRead) + QStringLiteral(",  glbRetCanStatus=") +
              QString::number(st.glbRetCanStatus) + QStringLiteral(",  retCanClose=") + QString::number(retCanClose) +
              QStringLiteral(",  bRetCanStatus_AlwaysClean=") +
              (alwaysClean ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("\r\ntMsg.ID=") +
              HexFixed(tMsg.ID, 1) + QStringLiteral("h") + QStringLiteral(",  tMsg.LEN=") + QString::number(tMsg.LEN));
        s.box(QStringLiteral("Baud of ") + BaudCodeToText(code) + QStringLiteral(" Detected!"));
        const QString head = QStringLiteral("NodeId(s) detected are");
        QString text = head;
        // Every frame the adapter holds counts (a node that sent twice is listed twice); a bus
        // that never runs dry still ends the list.
        constexpr int kMaxListed = 100000;
        CanMsg m = tMsg;
        for (int n = 0; n < kMaxListed && !s.closing(); ++n) {
            // The low seven bits hold the node number: 705h gives 5. Frames that leave 0, such as
            // 80h, are not listed.
            const int node = static_cast<int>(m.ID & 127);
            if (node >= 1) text += QStringLiteral(" ") + HexFixed(node, 1) + QStringLiteral("h");
            // Reading at the end of the pass lets the frame that ended the scan be listed first.
            if (s.a.CAN_Read(m) != 0) break;
        }
        s.box(text.size() > head.size() ? text : QStringLiteral("No NodeIds Identified"));
        s.box(QStringLiteral("Test Complete. Press OK and make appropiate settings."));
        s.a.CAN_Close();
        return;
    }

    f1.CANclose();
    bool done = false;
    DetectLssMode(app, done);
    if (!done && !s.closing()) DetectBootModeClassic(app, done);
    if (!done && !s.closing()) DetectBootModeSpecific(app, done);
    if (done || s.closing()) return;
    // Only the application scan above changes alwaysClean; the later tests leave it alone, so the
    // choice of text reflects that first scan.
    if (alwaysClean) {
        s.box(QStringLiteral("No Bus activity detected."));
        s.box(QStringLiteral("Cycle power to the unit to induce a BootUp Msg."));
        s.box(QStringLiteral("Then Re-Initiate the Test."));
    } else {
        s.box(QStringLiteral("Bus Error. Unable to detect baud. Probably CAN bus hardware issue."));
        s.box(QStringLiteral("Check Bus Power and Connections."));
    }
}

} // namespace detect
