/*
 * Turns the command line and environment into start options, then builds either a simulated bus or
 * a Qt CAN bus adapter and runs the program on it. Help and option errors end the run before any
 * window system is needed. The parts live on main's stack and the program holds on to them, so
 * they are declared before it and destroyed after it.
 */
#include <QApplication>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/dialogs.h"
#include "app/paintpacer.h"
#include "app/start.h"
#include "program/program.h"
#include "link/clock.h"
#include "link/inputalarm.h"
#include "link/qcanbus_adapter.h"
#include "sim/simbus.h"
#include "sim/setup.h"

int main(int argc, char** argv)
{
    // The options are read before the window system is reached, so --help works without a display.
    QStringList args;
    // Copied before QApplication takes Qt's own options out of argv, so the parser sees those too.
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    std::vector<SimUnitChoice> simUnits;
    // Keeps the order of UnitPresets(), because opts.simUnit later indexes that list.
    for (const sim::UnitPreset& p : sim::UnitPresets())
        simUnits.push_back({QString::fromLatin1(p.key), QString::fromLatin1(p.name)});
    const StartOptions opts = ParseStartOptions(args, ReadStartEnvironment(), simUnits);
    // Help wins over a bad option: with both, the usage goes to stdout and the exit code is 0, not
    // 2.
    if (opts.help) {
        std::fputs(UsageText(simUnits).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!opts.error.isEmpty()) {
        std::fprintf(stderr, "vantor: %s\n\n%s", opts.error.toLocal8Bit().constData(),
                     UsageText(simUnits).toLocal8Bit().constData());
        return 2;
    }
    QApplication qapp(argc, argv);
    InstallWindowSystemInput();
    SystemClock clock;
    PaintPacer pacer(clock); // paints each window at most once a slot
    QtEventPump pump;
    QtDialogs dialogs;
    DispatcherAlarm alarm; // outlives the simulated bus that sets it
    std::unique_ptr<CanAdapter> adapter;
    if (opts.adapter.isEmpty()) {
        auto bus = std::make_unique<sim::SimBus>(clock);
        std::optional<sim::UnitModel> model;
        // A negative simUnit leaves the model empty; 0 picks the first preset.
        if (opts.simUnit >= 0) model = sim::UnitPresets()[static_cast<size_t>(opts.simUnit)].model;
        sim::SetUpSimulatedBus(*bus, model, alarm);
        // Set up first, since bus is null after the move.
        adapter = std::move(bus);
    } else {
        adapter = std::make_unique<QCanBusAdapter>(opts.adapter);
    }
    auto app = MakeProgram(*adapter, clock, pump, dialogs);
    app->Main();
    return 0;
}
