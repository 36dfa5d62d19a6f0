#pragma once
// The script language of the message screen: keywords, how a keyword's value is cut out of a
// line and split into tokens, and how the numbers of a line are read. A traced frame line is
// itself a script line.
#include <array>
#include <cstdint>
#include <optional>
#include <QString>

class EventPump;

namespace script {

// The keywords, in table order (indices 0..13).
inline constexpr int kKeywordCount = 14;
extern const char* const ScriptKeywords[kKeywordCount];

// The 8 tokens of a keyword's value, lower case; missing ones empty.
using Tokens = std::array<QString, 8>;

// Finds keyword (lower case) in the lower-cased, comment-free copy of line. Returns its 1-based
// position, or 0 when it does not occur or is no keyword of the table. When found, tokens gets
// the keyword's value split at blanks (all 8 replaced) and count the number of non-empty
// tokens; when not found, tokens are left as they were and count is 0. When pump is given,
// pending UI events are pumped while the value is split.
int ParseScriptLine(const QString& line, const QString& keyword, Tokens& tokens, int& count, EventPump* pump = nullptr);

// The n-th (from 1) blank-separated word of text, or empty text when there are fewer words.
// Only the space character separates words. Pumps pending UI events once per word when a pump
// is given.
QString ScriptToken(const QString& text, int n, EventPump* pump = nullptr);

// A hexadecimal field: empty reads 0; up to 8 hexadecimal digits (either case). Anything else
// (another character, more digits) is no number.
std::optional<uint32_t> ScriptHex(const QString& field);

// A decimal millisecond field ("wait", "delay"): the number at the start of the token (sign,
// digits, fraction), 0 when it does not start with one, taken to the nearest whole millisecond
// (halves to even) and held within the 32-bit range.
int32_t ScriptMs(const QString& token);

// The lower-cased line without its comment (cut before the first "'").
QString CommentFree(const QString& line);

} // namespace script
