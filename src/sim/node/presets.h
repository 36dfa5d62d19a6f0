#pragma once
// Unit models the simulated drive can pose as: each sets the firmware version text (100Ah), the
// factory option word (5001h.1) and the boot loader that a real unit of that model has.
#include <cstdint>
#include <span>

namespace sim {

class SimDrive;

enum class UnitModel { ZRK_Closed_Loop, ZRK_Open_Loop, WPL, Hybrid, Torvex, OldV5 };

struct UnitPreset {
    UnitModel model;
    const char* name;
    const char* key;      // the name the program's --sim-unit option takes
    const char* version;  // 100Ah
    uint32_t options;     // 5001h.1
    int loaderMajor;      // the boot loader's "::c" major version: 4 Torvex and Hybrid, 6 ZRK, 8 WPL
    char loaderConfig;    // its "::o" configuration character: bit 0 set for a Torvex unit
};

std::span<const UnitPreset> UnitPresets();
const UnitPreset& PresetOf(UnitModel model);
// Makes the drive report the model's version text and option word, and its boot loader answer
// as the model's does.
void ApplyPreset(SimDrive& drive, UnitModel model);
// The boot loader alone: how it answers "::c" and "::o" on a unit of the model.
void FitBootLoader(SimDrive& drive, UnitModel model);

} // namespace sim
