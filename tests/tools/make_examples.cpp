// Writes the example firmware files into the folder named (scripts/examples.sh: examples/).
#include <cstdio>
#include <QDir>
#include <QFile>

#include "example_firmware.h"

// Makes the one folder named on the command line, missing parents included, and writes every entry
// of examples::Files() into it, printing each path once written. Wrong usage ends with status 2, a
// failure with 1.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantor-examples FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "vantor-examples: cannot make %s\n", argv[1]);
        return 1;
    }
    for (const examples::ExampleFile& f : examples::Files()) {
        QFile out(dir.filePath(QString::fromLatin1(f.name)));
        // A short write counts as failure too; files written before it stay.
        if (!out.open(QIODevice::WriteOnly) || out.write(f.content) != f.content.size()) {
            std::fprintf(stderr, "vantor-examples: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s\n", qPrintable(out.fileName()));
    }
    return 0;
}
