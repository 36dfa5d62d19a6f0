// CPU cost of one refresh pass of the DS301 window on the simulated drive: three identity texts
// and 43 grid rows read by SDO, with the decoders; reported per pass and per SDO transfer.
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

#include "cputime.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "link/clock.h"
#include "program/program.h"
#include "sim/ds301/errors.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "windows/profile/form6.h"

namespace {

// Members are destroyed in reverse order, so app goes first, while the bus, pump, dialogs and
// clock it was built on still exist.
struct Ds301Rig {
    // Simulated time moves 0.1 ms at each reading of the clock, so waits in the program pass
    // without real waiting.
    FakeClock clock{36000.0, 0.0001};
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    sim::SimDrive* drive = nullptr;
    std::unique_ptr<Vantor> app;
    Ds301Rig()
    {
        drive = &bus.addDrive(0x41);
        sim::SetUpStandardDrive(*drive);
        app = MakeProgram(bus, clock, pump, dialogs);
        app->form1().ListBox1_BaudSelect->setCurrentRow(0);
        app->form1().CAN_InitKey->click();
        app->st.glbUnitType = QStringLiteral("ZRK_Closed_Loop");
        app->forms.as<Form6>(6).show();
    }
};

void Ds301WindowTurn(benchmark::State& state)
{
    Ds301Rig rig;
    // Puts an entry in the drive's error history before the first pass, so the decoder has
    // something to turn into the text checked after the loop.
    rig.drive->find<sim::ErrorHistory>()->raise(0x00208110);
    Form6& f = rig.app->forms.as<Form6>(6);
    // Both baselines are taken after the rig is built, which keeps opening the bus and showing the
    // window out of the figures.
    const long before = rig.drive->sdoRequests;
    const double cpuBefore = ThreadCpuSeconds();
    for (auto _ : state) f.RefreshDs301Window();
    const double cpuSeconds = ThreadCpuSeconds() - cpuBefore;
    if (f.grid->LabelOfIdx[Form6::kRow1003First]->text() != QStringLiteral("h Error= CAN Overrun Rx Driver"))
        state.SkipWithError("error history not decoded");
    const double transfers = static_cast<double>(rig.drive->sdoRequests - before);
    state.counters["transfers_per_turn"] = transfers / static_cast<double>(state.iterations());
    // For example, 0.002 s over 500 transfers gives 4 us; with no transfers it reports 0 instead
    // of dividing by zero.
    state.counters["cpu_us_per_transfer"] = transfers > 0 ? cpuSeconds * 1e6 / transfers : 0;
}
BENCHMARK(Ds301WindowTurn)->Unit(benchmark::kMicrosecond);

} // namespace
