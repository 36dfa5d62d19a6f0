// CPU cost of the register windows against the simulated drive: one pass of the hybrid registers
// window (44 rows: address selections, byte reads, strobes inside their access-code brackets,
// decoders, painting), per SDO transfer and per row; and a RAM dump per dumped byte (the cpu_us
// counters read in microseconds, whatever unit the report prints behind them). Goal: at
// most 10 us of CPU per transfer, far below the 0.3 ms a transfer takes on a 1 Mbit/s bus.
#include <benchmark/benchmark.h>

#include "benchprogram.h"

#include <QPushButton>

#include "app/memdump.h"

namespace {

struct RegisterBench : BenchProgram {
    RegisterBench()
    {
        connect();
    }
};

void RegisterWindowPass(benchmark::State& state)
{
    RegisterBench b;
    VForm& w = b.app->forms.get(21);
    w.show();
    b.app->RefreshWindow(21); // first paint outside the measurement
    const long before = b.drive.sdoRequests;
    for (auto _ : state) b.app->RefreshWindow(21);
    const double transfers = static_cast<double>(b.drive.sdoRequests - before);
    if (transfers == 0 || b.app->link.glbNoReplyTimeouts != 0) state.SkipWithError("no transfers");
    constexpr int kRows = 44;
    state.counters["transfers_per_pass"] = transfers / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_transfer"] =
        benchmark::Counter(transfers / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_us_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows / 1e6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RegisterWindowPass)->Unit(benchmark::kMillisecond);

void RamDump(benchmark::State& state)
{
    RegisterBench b;
    constexpr int kBytes = 4096;
    for (auto _ : state) RunMemoryDump(*b.app, DumpKind::Ram, b.app->form1().CmdReadRam);
    if (b.app->link.glbNoReplyTimeouts != 0) state.SkipWithError("no reply");
    state.counters["cpu_us_per_byte"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBytes / 1e6,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RamDump)->Unit(benchmark::kMillisecond);

} // namespace
