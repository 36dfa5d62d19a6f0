#include "app/indexgrid.h"

#include <cmath>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QVariant>

#include "app/form1.h"
#include "app/indexsupport.h"
#include "app/vantor.h"
#include "app/vform.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

// --- cell tags -----------------------------------------------------------------------------------

namespace celltag {
QString access(const QString& tag) { return vb::Left(tag, 2); }
QChar state(const QString& tag) { return tag.size() >= 3 ? tag[2] : QChar(); }
void setState(QLineEdit* cell, QChar st) { SetTag(cell, access(Tag(cell)) + st); }
} // namespace celltag

// --- row access through SDO ------------------------------------------------------------------------

namespace {
class SdoRowAccess : public GridRowAccess {
public:
    explicit SdoRowAccess(Vantor& app) : app_(app) {}
    bool supported(const GridRow& r) override { return IsIndexSupported(app_.st, r.index, r.sub); }
    double read(const GridRow& r, bool& ok) override
    {
        const double v = app_.link.SdoReadIndex(r.index, r.sub, r.isSigned);
        ok = app_.link.SdoReadOk;
        return v;
    }
    void write(const GridRow& r, int64_t value) override { app_.link.SdoWriteIndex(r.index, r.sub, value, r.size, true); }

private:
    Vantor& app_;
};

int subIndexOf(const QString& address, SubIndexForm form)
{
    switch (form) {
    case SubIndexForm::OneDecimal: return static_cast<int>(vb::Val(vb::Mid(address, 10, 1)));
    case SubIndexForm::TwoDecimal: return static_cast<int>(vb::Val(vb::Mid(address, 10, 2)));
    case SubIndexForm::OneHex: return static_cast<int>(vb::ParseHex(vb::Mid(address, 10, 1)).value_or(0));
    case SubIndexForm::TwoHex: return static_cast<int>(vb::ParseHex(vb::Mid(address, 10, 2)).value_or(0));
    }
    return 0;
}

// Whole numbers a row of `size` bytes carries as typed: signed rows from -2^(8n-1), unsigned rows
// up to 2^(8n)-1.
bool fitsSize(double v, int size, bool isSigned)
{
    const double span = std::ldexp(1.0, 8 * size);
    return isSigned ? v >= -span / 2 && v <= span / 2 - 1 : v >= 0 && v <= span - 1;
}
} // namespace

std::optional<double> GridEntryValue(const QString& typed, const GridRow& r, bool& outOfRange)
{
    outOfRange = false;
    std::optional<double> value;
    if (r.hex) {
        // Hexadecimal digits are an unsigned number: "8000" into a four-byte row is 00008000h.
        if (auto v = vb::ParseHex(vb::Left(typed, 2 * r.size).trimmed())) value = static_cast<double>(*v);
    } else if (auto v = vb::ParseDecimal(vb::Left(typed, 2 * r.size + 3).trimmed())) {
        if (std::isfinite(*v)) value = std::nearbyint(*v);
    }
    // (hexadecimal digits are a bit pattern and always fit)
    if (value && !r.hex && r.size >= 1 && r.size <= 4 && !fitsSize(*value, r.size, r.isSigned)) {
        outOfRange = true;
        value.reset();
    }
    return value;
}

std::unique_ptr<GridRowAccess> MakeSdoRowAccess(Vantor& app) { return std::make_unique<SdoRowAccess>(app); }

// --- the grid ----------------------------------------------------------------------------------------

IndexGrid::IndexGrid(Vantor& app, std::span<const GridRowDef> rows, const GridOptions& options, QWidget* container)
    : QObject(container), app_(app), options_(options), access_(MakeSdoRowAccess(app))
{
    auto* layout = new QGridLayout(container);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setVerticalSpacing(1);
    int k = 0;
    for (const GridRowDef& d : rows) {
        auto* idx = new QLabel(QString::fromLatin1(d.address), container);
        SetTag(idx, QString::fromLatin1(d.typeTag));
        auto* cell = new QLineEdit(QString::fromLatin1(d.text), container);
        SetTag(cell, QString::fromLatin1(d.cellTag));
        cell->setMaximumWidth(110);
        if (d.toolTip) cell->setToolTip(QString::fromLatin1(d.toolTip));
        auto* cap = new QLabel(QString::fromLatin1(d.caption), container);
        layout->addWidget(idx, k, 0);
        layout->addWidget(cell, k, 1);
        layout->addWidget(cap, k, 2);
        if (d.cellHidden) cell->hide();
        OnKeyPress(cell, [this, k](int keyAscii) { TextOfIndex_KeyPress(k, keyAscii); });
        if (options_.captionClickToggles) OnClick(cap, [this, k] { LabelOfIdx_Click(k); });
        LabelIdx.push_back(idx);
        TextOfIndex.push_back(cell);
        LabelOfIdx.push_back(cap);
        ++k;
    }
    layout->setColumnStretch(2, 1);
    windowColour_ = TextOfIndex.empty() ? QApplication::palette().color(QPalette::Base)
                                        : TextOfIndex.front()->palette().color(QPalette::Base);
}

IndexGrid::~IndexGrid() = default;

void IndexGrid::setAccess(std::unique_ptr<GridRowAccess> access)
{
    if (access) access_ = std::move(access);
}


void IndexGrid::LabelOfIdx_Click(int k)
{
    if (k < 0 || k >= rowCount()) return;
    QLabel* cap = LabelOfIdx[k];
    const QString rest = vb::Mid(cap->text(), 2);
    cap->setText((vb::Left(cap->text(), 1) == QStringLiteral("h") ? QStringLiteral("d") : QStringLiteral("h")) + rest);
}

void IndexGrid::TextOfIndex_KeyPress(int k, int keyAscii)
{
    if (k < 0 || k >= rowCount()) return;
    QLineEdit* cell = TextOfIndex[k];
    if (vb::Mid(Tag(cell), 2, 1) != QStringLiteral("W")) return; // read-only rows stay polled
    celltag::setState(cell, u' ');
    if (keyAscii == 13) {
        cell->setText(vb::Left(cell->text(), 11));
        celltag::setState(cell, u'W');
    }
}

GridRow IndexGrid::row(int k) const
{
    GridRow r;
    r.k = k;
    r.address = LabelIdx[k]->text();
    if (options_.address == AddressForm::RegisterAddress) {
        const int h = r.address.indexOf(u'h', 0, Qt::CaseInsensitive);
        r.index = vb::ParseHex(h < 0 ? r.address : r.address.left(h)).value_or(0);
        r.sub = 0;
    } else {
        r.index = vb::ParseHex(vb::Mid(r.address, 4, 4)).value_or(0);
        r.sub = subIndexOf(r.address, options_.subIndex);
    }
    const QString type = Tag(LabelIdx[k]);
    r.isSigned = vb::Left(type, 1) == QStringLiteral("S");
    r.size = static_cast<int>(vb::Val(vb::Mid(type, 2, 1)));
    r.mask = vb::Mid(type, 3, 1) == QStringLiteral("M") ? static_cast<int64_t>(vb::Val(vb::Mid(type, 4))) : -1;
    r.hex = vb::Left(LabelOfIdx[k]->text(), 1) == QStringLiteral("h");
    return r;
}

bool IndexGrid::readAllowed() const
{
    return !options_.readNeedsCycleReading || app_.form1().CheckMonitorSdo->isChecked();
}

void IndexGrid::pass()
{
    for (int k = 0; k < rowCount(); ++k) {
        QLineEdit* cell = TextOfIndex[k];
        if (options_.visibleRowsOnly && cell->isHidden()) continue; // the cell's own visible flag
        const GridRow r = row(k);
        if (celltag::state(Tag(cell)) == u'W') writeStep(k, r);
        if (celltag::state(Tag(cell)) == u'R' && readAllowed()) readStep(k, r);
        const QChar st = celltag::state(Tag(cell));
        if (options_.colourStep && st != u'W' && st != u'R') setCellColour(k, GridGrey());
    }
}

void IndexGrid::writeStep(int k, const GridRow& r)
{
    QLineEdit* cell = TextOfIndex[k];
    const QString typed = cell->text();
    bool outOfRange = false;
    const std::optional<double> value = GridEntryValue(typed, r, outOfRange);
    if (outOfRange) {
        // The drive would get only the low bytes of it: a different number than the one typed.
        app_.link.AddMsgListLine(QStringLiteral("Entry out of range for ") + r.address + QStringLiteral(": ") +
                                 typed.trimmed());
    }
    if (value) {
        const bool taken = takeEntry && takeEntry(r, *value);
        if (!taken && r.size >= 1 && r.size <= 4 && access_->supported(r))
            access_->write(r, static_cast<int64_t>(*value));
    }
    // Back to polling - unless the user typed anew while the write waited for its reply.
    if (celltag::state(Tag(cell)) == u'W' && cell->text() == typed) celltag::setState(cell, u'R');
}

void IndexGrid::readStep(int k, const GridRow& r)
{
    QLineEdit* cell = TextOfIndex[k];
    if (!access_->supported(r)) {
        cell->setText(QStringLiteral("na"));
        return;
    }
    bool ok = true;
    double value = access_->read(r, ok);
    if (options_.colourStep) {
        if (!ok) setCellColour(k, GridGrey());
        else if (cellColour(k) == GridGrey()) setCellColour(k, windowColour_);
    }
    if (r.mask != -1) value = static_cast<double>(static_cast<int64_t>(value) & r.mask);
    // A user who began typing while the read waited keeps what was typed.
    if (celltag::state(Tag(cell)) != u'R') return;
    const bool hex = vb::Left(LabelOfIdx[k]->text(), 1) == QStringLiteral("h");
    cell->setText(hex ? HexFixed(static_cast<int64_t>(value), r.size) : vb::CStr(value));
    if (rowRead) rowRead(r, value);
}

void IndexGrid::setAllRead()
{
    for (QLineEdit* cell : TextOfIndex) celltag::setState(cell, u'R');
}

void IndexGrid::requestWrite(int k, const QString& text)
{
    if (k < 0 || k >= rowCount()) return;
    TextOfIndex[k]->setText(text);
    celltag::setState(TextOfIndex[k], u'W');
}

void IndexGrid::setRowVisible(int k, bool visible)
{
    if (k < 0 || k >= rowCount()) return;
    LabelIdx[k]->setVisible(visible);
    TextOfIndex[k]->setVisible(visible);
    LabelOfIdx[k]->setVisible(visible);
}

QColor IndexGrid::cellColour(int k) const { return TextOfIndex[k]->palette().color(QPalette::Base); }

void IndexGrid::setCellColour(int k, const QColor& c)
{
    QLineEdit* cell = TextOfIndex[k];
    if (cell->palette().color(QPalette::Base) == c) return;
    QPalette p = cell->palette();
    p.setColor(QPalette::Base, c);
    cell->setPalette(p);
}
