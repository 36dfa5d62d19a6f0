#pragma once
// The communication objects every simulated node has from the start.
#include <span>

#include "sim/objects/od.h"

namespace sim {
std::span<const ObjectRow> CommunicationObjects();
std::span<const TextRow> CommunicationTexts();
} // namespace sim
