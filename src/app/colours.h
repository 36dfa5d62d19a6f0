#pragma once
// Colours as the program states them: 00BBGGRR numbers, or 8000000xh for a colour of the system
// palette. A control painted through these functions remembers the number, so the code (and the
// tests) can read a control's colour back as the number it was given.
#include <cstdint>
#include <QColor>

class QWidget;

namespace colour {
constexpr uint32_t LightGreen = 0x80FF80;  // good, OK, active
constexpr uint32_t LightRed = 0x8080FF;    // fault, error, limit
constexpr uint32_t LightOrange = 0x80C0FF; // warning
constexpr uint32_t LightGrey = 0xE0E0E0;   // no valid read, being edited, inactive
constexpr uint32_t PaleGreen = 0xC0FFC0;   // acceptable
constexpr uint32_t Apricot = 0xC0E0FF;     // a button at work
constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
// System colours.
constexpr uint32_t WindowBackground = 0x80000005;
constexpr uint32_t WindowText = 0x80000008;
constexpr uint32_t HighlightText = 0x8000000E;
constexpr uint32_t ButtonFace = 0x8000000F;
constexpr uint32_t ButtonShadow = 0x80000010;
constexpr uint32_t ButtonText = 0x80000012;
} // namespace colour

// The colour a number stands for (a system colour from the application's palette).
QColor VbColour(uint32_t vb);

// Background and text colour of a control. The background of a label is filled from then on.
void SetBackColour(QWidget* w, uint32_t vb);
void SetForeColour(QWidget* w, uint32_t vb);
// The number of the control's colour: the one it was given when the control still shows it,
// else the colour it shows (its system colour when it shows that, else its 00BBGGRR number).
uint32_t BackColourOf(const QWidget* w);
uint32_t ForeColourOf(const QWidget* w);
