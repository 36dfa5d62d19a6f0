// CPU cost of the step/direction/charger window and the hybrid functionality window against the
// simulated drive: one refresh pass (reads, conversions of the readings into their labels,
// decoders, the charger and torque statistics, colours), per SDO transfer and per row shown (the
// cpu_us counters read in microseconds). Goal: at most 10 us of CPU per transfer, far below the
// 0.3 ms a transfer takes on a 1 Mbit/s bus.
#include <benchmark/benchmark.h>

#include "app/form1.h"
#include "app/indexgrid.h"
#include "program/program.h"
#include "sim/node/simdrive.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "windows/hardware/form13.h"
#include "windows/hardware/form23.h"

namespace {

struct HardwareBench {
    SystemClock clock;
    QtEventPump pump;
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    sim::SimDrive& drive = bus.addDrive(0x41);
    std::unique_ptr<Vantor> app;

    HardwareBench()
    {
        sim::SetUpStandardDrive(drive);
        app = MakeProgram(bus, clock, pump, dialogs);
        app->form1().ListBox1_BaudSelect->setCurrentRow(0);
        app->form1().CAN_InitKey->click();
        app->st.glbVersion = QStringLiteral("V7.23.4");
        app->st.glbUnitType = QStringLiteral("ZRK_Closed_Loop");
    }
};

int ShownRows(const IndexGrid& g)
{
    int n = 0;
    for (const QLineEdit* c : g.TextOfIndex) n += c->isHidden() ? 0 : 1;
    return n;
}

template <class Form>
void WindowPass(benchmark::State& state, int number)
{
    HardwareBench b;
    Form& w = b.app->forms.as<Form>(number);
    w.show();
    b.app->RefreshWindow(number); // first paint outside the measurement
    const long before = b.drive.sdoRequests;
    for (auto _ : state) b.app->RefreshWindow(number);
    const double transfers = static_cast<double>(b.drive.sdoRequests - before);
    if (transfers == 0 || b.app->link.glbNoReplyTimeouts != 0) state.SkipWithError("no transfers");
    const double rows = ShownRows(*w.grid);
    state.counters["transfers_per_pass"] = transfers / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_transfer"] =
        benchmark::Counter(transfers / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_us_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * rows / 1e6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void StepDirWindowPass(benchmark::State& state) { WindowPass<Form13>(state, 13); }
void HybridFunctionWindowPass(benchmark::State& state) { WindowPass<Form23>(state, 23); }
BENCHMARK(StepDirWindowPass)->Unit(benchmark::kMillisecond);
BENCHMARK(HybridFunctionWindowPass)->Unit(benchmark::kMillisecond);

} // namespace
