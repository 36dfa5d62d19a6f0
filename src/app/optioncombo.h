#pragma once
// Option-code combos: a drop-down list bound to one object, whose items are the object's codes in
// order ("0 = No action", "1 = ..."). Item i stands for the code i - offset. Picking an item marks
// the combo for writing (its Tag "W"); the window's refresh routine writes the code on its turn and
// reads the object back into the box: the item of the code read, the number itself when no item
// stands for it, "na" when the unit does not support the object.
#include <cstdint>
#include <span>
#include <QString>

class QComboBox;
class QWidget;
class Vantor;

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
