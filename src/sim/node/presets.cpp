#include "sim/node/presets.h"

#include "sim/motion/objects.h"
#include "sim/node/simdrive.h"
#include "sim/nvm/image.h"

namespace sim {

namespace {
const UnitPreset kPresets[] = {
    {UnitModel::ZRK_Closed_Loop, "ZRK23 closed loop", "V7.23.4", 0x00FFFFFF},
    {UnitModel::ZRK_Open_Loop, "ZRK23 open loop", "V6.31.2", 0x00FFFFFB},
    {UnitModel::WPL, "WPL", "V9.04.1", 0x00FFFFEF},
    {UnitModel::Hybrid, "Hybrid", "V5.55", 0x00000088},
    {UnitModel::Torvex, "Torvex", "V5.55", 0x00000188},
    {UnitModel::OldV5, "old V5 firmware", "V5.27", 0x00000000},
};
} // namespace

std::span<const UnitPreset> UnitPresets() { return kPresets; }

const UnitPreset& PresetOf(UnitModel model)
{
    for (const UnitPreset& p : kPresets)
        if (p.model == model) return p;
    return kPresets[0];
}

void ApplyPreset(SimDrive& drive, UnitModel model)
{
    const UnitPreset& p = PresetOf(model);
    drive.setVersion(p.version);
    drive.od().set(0x5001, 1, p.options);
    SizeReactionCodes(drive, model == UnitModel::ZRK_Closed_Loop || model == UnitModel::ZRK_Open_Loop || model == UnitModel::WPL);
    ExposeNvmViewOf(drive, model);
}

} // namespace sim
