#include "sim/setup.h"

#include "sim/simdrive.h"

namespace sim {
void SetUpStandardDrive(SimDrive&) {}
} // namespace sim
