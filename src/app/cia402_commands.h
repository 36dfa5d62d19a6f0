#pragma once
// CiA 402 commands of the main window: controlword (6040h) writes that step the device-control
// state machine, target moves, homing starts and stops, and the mode of operation. Every
// controlword is built from the value just read from 6040h; every write is traced. When that read
// (or the statusword read a command chooses its step by) fails, the command writes no controlword
// and leaves a line in the message list (controlword.h). Write results are not tested: failures
// show only in the link counters and the trace.
#include <cstdint>

class Vantor;

// Profile position move: target to 607Ah, then the new set-point bit set and cleared in two
// controlword writes (with the relative, immediate and halt bits).
void MoveProfilePosition402(Vantor& app, int32_t target, bool relative, bool immediate);
// Target velocity to 60FFh; sets the halt bit only when the halt button asks for it.
void MoveProfileVelocity402(Vantor& app, int32_t target, bool relative = false, bool immediate = false);
// Target torque to 6071h; the controlword's halt bit follows the halt button.
void MoveProfileTorque402(Vantor& app, int32_t target, bool relative = false, bool immediate = false);

void StartHoming402(Vantor& app);
void StopHoming402(Vantor& app);
void StartHomeMethod35(Vantor& app);
void StopHomeMethod35(Vantor& app);

// One step forward / back through the state machine per call.
void OperationEnableToggle402(Vantor& app);
void OperationEnableToggleBack402(Vantor& app);
// The keypad of the state box: "2" down, "8" up, "4" left, "6" right in the state diagram.
void Exercise402Transitions(Vantor& app);
// Writes the requested mode of operation (PendingModeValue) to 6060h.
void WriteModesOfOperation(Vantor& app);
// Sets (caption "Halt") or clears (caption "Motion") the controlword's halt bit.
void WriteHaltBit402(Vantor& app);

// A move asked for from the main window's target rows (or the exercise step): it is made on the
// main window's next refresh turn with the immediate and relative choices of its buttons. A later
// request of the same kind replaces an earlier one.
enum class MoveKind { Position, Velocity, Torque };
void RequestMove402(Vantor& app, MoveKind kind, int32_t target);
// Makes the requested moves (position, velocity, torque, in this order).
void ServePendingMoves402(Vantor& app);
// The target of the last move requested of that kind.
int32_t PendingTarget402(Vantor& app, MoveKind kind);
