#pragma once
// The CAN registers window: the CAN controller inside the motor-controller chip (set-up and
// status, seven acceptance filters, three transmit and two receive buffers) in the data space,
// with the identifier of every filter and buffer decoded into a box of its own.
#include <array>
#include <cstdint>
#include <span>
#include <QLineEdit>

#include "app/indexgrid.h"
#include "app/vform.h"

class Form32 : public VForm {
    Q_OBJECT
public:
    explicit Form32(Vantor& app);

    IndexGrid* grid = nullptr;
    // Identifiers: 0..6 the filters, 7..9 the transmit buffers, 10 and 11 the receive buffers.
    std::array<QLineEdit*, 12> TextNodeId{};

    void refresh() override { RefreshCanRegistersWindow(); }
    void RefreshCanRegistersWindow();

    // The window's rows, made from the controller's layout.
    static std::span<const GridRowDef> Rows();

private:
    void decode(const GridRow& row, double value);
    // The identifier of the filter code or buffer identifier decoded last in this pass; it
    // carries a filter's code to its mask row and a buffer's identifier to its other rows.
    uint32_t passId_ = 0;
};

// The identifier word of a filter or buffer register: bits 18..28 become the 11-bit identifier,
// bit 30 (a remote frame) becomes bit 12.
uint32_t CanRegisterId(uint32_t value);
