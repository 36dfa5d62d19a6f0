/*
 * Builds and fills the grid of NVM record rows. build creates the widgets and stores them by row
 * number; headColumns and readRecord use those stored pointers, so build must run first. Each
 * readRecord call then fills one cell, on one side of one row.
 */
#include "windows/multiturn/nvmrows.h"

#include <QGridLayout>

#include "app/layoutkit.h"
#include "app/nvmrecords.h"
#include "link/silence.h"

namespace {
const char* const kLegend = "White = Blank, \r\nGrey  = Bad Checksum and NOT Blank\r\nGreen = Good Checksum and NOT Blank";
} // namespace

// Takes one layout row per record and one for the legend: from row 2, the records fill 2 to 11,
// the legend 12, and 13 is returned.
int NvmRecordRows::build(QWidget* parent, QGridLayout* g, int r, std::span<const NvmRowText, kRows> rows)
{
    for (int k = 0; k < kRows; ++k, ++r) {
        const NvmRowWidgets w = MakeNvmRow(parent, k, rows[k].address, rows[k].name, "0007D000 =Default =Nvm");
        LabelIdx[k] = w.address;
        Label1[k] = w.name;
        TextFlash1[k] = w.side1;
        TextFlash2[k] = w.side2;
        TextCurrentValue[k] = w.value;
        LabelOfIdx[k] = new QLabel(QStringLiteral("h"), parent);
        LabelOfIdx[k]->setObjectName(QStringLiteral("LabelOfIdx"));
        LabelOfIdx[k]->setProperty("Index", k);
        g->addWidget(LabelIdx[k], r, 0);
        g->addWidget(LabelOfIdx[k], r, 1);
        g->addWidget(Label1[k], r, 2);
        g->addWidget(TextFlash1[k], r, 3);
        g->addWidget(TextFlash2[k], r, 4);
        g->addWidget(TextCurrentValue[k], r, 5);
    }
    Label1[kRowDesignate]->setToolTip(QStringLiteral("Note, Sector2 is Dominant Active"));
    legend = new QPlainTextEdit(QString::fromLatin1(kLegend), parent);
    legend->setObjectName(QStringLiteral("TextLegend"));
    legend->setReadOnly(true);
    legend->setFixedHeight(legend->fontMetrics().lineSpacing() * 4 + 8);
    g->addWidget(legend, r++, 3, 1, 2);
    return r;
}

void NvmRecordRows::headColumns(QWidget* address, QWidget* side1, QWidget* side2, QWidget* value) const
{
    using layoutkit::Side;
    layoutkit::Pair(address, LabelIdx[0], Side::Above);
    layoutkit::Pair(side1, TextFlash1[0], Side::Above);
    layoutkit::Pair(side2, TextFlash2[0], Side::Above);
    layoutkit::Pair(value, TextCurrentValue[0], Side::Above);
}

// A false result means either a record that is not blank or a silent node, so the caller must ask
// the watch before relying on it. Any side other than 1 goes to the second cell.
bool NvmRecordRows::readRecord(const RegisterWindow& memory, int k, int side, uint32_t address, SilenceWatch& watch)
{
    const NvmRecord rec = ReadNvmRecord(memory, address, &watch);
    // Checked after the read, because the node can fall silent during it and the record would then
    // be no real reading.
    if (watch.silent()) return false;
    QLineEdit* cell = side == 1 ? TextFlash1[k] : TextFlash2[k];
    PaintRecordState(cell, rec.state);
    cell->setText(rec.text);
    return rec.state == 0;
}
