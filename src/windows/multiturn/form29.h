#pragma once
// "Renesas Nvm1": the microcontroller's emulated non-volatile memory as records through the memory
// window (5303h) - the record counts of the four partitions in both sectors, ten parameter
// records on both sides coloured by their state, the active side, the partitions' validity and
// two live objects compared with their stored copies. Read-only; everything is read again on
// every turn.
#include <array>
#include <QLineEdit>

#include "app/vform.h"
#include "windows/multiturn/nvmrows.h"

class SilenceWatch;

class Form29 : public VForm {
    Q_OBJECT
public:
    explicit Form29(Vantor& app);

    void refresh() override { RefreshNvm1Window(); }
    void RefreshNvm1Window();

    NvmRecordRows rows;
    // Record counts: parts 0..3 are sector 1's Generic, Manufact, Device, User; 4..7 sector 2's.
    static constexpr int kParts = 8;
    std::array<QLineEdit*, kParts> TextNonBlankCount{};
    std::array<QLineEdit*, kParts> TextBlankCount{};
    std::array<QLineEdit*, kParts> TextTotal{};

    static constexpr int kRowActiveSide = 7, kRow1400 = 8, kRow6081 = 9;

    // The marks of the 6081h row: " =Default" for the default value, then " =Nvm" when the active
    // side 1's copy or sector 2's copy holds the current value.
    static QString ProfileVelocityMarks(const QString& current, int activeSide, const QString& stored1,
                                        const QString& stored2);

private:
    bool countRecords(SilenceWatch& watch); // false when the drive went silent (or the window closed)
    bool closedMeanwhile() const { return shownAtTurn_ && !isVisible(); }
    bool shownAtTurn_ = false;
};
