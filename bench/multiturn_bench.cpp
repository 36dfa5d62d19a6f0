// CPU cost of one refresh pass of the multiturn register window (41 rows read by SDO from the
// simulated drive, with their decoders and both CRC checks), and of the CRC-8 of a block.
#include <benchmark/benchmark.h>
#include <memory>

#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "link/clock.h"
#include "program/program.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "windows/multiturn/form34.h"
#include "windows/multiturn/pvlcrc.h"

namespace {

struct MultiturnRig {
    FakeClock clock{36000.0, 0.0001};
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    std::unique_ptr<Vantor> app;
    MultiturnRig()
    {
        sim::SetUpStandardDrive(bus.addDrive(0x41));
        app = MakeProgram(bus, clock, pump, dialogs);
        app->form1().ListBox1_BaudSelect->setCurrentRow(0);
        app->form1().CAN_InitKey->click();
        app->forms.as<Form34>(34).show();
    }
};

void MultiturnRegistersPass(benchmark::State& state)
{
    MultiturnRig rig;
    Form34& f = rig.app->forms.as<Form34>(34);
    for (auto _ : state) f.RefreshMultiturnRegistersWindow();
    if (f.grid->TextOfIndex[24]->text() != QStringLiteral("4141")) state.SkipWithError("position not read");
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * 41,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(MultiturnRegistersPass);

void PvlCrc8Block(benchmark::State& state)
{
    PvlCrc crc;
    crc.BuildCrc8Table();
    uint8_t block[6] = {0x00, 0x00, 0x00, 0x48, 0x08, 0x04};
    for (auto _ : state) {
        block[0]++;
        benchmark::DoNotOptimize(crc.Crc8(block, 6));
    }
}
BENCHMARK(PvlCrc8Block);

} // namespace
