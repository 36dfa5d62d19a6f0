#pragma once
// Texts of the hybrid control logic's registers, as the hybrid registers window shows them behind
// a row's description.
#include <cstdint>
#include <optional>
#include <QString>

// The decoded text of a register's value; none for a register that is not decoded.
std::optional<QString> HybridRegisterText(uint32_t reg, uint32_t value);
