// CPU cost of the Lattice register windows against the simulated drive: one turn of the Lattice
// registers window (45 rows read in one transfer each, the lead/lag requests in their brackets,
// the decoders, the lead/lag check and the map statistics) and one turn of the indexer registers
// window (26 rows byte by byte and the velocity strobe), per SDO transfer and per row (the cpu_us
// counters read in microseconds). Goal: at most 10 us of CPU per transfer, far below the 0.3 ms a
// transfer takes on a 1 Mbit/s bus.
#include <benchmark/benchmark.h>

#include "benchprogram.h"

namespace {

struct LatticeBench : BenchProgram {
    LatticeBench()
    {
        connect();
    }
};

void LatticeWindowTurn(benchmark::State& state, int window, int rows) { MeasureWindowTurn<LatticeBench>(state, window, rows); }

void LatticeRegistersTurn(benchmark::State& state) { LatticeWindowTurn(state, 26, 45); }
void LatticeIndexerTurn(benchmark::State& state) { LatticeWindowTurn(state, 28, 26); }
BENCHMARK(LatticeRegistersTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(LatticeIndexerTurn)->Unit(benchmark::kMillisecond);

} // namespace
