#pragma once
// Option-code combos: a drop-down list bound to one object, whose items are the object's codes in
// order ("0 = No action", "1 = ..."). Item i stands for the code i - offset. Picking an item marks
// the combo for writing (its Tag "W", a request that closing the window withdraws: the box goes back
// to reading); the window's refresh routine writes the code on its turn and
// reads the object back into the box: the item of the code read, the number itself when no item
// stands for it, "na" when the unit does not support the object.
#include <cstdint>
#include <span>
#include <QComboBox>
#include <QString>

class QWidget;
class Vantor;

// A drop-down box whose pick is written to the drive. It shows the drive's value as its text,
// which its own selection does not follow, so a step (a wheel notch, an arrow key) first takes the
// item shown as the one to step from, and makes none when the text is no item. The wheel steps
// only in a box the user has turned to (clicked into, or reached with Tab); over any other box a
// wheel turn changes nothing and goes on to the window, which scrolls if it scrolls. The box is
// editable (its text need not be an item) and takes no new items.
class OptionBox : public QComboBox {
public:
    explicit OptionBox(QWidget* parent = nullptr);
    bool takesWheel() const { return takesWheel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showPopup() override;

private:
    // Makes the item the box shows its current one; false when the text is no item.
    bool selectShown();
    bool takesWheel_ = false;
};

struct OptionComboDef {
    const char* address;               // "Idx605Ah.0": object and one-digit sub-index
    std::span<const char* const> items; // in code order
    int size = 1;                       // write size in bytes
    int sizeZrkWpl = 0;                 // write size on units of the ZRK or WPL family (0: size)
    int offset = 0;                     // item index = code + offset
};

// Write size of a row for the connected unit type.
int OptionWriteSize(const OptionComboDef& def, const QString& unitType);

// Makes the combo with the definition's items; its text starts as `initialText` and its Tag "R".
// Picking an item runs OptionComboClick.
QComboBox* MakeOptionCombo(const OptionComboDef& def, const QString& initialText, QWidget* parent = nullptr);
// The click handler: Tag "W" when the first two characters of the text, trimmed, are a number,
// else "R".
void OptionComboClick(QComboBox* combo);
// The code a text asks for: the first two characters, trimmed, when they are a number.
bool OptionCodeOf(const QString& text, int& code);

// One turn of a combo: the write step for Tag "W" (the code, when the text gives one and the object
// is supported; the Tag returns to "R" in every case), then the read step for Tag "R" (the object
// read as signed, shown as its item, its number or "na").
void ServeOptionCombo(Vantor& app, QComboBox* combo, const OptionComboDef& def);
// The text the combo shows for a code read.
QString OptionTextFor(const QComboBox* combo, const OptionComboDef& def, int64_t code);
