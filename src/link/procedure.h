#pragma once
// Guard of a long procedure (a memory dump, a node scan, a test run): it holds the procedure's
// running flag for as long as it lives. A second start while the procedure runs (a click handled
// at one of its event pumps) gets a guard that holds nothing, and returns at once.
//
//     ProcedureGuard guard(st.DumpRunning);
//     if (!guard) return; // already running
class ProcedureGuard {
public:
    explicit ProcedureGuard(bool& running) : flag_(running), held_(!running) { flag_ = true; }
    ~ProcedureGuard()
    {
        if (held_) flag_ = false;
    }
    ProcedureGuard(const ProcedureGuard&) = delete;
    ProcedureGuard& operator=(const ProcedureGuard&) = delete;
    // True when this guard started the procedure; false when it was already running.
    explicit operator bool() const { return held_; }

private:
    bool& flag_;
    bool held_;
};
