#pragma once
// The CiA 402 drive of the simulated unit: the device-control state machine of the controlword
// (6040h) and statusword (6041h) with fault, fault reset and quick stop; modes of operation
// (6060h/6061h); and simple motion for profile position, profile velocity, profile torque and
// homing, so that position (6064h) and velocity (606Ch) follow the targets at the profile speeds.
#include <cstdint>
#include <memory>

namespace sim {

class SimDrive;

class Cia402Drive {
public:
    enum class State { NotReadyToSwitchOn, SwitchOnDisabled, ReadyToSwitchOn, SwitchedOn, OperationEnabled,
                       QuickStopActive, FaultReactionActive, Fault };

    explicit Cia402Drive(SimDrive& drive);

    State state() const { return state_; }
    uint16_t statusword() const;
    double position() const { return pos_; }
    double velocity() const { return vel_; }
    // A drive fault: the fault reaction runs until the next tick, then the drive is in Fault.
    void raiseFault();

    // Time passes (ms since the bus started): motion runs.
    void tick(double nowMs);
    // Back to the power-on state (NMT reset of the application).
    void reset();

private:
    enum class Command { None, Shutdown, SwitchOn, EnableOperation, DisableVoltage, QuickStop };
    void makeObjects();
    void controlwordWritten(uint16_t cw);
    static Command decode(uint16_t cw);
    void applyCommand(Command c);
    void modeWritten(int mode);
    void newSetPoint();
    void stopMotion();
    void publish();
    int32_t od32(uint32_t index, int sub = 0) const;
    bool halted() const { return (cw_ & 0x100) != 0; }

    SimDrive& drive_;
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

// Makes the drive's CiA 402 objects (replacing entries of the same address) and hooks the drive
// state into the simulated node.
void InstallCia402(SimDrive& drive);
// The CiA 402 drive installed on a node, or nullptr.
Cia402Drive* FindCia402(SimDrive& drive);

} // namespace sim
