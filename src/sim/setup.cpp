#include "sim/setup.h"

#include "sim/grid_objects.h"
#include "sim/simdrive.h"

namespace sim {
void SetUpStandardDrive(SimDrive& drive)
{
    InstallGridObjects(drive);
}
} // namespace sim
