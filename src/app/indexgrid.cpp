#include "app/indexgrid.h"

#include "app/layoutkit.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QVariant>

#include "app/controls.h"
#include "app/form1.h"
#include "app/indexsupport.h"
#include "app/settings.h"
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
    SdoRowAccess(Vantor& app, bool trace) : app_(app), trace_(trace) {}
    bool supported(const GridRow& r) override { return IsIndexSupported(app_.st, r.index, r.sub); }
    double read(const GridRow& r, bool& ok) override
    {
        const double v = app_.link.SdoReadIndex(r.index, r.sub, r.isSigned);
        ok = app_.link.SdoReadOk;
        return v;
    }
    void write(const GridRow& r, int64_t value) override
    {
        app_.link.SdoWriteIndex(r.index, r.sub, value, r.size, trace_);
    }

private:
    Vantor& app_;
    bool trace_;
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

// A number typed for a row as the drive gets it: whole, and only its low four bytes count
// (the write sends the low bytes of the row's size).
int64_t entryValue(double v)
{
    const double two32 = 4294967296.0;
    return static_cast<int64_t>(std::fmod(std::nearbyint(v), two32));
}
} // namespace

QStringList GridWidestValues(const GridRow& r)
{
    const int size = r.size > 0 ? std::min(r.size, 4) : 4;
    const uint64_t top = (uint64_t(1) << (8 * size)) - 1;
    // decimal: the most negative number of a signed row, the largest of an unsigned one
    const QString dec = r.isSigned ? QString::number(-int64_t(top / 2) - 1) : QString::number(top);
    return {dec, QString(2 * size, u'F')};
}

std::optional<int64_t> GridEntryValue(const QString& typed, const GridRow& r)
{
    if (r.hex) {
        // Hexadecimal digits are an unsigned number: "8000" into a four-byte row is 00008000h.
        if (auto v = vb::ParseHex(vb::Left(typed, 2 * r.size).trimmed())) return static_cast<int64_t>(*v);
        return std::nullopt;
    }
    // No range test: the drive gets the low bytes of the row's size, as typed.
    if (auto v = vb::ParseDecimal(vb::Left(typed, 2 * r.size + 3).trimmed())) return entryValue(*v);
    return std::nullopt;
}

std::unique_ptr<GridRowAccess> MakeSdoRowAccess(Vantor& app, bool traceWrites)
{
    return std::make_unique<SdoRowAccess>(app, traceWrites);
}

UnitSet UnitOf(const QString& unitType)
{
    if (unitType.isEmpty()) return kUnitUnknown;
    if (unitType.startsWith(QStringLiteral("ZRK"))) return kUnitZrk;
    if (unitType.startsWith(QStringLiteral("WPL"))) return kUnitWpl;
    if (unitType == QStringLiteral("Torvex")) return kUnitTorvex;
    if (unitType == QStringLiteral("Hybrid")) return kUnitHybrid;
    return kUnitOther;
}

// --- the grid ----------------------------------------------------------------------------------------

IndexGrid::IndexGrid(Vantor& app, std::span<const GridRowDef> rows, const GridOptions& options, QWidget* container)
    : QObject(container), app_(app), defs_(rows.begin(), rows.end()), options_(options),
      access_(MakeSdoRowAccess(app, options.traceWrites))
{
    QGridLayout* layout = nullptr;
    if (!options_.placeByTwips) {
        layout = new QGridLayout(container);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setVerticalSpacing(1);
    }
    int k = 0;
    for (const GridRowDef& d : rows) {
        auto* idx = new QLabel(QString::fromLatin1(d.address), container);
        SetTag(idx, QString::fromLatin1(d.typeTag));
        auto* cell = new QLineEdit(QString::fromLatin1(d.text), container);
        SetTag(cell, QString::fromLatin1(d.cellTag));
        cell->setMaximumWidth(110);
        if (d.toolTip) cell->setToolTip(QString::fromLatin1(d.toolTip));
        auto* cap = new QLabel(QString::fromLatin1(d.caption), container);
        if (layout) {
            layout->addWidget(idx, k, 0);
            layout->addWidget(cell, k, 1);
            layout->addWidget(cap, k, 2);
        }
        if (d.cellHidden) cell->hide();
        OnKeyPress(cell, [this, k](int keyAscii) { TextOfIndex_KeyPress(k, keyAscii); });
        if (options_.captionClickToggles) OnClick(cap, [this, k] { LabelOfIdx_Click(k); });
        LabelIdx.push_back(idx);
        TextOfIndex.push_back(cell);
        LabelOfIdx.push_back(cap);
        if (!layout) {
            placeRow(k, d.top < 0 ? k * kRowTwips : d.top);
            layoutkit::GrowWithText(cap);
        } else {
            fitCell(k);
        }
        ++k;
    }
    entries_.resize(TextOfIndex.size());
    if (layout) layout->setColumnStretch(2, 1);
    else fitContainer();
    windowColour_ = TextOfIndex.empty() ? QApplication::palette().color(QPalette::Base)
                                        : TextOfIndex.front()->palette().color(QPalette::Base);
}

IndexGrid::~IndexGrid() = default;

void IndexGrid::setAccess(std::unique_ptr<GridRowAccess> access)
{
    if (access) access_ = std::move(access);
}

// --- cell state ------------------------------------------------------------------------------------

QChar IndexGrid::state(int k) const
{
    const QString tag = Tag(TextOfIndex[k]);
    if (options_.cellTags == CellTags::StateOnly) return tag.isEmpty() ? QChar(u' ') : tag[0];
    return celltag::state(tag);
}

void IndexGrid::setState(int k, QChar st)
{
    QLineEdit* cell = TextOfIndex[k];
    if (st == u'W') {
        entries_[k] = {row(k).hex, ++entrySerial_};
        // Closing the window drops the entry (the row goes back to polling), whether a pass was on
        // its way to it or the window's turn had not come.
        request::WithdrawOnClose(cell, "_gridEntry", [grid = QPointer<IndexGrid>(this), k] {
            if (grid && k < grid->rowCount() && grid->state(k) == u'W') grid->setState(k, u'R');
        });
    }
    if (options_.cellTags == CellTags::StateOnly) SetTag(cell, st == u' ' ? QString() : QString(st));
    else celltag::setState(cell, st);
}

bool IndexGrid::writable(int k) const
{
    return options_.cellTags == CellTags::StateOnly || vb::Mid(Tag(TextOfIndex[k]), 2, 1) == QStringLiteral("W");
}

// --- handlers --------------------------------------------------------------------------------------

void IndexGrid::LabelOfIdx_Click(int k)
{
    if (k < 0 || k >= rowCount()) return;
    QLabel* cap = LabelOfIdx[k];
    const QString rest = vb::Mid(cap->text(), 2);
    cap->setText((vb::Left(cap->text(), 1) == QStringLiteral("h") ? QStringLiteral("d") : QStringLiteral("h")) + rest);
    // An entry waiting for the turn keeps its number and is shown in the new base, as the read
    // after its write will show it. One that is no number stays as typed (and is not written).
    if (state(k) != u'W') return;
    GridRow r = row(k);
    if (r.size < 1 || r.size > 4 || r.hex == entries_[k].hex) return;
    GridRow typedIn = r;
    typedIn.hex = entries_[k].hex;
    const std::optional<int64_t> value = GridEntryValue(TextOfIndex[k]->text(), typedIn);
    if (!value) return;
    TextOfIndex[k]->setText(r.hex ? HexFixed(*value, r.size)
                                  : vb::CStr(ToSignedBySize(static_cast<double>(*value), r.size, r.isSigned && r.size != 3)));
    entries_[k].hex = r.hex;
}

void IndexGrid::TextOfIndex_KeyPress(int k, int keyAscii)
{
    if (k < 0 || k >= rowCount()) return;
    if (!writable(k)) return; // read-only rows stay polled
    QLineEdit* cell = TextOfIndex[k];
    setState(k, u' ');
    if (keyAscii == 13) {
        cell->setText(vb::Left(cell->text(), 11));
        setState(k, u'W');
    }
}

// --- the row ---------------------------------------------------------------------------------------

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
    if (k < static_cast<int>(defs_.size())) {
        const GridRowDef& d = defs_[k];
        if (d.sub >= 0) r.sub = d.sub;
        if (d.size > 0 && (d.sizeOn & UnitOf(app_.st.glbUnitType))) r.size = d.size;
    }
    return r;
}

bool IndexGrid::readAllowed() const
{
    return !options_.readNeedsCycleReading || app_.form1().CheckMonitorSdo->isChecked();
}

void IndexGrid::pass()
{
    // Between two rows the user's input held during a row's transfers has been delivered (the
    // hold's end hands it over; unheld rows deliver it in their own waits), so on every row the
    // pass looks again whether to go on: a window closed meanwhile ends its refresh (the entries
    // it had not written went as the window closed), and cycle reading unticked meanwhile stops
    // the reads from that row on. The grid and its window live until the window's turn has
    // returned (Forms::runTurn), whatever the input did.
    const QWidget* window = TextOfIndex.empty() ? nullptr : TextOfIndex.front()->window();
    const bool shown = window && window->isVisible();
    const bool cycling = app_.form1().CheckMonitorSdo->isChecked();
    for (int k = 0; k < rowCount(); ++k) {
        if (shown && !window->isVisible()) return;
        QLineEdit* cell = TextOfIndex[k];
        if (options_.visibleRowsOnly && cell->isHidden()) continue; // the cell's own visible flag
        if (options_.enabledRowsOnly && !cell->isEnabled()) continue;
        const GridRow r = row(k);
        if (state(k) == u'W') writeStep(k, r);
        if (betweenWriteAndRead) betweenWriteAndRead(r);
        // Cycle reading is asked row by row: unticked during a pass, it stops the reads (and
        // their colours) from that row on.
        if (!readAllowed() || (cycling && !app_.form1().CheckMonitorSdo->isChecked())) {
            if (afterReadStep) afterReadStep(r);
            continue;
        }
        const QChar st = state(k);
        if (st == u'R') {
            const std::optional<double> shown = readStep(k, r);
            if (afterRead) afterRead(r);
            if (afterReadStep) afterReadStep(r);
            if (shown && rowRead) rowRead(r, *shown);
        } else {
            if (options_.colourStep && st != u'W') setCellColour(k, GridGrey());
            if (afterReadStep) afterReadStep(r);
        }
    }
}

void IndexGrid::writeStep(int k, const GridRow& r)
{
    QLineEdit* cell = TextOfIndex[k];
    // The entry is read in the base it was made in, not the one the row shows by now.
    GridRow typedIn = r;
    typedIn.hex = entries_[k].hex;
    const unsigned entry = entries_[k].serial;
    const std::optional<int64_t> value = GridEntryValue(cell->text(), typedIn);
    const bool taken = value && takeEntry && takeEntry(r, static_cast<double>(*value));
    if (!taken && r.size >= 1 && r.size <= 4) access_->writeEntry(r, value);
    // Back to polling - unless the user made a new entry while the write waited for its reply.
    if (state(k) == u'W' && entries_[k].serial == entry) setState(k, u'R');
}

std::optional<double> IndexGrid::readStep(int k, const GridRow& r)
{
    QLineEdit* cell = TextOfIndex[k];
    bool ok = true;
    const std::optional<double> got = access_->readRow(r, ok);
    if (!got) {
        // A user who began typing while the read waited keeps what was typed.
        if (state(k) == u'R') cell->setText(QStringLiteral("na"));
        return std::nullopt;
    }
    double value = *got;
    if (options_.colourStep) {
        if (!ok) setCellColour(k, GridGrey());
        else if (cellColour(k) == GridGrey()) setCellColour(k, windowColour_);
    }
    if (options_.signFold && value >= 2147483648.0) value -= 4294967296.0;
    if (r.mask != -1) value = static_cast<double>(static_cast<int64_t>(value) & r.mask);
    // A user who began typing while the read waited keeps what was typed.
    if (state(k) != u'R') return std::nullopt;
    const bool hex = vb::Left(LabelOfIdx[k]->text(), 1) == QStringLiteral("h");
    SetCaption(cell, hex ? HexFixed(static_cast<int64_t>(value), r.size) : vb::CStr(value));
    if (!ok && !options_.decodeAbortedReads) return std::nullopt;
    return value;
}

// --- buttons ---------------------------------------------------------------------------------------

void IndexGrid::setAllRead()
{
    for (int k = 0; k < rowCount(); ++k) setState(k, u'R');
}

bool IndexGrid::requestWrite(int k, const QString& text)
{
    if (k < 0 || k >= rowCount() || !writable(k)) return false;
    setState(k, u' ');
    TextOfIndex[k]->setText(text);
    setState(k, u'W');
    return true;
}

bool IndexGrid::requestSetBits(int k, uint32_t bits)
{
    if (k < 0 || k >= rowCount() || !writable(k)) return false;
    setState(k, u' ');
    QLineEdit* cell = TextOfIndex[k];
    const GridRow r = row(k);
    const QString text = cell->text().trimmed();
    if (r.hex) {
        const auto v = vb::ParseHex(text);
        if (!v) return true; // held until Enter
        cell->setText(HexFixed(static_cast<int64_t>(*v | bits), r.size));
    } else {
        const auto v = vb::ParseDecimal(text);
        if (!v) return true;
        const int64_t n = static_cast<int64_t>(std::fmod(std::nearbyint(*v), 4294967296.0));
        cell->setText(QString::number(n | static_cast<int64_t>(bits)));
    }
    setState(k, u'W');
    return true;
}

// --- layout ----------------------------------------------------------------------------------------

void IndexGrid::setRowVisible(int k, bool visible)
{
    if (k < 0 || k >= rowCount()) return;
    LabelIdx[k]->setVisible(visible);
    TextOfIndex[k]->setVisible(visible);
    LabelOfIdx[k]->setVisible(visible);
}

void IndexGrid::setRowActive(int k, bool active)
{
    if (k < 0 || k >= rowCount()) return;
    LabelIdx[k]->setVisible(active);
    LabelOfIdx[k]->setVisible(active);
    TextOfIndex[k]->setEnabled(active);
}

void IndexGrid::activateByUnit(const QString& unitType)
{
    const UnitSet unit = UnitOf(unitType);
    for (int k = 0; k < rowCount() && k < static_cast<int>(defs_.size()); ++k)
        if (defs_[k].shownOn != kAllUnits) setRowActive(k, (defs_[k].shownOn & unit) != 0);
}

void IndexGrid::layoutByUnit(const QString& unitType)
{
    const UnitSet unit = UnitOf(unitType);
    for (int k = 0; k < rowCount() && k < static_cast<int>(defs_.size()); ++k) {
        const GridRowDef& d = defs_[k];
        if (d.shownOn != kAllUnits) setRowVisible(k, (d.shownOn & unit) != 0);
        if (options_.placeByTwips && d.topOn >= 0)
            placeRow(k, (d.placedOn & unit) ? d.topOn : (d.top < 0 ? k * kRowTwips : d.top));
    }
    for (int k = 0; k < rowCount(); ++k) fitCell(k);
    if (options_.placeByTwips) fitContainer();
}

void IndexGrid::fitContainer()
{
    auto* container = qobject_cast<QWidget*>(parent());
    if (!container) return;
    QRect all;
    for (int k = 0; k < rowCount(); ++k)
        all |= LabelIdx[k]->geometry() | TextOfIndex[k]->geometry() | LabelOfIdx[k]->geometry();
    layoutkit::NeedRoom(container, QSize(all.right() + 3, all.bottom() + 3));
}

void IndexGrid::placeRow(int k, int topTwips)
{
    if (k < 0 || k >= rowCount()) return;
    const int left = k < static_cast<int>(defs_.size()) ? defs_[k].left : 0;
    const int y = settings::Pixels(topTwips);
    const int h = settings::Pixels(kRowTwips);
    LabelIdx[k]->setGeometry(settings::Pixels(left), y, settings::Pixels(options_.cellLeft) - 2, h);
    TextOfIndex[k]->setGeometry(settings::Pixels(left + options_.cellLeft), y,
                                settings::Pixels(options_.captionLeft - options_.cellLeft) - 2, h);
    fitCell(k);
    // the caption starts after the cell, however wide the cell's values made it
    LabelOfIdx[k]->move(std::max(settings::Pixels(left + options_.captionLeft), TextOfIndex[k]->geometry().right() + 3), y);
    LabelOfIdx[k]->adjustSize();
}

void IndexGrid::fitCell(int k)
{
    layoutkit::FitValues(TextOfIndex[k], GridWidestValues(row(k)));
}

void IndexGrid::splitIntoColumns(std::initializer_list<int> firstRows)
{
    blockStarts_.assign(firstRows.begin(), firstRows.end());
    arrangeRows();
}

void IndexGrid::addHeading(int k, QWidget* heading)
{
    headings_.emplace_back(k, heading);
    layoutkit::Pair(heading, LabelIdx[k], layoutkit::Side::Above, false);
    arrangeRows();
}

void IndexGrid::arrangeRows()
{
    if (TextOfIndex.empty()) return;
    auto* layout = qobject_cast<QGridLayout*>(TextOfIndex.front()->parentWidget()->layout());
    if (!layout) return;
    int block = 0, line = 0;
    for (int k = 0; k < rowCount(); ++k) {
        if (k > 0 && std::find(blockStarts_.begin(), blockStarts_.end(), k) != blockStarts_.end()) {
            ++block;
            line = 0;
        }
        for (const auto& [row, heading] : headings_)
            if (row == k) {
                layout->removeWidget(heading);
                layout->addWidget(heading, line++, 3 * block, 1, 3);
            }
        QWidget* controls[3] = {LabelIdx[k], TextOfIndex[k], LabelOfIdx[k]};
        for (int c = 0; c < 3; ++c) {
            layout->removeWidget(controls[c]);
            layout->addWidget(controls[c], line, 3 * block + c);
        }
        ++line;
    }
    // the captions take the spare width, each block's
    for (int b = 0; b <= block; ++b) layout->setColumnStretch(3 * b + 2, 1);
}

void IndexGrid::pairCaptions()
{
    for (int k = 0; k < rowCount(); ++k) {
        layoutkit::Pair(LabelIdx[k], TextOfIndex[k], layoutkit::Side::Left, false);
        layoutkit::Pair(LabelOfIdx[k], TextOfIndex[k], layoutkit::Side::Right, false);
    }
}

int IndexGrid::rowTop(int k) const { return settings::Twips(TextOfIndex[k]->y()); }

QColor IndexGrid::cellColour(int k) const { return TextOfIndex[k]->palette().color(QPalette::Base); }

void IndexGrid::setCellColour(int k, const QColor& c)
{
    QLineEdit* cell = TextOfIndex[k];
    if (cell->palette().color(QPalette::Base) == c) return;
    QPalette p = cell->palette();
    p.setColor(QPalette::Base, c);
    cell->setPalette(p);
}
