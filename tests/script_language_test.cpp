// The script language: keywords, values and tokens of a line, the number rules, and how one line
// turns into frames (the frame record carried from line to line).

#include <gtest/gtest.h>
#include <cstring>

#include "trace/scriptlang.h"
#include "trace/scriptline.h"
#include "trace/scriptrunner.h"

using script::ParseScriptLine;
using script::ScriptToken;
using script::Tokens;

namespace {

// One call of ParseScriptLine with the result it must give. position is the return value, counted
// from 1: in ">> id=07e5, data= 04 01" the keyword "id" stands at 4 and "data" at 13.
struct ParseCase {
    const char* line;
    const char* keyword;
    int position;
    std::vector<const char*> tokens; // the non-empty ones, in order
};

// Drops the empty slots wherever they are, so the comparison checks the tokens and their order but
// not the slot number a token landed in.
std::vector<QString> nonEmpty(const Tokens& t)
{
    std::vector<QString> out;
    for (const QString& s : t)
        if (!s.isEmpty()) out.push_back(s);
    return out;
}

} // namespace

TEST(ScriptLanguage, ParseScriptLineCutsValuesAndTokens)
{
    // A value begins after the "=" if one comes before the next ",", otherwise right behind the
    // keyword, and it ends at the "," or at the "'" of a comment. There is room for eight tokens:
    // in the row with nine bytes the 09 is dropped and the count stays 8.
    const ParseCase cases[] = {
        {"RD 1000 00", "rd", 1, {"1000", "00"}},
        {"rd 1000 00", "rd", 1, {"1000", "00"}},
        {"rd 6041 00 'statusword", "rd", 1, {"6041", "00"}},
        {">> id=07e5, data= 04 01", "id", 4, {"07e5"}},
        {">> id=07e5, data= 04 01", "data", 13, {"04", "01"}},
        {">> id=07e5, data= 04 01", ">>", 1, {"07e5"}}, // ">>" has no value of its own
        {"data= 01 02 03 04 05 06 07 08 09", "data", 1, {"01", "02", "03", "04", "05", "06", "07", "08"}},
        {">> id=0080, data=", "data", 13, {}},
        {">> id=0080, data=    ", "data", 13, {}},
        {"id 07e5, rtr=00", "id", 1, {}},                // the "=" lies beyond the ","
        {"id 07e5, rtr=00", "rtr", 10, {"00"}},
        {"wait 250", "wait", 1, {"250"}},
        {"wait=250", "wait", 1, {"250"}},
        {"WAIT=250 'half a second", "wait", 1, {"250"}},
        {"wr6040h00=6, wl=2", "wr", 1, {"6"}},
        {"wr6040h00=6, wl=2", "wl", 14, {"2"}},
        {"wr6040h00=1Fh", "wr", 1, {"1fh"}},               // tokens come back in lower case
        {"forward 12", "rd", 6, {"12"}},                   // a keyword inside a word counts
        {"clear Trace", "clear", 1, {"trace"}},
        {"goto anything", "goto", 1, {"anything"}},
        {">> 36000.125,  Id=0585, Rtr=00, Data= 4B 41 60 00 37 02 00 00    '567", "data", 33,
         {"4b", "41", "60", "00", "37", "02", "00", "00"}},
        {">> 36000.125,  Id=0585, Rtr=00, Data= 4B 41 60 00 37 02 00 00    '567", "id", 16, {"0585"}},
        {"data=\t01 02", "data", 1, {"\t01", "02"}},        // a tab is no separator
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.keyword);
        Tokens t;
        // Old text in every slot shows whether the parser empties the slots it does not fill. For
        // ">> id=0080, data=" all of them must come back empty.
        t.fill(QStringLiteral("old"));
        // -1 can't be a real count, so a call that forgets to write the count fails even where no
        // tokens are expected.
        int count = -1;
        EXPECT_EQ(ParseScriptLine(QString::fromLatin1(c.line), QString::fromLatin1(c.keyword), t, count), c.position);
        std::vector<QString> want;
        for (const char* w : c.tokens) want.push_back(QString::fromLatin1(w));
        EXPECT_EQ(nonEmpty(t), want);
        EXPECT_EQ(count, static_cast<int>(want.size()));
    }
}

// 0 means "not found", which can't be mixed up with a hit because positions start at 1. In that
// case the count is set to 0 but the token slots are left as they were, so a caller has to look at
// the result before it uses the tokens.
TEST(ScriptLanguage, MissingKeywordLeavesTokensAndCountsNothing)
{
    Tokens t;
    t.fill(QStringLiteral("kept"));
    int count = 5;
    // not on the line, only in the comment, not a keyword of the table, or in upper case as keyword
    for (const char* line : {">> id=07e5, data= 04 01", "'rtr=1", "wait=5 'rtr=1"}) {
        EXPECT_EQ(ParseScriptLine(QString::fromLatin1(line), QStringLiteral("rtr"), t, count), 0) << line;
        EXPECT_EQ(count, 0);
        // Back to a non-zero value, so that the next pass again proves that the count was written
        // and not just left at 0.
        count = 5;
    }
    // "foo" does stand at the start of this line; it is refused because the parser looks for known
    // keywords only. The next check shows that upper and lower case are ignored in the line but
    // not in the keyword argument.
    EXPECT_EQ(ParseScriptLine(QStringLiteral("foo=1"), QStringLiteral("foo"), t, count), 0);
    EXPECT_EQ(ParseScriptLine(QStringLiteral("rd 1000 00"), QStringLiteral("RD"), t, count), 0);
    EXPECT_EQ(t[0], QStringLiteral("kept"));
    // the caller's line is not changed
    const QString line = QStringLiteral("RD 1000 00");
    ParseScriptLine(line, QStringLiteral("rd"), t, count);
    EXPECT_EQ(line, QStringLiteral("RD 1000 00"));
}

TEST(ScriptLanguage, ScriptTokenAndNumberRules)
{
    // Tokens are numbered from 1 and a run of blanks counts as one separator. Number 0 or a number
    // past the last token gives an empty string, not an error.
    EXPECT_EQ(ScriptToken(QStringLiteral("  a   b "), 2), QStringLiteral("b"));
    EXPECT_EQ(ScriptToken(QStringLiteral("  a   b "), 1), QStringLiteral("a"));
    EXPECT_EQ(ScriptToken(QStringLiteral("a"), 2), QString());
    EXPECT_EQ(ScriptToken(QString(), 1), QString());
    EXPECT_EQ(ScriptToken(QStringLiteral("a b"), 0), QString());

    // The leading number counts and the text behind it is ignored, so "12abc" is 12; without a
    // leading number the result is 0. An exact half goes to the even neighbour (2.5 gives 2, 3.5
    // gives 4), and a value too large for 32 bits stops at 2147483647.
    const std::pair<const char*, int32_t> ms[] = {
        {"250", 250}, {"abc", 0}, {"", 0}, {"12abc", 12}, {"2.5", 2}, {"3.5", 4}, {"0.5", 0},
        {"1.5", 2}, {"-7", -7}, {"+8", 8}, {"2.51", 3}, {"99999999999", 2147483647},
    };
    for (const auto& [text, want] : ms) EXPECT_EQ(script::ScriptMs(QString::fromLatin1(text)), want) << text;

    // An empty string is the value 0, while text that is not plain hex, or has nine digits, gives
    // no value at all. Callers rely on this difference to refuse a line instead of sending a 0.
    EXPECT_EQ(script::ScriptHex(QString()), 0u);
    EXPECT_EQ(script::ScriptHex(QStringLiteral("ffff")), 0xFFFFu); // four digits with the top bit stay positive
    EXPECT_EQ(script::ScriptHex(QStringLiteral("18FF0001")), 0x18FF0001u);
    EXPECT_EQ(script::ScriptHex(QStringLiteral("123456789")), std::nullopt);
    EXPECT_EQ(script::ScriptHex(QStringLiteral("0x10")), std::nullopt);
    EXPECT_EQ(script::ScriptHex(QStringLiteral("-1")), std::nullopt);
}

// ---------------------------------------------------------------------------------------------

namespace {
// The frame a line must produce. data holds all eight bytes even when len is smaller, so leftovers
// of the earlier frame behind the new length are noticed too.
struct FrameCase {
    const char* line;
    uint32_t id;
    uint8_t msgType;
    uint8_t len;
    std::array<uint8_t, 8> data;
};
} // namespace

TEST(ScriptLanguage, FrameLinesBuildTheirFrames)
{
    // Each line on a frame record that still holds a remote extended frame of 3 bytes.
    const FrameCase cases[] = {
        {"rd 1000 00", 0x605, 0, 8, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}},
        {"RD 6041 00 'statusword", 0x605, 0, 8, {0x40, 0x41, 0x60, 0x00, 0, 0, 0, 0}},
        {"wr6040h00=6, wl=2", 0x605, 0, 8, {0x2B, 0x40, 0x60, 0x00, 0x06, 0, 0, 0}},
        {"wr6040h00=6", 0x605, 0, 8, {0x22, 0x40, 0x60, 0x00, 0x06, 0, 0, 0}},
        {"wr6040h00=1Fh", 0x605, 0, 8, {0x22, 0x40, 0x60, 0x00, 0x1F, 0, 0, 0}},
        {"wr6040h00=6, wl=1", 0x605, 0, 8, {0x2F, 0x40, 0x60, 0x00, 0x06, 0, 0, 0}},
        {"WR607Ah00=-1, wl=4", 0x605, 0, 8, {0x23, 0x7A, 0x60, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"wr6040h00=6, wl=3", 0x605, 0, 8, {0x22, 0x40, 0x60, 0x00, 0x06, 0, 0, 0}},
        {"wr2031h01=123456789ah", 0x605, 0, 8, {0x22, 0x31, 0x20, 0x01, 0x9A, 0x78, 0x56, 0x34}},
        {"wr6081h00=100000", 0x605, 0, 8, {0x22, 0x81, 0x60, 0x00, 0xA0, 0x86, 0x01, 0x00}},
        {"wr6040h00=2.5", 0x605, 0, 8, {0x22, 0x40, 0x60, 0x00, 0x02, 0, 0, 0}},
        // ">>": fields not on the line keep the record's values
        {">> id=18ff0001, data= 01", 0x18FF0001, 3, 1, {0x01, 0, 0, 0, 0, 0, 0, 0}},
        {">> id=07e5, data= 04 01", 0x7E5, 1, 2, {0x04, 0x01, 0, 0, 0, 0, 0, 0}},
        {">> rtr=00", 0x123, 2, 3, {0xA, 0xB, 0xC, 0, 0, 0, 0, 0}},
        {">> data=", 0x123, 3, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {">>", 0x123, 3, 3, {0xA, 0xB, 0xC, 0, 0, 0, 0, 0}},
        // traced lines replay as traced
        {">> Id=0605, Rtr=00, Data= 40 41 60 00 00 00 00 00    'Rd Idx6041h00", 0x605, 0, 8,
         {0x40, 0x41, 0x60, 0x00, 0, 0, 0, 0}},
        {">> 36000.125,  Id=18FF0001, Rtr=02, Data= 01", 0x18FF0001, 3, 1, {0x01, 0, 0, 0, 0, 0, 0, 0}},
        {">> Id=0741, Rtr=01, Data=                            'Node/Life Guard Request for 41", 0x741, 1, 0, {}},
    };
    // The rd and wr rows replace the whole record: 600h + node 5 gives 605h, type 0, length 8.
    // Numbers go in low byte first, so index 6040h becomes 40 60 and 100000 (186A0h) becomes A0 86
    // 01 00. The first byte follows wl: 2Fh for 1, 2Bh for 2, 23h for 4 and 22h without wl or with
    // 3.
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.line);
        CanMsg rec = makeCanMsg(0x123, 3, {0xA, 0xB, 0xC}, 3);
        // On a ">>" line an id also settles the extended bit of the type: starting from type 3,
        // id=07e5 leaves 1 and id=18ff0001 leaves 3. With rtr=00 alone the remote bit goes and
        // type 2 remains.
        const ScriptLinePlan plan = PlanScriptLine(QString::fromLatin1(c.line), rec, 5);
        ASSERT_EQ(plan.frames.size(), 1u);
        const CanMsg& m = plan.frames[0].msg;
        EXPECT_EQ(plan.frames[0].refusal, QString());
        EXPECT_EQ(uint32_t{m.ID}, c.id);
        EXPECT_EQ(m.MSGTYPE, c.msgType);
        EXPECT_EQ(m.LEN, c.len);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(m.DATA[i], c.data[static_cast<size_t>(i)]) << "byte " << i;
        // The next ">>" line fills its missing fields from this record, so it must match the frame
        // just built in every byte.
        EXPECT_EQ(std::memcmp(&rec, &m, sizeof m), 0) << "the record keeps the frame sent";
    }
}

TEST(ScriptLanguage, LinesThatBreakTheFormsAreRefusedAndLeaveTheRecord)
{
    // Some of these fail on range: 800 is above 7FFh, 20000000 is above 1FFFFFFFh, and 100 does
    // not fit a byte. Others fail on form: "rd 10 00" has a short index and the last line has
    // blanks before wr. "forward" contains rd and so counts as an rd without values.
    const char* bad[] = {
        ">> id=xyz",  ">> id=800",     ">> id=123456789", ">> id=20000000", ">> data= 01 100",
        ">> data= 0g", ">> rtr=q",     "rd 1000",         "rd",             "forward",
        "rd 10 00",   "rd 1000 0xy",   "wr 6040h00=6",    "wr6040h00=abc",  "wr6040h00=1 2",
        "wr6040h00=", "wr60x0h00=6",   "wr6040h00=zzh",   "wr6040h00=h",    "wr6040h00=99999999999",
        "  wr6040h00=6",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // In ">> data= 01 100" the first byte is good and the second is not. The record must still
        // equal this copy afterwards, so a line may not change it piece by piece before all of it
        // has been read.
        const CanMsg before = makeCanMsg(0x123, 3, {0xA, 0xB, 0xC}, 0);
        CanMsg rec = before;
        const ScriptLinePlan plan = PlanScriptLine(QString::fromLatin1(line), rec, 5);
        // A refused line still yields one frame entry, which carries the reason instead of
        // something to send. That is how the runner can report it.
        ASSERT_EQ(plan.frames.size(), 1u);
        EXPECT_TRUE(plan.frames[0].refusal.startsWith(QStringLiteral("not sent: "))) << plan.frames[0].refusal.toStdString();
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
    }
    // a line of fields alone, or of no keyword, asks for nothing
    for (const char* line : {"id=0605", "hello world", "len=8", ""}) {
        CanMsg rec;
        // Unlike a refused line, these give no entry at all and no command, so there is nothing to
        // report.
        const ScriptLinePlan plan = PlanScriptLine(QString::fromLatin1(line), rec, 5);
        EXPECT_FALSE(plan.command) << line;
        EXPECT_TRUE(plan.frames.empty()) << line;
    }
}

TEST(ScriptLanguage, OneLineCanAskForSeveralThings)
{
    CanMsg rec;
    // Both settings are found whatever their order on the line, because each keyword is looked up
    // on its own.
    ScriptLinePlan p = PlanScriptLine(QStringLiteral("delay=5 wait=100"), rec, 5);
    EXPECT_TRUE(p.wait);
    EXPECT_EQ(p.waitMs, 100);
    EXPECT_TRUE(p.delay);
    EXPECT_EQ(p.delayMs, 5);

    p = PlanScriptLine(QStringLiteral("clear"), rec, 5);
    EXPECT_TRUE(p.command);
    // Without the word "Trace" behind it, clear is still a command but leaves the trace alone.
    EXPECT_FALSE(p.clearTrace);
    p = PlanScriptLine(QStringLiteral("clear Trace"), rec, 5);
    EXPECT_TRUE(p.clearTrace);
    p = PlanScriptLine(QStringLiteral("wait=abc"), rec, 5);
    // An unreadable time does not cancel the wait; it becomes a wait of 0 ms.
    EXPECT_TRUE(p.wait);
    EXPECT_EQ(p.waitMs, 0);
    // the runner's own trace lines read back as their commands
    EXPECT_TRUE(PlanScriptLine(QStringLiteral("stop script"), rec, 5).stop);
    EXPECT_TRUE(PlanScriptLine(QStringLiteral("goto Top 12"), rec, 5).gotoTop);
    EXPECT_TRUE(PlanScriptLine(QStringLiteral("<< 'timeout"), rec, 5).receive);
    EXPECT_FALSE(PlanScriptLine(QStringLiteral("'end of script"), rec, 5).command);
    // a frame and a wait on one line: the frame goes out first
    p = PlanScriptLine(QStringLiteral(">> wait=7"), rec, 5);
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(p.frames[0].keyword, QStringLiteral(">>"));
    EXPECT_TRUE(p.wait);
    EXPECT_EQ(p.waitMs, 7);
}

TEST(ScriptLanguage, StartLineHasEnglishMonthAndTwentyFourHourTime)
{
    // Seconds are cut, not rounded: 32.7 shows as 32. In the next check 59.999 stays 59, where
    // rounding would move the time past midnight while the date stayed the same.
    EXPECT_EQ(ScriptRunner::StartLine(2026, 12, 9, 8 * 3600 + 26 * 60 + 32.7), QStringLiteral("'start of script, 09/Dec/2026, 08:26:32"));
    EXPECT_EQ(ScriptRunner::StartLine(2027, 1, 31, 23 * 3600 + 59 * 60 + 59.999), QStringLiteral("'start of script, 31/Jan/2027, 23:59:59"));
    EXPECT_EQ(ScriptRunner::StartLine(2026, 5, 1, 0), QStringLiteral("'start of script, 01/May/2026, 00:00:00"));
}
