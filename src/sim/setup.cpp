#include "sim/setup.h"

#include "sim/cia402.h"
#include "sim/simdrive.h"

namespace sim {
void SetUpStandardDrive(SimDrive& drive)
{
    InstallCia402(drive);
}
} // namespace sim
