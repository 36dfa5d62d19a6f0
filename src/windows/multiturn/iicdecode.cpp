/*
 * Turns raw bytes of the IIC controller and port registers into caption text. IicRegisterText cuts
 * the value to one byte and picks a path by address: a walk through one of the bit tables, several
 * tables joined in a row, or a text worked out from numbers, as in Icmr1 and the two bit rate
 * registers. The tables are constant and nothing is kept between calls, so the order of calls does
 * not matter. IicDataLine stands apart: it needs just two bits of ICCR1 and gives a short text
 * with a colour.
 */
#include "windows/multiturn/iicdecode.h"

#include <span>

#include "app/colours.h"
#include "link/format.h"

namespace {

// Each table lists bit 7 first, as the finished text reads.
const BitText kIccr1[] = {
    {0x80, "Enabled,     ", "Enabled Not, "}, {0x40, "    In Reset, , ;", "Not In Reset, , ;"},
    {0x08, "SCLO=1, ", "SCLO=0, "},           {0x04, "SDAO=1, ", "SDAO=0, "},
    {0x02, "SCLI=1, ", "SCLI=0, "},           {0x01, "SDAI=1", "SDAI=0"},
};
// Bit 4 has no row. The last row has mask 0, so it tests no bit of the register.
const BitText kIccr2[] = {
    {0x80, "BBSY    , ", "BBSY Not, "},     {0x40, "Master, ", "Slave , "},
    {0x20, "TxMode, x; ", "RxMode, x; "},   {0x08, "x, StopReq, ", "x         , "},
    {0x04, "RestartReq, ", "x         , "}, {0x02, "StartReq, ", "x       , "},
    {0, " x"},
};
const BitText kIcmr2Clock[] = {{0x80, "SDA Out Delay Clk is IICclk, ", "SDA Out Delay Clk is IICclk / 2, "}};
// The compared field is the whole high nibble, so bit 7, which kIcmr2Clock already puts into
// words, also picks the delay row. No row stands for nibble 0. Example: 35h under mask F0h is 30h,
// which gives the 3 clock text.
const ValueText kIcmr2Delay[] = {
    {0xF0, "SDA Delay 13 or 14 Clks; ", 0xF0}, {0xE0, "SDA Delay 11 or 14 Clks; ", 0xF0},
    {0xD0, "SDA Delay 9 or 14 Clks; ", 0xF0},  {0xC0, "SDA Delay 7 or 14 Clks; ", 0xF0},
    {0xB0, "SDA Delay 5 or 14 Clks; ", 0xF0},  {0xA0, "SDA Delay 3 or 14 Clks; ", 0xF0},
    {0x90, "SDA Delay 1 or 14 Clks; ", 0xF0},  {0x80, "SDA No Delay; ", 0xF0},
    {0x70, "SDA Delay 7 Clks; ", 0xF0},        {0x60, "SDA Delay 6 Clks; ", 0xF0},
    {0x50, "SDA Delay 5 Clks; ", 0xF0},        {0x40, "SDA Delay 4 Clks; ", 0xF0},
    {0x30, "SDA Delay 3 Clks; ", 0xF0},        {0x20, "SDA Delay 2 Clks; ", 0xF0},
    {0x10, "SDA Delay 1 Clks; ", 0xF0},
};
const BitText kIcmr2Timeout[] = {
    {0x04, "Timeout En SCL high, ", "Timeout NOT En SCL high, "},
    {0x02, "Timeout En SCL low, ", "Timeout NOT En SCL low, "},
    {0x01, "Timeout detection 14bits", "Timeout detection 16bits"},
};
const BitText kIcmr3[] = {
    {0x80, "SMBus Selected (Error),         ", "IIC Selected,                   "},
    {0x40, "Wait ... between 9th and 1st clock,        ", "Wait NOT between 9th and 1st clock,        "},
    {0x20, "RDRF set on rising 8 clk,  ", "RDRF set on rising 9 clk,  "},
    {0x10, "ACKBT WrEn,    ", "ACKBT WP,      "},
    {0x08, "NACK to be sent as acknowledge,           ", "ACK  to be sent as acknowledge,           "},
    {0x04, "NACK Reception,   ", " ACK Reception,   "},
};
// A two-bit field compared under mask 3; the filter depth shown is the field plus one, so 2 reads
// as 3 clocks.
const ValueText kIcmr3Noise[] = {
    {0, "Noise Flt 1 IIC clk", 3}, {1, "Noise Flt 2 IIC clk", 3}, {2, "Noise Flt 3 IIC clk", 3},
    {3, "Noise Flt 4 IIC clk", 3},
};
// The line breaks inside the texts spread this register over five lines. Both texts of a row break
// at the same place, so the line count does not change with the value.
const BitText kIcfer[] = {
    {0x80, "SlopeCntrl,", "NoSlopeCntrl, "},
    {0x40, "\r\nSCL sync ckt used, ", "\r\nNo SCL sync ckt used, "},
    {0x20, "Noise filter Enabled, ", "No Noise Filter, "},
    {0x10, "\r\nTransfer is suspended during NACK, ", "\r\nTransfer is NOT suspended during NACK, "},
    {0x08, "\r\nSlave ArbLostDetectEnabled, ", "\r\nSlave ArbLostDetectDisabled, "},
    {0x04, "NACK Tx ArbLostDetectEnabled, ", "NACK Tx ArbLostDetectDisabled, "},
    {0x02, "\r\nMstrArbLostEnabled, ", "\r\nMstrArbLostDisabled, "},
    {0x01, "TimeoutEnabled", "TimeoutDisabled"},
};
// Both texts of a row are padded to the same 24 characters, except in the last row. Keep the
// widths equal when editing, or the later columns shift as bits change.
const BitText kIcsr2[] = {
    {0x80, "Tx Reg ICDRT Empty      ", "Tx Reg ICDRT Full       "},
    {0x40, ",Data Is NOT being Tx   ", ",Data Is     being Tx   "},
    {0x20, ",Rcv Reg ICDRR Full     ", ",Rcv Reg ICDRR Empty    "},
    {0x10, ",   NACK Detected       ", ",No NACK Detected       "},
    {0x08, ";   STOP Detected       ", ";No STOP Detected       "},
    {0x04, ",   START Detected      ", ",No START Detected      "},
    {0x02, ",Arbitation Lost        ", ",Arbitration Ok         "},
    {0x01, ",Timeout Detected", ",No Timeout Detected"},
};
const BitText kPort2[] = {{0x02, "Scl=1, ", "Scl=0, "}, {0x01, "Sda=1", "Sda=0"}};

// The divisor is two to the power of bits 6-4, from 1 to 128. Example: 35h has bit 7 clear, 3 in
// bits 6-4 and 5 in bits 2-0, so it reads NoWrToMST/TRS, PCLK / 8 and 6 bits to go.
QString Icmr1(uint32_t v)
{
    QString d = (v & 0x80) ? QStringLiteral("EnWrToMST/TRS, ") : QStringLiteral("NoWrToMST/TRS, ");
    const int n = static_cast<int>((v & 0x70) / 16);
    d += QStringLiteral("IrefClk = PCLK / ") + QString::number(1 << n) + QStringLiteral("\r\n");
    int c = static_cast<int>(v & 7) + 1;
    // The count is the field plus one except for field 0, which would otherwise show as 1.
    if (c == 1) c = 9; // 000b: nine bits to go
    d += QStringLiteral(";BitCountDown ") + vb::Format(c, QStringLiteral("#")) + QStringLiteral(" bits to go");
    return d;
}

} // namespace

std::optional<QString> IicRegisterText(uint32_t address, uint32_t value)
{
    const uint32_t v = value & 0xFF;
    switch (address) {
    case iic::ICCR1: return BitTexts(v, kIccr1);
    case iic::ICCR2: return BitTexts(v, kIccr2);
    case iic::ICMR1: return Icmr1(v);
    case iic::ICMR2:
        return BitTexts(v, kIcmr2Clock) + ValueTextOf(v, kIcmr2Delay) + BitTexts(v, kIcmr2Timeout);
    case iic::ICMR3: return BitTexts(v, kIcmr3) + ValueTextOf(v, kIcmr3Noise);
    case iic::ICFER: return BitTexts(v, kIcfer);
    case iic::ICSR2: return BitTexts(v, kIcsr2);
    // Just the low five bits are the rate, so E4h shows as 4; the same mask serves ICBRH.
    case iic::ICBRL: return QStringLiteral("BitRateLow-Level Reg is ") + QString::number(v & 0x1F);
    case iic::ICBRH: return QStringLiteral("BitRateHigh-Level Reg is ") + QString::number(v & 0x1F);
    case iic::Port2PORT: return BitTexts(v, kPort2);
    default: return std::nullopt;
    }
}

// Mask 5 leaves four cases. Output and input agree in 5 and 0, shown green. In 4 the output is
// high but the line reads low, and the default is left with 1 alone, output low while the line
// reads high; both disagreements are red.
StatusLook IicDataLine(uint32_t iccr1)
{
    switch (iccr1 & 5) {
    case 5: return {"SDA=1", colour::LightGreen};
    case 0: return {"SDA=0", colour::LightGreen};
    case 4: return {"SDA=0 Pvl", colour::LightRed};
    default: return {"SDA=0 Renesas", colour::LightRed};
    }
}
