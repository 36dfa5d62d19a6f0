/*
 * Turns one script line into a plan of frames and commands without touching the bus. Each frame
 * keyword found gets a working copy of the caller's frame record; a builder fills it from the
 * line's fields and answers with an empty text, or with the reason for refusing. An accepted copy
 * becomes the record that the next frame builds on, so fields a ">>" line leaves out keep their
 * former values. The lookups share one token array, so a value has to be used before the next
 * lookup.
 */
#include "trace/scriptline.h"

#include <cmath>

#include "link/clock.h"
#include "link/format.h"
#include "link/textconv.h"
#include "trace/scriptlang.h"

using script::ParseScriptLine;
using script::ScriptHex;
using script::Tokens;

namespace {

// True means ScriptHex gives a value, so the builders may dereference its result for such text.
// The minimum length matters because ScriptHex takes an empty field as 0.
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
        // The number of digits, not the value, picks the format: "181" is a standard id,
        // "00000181" an extended one with the same value.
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
        // All eight tokens are checked before the frame's data changes. Absent ones read 0, so
        // "data=11 22" gives length 2 and six zero bytes behind.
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
    // The request has a standard identifier and carries data, so remote and extended bits left by
    // an earlier ">>" line must go.
    m.MSGTYPE &= static_cast<uint8_t>(~3);
    m.LEN = 8;
    m.DATA[0] = 0x40;
    // The index travels low byte first: "rd 6041 00" gives 40 41 60 00.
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
    // In "wr6040h00=6" columns 3-4 hold 60, 5-6 hold 40 and 8-9 hold 00. Columns count from the
    // line's first character, so a leading blank refuses the line.
    if (line.left(2).toLower() != QLatin1String("wr") || !isHexText(hi, 2, 2) || !isHexText(lo, 2, 2) ||
        !isHexText(sub, 2, 2))
        return QStringLiteral("not sent: wr needs the form wr1000h00=value");
    if (count != 1) return QStringLiteral("not sent: wr needs one value after its =");
    const QString& t = tk[0];
    uint32_t value = 0;
    if (t.endsWith(u'h')) {
        const QString digits = t.left(t.size() - 1);
        bool hex = !digits.isEmpty();
        // Digits are tested one by one because ScriptHex refuses a text of more than eight.
        for (QChar c : digits) hex = hex && ScriptHex(QString(c)).has_value();
        if (!hex) return QStringLiteral("not sent: the value is no hexadecimal number");
        value = *ScriptHex(digits.right(8)); // only the last eight digits count
    } else {
        const auto d = vb::ParseDecimal(t);
        if (!d) return QStringLiteral("not sent: the value is no number");
        const double r = vb::Round(*d);
        // The range joins signed and unsigned 32-bit values: -1 and 4294967295 both end up as FF
        // FF FF FF.
        if (r < -2147483648.0 || r > 4294967295.0) return QStringLiteral("not sent: the value does not fit 4 bytes");
        value = static_cast<uint32_t>(static_cast<int64_t>(r));
    }
    m.ID = 0x600u + static_cast<uint32_t>(node);
    m.MSGTYPE &= static_cast<uint8_t>(~3);
    m.LEN = 8;
    // 22h is an expedited download that leaves the data size open; a wl of 4, 2 or 1 below
    // replaces it with the command that states the size.
    m.DATA[0] = 0x22;
    m.DATA[1] = static_cast<uint8_t>(*ScriptHex(lo));
    m.DATA[2] = static_cast<uint8_t>(*ScriptHex(hi));
    m.DATA[3] = static_cast<uint8_t>(*ScriptHex(sub));
    for (int i = 0; i < 4; ++i) m.DATA[4 + i] = static_cast<uint8_t>(value >> (8 * i));
    // This lookup overwrites tk and with it t, so it must follow the reading of the value.
    if (ParseScriptLine(line, QStringLiteral("wl"), tk, count, pump) > 0 && count == 1) {
        if (tk[0] == QLatin1String("4")) m.DATA[0] = 0x23;
        else if (tk[0] == QLatin1String("2")) m.DATA[0] = 0x2B;
        else if (tk[0] == QLatin1String("1")) m.DATA[0] = 0x2F;
    }
    return QString();
}


} // namespace

ScriptLinePlan PlanScriptLine(const QString& line, CanMsg& msg, int node, EventPump* pump)
{
    ScriptLinePlan plan;
    // Handlers may run while the line is parsed: once per line is enough to keep the window
    // responsive (the keywords are looked up without further pumps).
    if (pump) pump->DoEvents();
    pump = nullptr;
    Tokens tk;
    int count = 0;
    auto found = [&](const char* keyword) { return ParseScriptLine(line, QLatin1String(keyword), tk, count, pump) > 0; };

    struct FrameKind {
        const char* keyword;
        int which;
    };
    // The frames go out in the order of this list, not in that of the keywords on the line.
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
