#pragma once
// Texts of the hybrid control logic's registers and of the FPGA's registers, as the hybrid and
// the Lattice register windows show them behind a row's description.
#include <cstdint>
#include <optional>
#include <QString>

// The decoded text of a register's value; none for a register that is not decoded.
std::optional<QString> HybridRegisterText(uint32_t reg, uint32_t value);

// The decoded text of an FPGA register's value (register 00h..FFh); none for one not decoded.
std::optional<QString> LatticeRegisterText(uint32_t reg, uint32_t value);
// The FPGA registers whose description keeps its words up to the blank before " = ".
bool LatticeTextAfterBlank(uint32_t reg);
