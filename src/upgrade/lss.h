#pragma once
// "Set Node Id To": the layer-setting service sequence that gives the unit the node id typed in
// the LSS box and the bit rate chosen in the main window's list, stored in the unit. Each
// request goes to the trace as a comment line and its frame (so a recorded trace replays it as a
// script); the unit's answers go to the message list.
class Vantor;

namespace lss {

constexpr int kAnswerWaitMs = 311;
constexpr int kStoreWaitMs = 1000; // storing may take a write to non-volatile memory

void Cmd1SetNodeId_Click(Vantor& app);

} // namespace lss
