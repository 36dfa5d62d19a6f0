// CPU cost of the SDO client against the simulated drive: one numeric read, and a text read of
// 70 characters (one initiate and ten segments). Goal: at most 10 us per read and per segment.
#include <benchmark/benchmark.h>

#include "link/clock.h"
#include "link/link.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "sim/node/simdrive.h"

namespace {

// The program's own clock and event pump, the link and one drive at node 41h.
struct SdoBench {
    SystemClock clock;
    QtEventPump pump;
    sim::SimBus bus{clock};
    sim::SimDrive& drive = bus.addDrive(0x41);
    PlainLinkUi ui;
    Link link{bus, clock, pump, ui};

    SdoBench()
    {
        sim::SetUpStandardDrive(drive);
        drive.od().addNumber(0x6064, 0, 4, 123456789);
        drive.od().addText(0x1008, 0, QByteArray(70, 'v'));
        bus.CAN_Init(0x14, 0);
        link.glbNodeId = 0x41;
    }
};

void SdoExpeditedRead(benchmark::State& state)
{
    SdoBench b;
    for (auto _ : state) benchmark::DoNotOptimize(b.link.SdoReadIndex(0x6064, 0, true));
    if (!b.link.SdoReadOk || b.link.glbNoReplyTimeouts != 0) state.SkipWithError("read failed");
    state.counters["per_read"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SdoExpeditedRead);

void SdoSegmentedRead(benchmark::State& state)
{
    SdoBench b;
    constexpr int kSegments = 10; // 70 characters, 7 per segment
    qsizetype length = 0;
    for (auto _ : state) {
        const QString text = b.link.SdoReadString(0x1008, 0, false);
        length = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    if (length != 70) state.SkipWithError("text read failed");
    const double segments = static_cast<double>(state.iterations()) * kSegments;
    state.counters["per_segment"] =
        benchmark::Counter(segments, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SdoSegmentedRead);

} // namespace
