#pragma once
// Changes of the controlword (6040h) as read-modify-write: the value is read afresh from the
// drive, changed, and written back (2 bytes, traced). A controlword is never built from a read
// that failed: when the drive aborts the read or does not answer it, nothing is written and a
// line goes into the main window's message list.
#include <cstdint>
#include <functional>
#include <optional>

class Vantor;

// The controlword as the drive reports it now, or nothing (with the message line) when the read
// failed. `what` names the command in the message line.
std::optional<int64_t> ReadControlwordForChange(Vantor& app, const char* what);
// Reads 6040h, writes change(cw). Returns whether it wrote.
bool ChangeControlword(Vantor& app, const char* what, const std::function<int64_t(int64_t cw)>& change);
// The statusword for a command that chooses its write by the drive's state, or nothing (with the
// message line) when the read failed.
std::optional<int64_t> ReadStatuswordForChange(Vantor& app, const char* what);
// The statusword as the drive reports it now, or nothing when the read failed: a display shows no
// state then (the abort code would pass for one). No message line.
std::optional<int64_t> StatuswordNow(Vantor& app);
