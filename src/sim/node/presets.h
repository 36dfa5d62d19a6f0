#pragma once
// Unit models the simulated drive can pose as: each sets the firmware version text (100Ah) and the
// factory option word (5001h.1) that a real unit of that model reports.
#include <cstdint>
#include <span>

namespace sim {

class SimDrive;

enum class UnitModel { ZRK_Closed_Loop, ZRK_Open_Loop, WPL, Hybrid, Torvex, OldV5 };

struct UnitPreset {
    UnitModel model;
    const char* name;
    const char* version;  // 100Ah
    uint32_t options;     // 5001h.1
};

std::span<const UnitPreset> UnitPresets();
const UnitPreset& PresetOf(UnitModel model);
// Makes the drive report the model's version text and option word.
void ApplyPreset(SimDrive& drive, UnitModel model);

} // namespace sim
