// The one-button upgrade ("Repeat Upgrade") of a 64 KiB image on the simulated drive at 500 kbit/s
// with the wire model on, on the fake clock: the simulated time from the click to the new
// version's box (simulated_s), the part of it the download takes (download_s), the fixed waits
// of the sequence and the steps' own exchanges (overhead_s = the rest), and the CPU time of the
// whole sequence (cpu_ms).
#include <benchmark/benchmark.h>
#include <ctime>
#include <QFile>
#include <QTemporaryDir>

#include "../tests/firmware_images.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "link/clock.h"
#include "program/program.h"
#include "sim/boot/bootloader.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "upgrade/form3.h"

namespace {

constexpr int kUpgradeImageBytes = 64 * 1024;

void RepeatUpgradeOneButton(benchmark::State& state)
{
    auto img = fwimg::Image(0, kUpgradeImageBytes);
    const QByteArray version = "VERSION=V9.0.0";
    for (int i = 0; i <= version.size(); ++i) img[0x100 + i] = i < version.size() ? static_cast<uint8_t>(version[i]) : 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CAN_q7k_v9.qrx"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(fwimg::ToHex(img));
    }
    double simulatedS = 0, downloadS = 0, cpuMs = 0;
    for (auto _ : state) {
        FakeClock clock{36000.0, 1e-5};
        FakeEventPump pump{clock};
        ScriptedDialogs dialogs;
        sim::SimBus bus{clock};
        sim::SimDrive& drive = bus.addDrive(0x41);
        sim::SetUpStandardDrive(drive);
        bus.wireModel = true;
        auto app = MakeProgram(bus, clock, pump, dialogs);
        app->st.glbWorkDir = dir.path();
        Form1& f1 = app->form1();
        f1.ListBox1_BaudSelect->setCurrentRow(2); // 500 kbit/s
        Form3& f3 = app->forms.as<Form3>(3);
        f3.Combo1PgmFile->setEditText(path);
        // The download's share, measured at its start and end.
        double downloadStart = -1, downloadEnd = -1;
        QObject::connect(f3.Text3Status, &QLineEdit::textChanged, f3.Text3Status, [&](const QString& t) {
            if (t == QStringLiteral("InProcess")) downloadStart = clock.peekMonotonic();
            if (t == QStringLiteral("Application Download Complete")) downloadEnd = clock.peekMonotonic();
        });
        const double t0 = clock.peekMonotonic();
        const std::clock_t c0 = std::clock();
        app->buttons.click(QStringLiteral("CmdUpgradePt1"));
        const std::clock_t c1 = std::clock();
        simulatedS = clock.peekMonotonic() - t0;
        downloadS = downloadEnd - downloadStart;
        cpuMs = (c1 - c0) * 1000.0 / CLOCKS_PER_SEC;
        if (dialogs.shown != QStringList({QStringLiteral("Application Version Determined to be V9.0.0")}) ||
            downloadStart < 0 || downloadEnd < 0)
            state.SkipWithError("upgrade failed");
    }
    state.counters["simulated_s"] = simulatedS;
    state.counters["download_s"] = downloadS;
    state.counters["overhead_s"] = simulatedS - downloadS;
    state.counters["cpu_ms"] = cpuMs;
}

BENCHMARK(RepeatUpgradeOneButton)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
