/*
 * Gives the fuzz targets one headless QApplication and a scratch folder, both made on first use
 * and shared by the inputs that follow in the same process.
 */
#include "fuzzing.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace fuzz {

QApplication& App()
{
    // QApplication keeps referring to argc and argv, so they are static to outlive it.
    static int argc = 1;
    static char arg0[] = "vantor_fuzz";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString ScratchPath(const char* fileName)
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/') + QString::fromLatin1(fileName);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail("scratch file cannot be written");
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) Fail("a file the code under test wrote has vanished");
    return f.readAll();
}

} // namespace fuzz
