// A long script through the runner: "delay=0", then 100,000 frame lines (upload requests to the
// simulated drive, whose replies the runner traces too), with the message screen visible and
// both trace panes on. Lines per second over the whole run, and over its first and last tenth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "cputime.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "program/program.h"
#include "link/clock.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "trace/form9.h"

namespace {

struct ScriptRig {
    FakeClock clock{36000.0, 0.0001};
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    std::unique_ptr<Vantor> app;
    Form9* f9 = nullptr;
    ScriptRig()
    {
        sim::SetUpStandardDrive(bus.addDrive(0x41));
        app = MakeProgram(bus, clock, pump, dialogs);
        app->form1().ListBox1_BaudSelect->setCurrentRow(0);
        app->form1().CAN_InitKey->click();
        f9 = &app->forms.as<Form9>(9);
        f9->show();
    }
};

void ScriptRun(benchmark::State& state)
{
    const long lines = state.range(0);
    const long segment = lines / 10;
    double firstRate = 0, lastRate = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<ScriptRig>();
        QString script = QStringLiteral("delay=0\r\n");
        script.reserve(static_cast<qsizetype>(lines) * 60);
        for (long i = 0; i < lines; ++i) script += QStringLiteral(">> Id=0641, Rtr=00, Data= 40 41 60 00 00 00 00 00\r\n");
        rig->f9->RichTextBox1_MsgBd[0]->setText(script);
        rig->f9->CmdSendScript->click();
        rig->app->PollCanBus(); // start and "delay=0"
        state.ResumeTiming();

        ScriptRunner& r = rig->f9->runner;
        long done = 0;
        double segStart = ProcessCpuSeconds();
        while (Tag(rig->f9->CmdSendScript) == QLatin1String("Execute") && r.ScriptState == 1) {
            rig->app->PollCanBus();
            ++done;
            if (segment > 0 && done % segment == 0) {
                const double now = ProcessCpuSeconds();
                const double rate = segment / (now - segStart);
                if (std::getenv("SCRIPT_BENCH_SEGMENTS")) std::fprintf(stderr, "lines up to %ld: %.0f lines/s\n", done, rate);
                if (done == segment) firstRate = rate;
                lastRate = rate;
                segStart = now;
            }
        }

        state.PauseTiming();
        // every line was sent and its reply traced
        const qint64 traced = rig->f9->RichTextBox1_MsgBd[1]->text().count(QStringLiteral("Id=05C1"));
        if (done < lines || traced < lines) state.SkipWithError("not every line ran and was answered");
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["first_10pct_lines_per_s"] = firstRate;
    state.counters["last_10pct_lines_per_s"] = lastRate;
}

} // namespace

BENCHMARK(ScriptRun)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
