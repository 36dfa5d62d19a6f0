// The settings-file reader and rewriter fed any file: reading never fails hard, and a rewrite
// by any of the three windows that keep settings reads the same after a second rewrite (for a
// file without lines, which counts as none, after a third).
#include "fuzzing.h"

#include <QFile>

#include "app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = fuzz::ScratchPath("VIZizadezez.ini");

    // The loaders of the three windows.
    for (int form : {1, 3, 9}) {
        fuzz::WriteFile(path, file);
        if (auto items = settings::ReadBlockItems(path, form)) {
            for (const QString& item : *items) {
                QString key, value;
                settings::SplitItem(item, key, value);
                settings::KeyNumber(value);
            }
        }
        if (auto lines = settings::ReadBlockLines(path, form)) {
            for (const QString& line : *lines) {
                QString key, value;
                settings::SplitItem(line, key, value);
                settings::KeyNumber(value);
            }
        }
    }

    // The rewrites: once, then again from what the first one wrote.
    struct Writer {
        int own;
        QStringList keys;
    };
    const Writer writers[] = {
        {1, {"Left=300", "Top=450", "NodeId=41", "NodeBaud=2"}},
        {3, {"Left=15", "Top=30", "PgmList=a.hex", "PgmText=a.hex"}},
        {9, {"Left=0", "Top=0", "PgmText0=C:\\x, y.txt", "PgmText1="}},
    };
    for (const Writer& w : writers) {
        fuzz::WriteFile(path, file);
        // A file without a single line counts as no file: its first rewrite writes the window's
        // block alone, and the file as every later rewrite leaves it comes from the second.
        const auto lines = settings::ReadIniLines(path);
        if (lines && lines->isEmpty() && !settings::RewriteSettings(path, w.own, w.keys, 1, 14)) continue;
        if (!settings::RewriteSettings(path, w.own, w.keys, 1, 14)) continue;
        const QByteArray once = fuzz::ReadFile(path);
        FUZZ_CHECK(settings::RewriteSettings(path, w.own, w.keys, 1, 14));
        const QByteArray twice = fuzz::ReadFile(path);
        FUZZ_CHECK(once == twice);
    }
    return 0;
}
