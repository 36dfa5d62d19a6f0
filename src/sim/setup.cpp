#include "sim/setup.h"

#include "sim/cia402.h"
#include "sim/grid_objects.h"
#include "sim/pdo/positioner.h"
#include "sim/pdo/synctpdo.h"
#include "sim/simdrive.h"

namespace sim {
void SetUpStandardDrive(SimDrive& drive)
{
    InstallCia402(drive);
    InstallGridObjects(drive);
    InstallSyncTpdo(drive);
}

void SetUpReverseTestNode(SimDrive& drive)
{
    InstallPositioner(drive);
}
} // namespace sim
