#include "sim/setup.h"

#include "sim/boot/bootloader.h"
#include "sim/boot/probe.h"
#include "sim/chips/chipregisters.h"
#include "sim/cia301/pdo.h"
#include "sim/cia402/cia402.h"
#include "sim/ds301/errors.h"
#include "sim/factory/identity.h"
#include "sim/fpga/lattice.h"
#include "sim/lss/lssslave.h"
#include "sim/motion/objects.h"
#include "sim/memory/registermemory.h"
#include "sim/multiturn/pvl.h"
#include "sim/multiturn/pmx.h"
#include "sim/node/simdrive.h"
#include "sim/nvm/image.h"
#include "sim/nvm/store.h"
#include "sim/reset/unitreset.h"
#include "sim/objects/manufacturer.h"
#include "sim/positioner/positioner.h"
#include "sim/hardware/functions.h"
#include "sim/simbus.h"

#include <QtGlobal>
#include <algorithm>

namespace sim {
void SetUpStandardDrive(SimDrive& drive)
{
    drive.add<Cia402Drive>();
    drive.add<TransmitPdos>();
    drive.add<RegisterMemory>();
    AddRows(drive, ManufacturerObjects());
    AddRows(drive, MotionObjects());
    drive.add<BootProbeAnswer>(); // before the loader: it watches the loader's frames
    drive.add<BootLoader>(); // after the objects: it hooks the command object 5300h
    drive.add<ParameterStore>();
    drive.add<UnitReset>(); // after the boot loader: a reset into the loader is the loader's
    drive.add<PvlSensor>();
    drive.add<HardwareFunctions>(); // after the sensor: the charger widens 5519h's first sub-indices
    drive.add<LatticeFpga>(); // after the register memory: its registers live in the memory space
    drive.add<ErrorHistory>(); // after the sensor: adds sub 2 to its 5164h
    drive.add<FactoryIdentity>(); // after the objects it extends (5001h, the texts of the sensor area)
    drive.add<LssSlave>();
    drive.add<NvmImage>(); // after the objects its records are taken from
    drive.add<ChipRegisters>(); // after the register memory: its registers live there
    drive.add<PmxSensor>();
    drive.add<PvlFlow>();
}

void SetUpReverseTestNode(SimDrive& drive)
{
    drive.add<Positioner>();
}

void SetUpSimulatedBus(SimBus& bus, std::optional<UnitModel> model, InputAlarm& alarm)
{
    SimDrive& drive = bus.addDrive(0x41);
    SetUpStandardDrive(drive);
    if (model) ApplyPreset(drive, *model);
    else FitBootLoader(drive, UnitModel::ZRK_Open_Loop); // the standard drive's firmware is a ZRK open-loop one
    SetUpReverseTestNode(bus.addDrive(2));
    // For checks of the running program: every reply takes this long, as on a busy bus or a slow
    // drive, so that bus work lasts long enough for the user's input to arrive in the middle of it.
    bus.replyDelayMs = std::max(0, qEnvironmentVariableIntValue("VANTOR_SIM_REPLY_DELAY_MS"));
    // A reply comes once the request and the reply have crossed the wire, and not before, so the
    // program's loops run at the bus's pace and rest in the event loop until each reply is there,
    // as on a real bus.
    bus.wireModel = true;
    bus.setInputAlarm(&alarm);
}
} // namespace sim
