#pragma once
// The Lattice indexer registers window: the FPGA's velocity generator and position indexer, its
// flag and mask registers and the microcontroller's interrupt-controller registers for IRQ2,
// with their flag names, scaled velocities and the indexer's position differences.
#include <QLineEdit>

#include "app/indexgrid.h"
#include "app/vform.h"

class Form28 : public VForm {
    Q_OBJECT
public:
    explicit Form28(Vantor& app);

    IndexGrid* grid = nullptr;
    QLineEdit* Text28_IdxPos_to_IdxPot;
    QLineEdit* Text28_IdxPos_to_IdxEnt;

    void refresh() override { RefreshLatticeIndexerWindow(); }
    void RefreshLatticeIndexerWindow();

    // The window's rows are numbered from 2; grid row i is row k = i + 2.
    static constexpr int kFirstRow = 2;
    QLineEdit* TextOfIndex(int k) const { return grid->TextOfIndex[k - kFirstRow]; }
    QLabel* LabelOfIdx(int k) const { return grid->LabelOfIdx[k - kFirstRow]; }

private:
    void rowAction(const GridRow& row);
    void decode(const GridRow& row, double value);
    // Every text the row's caption can show: its own, or the widest its decoder gives.
    QStringList widestCaptions(int k) const;

    // This turn's indexer positions (0 until their rows are decoded in the turn).
    double idxEnt_ = 0, idxPot_ = 0, idxPos_ = 0;
};
