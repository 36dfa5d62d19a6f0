#pragma once
// One script line turned into the frames and commands it asks for.
#include <cstdint>
#include <vector>
#include <QString>

#include "link/canmsg.h"

class EventPump;

// What one script line asks for, in the order the runner carries it out. Building the plan
// changes nothing but the frame record, so a line can be checked without a bus.
struct ScriptLinePlan {
    struct Frame {
        QString keyword;   // ">>", "rd" or "wr"
        CanMsg msg;        // the frame as it goes out
        QString refusal;   // why the line's fields make no frame; empty when it is sent
    };
    std::vector<Frame> frames;
    bool wait = false;
    int32_t waitMs = 0;
    bool delay = false;
    int32_t delayMs = 0;
    bool stop = false;
    bool receive = false;
    bool gotoTop = false;
    bool clearTrace = false;
    // A command keyword was found (a line of fields only, or of no keyword, asks for nothing).
    bool command = false;
};

// Plans one line (without its line end). msg is the frame record the frame lines build on; it
// takes the fields of every frame that is sent. node is the current node id. With a pump, pending
// UI events are pumped once before the line is parsed.
ScriptLinePlan PlanScriptLine(const QString& line, CanMsg& msg, int node, EventPump* pump = nullptr);
