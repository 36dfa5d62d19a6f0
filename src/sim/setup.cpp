#include "sim/setup.h"

#include "sim/boot/bootloader.h"
#include "sim/cia402.h"
#include "sim/grid_objects.h"
#include "sim/simdrive.h"

namespace sim {
void SetUpStandardDrive(SimDrive& drive)
{
    InstallCia402(drive);
    InstallGridObjects(drive);
    InstallBootLoader(drive);
}
} // namespace sim
