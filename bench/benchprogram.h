#pragma once
// The program on the real clock against one simulated standard drive at node 41h, as the window
// benchmarks run it.
#include <benchmark/benchmark.h>
#include <memory>

#include "app/form1.h"
#include "program/program.h"
#include "sim/node/simdrive.h"
#include "sim/setup.h"
#include "sim/simbus.h"

struct BenchProgram {
    SystemClock clock;
    QtEventPump pump;
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    sim::SimDrive& drive = bus.addDrive(0x41);
    std::unique_ptr<Vantor> app;

    BenchProgram()
    {
        sim::SetUpStandardDrive(drive);
        app = MakeProgram(bus, clock, pump, dialogs);
    }

    // Opens the bus at the first bit rate as the user does, with the drive's firmware version known.
    void connect()
    {
        app->form1().ListBox1_BaudSelect->setCurrentRow(0);
        app->form1().CAN_InitKey->click();
        app->st.glbVersion = QStringLiteral("V7.23.4");
    }
};

// One window's turn, measured: CPU per SDO transfer and per row (the cpu_us counters read in
// microseconds; per row only where `rows` is given). The first turn, with its first paint, is left out.
template <class Program>
void MeasureWindowTurn(benchmark::State& state, int window, int rows)
{
    Program b;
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
    if (rows > 0)
        state.counters["cpu_us_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * rows / 1e6,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
