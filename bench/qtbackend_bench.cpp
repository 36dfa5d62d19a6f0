// Processor time per SDO exchange on a real Qt CAN backend: the program's cycle reading over the
// virtualcan plugin against a simulated drive behind a second Qt CAN device on a private port,
// beside a bare loop of Qt CAN writes and reads with the same drive over the same kind of port
// (the plugin's own cost). Goal: the program at most 1.5 times the bare loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>

#include "cputime.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "link/qcanbus_adapter.h"
#include "program/program.h"
#include "sim/setup.h"
#include "../tests/virtualcan.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

const QString& BenchBus() { return ProcessVirtualCanBus(); }

constexpr double kSettleSeconds = 0.5;
constexpr double kMeasureSeconds = 3.0;

// The bare loop: one expedited upload of 1000h.0 after the other, each reply awaited on the event
// loop, through two Qt CAN devices and the simulated drive.
double bareCpuPerExchange(benchmark::State& state)
{
    const QString& url = BenchBus();
    SystemClock clock;
    VirtualCanNode node(clock);
    sim::SetUpStandardDrive(node.bus.addDrive(0x41));
    std::unique_ptr<QCanBusDevice> host(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), url));
    if (!host || !host->connectDevice() || !waitFor([&] { return host->state() == QCanBusDevice::ConnectedState; }, 3000) ||
        !node.connectTo(url) || !waitFor([&] { return node.connected(); }, 3000)) {
        state.SkipWithError("virtual bus not available");
        return 0;
    }
    const QCanBusFrame request(0x641, QByteArray::fromHex("4000100000000000"));
    long exchanges = 0;
    auto once = [&] {
        host->writeFrame(request);
        while (host->framesAvailable() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        while (host->framesAvailable() > 0) host->readFrame();
        ++exchanges;
    };
    const auto settleEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSettleSeconds);
    while (std::chrono::steady_clock::now() < settleEnd) once();
    exchanges = 0;
    const double cpu0 = ProcessCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kMeasureSeconds);
    while (std::chrono::steady_clock::now() < end) once();
    const double cpu = ProcessCpuSeconds() - cpu0;
    host->disconnectDevice();
    state.counters["bare_exchanges_per_second"] = exchanges / kMeasureSeconds;
    return exchanges ? 1e6 * cpu / exchanges : 0;
}

void QtBackendCycleReading(benchmark::State& state)
{
    if (!HasVirtualCanPlugin()) {
        state.SkipWithError("no virtualcan plugin");
        return;
    }
    for (auto _ : state) {
        const double bare = bareCpuPerExchange(state);
        const QString& url = BenchBus();
        SystemClock clock;
        QtEventPump pump;
        ScriptedDialogs dialogs;
        QCanBusAdapter adapter(QStringLiteral("virtualcan:") + url);
        VirtualCanNode node(clock);
        sim::SetUpStandardDrive(node.bus.addDrive(0x41));
        auto app = MakeProgram(adapter, clock, pump, dialogs);
        app->st.glbWorkDir = QStringLiteral("/nonexistent");
        Form1& f = app->form1();
        f.show();
        f.ListBox1_BaudSelect->setCurrentRow(0);
        f.CAN_InitKey->click();
        if (!node.connectTo(url) || !waitFor([&] { return node.connected(); }, 3000)) {
            state.SkipWithError("virtual bus not available");
            return;
        }
        f.CheckMonitorSdo->setChecked(true);

        double cpu0 = 0, cpu = 0;
        long requests0 = 0, requests = 0;
        QTimer::singleShot(static_cast<int>(kSettleSeconds * 1000), &f, [&] {
            cpu0 = ProcessCpuSeconds();
            requests0 = node.sdoRequests;
        });
        QTimer::singleShot(static_cast<int>((kSettleSeconds + kMeasureSeconds) * 1000), &f, [&] {
            cpu = ProcessCpuSeconds() - cpu0;
            requests = node.sdoRequests - requests0;
            f.hide();
        });
        app->Main();
        if (requests == 0) {
            state.SkipWithError("no SDO exchange took place");
            return;
        }
        state.counters["exchanges_per_second"] = requests / kMeasureSeconds;
        state.counters["cpu_us_per_exchange"] = 1e6 * cpu / requests;
        state.counters["bare_cpu_us_per_exchange"] = bare;
        if (state.counters["bare_cpu_us_per_exchange"] > 0)
            state.counters["ratio"] = state.counters["cpu_us_per_exchange"] / state.counters["bare_cpu_us_per_exchange"];
    }
}

} // namespace

BENCHMARK(QtBackendCycleReading)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
