/*
 * Judges whether frames of one identifier keep coming at the expected pace. The tick calls
 * FrameStep for a received frame and NoFrameCheck when there was none; both test the silence since
 * the last watched frame, and FrameStep also tests the interval between two watched frames. The
 * verdict boxes are the state themselves: "?" waits for a first frame, Pass is judging, and Fail
 * stays until Cmd1Clear_Click sets "?" again.
 */
#include "trace/form22.h"

#include <cmath>
#include <QGridLayout>

#include "app/layoutkit.h"
#include "app/vantor.h"
#include "link/textconv.h"
#include "trace/form9.h"

namespace {
int32_t msOf(double stamp) { return static_cast<int32_t>(std::llround(stamp * 1000.0)); }
// Mends a difference taken across midnight: from 86399900 to 150 is -86399750, which becomes 250
// ms.
int32_t dayCorrected(int32_t d) { return d < 0 ? d + 86400000 : d; }
const QString kPass = QStringLiteral("Pass");
const QString kFail = QStringLiteral("Fail");
const QString kUnknown = QStringLiteral("?");
} // namespace

Form22::Form22(Vantor& app) : VForm(app, 22, QStringLiteral("Message Timing Monitor, Dec 16th, 2016"))
{
    auto* lay = new QGridLayout(this);
    TextCobId = new QLineEdit(QStringLiteral("741"));
    TextCobIdTiming = new QLineEdit(kUnknown);
    TextTimingLimitMsLow = new QLineEdit(QStringLiteral("225"));
    TextTimingLimitMsHigh = new QLineEdit(QStringLiteral("275"));
    TextPassFail = new QLineEdit(kUnknown);
    TextTimeElapsed = new QLineEdit(kUnknown);
    // The boxes, their object names and the headings are matched by index, so a change of order
    // must be made in all three.
    QLineEdit* row[] = {TextCobId, TextCobIdTiming, TextTimingLimitMsLow, TextTimingLimitMsHigh, TextPassFail, TextTimeElapsed};
    const char* const rowNames[] = {"TextCobId", "TextCobIdTiming", "TextTimingLimitMsLow", "TextTimingLimitMsHigh",
                                    "TextPassFail", "TextTimeElapsed"};
    // The column heading's words, each over its own box.
    const QStringList headings = layoutkit::ColumnHeadings(
        QStringLiteral("Cob Id                Last Timing                       Low Limit      High Limit"
                       "              Pass/Fail        TimeElapsed"));
    for (int i = 0; i < 6; ++i) {
        Label1[i] = new QLabel(headings.value(i));
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        row[i]->setObjectName(QString::fromLatin1(rowNames[i]));
        lay->addWidget(Label1[i], 0, i);
        lay->addWidget(row[i], 1, i);
        layoutkit::Pair(Label1[i], row[i], layoutkit::Side::Above);
    }
    Text22CobIdCounter = new QLineEdit(QStringLiteral("Text1"));
    Text22ElapsedLoopTimeMs = new QLineEdit(QStringLiteral("Text1"));
    Text22MaxLoopTimeMs = new QLineEdit(QStringLiteral("Text1"));
    Label2 = new QLabel(QStringLiteral("ms"));
    Label3 = new QLabel(QStringLiteral("ms MaxLoopTime"));
    Cmd1Clear = new QPushButton(QStringLiteral("Clear Fail / Start"));
    lay->addWidget(Text22CobIdCounter, 2, 0);
    lay->addWidget(Text22ElapsedLoopTimeMs, 2, 1);
    lay->addWidget(Label2, 2, 2);
    lay->addWidget(Text22MaxLoopTimeMs, 2, 3);
    lay->addWidget(Label3, 2, 4);
    lay->addWidget(Cmd1Clear, 2, 5);
    // the units stand right of the loop-time boxes they belong to
    Text22ElapsedLoopTimeMs->setObjectName(QStringLiteral("Text22ElapsedLoopTimeMs"));
    Text22MaxLoopTimeMs->setObjectName(QStringLiteral("Text22MaxLoopTimeMs"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    layoutkit::Pair(Label2, Text22ElapsedLoopTimeMs, layoutkit::Side::Right);
    layoutkit::Pair(Label3, Text22MaxLoopTimeMs, layoutkit::Side::Right);
    // every box shows a millisecond count within a day, a count or an identifier
    for (QLineEdit* box : {TextCobId, TextCobIdTiming, TextTimingLimitMsLow, TextTimingLimitMsHigh, TextPassFail,
                           TextTimeElapsed, Text22CobIdCounter, Text22ElapsedLoopTimeMs, Text22MaxLoopTimeMs})
        layoutkit::FitValues(box, {QStringLiteral("86400000")});
    connect(Cmd1Clear, &QPushButton::clicked, this, [this] { Cmd1Clear_Click(); });
    Form_Load();
}

void Form22::Form_Load()
{
    // The watched identifier is the current node's heartbeat / node guarding, as the node id
    // stands when the window is first loaded.
    TextCobId->setText(vb::Hex(NodeCobId(0x700, app().link.glbNodeId)));
}

// The caption of the trace switch is its state, which Form9::traceOn reads, so writing the text
// turns tracing off.
void Form22::fail()
{
    TextPassFail->setText(kFail);
    // The timed trace ends at the failure.
    app().forms.as<Form9>(9).CmdScriptOnOff[1]->setText(QStringLiteral("Script_Is_Off"));
}

// Can set Fail but not take it back. With a high limit of 275 and a loop time of 20 ms, a silence
// of 295 ms still holds and 296 ms fails.
void Form22::gapCheck(double stamp)
{
    const int32_t d = dayCorrected(msOf(stamp) - MonitorFrameMs[1]);
    const double high = vb::Val(TextTimingLimitMsHigh->text());
    if (d > high + app().st.LoopElapsedMs) TextTimeElapsed->setText(kFail);
}

// Catches a silent bus, on which FrameStep would not run.
void Form22::NoFrameCheck()
{
    if (isVisible()) gapCheck(app().link.TimeStampSeconds());
}

void Form22::FrameStep(const CanMsg& m, double stamp)
{
    const int32_t loop = app().st.LoopElapsedMs;
    // The tolerance is the longer of this loop time and the one before: 12 ms after 30 ms gives
    // 30. It is kept up while the window is hidden, so it is current when the window shows again.
    MonitorToleranceMs = loop;
    if (MonitorPrevLoopMs > loop) MonitorToleranceMs = MonitorPrevLoopMs;
    MonitorPrevLoopMs = loop;
    if (!isVisible()) return;

    // Must come before the stamps are shifted: afterwards a watched frame would be measured
    // against itself and the gap would be 0.
    gapCheck(stamp);
    const auto watched = vb::ParseHex(TextCobId->text());
    if (!watched || m.ID != *watched) return;
    MonitorFrameMs[0] = MonitorFrameMs[1];
    MonitorFrameMs[1] = msOf(stamp);
    // Judging comes before the step from "?" to Pass, so the frame that starts the monitor is not
    // compared with an old stamp. After a Fail neither block runs, and the failing interval and
    // the count stay on show.
    if (TextPassFail->text() == kPass) {
        const int32_t i = dayCorrected(MonitorFrameMs[1] - MonitorFrameMs[0]);
        const double low = vb::Val(TextTimingLimitMsLow->text());
        const double high = vb::Val(TextTimingLimitMsHigh->text());
        // With limits of 225 and 275 and a tolerance of 10 ms, intervals from 215 to 285 pass.
        if (i < low - MonitorToleranceMs) fail();
        if (i > high + MonitorToleranceMs) fail();
        TextCobIdTiming->setText(QString::number(i));
        MonitorMsgCount += 1;
        Text22CobIdCounter->setText(vb::CStr(MonitorMsgCount));
    }
    if (TextPassFail->text() == kUnknown) {
        TextPassFail->setText(kPass);
        TextTimeElapsed->setText(kPass);
    }
}

// MonitorFrameMs may keep its old stamps, because "?" makes FrameStep skip the interval test for
// the next watched frame.
void Form22::Cmd1Clear_Click()
{
    TextPassFail->setText(kUnknown);
    TextTimeElapsed->setText(kUnknown);
    MonitorMsgCount = 0;
    app().st.LoopLastMs = std::round(app().clock.MonotonicMs());
    app().st.LoopMaxMs = 0;
    MonitorToleranceMs = 0;
    MonitorPrevLoopMs = 0;
}
