/*
 * Reads script text by searching a lower-cased, comment-free copy of the line for a keyword,
 * cutting out the value behind it and splitting that into at most eight tokens. The two number
 * readers then turn single tokens into values, one strictly and one leniently. Nothing is kept
 * between calls; results go to the caller's token array, which the next successful lookup
 * overwrites.
 */
#include "trace/scriptlang.h"

#include <cmath>

#include "link/clock.h"
#include "link/format.h"
#include "link/textconv.h"

namespace script {

// ParseScriptLine accepts only these spellings and compares them, case and all, with text already
// lowered, so an entry here must be lower case.
const char* const ScriptKeywords[kKeywordCount] = {
    "clear", "delay", "data", "stop", "wait", "goto", "rtr", "len", ">>", "<<", "id", "rd", "wr", "wl",
};

QString CommentFree(const QString& line)
{
    QString copy = line.toLower();
    const qsizetype quote = copy.indexOf(u'\'');
    if (quote >= 0) copy.truncate(quote);
    return copy;
}

namespace {

bool isKeyword(const QString& keyword)
{
    for (const char* k : ScriptKeywords)
        if (keyword == QLatin1String(k)) return true;
    return false;
}

// Splits at spaces (runs of them count as one), keeping at most max words.
template <class F> void forEachWord(const QString& text, int max, F&& take)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    int found = 0;
    while (i < n && found < max) {
        while (i < n && text[i] == u' ') ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && text[i] != u' ') ++i;
        take(found++, text.mid(start, i - start));
    }
}

} // namespace

int ParseScriptLine(const QString& line, const QString& keyword, Tokens& tokens, int& count, EventPump* pump)
{
    count = 0;
    if (!isKeyword(keyword)) return 0;
    const QString copy = CommentFree(line);
    const qsizetype at = copy.indexOf(keyword);
    if (at < 0) return 0;

    // The value runs from after the delimiter ("=", else a blank) to just before the next ",".
    qsizetype delim = copy.indexOf(u'=', at);
    if (delim < 0) delim = copy.indexOf(u' ', at);
    const qsizetype comma = copy.indexOf(u',', at);
    // For ">> id=181, rtr=1" and "id" the keyword is at 3, "=" at 5 and "," at 9, so last is 8 and
    // the value is "181".
    const qsizetype last = comma >= 0 ? comma - 1 : copy.size() - 1; // inclusive
    QString value;
    if (delim >= 0 && delim < last) value = copy.mid(delim + 1, last - delim);

    for (QString& t : tokens) t.clear();
    forEachWord(value, 8, [&](int i, const QString& w) {
        tokens[static_cast<size_t>(i)] = w;
        ++count;
    });
    if (pump) pump->DoEvents();
    return static_cast<int>(at + 1);
}

QString ScriptToken(const QString& text, int n, EventPump* pump)
{
    QString word;
    if (n < 1) return word;
    // n doubles as the word limit, so the scan ends at the wanted word.
    forEachWord(text, n, [&](int i, const QString& w) {
        if (pump) pump->DoEvents();
        if (i == n - 1) word = w;
    });
    return word;
}

std::optional<uint32_t> ScriptHex(const QString& field)
{
    if (field.isEmpty()) return 0u;
    if (field.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (QChar c : field) {
        const char16_t u = c.unicode();
        int d;
        if (u >= u'0' && u <= u'9') d = u - u'0';
        else if (u >= u'a' && u <= u'f') d = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F') d = u - u'A' + 10;
        else return std::nullopt;
        // With at most eight digits the shifts cannot push a digit out of the 32 bits.
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

int32_t ScriptMs(const QString& token)
{
    const double v = vb::Val(token);
    return std::isfinite(v) ? vb::CLng(v) : 0;
}

} // namespace script
