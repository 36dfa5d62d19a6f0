#pragma once
// Register values turned into words: a row's description keeps its own words and gets the
// decoded text behind them; bit fields and values are looked up in tables (data); status labels
// show a state by caption and background colour.
#include <cstdint>
#include <span>
#include <QString>

class QWidget;

// The description up to and including its first "=", one blank, and the decoded text (a
// description without "=" keeps nothing of its own). The display flag in its first character and
// the register's name survive every pass; the decoded text is replaced, not appended.
QString CaptionWithText(const QString& caption, const QString& text);
// The same, cut at the blank before the first " = ": "h ASSET =  " keeps "h ASSET " and gets
// "= " and the text.
QString CaptionWithTextAfterBlank(const QString& caption, const QString& text);
// Sets a label's description by the rules above. The label remembers the text it was given, so a
// description that had no "=" of its own does not keep an "=" of an earlier decoded text: any
// number of passes with the same text leave the same caption.
void SetCaptionWithText(QWidget* label, const QString& text);
// The description up to and including its first "=", padded with blanks (or cut) to `column` - 1
// characters, and the decoded text from column `column` on, so that texts of rows with names of
// different lengths start in one column.
QString CaptionWithTextInColumn(const QString& caption, const QString& text, int column);
void SetCaptionWithTextAfterBlank(QWidget* label, const QString& text);

// One bit (or a group of bits: all of them set) of a register, with the text for set and clear;
// nullptr adds nothing. A mask of 0 is a fixed text: its `set` text is always added.
struct BitText {
    uint32_t mask;
    const char* set;
    const char* clear = nullptr;
};
// The texts of the table's rows for the value, in the table's order, joined without separators
// (the texts carry their own).
QString BitTexts(uint32_t value, std::span<const BitText> table);

// A value (or the field (value And mask)) and its text.
struct ValueText {
    uint32_t value;
    const char* text;
    uint32_t mask = 0xFFFFFFFF;
};
// The text of the first row whose (value And mask) equals its value; `otherwise` when none does.
QString ValueTextOf(uint32_t value, std::span<const ValueText> table, const QString& otherwise = QString());

// A status label: its caption and background colour (00BBGGRR) for a state.
struct StatusLook {
    const char* caption;
    uint32_t colour;
};
void ShowStatus(QWidget* label, const StatusLook& look);
// A status label of one bit: one look for the bit clear, one for the bit set.
struct StatusBit {
    uint32_t mask;
    StatusLook clear;
    StatusLook set;
};
void ShowStatus(QWidget* label, uint32_t value, const StatusBit& bit);
