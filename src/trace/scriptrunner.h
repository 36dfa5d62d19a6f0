#pragma once
// The script runner: runs the script pane's text one line per polling pass, sends its frames
// and SDO requests, pauses, receives and writes it all into the trace pane.
#include <cstdint>
#include <vector>
#include <QString>

#include "link/canmsg.h"
#include "trace/scriptline.h"

class Form9;
class Vantor;

class ScriptRunner {
public:
    ScriptRunner(Vantor& app, Form9& f9) : app_(app), f9_(f9) {}

    // One call of the polling pass: starts a run, runs one line, receives, or ends the run.
    void RunScriptStep();

    // State of the runner, kept for the whole run of the program.
    int16_t ScriptState = 0;       // 0 idle, 1 running, 2 waiting, 3 ending
    qsizetype ScriptTextLen = 0;
    qsizetype ScriptLinePos = 1;   // 1-based position of the next line
    qsizetype ScriptLineEnd = 0;   // position of the line's CR LF; -1 after a goto
    int32_t ScriptDelayMs = 1;
    int32_t ScriptWaitMs = 0;
    double ScriptWaitStartMs = 0;  // a reading of the monotonic millisecond clock
    bool ScriptStopRequested = false;
    long ScriptGotoCount = 0;
    CanMsg ScriptMsg;

    // The first line of a run's trace for a date and a time of day (seconds since midnight).
    static QString StartLine(int year, int month, int day, double secondsOfDay);

private:
    void start();
    void runLine();
    void receive();
    void end();
    void sendFrame(const CanMsg& m);
    // Nothing arrived: let the CPU rest until a frame may be there, at most remainingMs.
    void rest(double remainingMs);

    Vantor& app_;
    Form9& f9_;
};
