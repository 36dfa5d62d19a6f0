#pragma once
// The save/restore window: saves the parameters through 1010h and shows the drive's emulated
// non-volatile memory as the flash window (5301h) reads it - ten rows of four words in each of the
// two sectors, the active side from the designate words, the partitions' validity and two live
// objects compared with their stored copies. The display is rebuilt on every turn; the save
// buttons do their bus traffic in their handlers.
#include <array>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/vform.h"

class Form5 : public VForm {
    Q_OBJECT
public:
    explicit Form5(Vantor& app);

    void refresh() override { RefreshSaveRestoreWindow(); }
    void RefreshSaveRestoreWindow();

    void Cmd5_SaveToNVM_Click();
    void Cmd5Write_Click(int Index);
    void Text1010hWrite_KeyPress(int Index, int KeyAscii);

    static constexpr int kRows = 10;
    static constexpr int kRowActiveSide = 7, kRow1400 = 8, kRow6081 = 9;
    std::array<QLabel*, kRows> LabelIdx{};
    std::array<QLabel*, kRows> Label1{};
    std::array<QLineEdit*, kRows> TextFlash1{};
    std::array<QLineEdit*, kRows> TextFlash2{};
    std::array<QLineEdit*, kRows> TextCurrentValue{};
    QPlainTextEdit* Text1 = nullptr;

    // The 1010h rows: sub-index i = 0..4.
    static constexpr int k1010Rows = 5;
    QLabel* Label8 = nullptr;  // "Idx1010h.0"
    QLabel* Label5 = nullptr;  // "Idx1010h.1"
    QLabel* Label6 = nullptr;  // "Idx1010h.2"
    QLabel* Label7 = nullptr;  // "Idx1010h.3"
    QLabel* Label10 = nullptr; // "Idx1010h.4"
    std::array<QLineEdit*, k1010Rows> Text1010hWrite{};
    std::array<QPushButton*, k1010Rows> Cmd5Write{};
    QPushButton* Cmd5_SaveToNVM = nullptr;
    QLineEdit* Text5SaveStatus = nullptr;

    // The active side from the designate texts (first four digits "FFFF"): 0 none, 1, or 2 (sector
    // 2 wins when both are).
    static int ActiveSideOf(const QString& sector1Text, const QString& sector2Text);
    // The marks of the 6081h row: " =Def" for the default value, then " =Nvm" when a sector's
    // stored copy holds the current value.
    static QString ProfileVelocityMarks(const QString& current, const QString& stored1, const QString& stored2);

private:
    bool saving_ = false; // a save or write is waiting for its read-back
};
