#include "sim/setup.h"

#include "sim/boot/bootloader.h"
#include "sim/cia301/pdo.h"
#include "sim/cia402/cia402.h"
#include "sim/node/simdrive.h"
#include "sim/objects/manufacturer.h"

namespace sim {
void SetUpStandardDrive(SimDrive& drive)
{
    drive.add<Cia402Drive>();
    drive.add<TransmitPdos>();
    AddRows(drive, ManufacturerObjects());
    drive.add<BootLoader>(); // after the objects: it hooks the command object 5300h
}
} // namespace sim
