#pragma once
// Lead/lag and commutation of the hybrid control: the lead/lag the control logic measures compared
// with the one expected from the rotor position (encoder map and calibration) and the stator
// field (stator table position and commutation quadrant). The values are program-wide: the
// hybrid registers window and the Lattice registers window both compute them and each shows what
// the window that decoded last left. They are never reset.
#include <cstdint>

class QString;

struct LeadLagState {
    double EncMapValue = 0;
    bool EncMapRead = false;     // EncMapValue has been set (its text is empty before)
    double EncMapMod80 = 0;
    double CalibrationValue = 0;
    double MotorLeadLagEncCnts = 0;
    int CommutationQuadrant = 0;
    bool MtrLLPolarityInverted = false;
    double CommutatingAtUsteps = 0;
    double RotorUsteps = 0;
    double SyncErrorEncCnts = 0;
};

// Register units of the measured lead/lag per encoder count, and microsteps per encoder count.
constexpr double kLeadLagPerEncCount = 25600.0;
constexpr double kUstepsPerEncCount = 12.8;

// The measured lead/lag register as a signed number: a 22-bit value whose bit 21 is its sign.
double MeasuredLeadLag(uint32_t raw);

// The stator-minus-rotor computation of one stator table read, as the windows show it.
struct SyncResult {
    double rotorMinusStator = 0; // microsteps
    double idealEncCnts = 0;     // ideal lead/lag, encoder counts
    double idealReg = 0;         // ideal lead/lag, register units
};

// Measured lead/lag read: `raw` is the register as read; takes the calibration text's value. The
// FPGA counts its lead/lag in the drive's microsteps per full step (`microstepsPerStep`; 0 is taken
// as 256, the hybrid logic's fixed resolution).
void LeadLagMeasured(LeadLagState& s, uint32_t raw, const QString& calibrationText, double microstepsPerStep = 256);
// Stator table position read (0..255): commutation point, rotor position, their difference, the
// ideal lead/lag and the sync error, from the quadrant and measured lead/lag of the same pass.
// The ideal register value is in units of `microstepsPerStep` as given (0, a resolution code
// without microsteps, makes it 0); `readPolarityInverted` negates the
// ideal lead/lag once more (the FPGA's step/direction read polarity).
SyncResult LeadLagStator(LeadLagState& s, double staTbl, double microstepsPerStep = 256,
                         bool readPolarityInverted = false);
// Microsteps per step as the lead/lag computations take it: 0 stands for 256.
inline double LeadLagMicrosteps(double microstepsPerStep) { return microstepsPerStep == 0 ? 256 : microstepsPerStep; }
