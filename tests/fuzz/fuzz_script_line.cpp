// Fuzz target: one script line through the parser and the runner's line handling.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QString>

#include "trace/scriptlang.h"
#include "trace/scriptline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the node id; the rest is the line (as read from a script file).
    if (size == 0) return 0;
    const int node = data[0] & 0x7F;
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const QString copy = script::CommentFree(line);
    for (const char* k : script::ScriptKeywords) {
        script::Tokens tokens;
        int count = -1;
        const int at = script::ParseScriptLine(line, QString::fromLatin1(k), tokens, count);
        if (at < 0 || at > copy.size() || count < 0 || count > 8) std::abort();
        if (at == 0 && count != 0) std::abort();
        for (const QString& t : tokens)
            if (t.contains(u' ')) std::abort();
    }
    for (int n = 0; n < 10; ++n) (void)script::ScriptToken(line, n);

    CanMsg msg;
    const ScriptLinePlan plan = PlanScriptLine(line, msg, node);
    for (const ScriptLinePlan::Frame& f : plan.frames) {
        if (f.msg.LEN > 8) std::abort();
        if (f.refusal.isEmpty() && !f.msg.isExtended() && f.msg.ID > 0x7FF && f.keyword == QLatin1String(">>")) std::abort();
        if (f.msg.isExtended() && f.msg.ID > 0x1FFFFFFF) std::abort();
    }
    if (msg.LEN > 8) std::abort();
    return 0;
}
