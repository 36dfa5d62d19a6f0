#include <benchmark/benchmark.h>
#include <QApplication>
#include <QSocketNotifier>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/start.h"
#include "link/virtualcanbus.h"

namespace {

// "--serve-virtualcan-bus URL": this process only serves the virtual CAN bus of URL, as another
// program on the machine does, until its standard input ends. It writes "ready" once it serves.
int ServeVirtualCanBus(const char* url)
{
    const int port = QUrl(QString::fromLatin1(url)).port();
    if (port <= 0 || !HostVirtualCanBus(static_cast<uint16_t>(port))) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buf[256];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallWindowSystemInput(); // the pumps hold the user's input as the program's do
    if (argc == 3 && std::strcmp(argv[1], "--serve-virtualcan-bus") == 0) return ServeVirtualCanBus(argv[2]);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
