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

void ProfileWindowTurn(benchmark::State& state, int window) { MeasureWindowTurn<ProfileBench>(state, window, 0); }

void PdoWindowTurn(benchmark::State& state) { ProfileWindowTurn(state, 8); }
BENCHMARK(PdoWindowTurn)->Unit(benchmark::kMillisecond);

void FactoryWindowTurn(benchmark::State& state) { ProfileWindowTurn(state, 7); }
BENCHMARK(FactoryWindowTurn)->Unit(benchmark::kMillisecond);

} // namespace
