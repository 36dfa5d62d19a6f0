/*
 * Simulates a CiA 402 drive on top of the object dictionary. Write hooks on 6040h and 6060h turn
 * client writes into state changes, set-points and mode changes, while each tick moves position,
 * velocity and torque according to the current state and mode. Both paths end by copying the
 * result back into the dictionary, so its actual values follow the drive's own fields. The objects
 * have to be added before the hooks are set, and the first tick after start or reset only sets the
 * time base.
 */
#include "sim/cia402/cia402.h"

#include <cmath>

#include "sim/cia402/objects.h"

namespace sim {

namespace {

// Statusword bits of each state (bits 0..3, 5, 6).
uint16_t StateBits(Cia402Drive::State s)
{
    using S = Cia402Drive::State;
    switch (s) {
    case S::NotReadyToSwitchOn: return 0x00;
    case S::SwitchOnDisabled: return 0x40;
    case S::ReadyToSwitchOn: return 0x21;
    case S::SwitchedOn: return 0x23;
    case S::OperationEnabled: return 0x27;
    case S::QuickStopActive: return 0x07;
    case S::FaultReactionActive: return 0x0F;
    case S::Fault: return 0x08;
    }
    return 0;
}

// Modes the drive accepts in 6060h.
bool ModeSupported(int mode)
{
    return mode == 0 || mode == 1 || mode == 3 || mode == 4 || mode == 6 || mode == 8 || mode == -4;
}

// Lands exactly on the goal instead of overshooting, which is why callers may compare the doubles
// with ==. The step must not be negative.
double Toward(double value, double goal, double step)
{
    if (std::fabs(goal - value) <= step) return goal;
    return value + (goal > value ? step : -step);
}

} // namespace

// The rows come first because the hooks are set through find results that are used unchecked.
void Cia402Drive::attach(SimDrive& drive)
{
    AddRows(drive, Cia402Objects());
    ObjectDictionary& od = drive.od();
    od.find(0x6040, 0)->onWrite = [this](OdEntry& e) {
        controlwordWritten(static_cast<uint16_t>(e.u32()));
        return 0u;
    };
    od.find(0x6041, 0)->onRead = [this](OdEntry& e) { e.setU32(statusword()); };
    // An unsupported mode is refused before modeWritten runs, so the drive state stays untouched
    // when the SDO server restores the old value.
    od.find(0x6060, 0)->onWrite = [this](OdEntry& e) {
        const int mode = e.i32();
        if (!ModeSupported(mode)) return Abort::ValueRange;
        modeWritten(mode);
        return 0u;
    };
    publish();
}

// A missing object reads as 0, which as a speed or rate means no movement.
int32_t Cia402Drive::od32(uint32_t index, int sub) const
{
    OdEntry* e = drive().od().find(index, sub);
    return e ? e->i32() : 0;
}

uint16_t Cia402Drive::statusword() const
{
    // An enabled drive at rest in mode 1 builds 27h + 200h + 10h + 400h = 637h; after power-on,
    // switched off, it is 640h.
    uint16_t sw = StateBits(state_) | 0x200; // remote
    if (state_ == State::ReadyToSwitchOn || state_ == State::SwitchedOn || state_ == State::OperationEnabled ||
        state_ == State::QuickStopActive)
        sw |= 0x10; // voltage enabled
    // Outside Operation Enabled, and in modes without a case below, target reached simply means
    // standstill. A halted profile move has zero velocity but keeps moving_ set, so it does not
    // report reached.
    bool reached = !moving_ && vel_ == 0;
    bool bit12 = false;
    if (state_ == State::OperationEnabled) {
        switch (mode_) {
        case 1:
            bit12 = setPointAck_;
            break;
        case 3: {
            const double goal = halted() ? 0 : od32(0x60FF);
            reached = vel_ == goal;
            bit12 = vel_ == 0;
            break;
        }
        case 4:
            reached = torque_ == (halted() ? 0 : od32(0x6071));
            break;
        case 6:
            reached = !homingActive_;
            bit12 = homingAttained_;
            break;
        default: break;
        }
    }
    if (reached) sw |= 0x400;
    if (bit12) sw |= 0x1000;
    return sw;
}

// Motion ends at once, but Fault itself is entered by the next advance, so a client can see the
// fault reaction state in between.
void Cia402Drive::raiseFault()
{
    state_ = State::FaultReactionActive;
    stopMotion();
    publish();
}

void Cia402Drive::onReset()
{
    // A negative time makes the next tick count as zero elapsed time. The position is deliberately
    // not among the fields reset here: it survives.
    lastMs_ = -1;
    state_ = State::SwitchOnDisabled;
    cw_ = 0;
    mode_ = 0;
    torque_ = 0;
    stopMotion();
    homingAttained_ = false;
    setPointAck_ = false;
    ObjectDictionary& od = drive().od();
    od.set(0x6040, 0, 0);
    od.set(0x6060, 0, 0);
    od.set(0x6061, 0, 0);
    publish();
}

// Bit 7 must be clear for any command, and bits above it and bits 4..6 are ignored, so 0Fh and 1Fh
// both enable operation. 06h is shutdown, 07h switch on, 02h quick stop and 00h disable voltage.
Cia402Drive::Command Cia402Drive::decode(uint16_t cw)
{
    if ((cw & 0x82) == 0x00) return Command::DisableVoltage;
    if ((cw & 0x86) == 0x02) return Command::QuickStop;
    if ((cw & 0x87) == 0x06) return Command::Shutdown;
    if ((cw & 0x8F) == 0x07) return Command::SwitchOn;
    if ((cw & 0x8F) == 0x0F) return Command::EnableOperation;
    return Command::None;
}

// Each write makes at most one transition, and a command that does not fit the state is ignored.
// Ready To Switch On accepts enable directly, so 06h then 0Fh is enough to enable the drive.
void Cia402Drive::applyCommand(Command c)
{
    using S = State;
    const S before = state_;
    switch (state_) {
    case S::SwitchOnDisabled:
        if (c == Command::Shutdown) state_ = S::ReadyToSwitchOn;
        break;
    case S::ReadyToSwitchOn:
        if (c == Command::SwitchOn) state_ = S::SwitchedOn;
        else if (c == Command::EnableOperation) state_ = S::OperationEnabled;
        else if (c == Command::DisableVoltage || c == Command::QuickStop) state_ = S::SwitchOnDisabled;
        break;
    case S::SwitchedOn:
        if (c == Command::EnableOperation) state_ = S::OperationEnabled;
        else if (c == Command::Shutdown) state_ = S::ReadyToSwitchOn;
        else if (c == Command::DisableVoltage || c == Command::QuickStop) state_ = S::SwitchOnDisabled;
        break;
    case S::OperationEnabled:
        if (c == Command::SwitchOn) state_ = S::SwitchedOn;
        else if (c == Command::Shutdown) state_ = S::ReadyToSwitchOn;
        else if (c == Command::DisableVoltage) state_ = S::SwitchOnDisabled;
        else if (c == Command::QuickStop) state_ = S::QuickStopActive;
        break;
    case S::QuickStopActive:
        if (c == Command::EnableOperation) state_ = S::OperationEnabled;
        else if (c == Command::DisableVoltage) state_ = S::SwitchOnDisabled;
        break;
    default: break;
    }
    // Leaving operation: the motion ends (a quick stop decelerates in the ticker).
    if (before == S::OperationEnabled && state_ != S::OperationEnabled && state_ != S::QuickStopActive) stopMotion();
    if (state_ == S::SwitchOnDisabled && before == S::QuickStopActive) stopMotion();
}

void Cia402Drive::controlwordWritten(uint16_t cw)
{
    const uint16_t prev = cw_;
    cw_ = cw;
    const bool rising4 = !(prev & 0x10) && (cw & 0x10);
    const bool falling4 = (prev & 0x10) && !(cw & 0x10);
    // Only a rising bit 7 in Fault resets. If 80h was already written during the fault reaction,
    // the bit must go low and high again.
    if (state_ == State::Fault || state_ == State::FaultReactionActive) {
        if (state_ == State::Fault && !(prev & 0x80) && (cw & 0x80)) state_ = State::SwitchOnDisabled; // fault reset
    } else {
        applyCommand(decode(cw));
    }
    // Tested after the transition, so a single write of 1Fh can enable the drive and start a move
    // or homing.
    if (state_ == State::OperationEnabled) {
        if (mode_ == 1) {
            if (rising4) newSetPoint();
            // The acknowledge lasts until the client lowers bit 4, which it must do before the
            // next rising edge can give a new set-point.
            if (!(cw & 0x10)) setPointAck_ = false;
        } else if (mode_ == 6) {
            if (rising4) {
                homingAttained_ = false;
                if (od32(0x6098) == 35 || od32(0x6098) == 37) {
                    // the current position is the home position
                    pos_ = od32(0x607C);
                    homingAttained_ = true;
                    homingActive_ = false;
                } else {
                    homingActive_ = true;
                }
            } else if (falling4 && homingActive_) {
                homingActive_ = false; // interrupted
                vel_ = 0;
            }
        }
    }
    publish();
}

void Cia402Drive::newSetPoint()
{
    double goal = od32(0x607A);
    // A relative move adds to the target of the move under way, not to the present position: at
    // 400 on the way to 1000, 500 more gives 1500.
    if (cw_ & 0x40) goal += moving_ ? target_ : pos_; // relative
    setPointAck_ = true;
    // Without bit 5 the new goal waits in a single slot, where a later one overwrites it. With bit
    // 5 it takes over at once and drops the waiting goal.
    if (moving_ && !(cw_ & 0x20)) {
        // finish the move under way first
        queued_ = true;
        queuedTarget_ = goal;
        return;
    }
    target_ = goal;
    moving_ = true;
    queued_ = false;
}

void Cia402Drive::modeWritten(int mode)
{
    // Writing the current mode again leaves a running move alone.
    if (mode != mode_) {
        stopMotion();
        homingAttained_ = false;
        setPointAck_ = false;
    }
    mode_ = mode;
    // The mask keeps the display to one byte: -4 is stored as FCh.
    drive().od().set(0x6061, 0, static_cast<uint32_t>(mode) & 0xFF);
    publish();
}

void Cia402Drive::stopMotion()
{
    moving_ = false;
    queued_ = false;
    homingActive_ = false;
    vel_ = 0;
}

void Cia402Drive::advance(double nowMs)
{
    // Milliseconds become seconds because speeds and rates are per second.
    const double dt = lastMs_ < 0 ? 0 : (nowMs - lastMs_) / 1000.0;
    lastMs_ = nowMs;
    // Handled before the zero-time exit, so even the first tick completes the fault reaction.
    if (state_ == State::FaultReactionActive) {
        state_ = State::Fault;
        stopMotion();
    }
    if (dt <= 0) {
        publish();
        return;
    }
    // At the default 1000000 steps/s^2 a 1 ms tick removes 1000 steps/s, so 10000 steps/s takes
    // ten ticks. The state remains after standstill until a controlword changes it.
    if (state_ == State::QuickStopActive) {
        vel_ = Toward(vel_, 0, od32(0x6085) * dt);
        pos_ += vel_ * dt;
        moving_ = false;
    } else if (state_ == State::OperationEnabled) {
        switch (mode_) {
        case 1:
            // Halt keeps the target and moving_, so clearing the bit resumes the move.
            if (moving_ && halted()) {
                vel_ = 0;
            } else if (moving_) {
                const double speed = std::fabs(static_cast<double>(od32(0x6081)));
                // Profile moves have no ramps. At 10000 steps/s and 1 ms ticks, a target 25 steps
                // away is reached in steps of 10, 10 and 5.
                const double next = Toward(pos_, target_, speed * dt);
                vel_ = target_ > pos_ ? speed : -speed;
                pos_ = next;
                if (pos_ == target_) {
                    vel_ = 0;
                    moving_ = false;
                    // moving_ is set again before publish, so target reached does not appear
                    // between two queued moves.
                    if (queued_) {
                        queued_ = false;
                        target_ = queuedTarget_;
                        moving_ = true;
                    }
                }
            }
            break;
        case 3: {
            const double goal = halted() ? 0 : od32(0x60FF);
            // Going from 500 to 1000 uses the acceleration 6083h, from 1000 to 500 the
            // deceleration 6084h.
            const bool speedingUp = std::fabs(goal) > std::fabs(vel_) && (goal >= 0) == (vel_ >= 0);
            const double rate = std::fabs(static_cast<double>(od32(speedingUp ? 0x6083 : 0x6084)));
            vel_ = Toward(vel_, goal, rate * dt);
            pos_ += vel_ * dt;
            break;
        }
        case 4:
            torque_ = halted() ? 0 : od32(0x6071);
            break;
        case 6:
            // Homing runs to internal position 0, which is then renamed to the home offset. Halt
            // only pauses it, since homingActive_ stays set.
            if (homingActive_ && !halted()) {
                const double speed = std::fabs(static_cast<double>(od32(0x6099, 1)));
                const double home = 0;
                vel_ = home > pos_ ? speed : -speed;
                pos_ = Toward(pos_, home, speed * dt);
                if (pos_ == home) {
                    pos_ = od32(0x607C);
                    vel_ = 0;
                    homingActive_ = false;
                    homingAttained_ = true;
                }
            } else {
                vel_ = 0;
            }
            break;
        default: break;
        }
    } else {
        vel_ = 0;
    }
    publish();
}

void Cia402Drive::publish()
{
    ObjectDictionary& od = drive().od();
    // Rounds to whole steps and keeps the sign as two's complement: -5 becomes FFFFFFFBh.
    const auto asU32 = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v))); };
    od.set(0x6041, 0, statusword());
    od.set(0x6064, 0, asU32(pos_));
    od.set(0x6062, 0, asU32(moving_ ? target_ : pos_));
    od.set(0x606C, 0, asU32(vel_));
    od.set(0x6077, 0, static_cast<uint32_t>(torque_) & 0xFFFF);
    uint32_t motion = 0x00; // move idle
    if (state_ == State::OperationEnabled || state_ == State::QuickStopActive) {
        // In mode 3 zero velocity is tested first, so standing still with a target of 0 gives 10h
        // rather than 1Fh.
        if (mode_ == 1 || mode_ == 6) motion = (moving_ || homingActive_) ? 0x06 : 0x00;
        else if (mode_ == 3) motion = vel_ == 0 ? 0x10 : (vel_ == od32(0x60FF) ? 0x1F : 0x16);
        else if (mode_ == 4) motion = torque_ != 0 ? 0x36 : 0x30;
    }
    od.set(0x5246, 0, motion);
}

} // namespace sim
