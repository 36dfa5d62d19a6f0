// Frames from the bus into the visible trace pane: the polling tick takes each frame from the
// simulated bus and the trace writer writes it, with its decoded comment, into the trace pane.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

#include "app/dialogs.h"
#include "app/form1.h"
#include "program/program.h"
#include "link/clock.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "trace/form9.h"
#include "trace/msgpane.h"

namespace {

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct TraceRig {
    FakeClock clock{36000.0, 0.0001};
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    std::unique_ptr<Vantor> app;
    TraceRig()
    {
        sim::SetUpStandardDrive(bus.addDrive(0x41));
        app = MakeProgram(bus, clock, pump, dialogs);
        app->form1().ListBox1_BaudSelect->setCurrentRow(0);
        app->form1().CAN_InitKey->click();
        app->forms.as<Form9>(9).show();
    }
};

// A mix of what a drive puts on the bus: PDOs with statuswords and values, heartbeats,
// emergencies and frames of other nodes.
const CanMsg kFrames[] = {
    makeCanMsg(0x1C1, 2, {0x37, 0x02}),
    makeCanMsg(0x2C1, 6, {0x37, 0x06, 0x10, 0x27, 0x00, 0x00}),
    makeCanMsg(0x741, 1, {0x05}),
    makeCanMsg(0x3C1, 6, {0x40, 0x02, 0xFE, 0xFF, 0xFF, 0xFF}),
    makeCanMsg(0x4C1, 8, {0x2A, 0x10, 0x27, 0, 0, 0, 0, 0x80}),
    makeCanMsg(0x0C1, 8, {0x10, 0x81, 0x11, 0, 0, 0x10, 0, 0}),
    makeCanMsg(0x1C5, 2, {0x37, 0x02}),
    makeCanMsg(0x123, 3, {1, 2, 3}),
};

void TraceIngest(benchmark::State& state)
{
    const long total = state.range(0);
    const long segment = total / 10;
    double firstRate = 0, lastRate = 0, bytesPerLineRss = 0, bytesPerLinePane = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<TraceRig>();
        LogView* view = static_cast<TracePane*>(rig->app->forms.as<Form9>(9).RichTextBox1_MsgBd[1])->view();
        const long rss0 = residentBytes();
        const qint64 lines0 = view->lineCount();
        state.ResumeTiming();

        long done = 0;
        size_t next = 0;
        // Segments are timed in CPU time of this process, so other work on the machine does not
        // show up as a slowdown of the later segments.
        double segStart = cpuSeconds();
        while (done < total) {
            const long batch = std::min<long>(1000, total - done);
            for (long i = 0; i < batch; ++i) rig->bus.inject(kFrames[next++ % std::size(kFrames)]);
            while (rig->bus.pending() > 0) rig->app->PollCanBus();
            const long before = done;
            done += batch;
            if (before / segment != done / segment) {
                const double now = cpuSeconds();
                const double rate = segment / (now - segStart);
                if (std::getenv("TRACE_BENCH_SEGMENTS")) std::fprintf(stderr, "segment up to %ld: %.0f frames/s\n", done, rate);
                if (before < segment) firstRate = rate;
                lastRate = rate;
                segStart = now;
            }
        }

        state.PauseTiming();
        const qint64 lines = view->lineCount() - lines0;
        bytesPerLineRss = lines ? double(residentBytes() - rss0) / lines : 0;
        bytesPerLinePane = lines ? double(view->memoryBytes()) / lines : 0;
        if (lines < total) state.SkipWithError("not every frame reached the trace pane");
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * total);
    state.counters["first_10pct_frames_per_s"] = firstRate;
    state.counters["last_10pct_frames_per_s"] = lastRate;
    state.counters["bytes_per_line_rss"] = bytesPerLineRss;
    state.counters["bytes_per_line_pane"] = bytesPerLinePane;
}

// A burst traced back to back, as a reply wait or a bus test traces it: each frame goes straight
// to the trace writer, which pumps events once per frame. Arg 0 is the script pane, 1 the trace pane.
void TraceBurst(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const long total = state.range(1);
    const long segment = total / 10;
    double firstRate = 0, lastRate = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<TraceRig>();
        TraceSink* sink = rig->app->link.traceSink();
        MsgPane* pane = rig->app->forms.as<Form9>(9).RichTextBox1_MsgBd[kind];
        state.ResumeTiming();

        double segStart = cpuSeconds();
        double stamp = 36000.0;
        for (long i = 0; i < total; ++i) {
            sink->TraceCanMsg(kind, QString(), kFrames[static_cast<size_t>(i) % std::size(kFrames)], stamp);
            stamp += 0.0001;
            if ((i + 1) % segment == 0) {
                const double now = cpuSeconds();
                const double rate = segment / (now - segStart);
                if (std::getenv("TRACE_BENCH_SEGMENTS")) std::fprintf(stderr, "segment up to %ld: %.0f frames/s\n", i + 1, rate);
                if (i < segment) firstRate = rate;
                lastRate = rate;
                segStart = now;
            }
        }

        state.PauseTiming();
        if (pane->length() == 0) state.SkipWithError("no frame reached the pane");
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * total);
    state.counters["first_10pct_frames_per_s"] = firstRate;
    state.counters["last_10pct_frames_per_s"] = lastRate;
}

} // namespace

BENCHMARK(TraceBurst)->ArgNames({"pane", "frames"})->Args({0, 1000000})->Args({1, 1000000})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TraceIngest)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
