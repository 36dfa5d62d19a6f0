/*
 * Looks a unit model up in one table and writes that row's values into a drive. ApplyPreset sets
 * the dictionary values first and ends with FitBootLoader, which can also be called alone.
 */
#include "sim/node/presets.h"

#include "sim/boot/bootloader.h"
#include "sim/motion/objects.h"
#include "sim/node/simdrive.h"
#include "sim/nvm/image.h"

namespace sim {

namespace {
const UnitPreset kPresets[] = {
    {UnitModel::ZRK_Closed_Loop, "ZRK23 closed loop", "zrk-closed-loop", "V7.23.4", 0x00FFFFFF, 6, '1'},
    {UnitModel::ZRK_Open_Loop, "ZRK23 open loop", "zrk-open-loop", "V6.31.2", 0x00FFFFFB, 6, '1'},
    {UnitModel::WPL, "WPL", "wpl", "V9.04.1", 0x00FFFFEF, 8, '1'},
    {UnitModel::Hybrid, "Hybrid", "hybrid", "V5.55", 0x00000088, 4, '0'},
    {UnitModel::Torvex, "Torvex", "torvex", "V5.55", 0x00000188, 4, '1'},
    {UnitModel::OldV5, "old V5 firmware", "old-v5", "V5.27", 0x00000000, 4, '0'},
};
} // namespace

std::span<const UnitPreset> UnitPresets() { return kPresets; }

const UnitPreset& PresetOf(UnitModel model)
{
    for (const UnitPreset& p : kPresets)
        if (p.model == model) return p;
    // A model without a row gets the first one, so the returned reference is valid for any
    // argument.
    return kPresets[0];
}

void ApplyPreset(SimDrive& drive, UnitModel model)
{
    const UnitPreset& p = PresetOf(model);
    drive.setVersion(p.version);
    drive.od().set(0x5001, 1, p.options);
    SizeReactionCodes(drive, model == UnitModel::ZRK_Closed_Loop || model == UnitModel::ZRK_Open_Loop || model == UnitModel::WPL);
    ExposeNvmViewOf(drive, model);
    FitBootLoader(drive, model);
}

void FitBootLoader(SimDrive& drive, UnitModel model)
{
    BootLoader* loader = FindBootLoader(drive);
    // A drive without a boot loader is left as it is. One added later keeps its own answers until
    // this is called again.
    if (!loader) return;
    const UnitPreset& p = PresetOf(model);
    loader->versionMajor = p.loaderMajor;
    loader->configChar = p.loaderConfig;
}

} // namespace sim
