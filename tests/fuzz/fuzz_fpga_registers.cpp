// The FPGA register values a drive reports, fed to the Lattice window's decoders and to the
// lead/lag computations: any register and value gives a text or none, the map zero cross stays
// within its folds, and the lead/lag results stay finite for any calibration value the drive holds.
#include <cmath>

#include "fuzzing.h"

#include "link/format.h"
#include "link/valuehelpers.h"
#include "windows/hardware/form26.h"
#include "windows/hardware/hybriddecode.h"
#include "windows/hardware/leadlag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint32_t reg = in.byte();
    const uint32_t value = in.u32();
    if (const auto text = LatticeRegisterText(reg, value)) FUZZ_CHECK(text->size() < 200);
    const double w = MapZeroCross(value & 0xFFFF);
    FUZZ_CHECK(w >= 43.84 && w <= 135); // folded up into the window; at most 160 taken off 295

    LeadLagState s;
    s.EncMapValue = in.byte();
    s.CommutationQuadrant = static_cast<int>((in.byte() & 0x30) >> 4);
    s.MtrLLPolarityInverted = in.byte() & 1;
    const double microsteps = StepResolutionFromCode(in.byte() & 0x1F); // 0 for codes without one
    // The calibration text as the window shows object 5161h.
    const QString calibration = vb::Format(in.u32() / 100.0, QStringLiteral("###.00"));
    LeadLagMeasured(s, in.u32(), calibration, microsteps);
    const SyncResult r = LeadLagStator(s, in.byte(), microsteps, in.byte() & 1);
    FUZZ_CHECK(std::isfinite(s.MotorLeadLagEncCnts) && std::isfinite(r.idealReg));
    return 0;
}
