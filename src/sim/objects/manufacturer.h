#pragma once
// Manufacturer objects of the drive that no behaviour owns: factory identity and plain settings
// and live values the windows poll.
#include <span>

#include "sim/objects/od.h"

namespace sim {
std::span<const ObjectRow> ManufacturerObjects();
} // namespace sim
