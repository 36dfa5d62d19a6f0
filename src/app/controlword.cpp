/*
 * Reads and changes drive words through the link object of the application. Every read ends in
 * ReadWord, which turns a failed one into an empty optional; ReadForChange adds the message line
 * for callers that meant to write. ChangeControlword builds on that, so a failed read ends it
 * before the write.
 */
#include "app/controlword.h"

#include "app/vantor.h"

namespace {

// A signed read of index.0, or nothing when the drive aborted it or did not answer.
std::optional<int64_t> ReadWord(Vantor& app, uint32_t index)
{
    // SdoReadOk is link state, so it is tested right after the read and before v is used.
    const double v = app.link.SdoReadIndex(index, 0, true);
    if (app.link.SdoReadOk) return static_cast<int64_t>(v);
    return std::nullopt;
}

std::optional<int64_t> ReadForChange(Vantor& app, uint32_t index, const char* what)
{
    if (const auto v = ReadWord(app, index)) return v;
    app.link.AddMsgListLine(QStringLiteral("Idx%1h.0 read failed, %2 not sent")
                                .arg(QString::number(index, 16).toUpper(), QString::fromLatin1(what)));
    return std::nullopt;
}

} // namespace

std::optional<int64_t> ReadControlwordForChange(Vantor& app, const char* what)
{
    return ReadForChange(app, 0x6040, what);
}

std::optional<int64_t> ReadStatuswordForChange(Vantor& app, const char* what)
{
    return ReadForChange(app, 0x6041, what);
}

std::optional<int64_t> StatuswordNow(Vantor& app) { return ReadWord(app, 0x6041); }

bool ChangeControlword(Vantor& app, const char* what, const std::function<int64_t(int64_t cw)>& change)
{
    // The hold lives until the function returns, so it spans the read, the call of change and the
    // write.
    const UserInputHold hold(app.pump); // the word read is the word changed
    const auto cw = ReadControlwordForChange(app, what);
    if (!cw) return false;
    app.link.SdoWriteIndex(0x6040, 0, change(*cw), 2, true);
    return true;
}
