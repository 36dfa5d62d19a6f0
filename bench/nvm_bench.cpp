// CPU cost of the heaviest window turn of the program: the "Renesas Nvm1" window against the
// simulated drive (record counts of both NVM sectors, ten records on both sides, two live
// objects: about 1,590 SDO transfers), per SDO transfer and per turn (the cpu_us counters read in
// microseconds, whatever unit the report prints behind them). Goal: at most 10 us of CPU per
// transfer, as for the register windows.
#include <benchmark/benchmark.h>

#include "app/form1.h"
#include "program/program.h"
#include "sim/node/presets.h"
#include "sim/node/simdrive.h"
#include "sim/setup.h"
#include "sim/simbus.h"

namespace {

void Nvm1WindowTurn(benchmark::State& state)
{
    SystemClock clock;
    QtEventPump pump;
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    sim::SimDrive& drive = bus.addDrive(0x41);
    sim::SetUpStandardDrive(drive);
    sim::ApplyPreset(drive, sim::UnitModel::ZRK_Closed_Loop);
    std::unique_ptr<Vantor> app = MakeProgram(bus, clock, pump, dialogs);
    app->form1().ListBox1_BaudSelect->setCurrentRow(0);
    app->form1().CAN_InitKey->click();
    app->st.glbVersion = QStringLiteral("V7.23.4");

    VForm& w = app->forms.get(29);
    w.show();
    app->RefreshWindow(29); // first paint outside the measurement
    const long before = drive.sdoRequests;
    for (auto _ : state) app->RefreshWindow(29);
    const double transfers = static_cast<double>(drive.sdoRequests - before);
    if (transfers == 0 || app->link.glbNoReplyTimeouts != 0) state.SkipWithError("no transfers");
    state.counters["transfers_per_turn"] = transfers / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_transfer"] =
        benchmark::Counter(transfers / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_us_per_turn"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Nvm1WindowTurn)->Unit(benchmark::kMillisecond);

} // namespace
