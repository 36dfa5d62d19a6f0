#pragma once
// The CiA 402 drive of the simulated unit: the device-control state machine of the controlword
// (6040h) and statusword (6041h) with fault, fault reset and quick stop; modes of operation
// (6060h/6061h); and simple motion for profile position, profile velocity, profile torque and
// homing, so that position (6064h) and velocity (606Ch) follow the targets at the profile speeds.
#include <cstdint>

#include "sim/node/simdrive.h"

namespace sim {

class Cia402Drive : public Behaviour {
public:
    enum class State { NotReadyToSwitchOn, SwitchOnDisabled, ReadyToSwitchOn, SwitchedOn, OperationEnabled,
                       QuickStopActive, FaultReactionActive, Fault };


    State state() const { return state_; }
    uint16_t statusword() const;
    double position() const { return pos_; }
    double velocity() const { return vel_; }
    // A drive fault: the fault reaction runs until the next tick, then the drive is in Fault.
    void raiseFault();

    // Defines the objects and hooks the controlword, statusword and mode into the drive state.
    void attach(SimDrive& drive) override;
    // Time passes (ms since the bus started): motion runs.
    void advance(double nowMs) override;
    // Back to the power-on state (NMT reset of the application).
    void onReset() override;

private:
    enum class Command { None, Shutdown, SwitchOn, EnableOperation, DisableVoltage, QuickStop };
    void controlwordWritten(uint16_t cw);
    static Command decode(uint16_t cw);
    void applyCommand(Command c);
    void modeWritten(int mode);
    void newSetPoint();
    void stopMotion();
    void publish();
    int32_t od32(uint32_t index, int sub = 0) const;
    bool halted() const { return (cw_ & 0x100) != 0; }

    State state_ = State::SwitchOnDisabled;
    uint16_t cw_ = 0;
    int mode_ = 0;
    double lastMs_ = -1;
    double pos_ = 0;
    double vel_ = 0;
    int torque_ = 0;

    // profile position
    bool moving_ = false;
    double target_ = 0;
    bool queued_ = false;
    double queuedTarget_ = 0;
    bool setPointAck_ = false;
    // homing
    bool homingActive_ = false;
    bool homingAttained_ = false;
};

// The CiA 402 drive of a node, or nullptr.
inline Cia402Drive* FindCia402(SimDrive& drive) { return drive.find<Cia402Drive>(); }

} // namespace sim
