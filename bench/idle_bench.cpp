// CPU share of the running program while nothing happens on the bus, and how soon a frame that
// arrives is taken. Runs the real main loop (system clock, Qt event pump) on the simulated bus.
#include <benchmark/benchmark.h>

#include <QTimer>
#include <chrono>
#include <cstring>

#include "cputime.h"
#include "app/form1.h"
#include "program/program.h"
#include "sim/setup.h"
#include "sim/simbus.h"

namespace {

// Records when each frame carrying its due time (bus ms, as a double in its data) is taken.
struct LatencySink : TraceSink {
    sim::SimBus* bus = nullptr;
    double worstMs = 0;
    double sumMs = 0;
    long count = 0;
    void TraceCanMsg(int kind, const QString&, const CanMsg& m, double) override
    {
        if (kind != 1 || m.ID != 0x181 || m.LEN != 8) return;
        double due;
        std::memcpy(&due, m.DATA, sizeof due);
        const double late = bus->nowMs() - due;
        worstMs = std::max(worstMs, late);
        sumMs += late;
        ++count;
    }
    void TraceText(int, const QString&) override {}
};

void runLoop(benchmark::State& state, bool open)
{
    const double seconds = 3.0;
    for (auto _ : state) {
        SystemClock clock;
        QtEventPump pump;
        ScriptedDialogs dialogs;
        sim::SimBus bus(clock);
        sim::SetUpStandardDrive(bus.addDrive(0x41));
        Vantor app(bus, clock, pump, dialogs);
        LatencySink sink;
        sink.bus = &bus;
        if (open) {
            app.form1().ListBox1_BaudSelect->setCurrentRow(0);
            app.form1().CANinit(BaudIndexToCode(0));
            app.link.setTraceSink(&sink);
            // A silent bus but for one frame every 250 ms, each due at a time the loop cannot know.
            for (int i = 1; i * 0.25 < seconds; ++i) {
                CanMsg m;
                m.ID = 0x181;
                m.LEN = 8;
                const double due = bus.nowMs() + i * 250.0 + (i * 37) % 50;
                std::memcpy(m.DATA, &due, sizeof due);
                bus.inject(m, due - bus.nowMs());
            }
        }
        // Measure once the window is up and settled (its first layout and paint are not idling).
        double cpu0 = 0, cpu = 0, wall = 0;
        std::chrono::steady_clock::time_point t0;
        QTimer::singleShot(500, &app.form1(), [&] {
            cpu0 = ProcessCpuSeconds();
            t0 = std::chrono::steady_clock::now();
        });
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app.form1(), [&] {
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            cpu = ProcessCpuSeconds() - cpu0;
            app.form1().hide();
        });
        app.Main();
        state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
        if (open) {
            state.counters["frames_taken"] = static_cast<double>(sink.count);
            state.counters["worst_latency_ms"] = sink.worstMs;
            state.counters["mean_latency_ms"] = sink.count ? sink.sumMs / sink.count : 0;
        }
        app.link.setTraceSink(nullptr);
    }
}

void MainLoopIdlePortClosed(benchmark::State& state) { runLoop(state, false); }
void MainLoopIdlePortOpen(benchmark::State& state) { runLoop(state, true); }

} // namespace

BENCHMARK(MainLoopIdlePortClosed)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MainLoopIdlePortOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
