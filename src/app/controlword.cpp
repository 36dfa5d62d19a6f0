#include "app/controlword.h"

#include "app/vantor.h"

namespace {

std::optional<int64_t> ReadForChange(Vantor& app, uint32_t index, const char* what)
{
    const double v = app.link.SdoReadIndex(index, 0, true);
    if (app.link.SdoReadOk) return static_cast<int64_t>(v);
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

bool ChangeControlword(Vantor& app, const char* what, const std::function<int64_t(int64_t cw)>& change)
{
    const UserInputHold hold(app.pump); // the word read is the word changed
    const auto cw = ReadControlwordForChange(app, what);
    if (!cw) return false;
    app.link.SdoWriteIndex(0x6040, 0, change(*cw), 2, true);
    return true;
}
