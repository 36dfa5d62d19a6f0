#include "windows/multiturn/nvmrows.h"

#include <QGridLayout>

#include "app/nvmrecords.h"
#include "link/silence.h"

namespace {
const char* const kLegend = "White = Blank, \r\nGrey  = Bad Checksum and NOT Blank\r\nGreen = Good Checksum and NOT Blank";
} // namespace

int NvmRecordRows::build(QWidget* parent, QGridLayout* g, int r, std::span<const NvmRowText, kRows> rows)
{
    const auto named = [](QWidget* w, const char* name, int index) {
        w->setObjectName(QString::fromLatin1(name));
        w->setProperty("Index", index);
    };
    for (int k = 0; k < kRows; ++k, ++r) {
        LabelIdx[k] = new QLabel(QString::fromLatin1(rows[k].address), parent);
        Label1[k] = new QLabel(QString::fromLatin1(rows[k].name), parent);
        LabelOfIdx[k] = new QLabel(QStringLiteral("h"), parent);
        TextFlash1[k] = new QLineEdit(parent);
        TextFlash2[k] = new QLineEdit(parent);
        TextCurrentValue[k] = new QLineEdit(parent);
        named(LabelIdx[k], "LabelIdx", k);
        named(Label1[k], "Label1", k);
        named(LabelOfIdx[k], "LabelOfIdx", k);
        named(TextFlash1[k], "TextFlash1", k);
        named(TextFlash2[k], "TextFlash2", k);
        named(TextCurrentValue[k], "TextCurrentValue", k);
        for (QLineEdit* e : {TextFlash1[k], TextFlash2[k]})
            e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000 0000 0000 0000")) + 16);
        TextCurrentValue[k]->setMinimumWidth(
            TextCurrentValue[k]->fontMetrics().horizontalAdvance(QStringLiteral("0007D000 =Default =Nvm")) + 16);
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

bool NvmRecordRows::readRecord(const RegisterWindow& memory, int k, int side, uint32_t address, SilenceWatch& watch)
{
    const NvmRecord rec = ReadNvmRecord(memory, address, &watch);
    if (watch.silent()) return false;
    QLineEdit* cell = side == 1 ? TextFlash1[k] : TextFlash2[k];
    PaintRecordState(cell, rec.state);
    cell->setText(rec.text);
    return rec.state == 0;
}
