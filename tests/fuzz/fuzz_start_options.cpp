// The start options fed any command line and environment: the input, cut at NUL bytes, is the
// two variables VANTOR_ADAPTER and VANTOR_SIM_UNIT and then the arguments. Whatever comes, the
// result is one of: help, an error, or an adapter or a model that exists, never both.
#include "fuzzing.h"

#include <QStringList>

#include "app/start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    StartEnvironment env;
    env.adapter = QString::fromLocal8Bit(parts.value(0));
    env.simUnit = QString::fromLocal8Bit(parts.value(1));
    QStringList args{QStringLiteral("vantor")};
    for (qsizetype i = 2; i < parts.size(); ++i) args << QString::fromLocal8Bit(parts[i]);

    const std::vector<SimUnitChoice> units = {{"zrk-open-loop", "ZRK23 open loop"}, {"wpl", "WPL"}, {"old-v5", "old V5 firmware"}};
    const StartOptions o = ParseStartOptions(args, env, units);
    FUZZ_CHECK(o.simUnit >= -1 && o.simUnit < static_cast<int>(units.size()));
    if (o.error.isEmpty()) {
        FUZZ_CHECK(o.adapter.isEmpty() || o.adapter.contains(u':'));
        FUZZ_CHECK(o.adapter.isEmpty() || o.simUnit < 0);
    }
    FUZZ_CHECK(UsageText(units).contains(QStringLiteral("old-v5 (old V5 firmware)")));
    return 0;
}
