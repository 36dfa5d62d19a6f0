#pragma once
// Program-wide state of the main window and the polling loop.
#include <cstdint>
#include <QString>

struct AppState {
    // connected drive
    QString glbVersion;
    QString glbUnitType;
    int32_t glbFactoryConfig = 0;
    QString glbModelSize;
    uint32_t glbRetCanStatus = 0;

    // polling tick
    bool PollFoundClosed = false;
    // A pass of the tick is running on the open adapter; a close clicked meanwhile waits for it,
    // as it waits for the main window's long procedures (MainProcedure) running.
    bool PassRunning = false;
    int ProceduresRunning = 0;
    bool CloseAfterPass = false;
    // Loop time: LoopLastMs is a reading of the monotonic millisecond clock (Clock::MonotonicMs,
    // rounded); the timing monitor's "Clear Fail / Start" takes it there too.
    double LoopLastMs = 0;
    int32_t LoopElapsedMs = 0;
    int32_t LoopMaxMs = 0;
    bool MessageScreenWorked = false; // the message screen's turn ran a script step or a message

    // neighbours reset by the tick
    double GraphLastSampleMs = 0; // a reading of the monotonic millisecond clock
    int GraphRedrawCountdown = 0;
    int GpioTestState = -1;
    double Value5008Sub1 = 0;
    double BootVersion = 0;
    // boot-loader exchange: the identifiers in use, and whether the unit fits the chosen file
    int BootTxCobId = 0x7F8;
    int BootRxCobId = 0x7F9;
    bool UnitFileMatch = false;

    // main window
    int ControlwordCopy = 0;
    bool HelpWindowClosed = false;
    bool DumpRunning = false; // a memory dump or the parameter reads of Store Setup

    // --- main window's CiA 402 requests (served on the main window's refresh turn) ---
    bool PendingModeWrite = false;
    int16_t PendingModeValue = 0;
    bool PendingMovePosition = false, PendingMoveVelocity = false, PendingMoveTorque = false;
    int32_t MoveTargetPosition = 0, MoveTargetVelocity = 0, MoveTargetTorque = 0;
    bool MoveRelative = false, MoveImmediate = false;
    double ExerciseSeconds = 0;  // exercise step timer; -2 makes the first move on the next turn

    // working directory of the settings file
    QString glbWorkDir;
};
