// CPU cost of the Lattice register windows against the simulated drive: one turn of the Lattice
// registers window (45 rows read in one transfer each, the lead/lag requests in their brackets,
// the decoders, the lead/lag check and the map statistics) and one turn of the indexer registers
// window (26 rows byte by byte and the velocity strobe), per SDO transfer and per row (the cpu_us
// counters read in microseconds). Goal: at most 10 us of CPU per transfer, far below the 0.3 ms a
// transfer takes on a 1 Mbit/s bus.
#include <benchmark/benchmark.h>

#include "app/form1.h"
#include "program/program.h"
#include "sim/node/simdrive.h"
#include "sim/setup.h"
#include "sim/simbus.h"

namespace {

struct LatticeBench {
    SystemClock clock;
    QtEventPump pump;
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    sim::SimDrive& drive = bus.addDrive(0x41);
    std::unique_ptr<Vantor> app;

    LatticeBench()
    {
        sim::SetUpStandardDrive(drive);
        app = MakeProgram(bus, clock, pump, dialogs);
        app->form1().ListBox1_BaudSelect->setCurrentRow(0);
        app->form1().CAN_InitKey->click();
        app->st.glbVersion = QStringLiteral("V7.23.4");
    }
};

void WindowTurn(benchmark::State& state, int window, int rows)
{
    LatticeBench b;
    VForm& w = b.app->forms.get(window);
    w.show();
    b.app->RefreshWindow(window); // first paint outside the measurement
    const long before = b.drive.sdoRequests;
    for (auto _ : state) b.app->RefreshWindow(window);
    const double transfers = static_cast<double>(b.drive.sdoRequests - before);
    if (transfers == 0 || b.app->link.glbNoReplyTimeouts != 0) state.SkipWithError("no transfers");
    state.counters["transfers_per_turn"] = transfers / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_transfer"] =
        benchmark::Counter(transfers / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_us_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * rows / 1e6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void LatticeRegistersTurn(benchmark::State& state) { WindowTurn(state, 26, 45); }
void LatticeIndexerTurn(benchmark::State& state) { WindowTurn(state, 28, 26); }
BENCHMARK(LatticeRegistersTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(LatticeIndexerTurn)->Unit(benchmark::kMillisecond);

} // namespace
