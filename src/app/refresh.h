#pragma once
// Refresh routines of the polled windows, one per window of the round-robin, and the dispatcher.
class Vantor;

void RefreshMainWindow(Vantor& app);              // 1
void SampleGraphPoint(Vantor& app);               // 2
void RefreshHomingIoWindow(Vantor& app);          // 4
void RefreshSaveRestoreWindow(Vantor& app);       // 5
void RefreshDs301Window(Vantor& app);             // 6
void RefreshFactoryConfigWindow(Vantor& app);     // 7
void RefreshPdoWindow(Vantor& app);               // 8
void ServiceMessageScreen(Vantor& app);           // 9
void RefreshDsp402ControlWindow(Vantor& app);     // 10
void RefreshPosVelStatusWindow(Vantor& app);      // 11
void RefreshStepDirWindow(Vantor& app);           // 13
void RefreshFactorGroupWindow(Vantor& app);       // 14
void RefreshCspWindow(Vantor& app);               // 20
void RefreshHybridRegistersWindow(Vantor& app);   // 21
void RefreshHybridWindow(Vantor& app);            // 23
void RefreshMotorRegistersWindow(Vantor& app);    // 24
void RefreshLatticeRegistersWindow(Vantor& app);  // 26
void RefreshLatticeFactorBoundsWindow(Vantor& app); // 27
void RefreshLatticeIndexerWindow(Vantor& app);    // 28
void RefreshNvm1Window(Vantor& app);              // 29
void RefreshNvm2Window(Vantor& app);              // 30
void RefreshNodeIdBaudWindow(Vantor& app);        // 31
void RefreshCanRegistersWindow(Vantor& app);      // 32
void RefreshMultiturnPmxWindow(Vantor& app);      // 33
void RefreshMultiturnRegistersWindow(Vantor& app); // 34
void RefreshIicRegistersWindow(Vantor& app);      // 35
void RefreshManualEncoderInWindow(Vantor& app);   // 36
void RefreshPvlFlowWindow(Vantor& app);           // 37
void RunPvlCyclePowerTest(Vantor& app);           // 38

// Window numbers the round-robin visits, in order (data for tests and the dispatcher).
struct RefreshRow {
    int number;
    void (*routine)(Vantor&);
};
extern const RefreshRow kRefreshTable[29];
// Advances the window counter past the numbers the cycle jumps over.
int NextWindowCounter(int counter);
