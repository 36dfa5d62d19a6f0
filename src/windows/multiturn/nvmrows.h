#pragma once
// The rows both NVM record windows show: ten records, each read on both sides (sector 1 and
// sector 2, or block 14 and block 15) through the memory window, coloured by the record's state,
// with a decoded value; row 7 is the designate record that tells the active side.
#include <array>
#include <span>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

class QGridLayout;
class QWidget;
class RegisterWindow;
class SilenceWatch;

struct NvmRowText {
    const char* address; // the LabelIdx caption
    const char* name;    // the Label1 caption
};

struct NvmRecordRows {
    static constexpr int kRows = 10;
    static constexpr int kRowDesignate = 7;
    std::array<QLabel*, kRows> LabelIdx{};
    std::array<QLabel*, kRows> Label1{};
    std::array<QLineEdit*, kRows> TextFlash1{};
    std::array<QLineEdit*, kRows> TextFlash2{};
    std::array<QLineEdit*, kRows> TextCurrentValue{};
    std::array<QLabel*, kRows> LabelOfIdx{};
    QPlainTextEdit* legend = nullptr;

    // Builds the rows into the layout from `firstRow` on (the legend below them); returns the next
    // free layout row.
    int build(QWidget* parent, QGridLayout* g, int firstRow, std::span<const NvmRowText, kRows> rows);

    // Column headings over the rows' address, side 1, side 2 and value columns.
    void headColumns(QWidget* address, QWidget* side1, QWidget* side2, QWidget* value) const;

    // Reads row k's record at `address` into the side's cell (text and colour). Returns whether
    // the record is blank. Once the node has gone silent the cell is left as it was.
    bool readRecord(const RegisterWindow& memory, int k, int side, uint32_t address, SilenceWatch& watch);

    // The active side after both designate records were read: 1 when only sector 1's is blank,
    // otherwise 2.
    static int ActiveSideOf(bool side1Blank, bool side2Blank) { return side1Blank && !side2Blank ? 1 : 2; }
};
