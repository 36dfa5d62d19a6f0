/*
 * Computes measured and ideal lead/lag and their difference in a shared state. LeadLagMeasured
 * must run before LeadLagStator, which uses its encoder count, map remainder and calibration
 * value.
 */
#include "windows/hardware/leadlag.h"

#include <QString>

#include "link/format.h"
#include "link/textconv.h"

double MeasuredLeadLag(uint32_t raw)
{
    if (raw & (1u << 21)) raw |= 0xFF000000u;
    return static_cast<double>(static_cast<int32_t>(raw));
}

void LeadLagMeasured(LeadLagState& s, uint32_t raw, const QString& calibrationText, double microstepsPerStep)
{
    s.MotorLeadLagEncCnts = MeasuredLeadLag(raw) / kLeadLagPerEncCount * 256.0 / LeadLagMicrosteps(microstepsPerStep);
    s.EncMapMod80 = s.EncMapValue - 80.0 * vb::Int(s.EncMapValue / 80.0);
    s.CalibrationValue = vb::Val(calibrationText);
}

namespace {
// Brings a value into -511..512 when it lies within one turn (1024 microsteps) outside it.
double WrapOnce(double v)
{
    if (v < -511) v += 1024;
    // 600 becomes -424, but 2000 becomes 976 and stays outside.
    if (v > 512) v -= 1024;
    return v;
}
} // namespace

SyncResult LeadLagStator(LeadLagState& s, double v, double microstepsPerStep, bool readPolarityInverted)
{
    static constexpr double kQuadrantBase[] = {0, -256, 256, 512};
    s.CommutatingAtUsteps = kQuadrantBase[s.CommutationQuadrant & 3] - v;
    // 80 encoder counts of 12.8 microsteps make the 1024 of one turn, hence the remainder by 80.
    s.RotorUsteps = WrapOnce(kUstepsPerEncCount * (s.EncMapMod80 - s.CalibrationValue));
    SyncResult r;
    r.rotorMinusStator = WrapOnce(s.RotorUsteps - s.CommutatingAtUsteps);
    r.idealEncCnts = r.rotorMinusStator / kUstepsPerEncCount;
    // 25600 / 12.8 is 2000 register units a microstep at resolution 256.
    r.idealReg = r.rotorMinusStator * (kLeadLagPerEncCount / kUstepsPerEncCount) * microstepsPerStep / 256.0;
    if (s.MtrLLPolarityInverted) {
        r.idealEncCnts = -r.idealEncCnts;
        r.idealReg = -r.idealReg;
    }
    // Both inversions together cancel out.
    if (readPolarityInverted) {
        r.idealEncCnts = -r.idealEncCnts;
        r.idealReg = -r.idealReg;
    }
    s.SyncErrorEncCnts = s.MotorLeadLagEncCnts - r.idealEncCnts;
    return r;
}
