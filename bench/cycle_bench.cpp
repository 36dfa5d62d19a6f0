// CPU share of the running program while cycle reading runs on the simulated drive, with the main
// window and two of the windows a user watches refreshed; and how many SDO transfers a second it
// makes, against what the wire allows at the bit rate. Runs the real main loop (system clock, Qt
// event pump) on the simulated bus as the program sets it up. No reply is read before it has
// crossed the wire, so the program rests in the event loop once a transfer (rests_per_transfer:
// waits in the event loop and sleeps), until the bus's alarm announces the reply; each rest wakes
// up somewhat after that moment, so the transfers a second stay a little under the wire's limit.
// A rest with its wake-up costs what RestWokenByTheAlarm shows (some 20 to 40 us of processor time
// on a virtual machine, most of it the system's switch to the program and back), which at 1 Mbit/s
// (a transfer a fifth of a millisecond) is most of the program's share. Goals: under 20% of one
// core at 1 Mbit/s, under 10% at 125 kbit/s. The program paints each window at most once a slot
// (window_paints_per_s: the paints of whole windows, all three together; offscreen, so without
// the X server's share); CycleReadingWork shows what the program's own work a transfer costs
// without any rest.
#include <benchmark/benchmark.h>

#include <QEvent>
#include <chrono>

#include "cputime.h"
#include "app/form1.h"
#include "app/paintpacer.h"
#include "app/vform.h"
#include "link/inputalarm.h"
#include "program/program.h"
#include "sim/setup.h"
#include "sim/simbus.h"

namespace {

// The Qt event pump, counting its pumps and its rests.
struct CountingPump : QtEventPump {
    long pumps = 0;
    long rests = 0;
    void DoEvents() override
    {
        ++pumps;
        QtEventPump::DoEvents();
    }
    void WaitForInput(int ms) override
    {
        ++rests;
        QtEventPump::WaitForInput(ms);
    }
    void Sleep(double ms) override
    {
        ++rests;
        QtEventPump::Sleep(ms);
    }
};

// Counts the paints of the windows it watches: the paint requests that reach them (those the
// paint pacer holds do not).
struct WindowPaints : QObject {
    long n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest) ++n;
        return false;
    }
};

// The program on the simulated drive with the main window and two more windows shown, the
// adapter opened at the bit rate of list entry `listIndex` and cycle reading ticked.
std::unique_ptr<Vantor> StartCycleReading(sim::SimBus& bus, Clock& clock, EventPump& pump, ScriptedDialogs& dialogs,
                                          InputAlarm& alarm, int listIndex)
{
    sim::SetUpSimulatedBus(bus, std::nullopt, alarm);
    auto app = MakeProgram(bus, clock, pump, dialogs);
    Form1& f1 = app->form1();
    f1.show();
    for (int window : {11, 24}) app->forms.get(window).show();
    f1.ListBox1_BaudSelect->setCurrentRow(listIndex);
    f1.CAN_InitKey->click();
    f1.CheckMonitorSdo->click();
    return app;
}

void CycleReading(benchmark::State& state)
{
    const int listIndex = static_cast<int>(state.range(0));
    const double seconds = 3.0;
    for (auto _ : state) {
        SystemClock clock;
        PaintPacer pacer(clock); // as the program paints
        CountingPump pump;
        ScriptedDialogs dialogs;
        DispatcherAlarm alarm;
        sim::SimBus bus(clock);
        auto app = StartCycleReading(bus, clock, pump, dialogs, alarm, listIndex);
        Form1& f1 = app->form1();
        sim::SimDrive& drive = bus.drive(0);
        WindowPaints paints;
        f1.installEventFilter(&paints);
        for (int window : {11, 24}) app->forms.get(window).installEventFilter(&paints);
        // Measured from the start of the second round of the windows' turns (the first makes the
        // windows that are not shown) for `seconds`.
        double cpu0 = 0, cpu = 0, wall = 0;
        long transfers0 = 0, transfers = 0, pumps0 = 0, pumps = 0, rests0 = 0, rests = 0, paints0 = 0, painted = 0;
        double busy0 = 0, busy = 0;
        int rounds = 0;
        std::chrono::steady_clock::time_point t0;
        app->onRefreshWindow = [&](int n) {
            if (n == 1 && ++rounds == 2) {
                cpu0 = ProcessCpuSeconds();
                transfers0 = drive.sdoRequests;
                pumps0 = pump.pumps;
                rests0 = pump.rests;
                paints0 = paints.n;
                busy0 = bus.wireBusyMs;
                t0 = std::chrono::steady_clock::now();
            }
            if (rounds < 2) return;
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (elapsed < seconds || !f1.isVisible()) return;
            wall = elapsed;
            cpu = ProcessCpuSeconds() - cpu0;
            transfers = drive.sdoRequests - transfers0;
            pumps = pump.pumps - pumps0;
            rests = pump.rests - rests0;
            painted = paints.n - paints0;
            busy = bus.wireBusyMs - busy0;
            f1.hide(); // the pass ends, and with it the main loop
        };
        app->Main();
        if (transfers == 0 || app->link.glbNoReplyTimeouts != 0) state.SkipWithError("no transfers");
        // An expedited transfer or a segment: a request and its reply, eight data bytes each.
        const int rate = BaudCodeToBitrate(BaudIndexToCode(listIndex));
        const double wireMsPerTransfer = 2 * sim::SimBus::FrameBits(8) * 1000.0 / rate;
        state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
        state.counters["transfers_per_s"] = static_cast<double>(transfers) / wall;
        state.counters["wire_limit_per_s"] = 1000.0 / wireMsPerTransfer;
        state.counters["wire_busy_pct"] = 100.0 * busy / (wall * 1000.0);
        state.counters["cpu_us_per_transfer"] = 1e6 * cpu / static_cast<double>(transfers);
        // A loop that asks again and again instead of resting shows as many pumps a transfer.
        state.counters["pumps_per_transfer"] = static_cast<double>(pumps) / static_cast<double>(transfers);
        state.counters["rests_per_transfer"] = static_cast<double>(rests) / static_cast<double>(transfers);
        state.counters["window_paints_per_s"] = static_cast<double>(painted) / wall;
    }
}

// The program's own work a transfer of the same cycle reading, without the system's cost of
// resting: the program on the fake clock (its readings take next to no time, so it runs at the
// wire's pace) for two simulated seconds, every rest a jump of the clock. Under callgrind the
// figure to look at is instructions per transfer.
void CycleReadingWork(benchmark::State& state)
{
    const int listIndex = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FakeClock clock(36000.0, 1e-7);
        FakeAlarmPump pump(clock);
        ScriptedDialogs dialogs;
        sim::SimBus bus(clock);
        auto app = StartCycleReading(bus, clock, pump, dialogs, pump, listIndex);
        sim::SimDrive& drive = bus.drive(0);
        app->maxPasses = 40; // the windows made and shown
        app->PollCanBus();
        const long transfers0 = drive.sdoRequests;
        const long pumps0 = pump.doEventsCount;
        const double cpu0 = ProcessCpuSeconds();
        const double start = clock.peekMonotonic();
        while (clock.peekMonotonic() - start < 2.0) {
            app->maxPasses = 10;
            app->PollCanBus();
        }
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double simulated = clock.peekMonotonic() - start;
        const auto transfers = static_cast<double>(drive.sdoRequests - transfers0);
        if (transfers == 0 || app->link.glbNoReplyTimeouts != 0) state.SkipWithError("no transfers");
        state.counters["cpu_us_per_transfer"] = 1e6 * cpu / transfers;
        state.counters["transfers_per_s"] = transfers / simulated;
        state.counters["pumps_per_transfer"] = static_cast<double>(pump.doEventsCount - pumps0) / transfers;
    }
}

// The floor under the figures above: the Qt event pump resting with nothing else to do, woken by
// the alarm after an expedited transfer's time at the bit rate, once a transfer. What it costs is
// the system's price of going to sleep and waking up.
void RestWokenByTheAlarm(benchmark::State& state)
{
    QtEventPump pump;
    DispatcherAlarm alarm;
    const int rate = BaudCodeToBitrate(BaudIndexToCode(static_cast<int>(state.range(0))));
    const double transferMs = 2 * sim::SimBus::FrameBits(8) * 1000.0 / rate;
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        alarm.wakeIn(transferMs);
        pump.WaitForInput(100);
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    state.counters["cpu_us_per_rest"] = 1e6 * cpu / static_cast<double>(state.iterations());
}

} // namespace

// The list's first entry (1 Mbit/s) and its 125 kbit/s one.
BENCHMARK(CycleReading)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CycleReadingWork)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RestWokenByTheAlarm)->Arg(0)->Arg(4)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();
