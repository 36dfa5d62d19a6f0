#pragma once
// The program on the real clock against one simulated standard drive at node 41h, as the window
// benchmarks run it.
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
