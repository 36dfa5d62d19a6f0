/*
 * Runs one cycle of a power test on a drive and sorts the result into four outcomes.
 * RunPvlCyclePowerTest first listens for the node's boot-up frame, then reads a snapshot of
 * objects over SDO and the statusword from a PDO, and gives both to PvlOutcomeOf. The outcome
 * raises a counter and may stop the test until a click; a rehome decision follows. Settings,
 * counters and lowest voltages live in the window's boxes and button captions, so these texts are
 * the test's state. Waiting is done in loops that keep handling events, so clicks and closing take
 * effect in the middle of a cycle.
 */
#include "windows/multiturn/form38.h"

#include <cmath>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <QTime>

#include "app/controls.h"
#include "app/form1.h"
#include "app/layoutkit.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {

// The snapshot: ten objects read in this order from the current node.
struct SnapshotRead {
    uint16_t index;
    uint8_t sub;
    bool isSigned;
    const char* name;
};
// The order must match kSnapshot: takeSnapshot stores by position, while the other methods pick
// values by these names. kItems is the count and has to stay last.
enum SnapshotItem { VextBat, Vsc, Position, StatByte, Reg10, Reg12, PvlStatus, SyncState, Flow, Statusword, kItems };
const SnapshotRead kSnapshot[kItems] = {
    {0x2016, 1, false, "VextBat"},
    {0x2017, 0, false, "Vsc"},
    {0x5507, 0, true, "Idx5507_PvlPosit"},
    {0x2841, 0, false, "Idx2841"},
    {0x5500, 0x10, false, "[x10]"},
    {0x5500, 0x13, false, "[x12]"},
    {0x5512, 0, false, "Idx5512"},
    {0x551A, 0, false, "Idx551A_Ref"},
    {0x5519, 9, false, "Idx5519h9_Flow"},
    {0x6041, 0, false, "Idx6041"},
};

// The writes that rehome the drive after a classified cycle, in order.
struct RehomeWrite {
    uint16_t index;
    uint8_t sub;
    int64_t value;
    int size;
};
// Mode, offset and method must be in place before the controlword starts the homing. In CiA 402,
// method 35 takes the current position as home, so no motion is needed. 0x12 and 0x02 differ in
// bit 4 alone, the homing start bit; the last write drops it, so that a later rehome gives a new
// rising edge.
const RehomeWrite kRehome[] = {
    {0x6060, 0, 6, 1},      // homing mode
    {0x607C, 0, -53000, 4}, // home offset
    {0x6098, 0, 35, 1},     // homing method
    {0x6040, 0, 0x12, 2},
    {0x6040, 0, 0x02, 2},
};

// These captions double as state: stop waits while the button reads kStopped, and
// RunPvlCyclePowerTest looks for the digits 1 and 4 in the text to learn which outcomes stop the
// test. Rewording them changes the behaviour.
const QString kStopped = QStringLiteral("Stopped");
const QString kStopOnBoth = QStringLiteral("Stop On 1, 4");
const QString kYesRehome = QStringLiteral("Yes Rehome on Stop");

struct CounterRow {
    const char* name;
    const char* number;
    const char* label;
};


QString Hex(int64_t v, int bytes) { return HexFixed(v, bytes); }

} // namespace

// A value in v counts only while failed is empty; after a failed read its slot holds whatever the
// read returned.
struct Form38::Snapshot {
    std::array<int64_t, kItems> v{};
    QStringList failed; // names of the reads that got no good answer
};

int PvlOutcomeOf(int statByte, int statusword, int pdoStatusword, int position)
{
    // The reference counts as kept when the status byte has none of bits 7, 6, 2 and 0, and both
    // statuswords, one by SDO and one by PDO, read 660h in their low twelve bits. A status byte of
    // 20h passes, 05h does not, and a statusword of 1660h still matches. With the position this
    // gives 1 kept but moved, 2 kept and in place, 3 lost but in place, 4 both lost. The tolerance
    // limit itself is still in place.
    const bool refKept = (statByte & 0xC5) == 0 && (statusword & 0xFFF) == 0x660 && (pdoStatusword & 0xFFF) == 0x660;
    const bool positionOk = std::abs(position - Form38::kHomePosition) <= Form38::kPositionTolerance;
    if (refKept) return positionOk ? 2 : 1;
    return positionOk ? 3 : 4;
}

Form38::Form38(Vantor& app) : VForm(app, 38, QStringLiteral("Pvl Cycle Power Test"))
{
    auto* g = new QGridLayout(this);
    int r = 0;
    const auto row = [&](const char* label, QWidget* w) {
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        g->addWidget(caption, r, 0);
        g->addWidget(w, r++, 1, 1, 2);
        if (*label) layoutkit::Pair(caption, w, layoutkit::Side::Left);
    };
    // a heading over the boxes of the next line
    const auto heading = [&](const QString& text) {
        auto* h = new QLabel(text, this);
        g->addWidget(h, r++, 1, 1, 2);
        return h;
    };
    Text38_AppVersion = NamedBox(this, "Text38_AppVersion", "Text1");
    Text38_DateTime = NamedBox(this, "Text38_DateTime", "Text1");
    row("", Text38_AppVersion);
    row("", Text38_DateTime);
    Text38CodeStep = NamedBox(this, "Text38CodeStep", "Text1");
    row("CodeStep", Text38CodeStep);
    Text38TestMsg = NamedBox(this, "Text38TestMsg", "Text1");
    row("DeltaTimeMs", Text38TestMsg);
    Text38Msg2 = NamedBox(this, "Text38Msg2", "Text1");
    row("Test Type", Text38Msg2);
    Text38bFound = NamedBox(this, "Text38bFound", "?");
    row("PreMessage Findings", Text38bFound);
    QLabel* bootUp = heading(QStringLiteral("BootUp Messages"));
    for (int i = 0; i < 6; ++i) {
        Text38MiscMsg[i] = NamedBox(this, "Text38MiscMsg", "Text1");
        // The six boxes share one object name, so this property tells them apart.
        Text38MiscMsg[i]->setProperty("Index", i);
        g->addWidget(Text38MiscMsg[i], r++, 1, 1, 2);
    }
    layoutkit::Pair(bootUp, Text38MiscMsg[0], layoutkit::Side::Above);
    Text38_SearchAfterBootMs = NamedBox(this, "Text38_SearchAfterBootMs", "2000");
    row("SearchAfterBootMsgMs", Text38_SearchAfterBootMs);
    Text38_AfterSearchWaitMs = NamedBox(this, "Text38_AfterSearchWaitMs", "1000");
    row("After Search Wait Ms", Text38_AfterSearchWaitMs);
    // Pointers to the members, so that the loop below can fill them in. The order is that of
    // outcomes 1 to 4, which puts Text38PassCount1 at outcome 2.
    const std::pair<QLineEdit**, CounterRow> counters[] = {
        {&Text38FailCount, {"Text38FailCount", "(1)", "Failed, RefNotLost PositionLost"}},
        {&Text38PassCount1, {"Text38PassCount1", "(2)", "Passed, RefNotLost PositionOk"}},
        {&Text38PassCount2, {"Text38PassCount2", "(3)", "Passed, RefIsLost PositionOk"}},
        {&Text38PassCount3, {"Text38PassCount3", "(4)", "Passed, RefIsLost PositionIsLost"}},
    };
    for (const auto& [box, c] : counters) {
        *box = NamedBox(this, c.name, "0");
        auto* number = new QLabel(QString::fromLatin1(c.number), this);
        auto* meaning = new QLabel(QString::fromLatin1(c.label), this);
        g->addWidget(number, r, 0);
        g->addWidget(*box, r, 1);
        g->addWidget(meaning, r++, 2);
        layoutkit::Pair(number, *box, layoutkit::Side::Left);
        layoutkit::Pair(meaning, *box, layoutkit::Side::Right);
    }
    // A starting value for a running minimum: the first reading below 7000 replaces it, a higher
    // one leaves it standing.
    Text38_VextBatLowest = NamedBox(this, "Text38_VextBatLowest", "7000");
    row("Lowest VextBat", Text38_VextBatLowest);
    Text38_VscLowest = NamedBox(this, "Text38_VscLowest", "7000");
    row("Lowest Vsc", Text38_VscLowest);
    QLabel* summaryColumns = heading(QStringLiteral("[x10]  [x12]   Idx5512   Idx2841  Idx5507_PvlPosit   Idx551A_Ref, "
                                                    "Idx5519h9_Flow, Idx6041"));
    Text38Summary = NamedBox(this, "Text38Summary", "0");
    Text38Summary->setToolTip(QStringLiteral("00 20 0000 4141 05 40 0660 Expected"));
    row("Summary", Text38Summary);
    layoutkit::Pair(summaryColumns, Text38Summary, layoutkit::Side::Above);
    QLabel* summary2Columns = heading(QStringLiteral("PdoIdx6041, Idx2016h1, Idx2017"));
    Text38Summary2 = NamedBox(this, "Text38Summary2", "0");
    Text38Summary2->setToolTip(QStringLiteral("PdoTdx6041, VextBat, Vsc"));
    row("Summary2", Text38Summary2);
    layoutkit::Pair(summary2Columns, Text38Summary2, layoutkit::Side::Above);
    Text38ReHome = NamedBox(this, "Text38ReHome", "0");
    row("ReHome", Text38ReHome);
    Cmd38Continue = new QPushButton(kStopOnBoth, this);
    Cmd38Continue->setObjectName(QStringLiteral("Cmd38Continue"));
    Cmd38_RehomeYorN = new QPushButton(QStringLiteral("No Rehome on Stop"), this);
    Cmd38_RehomeYorN->setObjectName(QStringLiteral("Cmd38_RehomeYorN"));
    g->addWidget(Cmd38Continue, r, 1);
    g->addWidget(Cmd38_RehomeYorN, r++, 2);
    connect(Cmd38Continue, &QPushButton::clicked, this, [this] { Cmd38Continue_Click(); });
    connect(Cmd38_RehomeYorN, &QPushButton::clicked, this, [this] { Cmd38_RehomeYorN_Click(); });
}

void Form38::Cmd38Continue_Click()
{
    // A click always ends a stop, whatever mode was set before it.
    if (Cmd38Continue->text() == kStopped) Cmd38Continue->setText(kStopOnBoth);
    else caption::Advance(Cmd38Continue, kStopModeCycle);
}

void Form38::Cmd38_RehomeYorN_Click() { caption::Advance(Cmd38_RehomeYorN, kRehomeCycle); }

// Returns false when the program is closing and true otherwise, even if nothing was heard; found
// tells whether the boot-up frame came, and shown counts the frames listed.
bool Form38::bootUpSearch(bool& found, int& shown)
{
    Vantor& a = app();
    const int node = a.link.glbNodeId;
    // Both times are taken as the boxes read when the cycle starts: a change typed during the
    // search counts from the next cycle on.
    const int searchAfterBoot = static_cast<int>(vb::Val(Text38_SearchAfterBootMs->text()));
    const int afterSearchWait = static_cast<int>(vb::Val(Text38_AfterSearchWaitMs->text()));
    // The limit starts as the longest wait for a sign of life and is replaced when the node's
    // frame arrives: heard at 3400 ms with 2000 in the box, the search ends at 5400 ms. A further
    // such frame among those listed moves the end again.
    double limit = kSearchLimitMs;
    const Stopwatch watch(a.clock);
    uint32_t status = 0;
    for (;;) {
        a.pump.DoEvents();
        if (a.pump.programClosing()) return false;
        const double elapsed = watch.elapsedMs();
        if (elapsed > 1000) Text38TestMsg->setText(QString::number(static_cast<long>(elapsed)));
        CanMsg frame;
        double stamp = 0;
        status = a.link.CanReadNextFrame(151, node, frame, stamp);
        // Six boxes take frames 0 to 5. Later frames are still read from the link but neither
        // listed nor tested for the boot-up identifier.
        if (status == 0 && shown <= 5) {
            QString line = Hex(frame.ID, 2);
            for (int i = 0; i < frame.LEN && i < 8; ++i) line += QStringLiteral(", ") + Hex(frame.DATA[i], 1);
            Text38MiscMsg[shown]->setText(line);
            // The first frame of a cycle clears the lines left by the one before. If no frame
            // comes, the old lines stay.
            if (shown == 0)
                for (int i = 1; i < 6; ++i) Text38MiscMsg[i]->setText(QString());
            // In CANopen the boot-up message and the heartbeat share the identifier 700h plus
            // node, so either one sets found.
            if (frame.ID == 0x700u + static_cast<uint32_t>(node)) {
                found = true;
                limit = elapsed + searchAfterBoot;
            }
            ++shown;
        }
        if (elapsed >= limit || status == kSearchEndStatus) break;
    }
    Text38CodeStep->setText(QStringLiteral("Ret=%1, next Delay %2ms").arg(status).arg(afterSearchWait));
    DelayMs(a.clock, a.pump, afterSearchWait);
    return true;
}

void Form38::takeSnapshot(Snapshot& s)
{
    Link& link = app().link;
    for (int i = 0; i < kItems; ++i) {
        const SnapshotRead& r = kSnapshot[i];
        s.v[i] = static_cast<int64_t>(link.SdoReadIndex(r.index, r.sub, r.isSigned));
        // SdoReadOk tells about the latest read, so it has to be looked at before the next one. A
        // failure does not end the loop; the names collect for the message about an invalid cycle.
        if (!link.SdoReadOk) s.failed << QString::fromLatin1(r.name);
    }
}

// The node sends PDOs only in the operational state, hence the start command before the wait.
// Returns false, with pdoStatusword untouched, if none arrives in time.
bool Form38::startAndReadStatusword(int& pdoStatusword)
{
    Vantor& a = app();
    const int node = a.link.glbNodeId;
    a.link.CanWriteMsg(0, 0, false, 2, 0x01, node, 0, 0, 0, 0, 0, 0); // start remote node
    // The statusword comes in the node's first transmit PDO; other frames of the node that are
    // waiting (an emergency, a late heartbeat) are passed over.
    bool got = false;
    const Stopwatch watch(a.clock);
    while (!got && !a.pump.programClosing()) {
        // The 151 ms cover the whole wait and not each frame, so passed-over frames cannot prolong
        // it. Each read gets what is left, rounded up so that a last fraction of a millisecond
        // does not become a zero timeout.
        const double left = 151 - watch.elapsedMs();
        if (left <= 0) break;
        CanMsg frame;
        double stamp = 0;
        if (a.link.CanReadNextFrame(static_cast<int>(std::ceil(left)), node, frame, stamp) != 0) continue;
        if (frame.ID == 0x180u + static_cast<uint32_t>(node) && frame.LEN >= 2 && !frame.isRemote()) {
            // Low byte first, as CANopen sends it: 60h, 06h gives 0660h. The length test above
            // makes sure that both bytes are there.
            pdoStatusword = frame.DATA[0] + 256 * frame.DATA[1];
            got = true;
        }
    }
    // Sent whether or not the PDO came, so the node is not left operational.
    a.link.CanWriteMsg(0, 0, false, 2, 0x80, node, 0, 0, 0, 0, 0, 0); // enter pre-operational
    return got;
}

void Form38::showSummaries(const Snapshot& s, int pdoStatusword)
{
    const auto& v = s.v;
    const QStringList fields = {Hex(v[Reg10], 1),     Hex(v[Reg12], 1),     Hex(v[PvlStatus], 2),
                                Hex(v[StatByte], 1),  QString::number(v[Position]), Hex(v[SyncState], 1),
                                Hex(v[Flow], 1),      Hex(v[Statusword], 2)};
    Text38Summary->setText(fields.join(QStringLiteral("  ")));
    const QString mv = QStringLiteral("mVdc");
    Text38Summary2->setText(Hex(pdoStatusword, 2) + QStringLiteral(",  ") + vb::Format(v[VextBat], QStringLiteral("000")) +
                            mv + QStringLiteral(",  ") + vb::Format(v[Vsc], QStringLiteral("000")) + mv);
    // The box itself stores the minimum, so typing a higher number into it restarts the search for
    // the lowest value.
    if (v[VextBat] < vb::Val(Text38_VextBatLowest->text())) Text38_VextBatLowest->setText(QString::number(v[VextBat]));
    if (v[Vsc] < vb::Val(Text38_VscLowest->text())) Text38_VscLowest->setText(QString::number(v[Vsc]));
}

void Form38::stop()
{
    Vantor& a = app();
    a.link.SdoWriteIndex(0x60FE, 1, 0x40000, 4, true); // digital output: bit 18
    // The caption is the flag of the wait. Cmd38Continue_Click, run from DoEvents below, replaces
    // it and so ends the loop.
    Cmd38Continue->setText(kStopped);
    // Waits for a click; closing the window or the program also ends the wait.
    while (Cmd38Continue->text() == kStopped) {
        if (!isVisible() || a.pump.programClosing()) {
            // Without this the caption would still read "Stopped" after the window or program is
            // closed.
            Cmd38Continue->setText(kStopOnBoth);
            break;
        }
        a.pump.DoEvents();
        a.pump.WaitForInput(50);
    }
}

void Form38::rehomeDecision()
{
    Text38CodeStep->setText(QStringLiteral("Rehome Decision"));
    if (Cmd38_RehomeYorN->text() == kYesRehome) {
        // The hold lasts to the end of this block and so spans all the writes of the sequence.
        const UserInputHold hold(app().pump);
        for (const RehomeWrite& w : kRehome) app().link.SdoWriteIndex(w.index, w.sub, w.value, w.size, true);
        Text38ReHome->setText(QStringLiteral("Yes"));
    } else {
        Text38ReHome->setText(QStringLiteral("No"));
    }
}

void Form38::RunPvlCyclePowerTest()
{
    if (!isVisible()) return;
    Vantor& a = app();
    Text38_AppVersion->setText(a.form1().Text1_AppVersion->text());
    // The date comes from the system and the time from the application's clock, whose seconds
    // since midnight become milliseconds here.
    const QDateTime now(QDate::currentDate(), QTime(0, 0).addMSecs(static_cast<int>(a.clock.Timer() * 1000.0)));
    Text38_DateTime->setText(vb::FormatDate(now, QStringLiteral("dd/mm/yyyy")) + QStringLiteral(", ") +
                             vb::FormatDate(now, QStringLiteral("hh:nn:ss")));
    Text38TestMsg->setText(QString());
    if (a.link.glbNodeId == 0) {
        // Node 0 in the NMT frames would start and stop every drive on the bus.
        Text38CodeStep->setText(QStringLiteral("Node Id 0 Addresses Every Node, Set the Node Id; No Cycle Run"));
        return;
    }
    Text38CodeStep->setText(QStringLiteral("StartPreMessage Search"));
    bool found = false;
    int shown = 0;
    if (!bootUpSearch(found, shown)) return;

    Text38CodeStep->setText(QStringLiteral("Read Indexes"));
    Snapshot s;
    // The snapshot is taken before the node is started. Both steps run even when no boot-up frame
    // was seen; found is tested after them, and such a cycle ends without being counted.
    takeSnapshot(s);
    int pdoStatusword = 0;
    const bool gotPdo = startAndReadStatusword(pdoStatusword);
    if (!found) {
        Text38CodeStep->setText(QStringLiteral("Power Assumed Off, No Comm Possible"));
        return;
    }

    Text38CodeStep->setText(QStringLiteral("Initial Message"));
    QString findings = shown == 0 ? QStringLiteral("No Pre Messages") : QStringLiteral("Pre Messages i=%1").arg(shown);
    findings += QStringLiteral("  Position = ") + QString::number(s.v[Position]);
    Text38bFound->setText(findings);

    // A cycle without a full snapshot or without the received statusword proves nothing: it is
    // not counted and neither stops the test nor rehomes the drive.
    if (!s.failed.isEmpty() || !gotPdo) {
        QString why;
        if (!s.failed.isEmpty()) why = QStringLiteral("Read Failed: ") + s.failed.join(QStringLiteral(", "));
        if (!gotPdo) {
            if (!why.isEmpty()) why += QStringLiteral("; ");
            why += QStringLiteral("No Statusword Pdo %1h").arg(Hex(0x180 + a.link.glbNodeId, 2));
        }
        Text38CodeStep->setText(QStringLiteral("Invalid Cycle, Not Counted. ") + why);
        a.link.AddMsgListLine(QStringLiteral("Pvl Cycle Power Test: invalid cycle, not counted. ") + why);
        return;
    }

    const int outcome = PvlOutcomeOf(static_cast<int>(s.v[StatByte]), static_cast<int>(s.v[Statusword]),
                                     pdoStatusword, static_cast<int>(s.v[Position]));
    // Same order as the outcomes, so outcome 1 is element 0. kPvlOutcomes is indexed the same way
    // below.
    QLineEdit* const counters[] = {Text38FailCount, Text38PassCount1, Text38PassCount2, Text38PassCount3};
    QLineEdit* counter = counters[outcome - 1];
    // The box holds the count, so a number typed into it is counted on from there.
    counter->setText(QString::number(static_cast<long long>(vb::Val(counter->text())) + 1));
    const QString outcomeText = QString::fromLatin1(kPvlOutcomes[outcome - 1].text);
    Text38Msg2->setText(outcomeText);
    showSummaries(s, pdoStatusword);

    // At most one of the two stops can happen in a cycle, as outcome does not change. The caption
    // that stop leaves behind contains both digits, but the second test still needs outcome 4.
    if (Cmd38Continue->text().contains(u'1') && outcome == 1) stop();
    if (Cmd38Continue->text().contains(u'4') && outcome == 4) stop();

    // Reached by each counted cycle, whether it stopped or not; after a stop it uses the choice on
    // the button at that moment, so it can be changed during the wait.
    rehomeDecision();
    Text38CodeStep->setText(QStringLiteral("EndOfProcedure"));
}
