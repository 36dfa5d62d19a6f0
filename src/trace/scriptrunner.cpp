#include "trace/scriptrunner.h"

#include <cmath>
#include <QDate>

#include "app/vantor.h"
#include "app/vform.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "trace/busread.h"
#include "trace/form9.h"
#include "trace/scriptlang.h"

using script::ParseScriptLine;
using script::ScriptHex;
using script::Tokens;

namespace {

bool isHexText(const QString& t, int minLen, int maxLen)
{
    return t.size() >= minLen && t.size() <= maxLen && ScriptHex(t).has_value();
}

// ">>": the fields on the line change the frame; a field that is no number refuses the line.
QString buildSendLine(const QString& line, CanMsg& m, Tokens& tk, EventPump* pump)
{
    int count = 0;
    if (ParseScriptLine(line, QStringLiteral("id"), tk, count, pump) > 0) {
        const auto id = ScriptHex(tk[0]);
        if (!id) return QStringLiteral("not sent: the id is no hexadecimal number of up to 8 digits");
        const bool extended = tk[0].size() > 4;
        if (extended && *id > 0x1FFFFFFFu) return QStringLiteral("not sent: an extended id is at most 1FFFFFFF");
        if (!extended && *id > 0x7FFu) return QStringLiteral("not sent: a standard id is at most 7FF");
        m.ID = *id;
        m.MSGTYPE = static_cast<uint8_t>(extended ? (m.MSGTYPE | 2) : (m.MSGTYPE & ~2));
    }
    if (ParseScriptLine(line, QStringLiteral("rtr"), tk, count, pump) > 0) {
        const auto rtr = ScriptHex(tk[0]);
        if (!rtr) return QStringLiteral("not sent: rtr is no hexadecimal number");
        m.MSGTYPE = static_cast<uint8_t>(*rtr == 0 ? (m.MSGTYPE & ~1) : (m.MSGTYPE | 1));
    }
    if (ParseScriptLine(line, QStringLiteral("data"), tk, count, pump) > 0) {
        uint8_t bytes[8] = {};
        for (int i = 0; i < 8; ++i) {
            const auto b = ScriptHex(tk[static_cast<size_t>(i)]);
            if (!b || *b > 0xFF) return QStringLiteral("not sent: a data byte lies outside 00..ff");
            bytes[i] = static_cast<uint8_t>(*b);
        }
        m.LEN = static_cast<uint8_t>(count);
        for (int i = 0; i < 8; ++i) m.DATA[i] = bytes[i];
    }
    return QString();
}

// "rd 1000 00": upload request of the current node.
QString buildReadLine(const QString& line, CanMsg& m, int node, Tokens& tk, EventPump* pump)
{
    int count = 0;
    ParseScriptLine(line, QStringLiteral("rd"), tk, count, pump);
    if (count < 2) return QStringLiteral("not sent: rd needs an index and a sub-index");
    if (!isHexText(tk[0], 4, 4) || !isHexText(tk[1], 1, 2))
        return QStringLiteral("not sent: the index needs 4 and the sub-index 2 hexadecimal digits");
    m.ID = 0x600u + static_cast<uint32_t>(node);
    m.MSGTYPE &= static_cast<uint8_t>(~3);
    m.LEN = 8;
    m.DATA[0] = 0x40;
    m.DATA[1] = static_cast<uint8_t>(*ScriptHex(tk[0].mid(2, 2)));
    m.DATA[2] = static_cast<uint8_t>(*ScriptHex(tk[0].left(2)));
    m.DATA[3] = static_cast<uint8_t>(*ScriptHex(tk[1].left(2)));
    for (int i = 4; i < 8; ++i) m.DATA[i] = 0;
    return QString();
}

// "wr6040h00=6, wl=2": expedited download request of the current node.
QString buildWriteLine(const QString& line, CanMsg& m, int node, Tokens& tk, EventPump* pump)
{
    int count = 0;
    ParseScriptLine(line, QStringLiteral("wr"), tk, count, pump);
    // The index and sub-index stand in fixed columns of the line as written.
    const QString hi = vb::Mid(line, 3, 2), lo = vb::Mid(line, 5, 2), sub = vb::Mid(line, 8, 2);
    if (line.left(2).toLower() != QLatin1String("wr") || !isHexText(hi, 2, 2) || !isHexText(lo, 2, 2) ||
        !isHexText(sub, 2, 2))
        return QStringLiteral("not sent: wr needs the form wr1000h00=value");
    if (count != 1) return QStringLiteral("not sent: wr needs one value after its =");
    const QString& t = tk[0];
    uint32_t value = 0;
    if (t.endsWith(u'h')) {
        const QString digits = t.left(t.size() - 1);
        bool hex = !digits.isEmpty();
        for (QChar c : digits) hex = hex && ScriptHex(QString(c)).has_value();
        if (!hex) return QStringLiteral("not sent: the value is no hexadecimal number");
        value = *ScriptHex(digits.right(8)); // only the last eight digits count
    } else {
        const auto d = vb::ParseDecimal(t);
        if (!d) return QStringLiteral("not sent: the value is no number");
        const double r = std::nearbyint(*d);
        if (r < -2147483648.0 || r > 4294967295.0) return QStringLiteral("not sent: the value does not fit 4 bytes");
        value = static_cast<uint32_t>(static_cast<int64_t>(r));
    }
    m.ID = 0x600u + static_cast<uint32_t>(node);
    m.MSGTYPE &= static_cast<uint8_t>(~3);
    m.LEN = 8;
    m.DATA[0] = 0x22;
    m.DATA[1] = static_cast<uint8_t>(*ScriptHex(lo));
    m.DATA[2] = static_cast<uint8_t>(*ScriptHex(hi));
    m.DATA[3] = static_cast<uint8_t>(*ScriptHex(sub));
    for (int i = 0; i < 4; ++i) m.DATA[4 + i] = static_cast<uint8_t>(value >> (8 * i));
    if (ParseScriptLine(line, QStringLiteral("wl"), tk, count, pump) > 0 && count == 1) {
        if (tk[0] == QLatin1String("4")) m.DATA[0] = 0x23;
        else if (tk[0] == QLatin1String("2")) m.DATA[0] = 0x2B;
        else if (tk[0] == QLatin1String("1")) m.DATA[0] = 0x2F;
    }
    return QString();
}

bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (c != u' ') return false;
    return true;
}

} // namespace

ScriptLinePlan PlanScriptLine(const QString& line, CanMsg& msg, int node, EventPump* pump)
{
    ScriptLinePlan plan;
    Tokens tk;
    int count = 0;
    auto found = [&](const char* keyword) { return ParseScriptLine(line, QLatin1String(keyword), tk, count, pump) > 0; };

    struct FrameKind {
        const char* keyword;
        int which;
    };
    for (const FrameKind fk : {FrameKind{">>", 0}, FrameKind{"rd", 1}, FrameKind{"wr", 2}}) {
        if (!found(fk.keyword)) continue;
        plan.command = true;
        CanMsg m = msg;
        QString refusal = fk.which == 0   ? buildSendLine(line, m, tk, pump)
                          : fk.which == 1 ? buildReadLine(line, m, node, tk, pump)
                                          : buildWriteLine(line, m, node, tk, pump);
        if (refusal.isEmpty()) msg = m; // a refused line leaves the frame record as it was
        plan.frames.push_back({QLatin1String(fk.keyword), m, refusal});
    }
    if (found("wait")) {
        plan.command = plan.wait = true;
        plan.waitMs = script::ScriptMs(tk[0]);
    }
    if (found("delay")) {
        plan.command = plan.delay = true;
        plan.delayMs = script::ScriptMs(tk[0]);
    }
    if (found("stop")) plan.command = plan.stop = true;
    if (found("<<")) plan.command = plan.receive = true;
    if (found("goto")) plan.command = plan.gotoTop = true;
    if (found("clear")) {
        plan.command = true;
        plan.clearTrace = tk[0] == QLatin1String("trace");
    }
    return plan;
}

// ---------------------------------------------------------------------------------------------

QString ScriptRunner::StartLine(int year, int month, int day, double secondsOfDay)
{
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int s = static_cast<int>(std::floor(secondsOfDay)) % 86400;
    const QString date = QString::asprintf("%02d/%s/%04d", day, months[(month - 1) % 12], year);
    const QString time = QString::asprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return QStringLiteral("'start of script, ") + date + QStringLiteral(", ") + time;
}

int32_t ScriptRunner::sinceMs(int32_t startMs) { return busread::Since(app_, startMs); }

void ScriptRunner::rest(double remainingMs) { busread::Rest(app_, remainingMs); }

void ScriptRunner::sendFrame(const CanMsg& m)
{
    app_.link.CanWriteMsg(m, false); // its status is not looked at: the frame is traced as sent
    app_.link.TraceCanMsg(1, QStringLiteral(">> "), m, app_.link.TimeStampSeconds());
    DelayMs(app_.clock, app_.pump, ScriptDelayMs);
}

void ScriptRunner::RunScriptStep()
{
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
        ScriptWaitStartMs = app_.clock.Ms();
    }
    if (plan.delay) {
        ScriptDelayMs = plan.delayMs;
        link.TraceText(1, QStringLiteral("delay=") + QString::number(ScriptDelayMs));
    }
    if (plan.stop) {
        link.TraceText(1, QStringLiteral("stop"));
        ScriptStopRequested = true;
    }
    if (plan.receive) {
        const int32_t startMs = app_.clock.Ms();
        CanMsg buffer;
        bool got = false;
        for (;;) {
            app_.pump.DoEvents();
            got = link.adapter().CAN_Read(buffer) == 0;
            if (got) break;
            const int32_t elapsed = sinceMs(startMs);
            if (elapsed > ScriptDelayMs) break;
            rest(ScriptDelayMs + 1 - elapsed);
        }
        if (got) link.TraceCanMsg(1, QStringLiteral("<< "), buffer, link.TimeStampSeconds());
        else link.TraceText(1, line + QStringLiteral(" 'timeout"));
    }
    if (plan.gotoTop) {
        ++ScriptGotoCount;
        link.TraceText(1, QStringLiteral("goto Top ") + QString::number(ScriptGotoCount));
        ScriptLineEnd = -1;
    }
    if (plan.clearTrace) f9_.RichTextBox1_MsgBd[1]->clear();

    if (f9_.CmdSendScript->text() == QLatin1String("Stopping")) {
        link.TraceText(1, QStringLiteral("stop script"));
        ScriptStopRequested = true;
    }
    if (line.startsWith(u'\'') || isBlank(line)) {
        link.TraceText(1, line);
    } else if (!plan.command) {
        // A line that asks for nothing is shown, so that a typing error does not pass unseen.
        if (script::CommentFree(line).trimmed().isEmpty()) link.TraceText(1, line);
        else link.TraceText(1, line + QStringLiteral(" 'not a script command"));
    }
    ScriptLinePos = ScriptLineEnd + 2;
    app_.pump.DoEvents();
}

void ScriptRunner::receive()
{
    Link& link = app_.link;
    CanMsg buffer;
    int count = 0;
    uint32_t status = 0;
    int32_t elapsed = 0;
    do {
        app_.pump.DoEvents();
        status = link.adapter().CAN_Read(buffer);
        if (status == 0) link.TraceCanMsg(1, QStringLiteral("<< "), buffer, link.TimeStampSeconds());
        elapsed = sinceMs(ScriptWaitStartMs);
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
