#pragma once
// The objects of the drive's CiA 402 behaviour.
#include <span>

#include "sim/objects/od.h"

namespace sim {
std::span<const ObjectRow> Cia402Objects();
} // namespace sim
