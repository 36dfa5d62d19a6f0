// Bus detection on a silent bus, the longest road it has: the bit-rate scan, the LSS test, the
// classic and the specific boot-mode tests, on the fake clock. Reports the simulated duration of
// the whole detection (simulated_s) and the CPU time per probe frame sent (cpu_us_per_frame).
#include <benchmark/benchmark.h>
#include <ctime>

#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "link/clock.h"
#include "program/program.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "upgrade/detect.h"

namespace {

void SilentBusDetection(benchmark::State& state)
{
    double simulatedS = 0, cpuUs = 0;
    long frames = 0;
    for (auto _ : state) {
        FakeClock clock{36000.0, 1e-4};
        FakeEventPump pump{clock};
        ScriptedDialogs dialogs;
        sim::SimBus bus{clock};
        sim::SimDrive& drive = bus.addDrive(0x41);
        sim::SetUpStandardDrive(drive);
        drive.setBitTimingCode(0x7F7F); // 5K: a rate the detection never tries
        bus.recordSent = true;
        auto app = MakeProgram(bus, clock, pump, dialogs);
        const double t0 = clock.peekMonotonic();
        const std::clock_t c0 = std::clock();
        detect::CmdDetermineBaudAndNodeId_Click(*app);
        cpuUs += 1e6 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        simulatedS += clock.peekMonotonic() - t0;
        frames += static_cast<long>(bus.sent.size());
    }
    state.counters["simulated_s"] = simulatedS / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_frame"] = frames ? cpuUs / static_cast<double>(frames) : 0;
}
BENCHMARK(SilentBusDetection)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
