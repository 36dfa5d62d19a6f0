// Processor time of the main window's refresh turn (grid, CiA 402 panel, motion-state list) and of
// the sequence test's 1000 rounds, on the simulated drive and a fake clock, so that only the
// program's own work is measured, not the bus waits.
#include <benchmark/benchmark.h>

#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "program/program.h"
#include "sim/setup.h"
#include "sim/simbus.h"

namespace {

struct Bench {
    FakeClock clock{36000.0, 0.0001};
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    std::unique_ptr<Vantor> app;
    Bench()
    {
        sim::SetUpStandardDrive(bus.addDrive(0x41));
        app = MakeProgram(bus, clock, pump, dialogs);
        app->st.glbWorkDir = QStringLiteral("/nonexistent");
        Form1& f = app->form1();
        f.show();
        f.ListBox1_BaudSelect->setCurrentRow(0);
        f.CAN_InitKey->click();
        f.CheckMonitorSdo->setChecked(true);
        app->maxPasses = 1;
    }
};

void BM_MainWindowRefreshTurn(benchmark::State& state)
{
    Bench b;
    b.app->PollCanBus(); // first turn: version and unit type
    for (auto _ : state) {
        b.app->passCount = 0;
        b.app->PollCanBus();
    }
}
BENCHMARK(BM_MainWindowRefreshTurn)->Unit(benchmark::kMicrosecond);

void BM_SequenceTestThousandRounds(benchmark::State& state)
{
    Bench b;
    b.app->form1().CheckMonitorSdo->setChecked(false);
    for (auto _ : state) b.app->form1().Cmd_SequenceTest->click();
}
BENCHMARK(BM_SequenceTestThousandRounds)->Unit(benchmark::kMillisecond);

} // namespace
