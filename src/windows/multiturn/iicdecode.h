#pragma once
// The microcontroller's IIC controller and port registers in words: each decoded register's
// bits as text, and the looks of the window's indicator labels.
#include <cstdint>
#include <optional>
#include <QString>

#include "app/decode.h"

namespace iic {
constexpr uint32_t ICCR1 = 0x88320, ICCR2 = 0x88321, ICMR1 = 0x88322, ICMR2 = 0x88323, ICMR3 = 0x88324,
                   ICFER = 0x88325, ICSR2 = 0x88329, ICBRL = 0x88330, ICBRH = 0x88331, Port2PORT = 0x8C042;
// ICSR2's text starts in this column of its caption, past the names of the other rows.
constexpr int kStatusColumn = 25;
} // namespace iic

// The text of a decoded register (its low eight bits), or none for a register without one.
std::optional<QString> IicRegisterText(uint32_t address, uint32_t value);

// The data line as ICCR1's SDA output (bit 2) and input (bit 0) show it.
StatusLook IicDataLine(uint32_t iccr1);
