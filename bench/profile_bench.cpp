// CPU cost of the profile windows' turns against the simulated drive: one turn of the PDO window
// (four grids, 34 objects read) and one turn of the factory configuration window (counters and
// the grid's polled rows), per SDO transfer (the cpu_us counters read in microseconds, whatever
// unit the report prints behind them). Goal: at most 10 us of CPU per transfer, far below the
// 0.3 ms a transfer takes on a 1 Mbit/s bus.
#include <benchmark/benchmark.h>

#include "benchprogram.h"

namespace {

struct ProfileBench : BenchProgram {
    ProfileBench()
    {
        connect();
        app->st.glbUnitType = QStringLiteral("ZRK_Closed_Loop");
    }
};

void ProfileWindowTurn(benchmark::State& state, int window)
{
    ProfileBench b;
    VForm& w = b.app->forms.get(window);
    w.show();
    b.app->RefreshWindow(window); // first reads outside the measurement
    const long before = b.drive.sdoRequests;
    for (auto _ : state) b.app->RefreshWindow(window);
    const double transfers = static_cast<double>(b.drive.sdoRequests - before);
    if (transfers == 0 || b.app->link.glbNoReplyTimeouts != 0) state.SkipWithError("no transfers");
    state.counters["transfers_per_turn"] = transfers / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_transfer"] =
        benchmark::Counter(transfers / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PdoWindowTurn(benchmark::State& state) { ProfileWindowTurn(state, 8); }
BENCHMARK(PdoWindowTurn)->Unit(benchmark::kMillisecond);

void FactoryWindowTurn(benchmark::State& state) { ProfileWindowTurn(state, 7); }
BENCHMARK(FactoryWindowTurn)->Unit(benchmark::kMillisecond);

} // namespace
