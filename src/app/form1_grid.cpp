// The main window's index grid.
#include <QGroupBox>
#include <QVBoxLayout>

#include "app/cia402_commands.h"
#include "app/form1.h"
#include "app/indexgrid.h"

namespace {
// Rows of the main window's grid (data). Rows 16 and 17 start with their cells hidden; rows 15,
// 18 and 19 are shown or hidden by the unit type.
const GridRowDef kMainGridRows[21] = {
    {"Idx60FFh.0", "S4", "d", "RWR", "0", "Idx60FF<==Enter Velocity"},
    {"Idx6064h.0", "S4", "d Position", "ROR"},
    {"Idx606Ch.0", "S4", "d Velocity", "ROR"},
    {"Idx6081h.0", "U4", "d Vm", "RWR", "0", "Vmax steps/sec"},
    {"Idx6082h.0", "U4", "d Vi", "RWR", "0", "Vinitial steps/sec "},
    {"Idx6083h.0", "U4", "d Accl", "RWR", "0", "Accel in steps/sec^2"},
    {"Idx2204h.0", "U1", "d %Run Current", "RWR", "0", "Run Current in % (0 to 100)"},
    {"Idx2205h.0", "U1", "d %Hold Current", "RWR", "0", "Hold Current in % (0 to 100)"},
    {"Idx6040h.0", "U2", "h ,,,,,,,Halt; Fault,Rel,Imed,New; eo,~gs,ev,so", "RWR", "------"},
    {"Idx5300h.0", "U2", "d", "RWR", "Idx5300h", "Click Upgrade to Activate Upgrade Window."},
    {"Idx607Ah.0", "S4", "d", "RWR", "0", "Idx607A<==Enter Position"},
    {"Idx6084h.0", "U4", "d Decl", "RWR", "0", "Decel in steps/sec^2"},
    {"Idx6085h.0", "U4", "d QuickDecl", "RWR", "0", "QuickDecel in steps/sec^2"},
    {"Idx5231h.0", "S4", "d Encoder Cnts", "ROR"},
    {"Idx6062h.0", "S4", "d Pos_Demand", "ROR"},
    {"Idx6071h.0", "S2", "d", "RWR", "0", "Idx6071<==Enter Torque -1000 to 1000"},
    {"Idx2040h.0", "U1", "d Rd", "RWR", "0", nullptr, true},
    {"Idx2041h.0", "U2", "d Msel", "RWR", "0", nullptr, true},
    {"Idx2206h.1", "U1", "d %Boost Current", "RWR", "0", "Burst Current in % (1 to 120+)"},
    {"Idx2206h.2", "U2", "d Boost Time ms", "RWR", "0", "Burst Time in ms (0=off)"},
    {"Idx607Ch.0", "S4", "d", "RWR"},
};

// Target rows: an entry starts a move of its kind on this turn rather than a plain write (data).
struct MoveRow {
    int row;
    MoveKind kind;
};
const MoveRow kMoveRows[] = {{10, MoveKind::Position}, {0, MoveKind::Velocity}, {15, MoveKind::Torque}};
} // namespace

void Form1::buildGrid()
{
    auto* box = new QGroupBox;
    GridOptions options;
    options.subIndex = SubIndexForm::OneDecimal;
    options.colourStep = true;
    options.visibleRowsOnly = true;
    grid = new IndexGrid(app(), kMainGridRows, options, box);
    for (int k = 0; k < 21; ++k) {
        LabelIdx[k] = grid->LabelIdx[k];
        LabelOfIdx[k] = grid->LabelOfIdx[k];
        TextOfIndex[k] = grid->TextOfIndex[k];
    }
    grid->takeEntry = [this](const GridRow& r, double value) {
        for (const MoveRow& m : kMoveRows)
            if (m.row == r.k) {
                // The low four bytes, as a write of the row would send them.
                RequestMove402(app(), m.kind, static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value))));
                return true;
            }
        return false;
    };
    grid->rowRead = [this](const GridRow& r, double value) {
        if (r.index == 0x606C) AddVelocitySample(app(), value);
    };
    leftColumn->addWidget(box);
    OnClick(Label8glbUnitType, [this] { Label8glbUnitType_Click(); });
}

void Form1::refreshGrid() { grid->pass(); }
