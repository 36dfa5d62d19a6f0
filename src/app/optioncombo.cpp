#include "app/optioncombo.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "app/controls.h"
#include "app/indexsupport.h"
#include "app/unitfamily.h"
#include "app/vantor.h"
#include "app/vform.h"
#include "link/textconv.h"

namespace {
uint32_t IndexOf(const OptionComboDef& def) { return vb::ParseHex(vb::Mid(def.address, 4, 4)).value_or(0); }
int SubOf(const OptionComboDef& def) { return static_cast<int>(vb::ParseHex(vb::Mid(def.address, 10, 1)).value_or(0)); }
} // namespace

// --- the box --------------------------------------------------------------------------------------

OptionBox::OptionBox(QWidget* parent) : QComboBox(parent)
{
    // It shows texts that are no item (a number no item stands for, "na"), so it is editable.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->installEventFilter(this);
    // Not focused by the wheel: a wheel turn is no sign that the user turned to the box.
    setFocusPolicy(Qt::StrongFocus);
    // The selection follows the text shown. Else leaving the box would pick the item of its text
    // as though the user had picked it (the box does so when its text names another item than
    // the one selected), and the pick would be written on the next turn.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
        const int item = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (item < 0 || item == currentIndex()) return;
        const QSignalBlocker quiet(this);
        setCurrentIndex(item);
    });
}

bool OptionBox::eventFilter(QObject* watched, QEvent* e)
{
    // A click into the box's text reaches its line edit, not the box.
    if (e->type() == QEvent::MouseButtonPress && watched == lineEdit()) takesWheel_ = true;
    return QComboBox::eventFilter(watched, e);
}

void OptionBox::mousePressEvent(QMouseEvent* e)
{
    takesWheel_ = true; // also when the box had the focus already (it came with the window)
    QComboBox::mousePressEvent(e);
}

void OptionBox::focusInEvent(QFocusEvent* e)
{
    switch (e->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: takesWheel_ = true; break;
    default: break; // with the window, back from a popup: as it was (a click may have come first)
    }
    QComboBox::focusInEvent(e);
}

void OptionBox::focusOutEvent(QFocusEvent* e)
{
    if (e->reason() != Qt::PopupFocusReason) takesWheel_ = false;
    QComboBox::focusOutEvent(e);
}

bool OptionBox::selectShown()
{
    const QString shown = currentText();
    const int item = findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item != currentIndex()) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(item);
        if (item < 0) setEditText(shown);
    }
    return item >= 0;
}

void OptionBox::wheelEvent(QWheelEvent* e)
{
    if (!takesWheel_) {
        e->ignore(); // on to the window
        return;
    }
    if (!selectShown()) {
        e->accept();
        return;
    }
    QComboBox::wheelEvent(e);
}

void OptionBox::keyPressEvent(QKeyEvent* e)
{
    const bool step = !(e->modifiers() & Qt::AltModifier) &&
                      (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
                       e->key() == Qt::Key_PageDown);
    if (step && !selectShown()) {
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void OptionBox::showPopup()
{
    selectShown(); // the list opens at the item shown, or at none
    QComboBox::showPopup();
}

// --- option-code combos -----------------------------------------------------------------------------

int OptionWriteSize(const OptionComboDef& def, const QString& unitType)
{
    return def.sizeZrkWpl > 0 && IsZrkOrWplFamily(unitType) ? def.sizeZrkWpl : def.size;
}

QComboBox* MakeOptionCombo(const OptionComboDef& def, const QString& initialText, QWidget* parent)
{
    auto* combo = new OptionBox(parent);
    combo->lineEdit()->setReadOnly(true); // the user picks from the list
    for (const char* item : def.items) combo->addItem(QString::fromLatin1(item));
    combo->setEditText(initialText);
    SetTag(combo, QStringLiteral("R"));
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int) { OptionComboClick(combo); });
    return combo;
}

bool OptionCodeOf(const QString& text, int& code)
{
    const auto n = vb::ParseDecimal(vb::Left(text, 2).trimmed());
    if (!n) return false;
    code = static_cast<int>(*n);
    return true;
}

void OptionComboClick(QComboBox* combo)
{
    int code = 0;
    // Closing the window withdraws the write: the box goes back to showing the drive's value.
    if (OptionCodeOf(combo->currentText(), code)) request::Post(combo, QStringLiteral("W"), QStringLiteral("R"));
    else SetTag(combo, QStringLiteral("R"));
}

QString OptionTextFor(const QComboBox* combo, const OptionComboDef& def, int64_t code)
{
    const int64_t item = code + def.offset;
    if (item >= 0 && item < combo->count()) return combo->itemText(static_cast<int>(item));
    return vb::CStr(code);
}

void ServeOptionCombo(Vantor& app, QComboBox* combo, const OptionComboDef& def)
{
    const uint32_t index = IndexOf(def);
    const int sub = SubOf(def);
    if (Tag(combo) == QStringLiteral("W")) {
        int code = 0;
        if (OptionCodeOf(combo->currentText(), code) && IsIndexSupported(app.st, index, sub))
            app.link.SdoWriteIndex(index, sub, code, OptionWriteSize(def, app.st.glbUnitType), true);
        SetTag(combo, QStringLiteral("R"));
    }
    if (Tag(combo) == QStringLiteral("R")) {
        if (!IsIndexSupported(app.st, index, sub)) {
            combo->setEditText(QStringLiteral("na"));
            return;
        }
        const double v = app.link.SdoReadIndex(index, sub, true);
        combo->setEditText(OptionTextFor(combo, def, static_cast<int64_t>(v)));
    }
}
