#pragma once
// The main window's CiA 402 panel as its refresh turn keeps it: the velocity statistics, the
// statusword boxes and latches, the motion-state list and the exercise cycle. The steps run in
// the order of RefreshMainWindow (mainrefresh.cpp); the exercise cycle lives in exercise.cpp.
#include <cstdint>

#include "link/stats.h"

class Vantor;

// What the panel keeps between turns (members of the main window).
struct MainPanelState {
    // The last 16 readings of the velocity (606Ch); the first reading goes to slot 1.
    SampleRing VelSamples{16};
    // Exercise cycle: start of the current cycle in whole seconds since midnight, and the sign of
    // the last target of each kind (0 until first used).
    double ExerciseCycleStart = 0;
    int ExerciseSignPosition = 0;
    int ExerciseSignVelocity = 0;
    int ExerciseSignTorque = 0;
    bool SequenceTestRunning = false;
};

// Lines the motion-state list keeps; the oldest goes first.
constexpr int kMotionStateListLines = 100;

// A velocity reading of the grid: into the ring, then the mean and deviation of all 16 samples
// (those never filled count as 0) into LblVelStats.
void AddVelocitySample(Vantor& app, double value);
// The exercise step of the refresh turn: may request a move that the next turn makes.
void ExerciseStep(Vantor& app);
