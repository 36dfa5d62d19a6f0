/*
 * Runs the script pane as a small state machine that the polling pass drives through
 * RunScriptStep. State 0 starts a run, state 1 plans and carries out one line per call, state 2
 * only receives until a wait has passed, and state 3 closes the run and returns to 0. Frames sent,
 * frames received and messages go to the trace. A call in state 0 starts a run, so the caller must
 * call only while one is wanted.
 */
#include "trace/scriptrunner.h"

#include <cmath>
#include <QDate>

#include "app/vantor.h"
#include "app/vform.h"
#include "link/format.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "trace/busread.h"
#include "trace/form9.h"
#include "trace/scriptlang.h"

namespace {
bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (c != u' ') return false;
    return true;
}
} // namespace

QString ScriptRunner::StartLine(int year, int month, int day, double secondsOfDay)
{
    // The fraction is dropped and a full day wraps to 0: 3661.7 becomes 3661000 ms, shown as
    // 01:01:01.
    const int ms = static_cast<int>(std::floor(secondsOfDay)) % 86400 * 1000;
    const QDateTime when(QDate(year, month, day), QTime::fromMSecsSinceStartOfDay(ms));
    return QStringLiteral("'start of script, ") + vb::FormatDate(when, QStringLiteral("dd/mmm/yyyy, hh:nn:ss"));
}

void ScriptRunner::rest(double remainingMs) { busread::Rest(app_, remainingMs); }

void ScriptRunner::sendFrame(const CanMsg& m)
{
    app_.link.CanWriteMsg(m, false); // its status is not looked at: the frame is traced as sent
    app_.link.TraceCanMsg(1, QStringLiteral(">> "), m, app_.link.TimeStampSeconds());
    // The pause follows each frame, so a line that holds both a frame and a delay still sends the
    // frame at the old pace.
    DelayMs(app_.clock, app_.pump, ScriptDelayMs);
}

void ScriptRunner::RunScriptStep()
{
    // One call can pass through several states: a start goes on to the first line, and a line step
    // that finds the end of the text closes the run at once.
    if (ScriptState == 0) start();
    if (ScriptState == 1) runLine();
    if (ScriptState == 1 || ScriptState == 2) receive();
    else if (ScriptState == 3) end();
}

void ScriptRunner::start()
{
    ScriptDelayMs = 1;
    ScriptStopRequested = false;
    MsgPane& pane = *f9_.RichTextBox1_MsgBd[0];
    const QString text = pane.text();
    // Taken before a line end is added: "abc" has length 3, its line end leads on to position 6,
    // and 6 > 3 ends the run.
    ScriptTextLen = text.size();
    // Every line, the last one included, ends with a line end.
    if (ScriptTextLen > 0 && !text.endsWith(u'\n')) pane.append(QStringLiteral("\r\n"));
    const QDate today = QDate::currentDate();
    app_.link.TraceText(1, StartLine(today.year(), today.month(), today.day(), app_.clock.Timer()));
    ScriptLinePos = 1;
    ScriptState = 1;
}

void ScriptRunner::runLine()
{
    if (ScriptLinePos > ScriptTextLen || ScriptStopRequested) {
        ScriptState = 3;
        return;
    }
    const QString text = f9_.RichTextBox1_MsgBd[0]->text();
    const qsizetype pair = text.indexOf(QLatin1String("\r\n"), ScriptLinePos - 1);
    // pair counts from 0, the positions from 1: in "ab" CR LF "cd" pair is 2, the line end 3, and
    // the next line starts at 3 + 2 = 5.
    ScriptLineEnd = pair >= 0 ? pair + 1 : ScriptTextLen;
    QString line = pair >= 0 ? text.mid(ScriptLinePos - 1, pair - (ScriptLinePos - 1)) : text.mid(ScriptLinePos - 1);
    line.remove(u'\r');

    Link& link = app_.link;
    const ScriptLinePlan plan = PlanScriptLine(line, ScriptMsg, link.glbNodeId, &app_.pump);
    for (const ScriptLinePlan::Frame& f : plan.frames) {
        if (f.refusal.isEmpty()) sendFrame(f.msg);
        else link.TraceText(1, line + QStringLiteral(" '") + f.refusal);
    }
    ScriptWaitMs = 0;
    if (plan.wait) {
        ScriptWaitMs = plan.waitMs;
        link.TraceText(1, QStringLiteral("wait=") + QString::number(ScriptWaitMs));
        ScriptState = 2;
        ScriptWaitStartMs = app_.clock.MonotonicMs();
    }
    if (plan.delay) {
        ScriptDelayMs = plan.delayMs;
        link.TraceText(1, QStringLiteral("delay=") + QString::number(ScriptDelayMs));
    }
    if (plan.stop) {
        link.TraceText(1, QStringLiteral("stop"));
        // Only a flag: the rest of this line is still carried out, and a wait on it runs out
        // before the next line step ends the run.
        ScriptStopRequested = true;
    }
    if (plan.receive) {
        const Stopwatch watch(app_.clock);
        CanMsg buffer;
        bool got = false;
        for (;;) {
            app_.pump.DoEvents();
            got = link.adapter().CAN_Read(buffer) == 0;
            if (got || app_.pump.programClosing()) break;
            const double elapsed = watch.elapsedMs();
            if (elapsed > ScriptDelayMs) break;
            // One millisecond more than what is left lets the next check pass the limit: with a
            // delay of 50 and 20 elapsed it rests at most 31.
            rest(ScriptDelayMs + 1 - elapsed);
        }
        if (got) link.TraceCanMsg(1, QStringLiteral("<< "), buffer, link.TimeStampSeconds());
        else link.TraceText(1, line + QStringLiteral(" 'timeout"));
    }
    if (plan.gotoTop) {
        ++ScriptGotoCount;
        link.TraceText(1, QStringLiteral("goto Top ") + QString::number(ScriptGotoCount));
        // -1 + 2 makes the next position 1, the top of the text.
        ScriptLineEnd = -1;
    }
    if (plan.clearTrace) f9_.RichTextBox1_MsgBd[1]->clear();

    if (f9_.CmdSendScript->text() == QLatin1String("Stopping")) {
        link.TraceText(1, QStringLiteral("stop script"));
        ScriptStopRequested = true;
    }
    // Comment lines and blank lines are copied into the trace as they stand; any other line
    // shows only through what its commands do.
    if (line.startsWith(u'\'') || isBlank(line)) link.TraceText(1, line);
    ScriptLinePos = ScriptLineEnd + 2;
    app_.pump.DoEvents();
}

void ScriptRunner::receive()
{
    Link& link = app_.link;
    CanMsg buffer;
    int count = 0;
    uint32_t status = 0;
    double elapsed = 0;
    do {
        app_.pump.DoEvents();
        status = link.adapter().CAN_Read(buffer);
        if (status == 0) link.TraceCanMsg(1, QStringLiteral("<< "), buffer, link.TimeStampSeconds());
        elapsed = app_.clock.MonotonicMs() - ScriptWaitStartMs;
        // At most 65 reads per call, so steady traffic cannot hold up the polling pass.
        ++count;
    } while (status == 0 && count <= 64);
    if (ScriptState == 2 && elapsed >= ScriptWaitMs) ScriptState = 1;
}

void ScriptRunner::end()
{
    // Replies still on the way are traced before the run is closed.
    busread::TraceFramesFor(app_, 311);
    Link& link = app_.link;
    link.TraceText(1, QStringLiteral("'end of script"));
    ScriptState = 0;
    SetTag(f9_.CmdSendScript, QString());
    f9_.CmdSendScript->setText(QStringLiteral("Send Script"));
}
