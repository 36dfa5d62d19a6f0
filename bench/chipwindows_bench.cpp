// CPU cost of the chip register, PMX and flow windows against the simulated drive: one turn of
// each (rows byte by byte through the register-window objects with their decoders, the PMX rows
// with the needle, the 64 flow rows with cycle reading on), per SDO transfer and per row (the
// cpu_us counters read in microseconds). Goal: at most 10 us of CPU per transfer, far below the
// 0.3 ms a transfer takes on a 1 Mbit/s bus.
#include <benchmark/benchmark.h>

#include "benchprogram.h"

namespace {

// The flow window reads only with cycle reading on: ticked without running the tick.
struct ChipBench : BenchProgram {
    ChipBench()
    {
        connect();
        app->form1().CheckMonitorSdo->blockSignals(true);
        app->form1().CheckMonitorSdo->setChecked(true);
    }
};

void ChipWindowTurn(benchmark::State& state, int window, int rows) { MeasureWindowTurn<ChipBench>(state, window, rows); }

void MotorRegistersTurn(benchmark::State& state) { ChipWindowTurn(state, 24, 39); }
void CanRegistersTurn(benchmark::State& state) { ChipWindowTurn(state, 32, 51); }
void IicRegistersTurn(benchmark::State& state) { ChipWindowTurn(state, 35, 22); }
void PmxTurn(benchmark::State& state) { ChipWindowTurn(state, 33, 28); }
void PvlFlowTurn(benchmark::State& state) { ChipWindowTurn(state, 37, 64); }
BENCHMARK(MotorRegistersTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(CanRegistersTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(IicRegistersTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(PmxTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(PvlFlowTurn)->Unit(benchmark::kMillisecond);

} // namespace
