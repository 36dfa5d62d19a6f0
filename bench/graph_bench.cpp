// The position and velocity graph over a long run: the cost of one redraw with the sample buffer
// full, and the buffer's size after an hour of samples at the 100 ms period. Goal: both stay flat
// however long the graph runs (the buffer holds GraphSamples::kCapacity points).
#include <benchmark/benchmark.h>

#include <QLineSeries>

#include "benchprogram.h"

#include "app/dialogs.h"
#include "app/vantor.h"
#include "link/clock.h"
#include "windows/motion/graph.h"

namespace {

struct GraphBench : BenchProgram {
    GraphSamples samples;

    void fill(long n)
    {
        for (long i = 0; i < n; ++i) samples.add({i * 0.1, double(i), double(i % 1000), 0, 0, 0});
    }
};

void GraphRedrawAfterAnHour(benchmark::State& state)
{
    GraphBench b;
    b.fill(36000); // an hour at 100 ms
    Form2 graph(*b.app, b.samples);
    for (auto _ : state) graph.redraw();
    state.counters["points_kept"] = static_cast<double>(b.samples.points.size());
    state.counters["points_plotted"] = graph.positionSeries->count();
}
BENCHMARK(GraphRedrawAfterAnHour)->Unit(benchmark::kMicrosecond);

void GraphRedrawAfterAMinute(benchmark::State& state)
{
    GraphBench b;
    b.fill(600);
    Form2 graph(*b.app, b.samples);
    for (auto _ : state) graph.redraw();
    state.counters["points_kept"] = static_cast<double>(b.samples.points.size());
}
BENCHMARK(GraphRedrawAfterAMinute)->Unit(benchmark::kMicrosecond);

void GraphAddSample(benchmark::State& state)
{
    GraphBench b;
    b.fill(GraphSamples::kCapacity);
    long i = 0;
    for (auto _ : state) b.samples.add({++i * 0.1, double(i), 0, 0, 0, 0});
    state.counters["points_kept"] = static_cast<double>(b.samples.points.size());
}
BENCHMARK(GraphAddSample);

} // namespace
