#pragma once
// Data of the factory configuration window: option texts by unit family, the motor
// configuration list, the model presets, the key pad and the help topics.
#include <span>
#include <QString>

#include "app/help.h"

namespace factory {

struct OptionText {
    const char* clear;
    const char* set;
};
// Texts of option bits 0..14 for a unit type (by its first three letters); an empty text clears
// the label.
std::span<const OptionText> OptionTexts(const QString& unitType);
// The text of the size pair (bits 1 and 0) on units of the ZRK or WPL family.
QString SizePairText(const QString& unitType, bool bit1, bool bit0);

// The motor configuration list, in its order (codes repeat with other texts).
std::span<const char* const> MotorConfigItems();

struct ModelPreset {
    const char* name;       // button name
    const char* caption;
    const char* optionWord;
    const char* partNumber;
    const char* motorConfig;
};
std::span<const ModelPreset> ModelPresets();

// Digit that key k (1..3) of the key pad adds at entry position p (the characters keyed so far);
// key 0 starts a new entry with kKeyPadFirstDigit.
constexpr char kKeyPadFirstDigit = '4';
char KeyPadDigit(int key, int position);

extern const HelpTopic kHelpFactoryConfig;
extern const HelpTopic kHelpBoardGenerations;
extern const HelpTopic kHelpRestoreWrites;

} // namespace factory
