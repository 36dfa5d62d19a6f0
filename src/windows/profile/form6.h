#pragma once
// The DS301 window: the drive's identity texts, and an index grid of its communication-profile
// objects (identity, error register and history, guarding and heartbeat, emergency and SYNC
// parameters), the CiA 402 error code and supported modes, the boot-loader version and the maker's
// test, calibration and encoder-mapping objects, with the decoders of those rows.
#include <cstdint>
#include <optional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "app/help.h"
#include "app/indexgrid.h"
#include "app/vform.h"

class Form6 : public VForm {
    Q_OBJECT
public:
    explicit Form6(Vantor& app);

    void refresh() override { RefreshDs301Window(); }
    // One refresh pass: identity texts, the grid with its decoders, the test-mode summary.
    void RefreshDs301Window();

    // Handlers: they only leave requests in the grid cells (or change what the window shows).
    void Cmd6_Idx1003h_Clear_Click();
    void Cmd6_Idx5010_00_Test40();
    void Cmd6_Clear_Click();
    // Shows the ZRK rows and help button and sizes the window by the unit type.
    void Form_Activate();

    IndexGrid* grid = nullptr;
    QLineEdit* Text1008h_DeviceName;
    QLineEdit* Text1009h_HdwVerion;
    QLineEdit* Text100A_SoftVerion;
    QLabel* Label13;
    QPushButton* Cmd6_Idx1003h_Clear;
    QPushButton* Cmd6_Idx5010_00_Test40Button;
    QPushButton* Cmd6_Clear;
    QPushButton* Command1;
    QPushButton* Cmd2HelpMap;

    // Rows of the grid the window's code refers to.
    enum Row : int {
        kRow1000 = 0,
        kRow1003Count = 8,
        kRow1003First = 9,
        kRow1003Last = 12,
        kRow5008Sub1 = 13,
        kRow5008Sub2 = 14,
        kRow5010 = 15,
        kRow5160 = 24,
        kRow5161 = 25,
        kRow5162Sub1 = 26,
        kRow5162Sub2 = 27,
        kRowZrkLast = 29,
        kRow6502 = 30,
        kRow603F = 33,
        kRow5511 = 34,
        kRow551CSub1 = 36,
        kRow551CSub2 = 37,
        kRow5164Sub1 = 38,
        kRow5164Sub2 = 39,
        kRow5165 = 40,
    };
    static constexpr int kZrkWidthTwips = 10530;
    static constexpr int kOtherWidthTwips = 8355;

    // Values kept between the rows of one pass (5160h: none until its row is read in the pass).
    std::optional<double> Value5160;
    double Value5161 = 0;
    double Value5511 = 0;
    double Value5162Sub1 = 0;
    double Value5162Sub2 = 0;
    double StdDevNeg = 0;
    double StdDevPos = 0;
    // Kept across passes: the test-mode kind (4 or 24) and the last two 5010h values.
    uint8_t TestModeKind = 4;
    double Previous5010 = 0;
    double Current5010 = 0;

protected:
    void showEvent(QShowEvent* e) override;
    // The user coming back from another window finds it set up for the present unit type.
    void activated(bool fromOtherWindow) override
    {
        if (fromOtherWindow) Form_Activate();
    }

private:
    void decodeRow(const GridRow& row, double value);
    // Widens the window to what its rows, captions and side buttons need beside the vertical
    // scroll bar, when the unit type's width is less.
    void fitWidth();
    QScrollArea* scroll_ = nullptr;
};

// The decoders' arithmetic, for a value alone.
// The figure of a standard-deviation row from its sum of squares and the kept 5511h value.
double MapStdDevFigure(double sumSquares, double value5511);
// A version text as "Vmm.nn.ppp" (each number with leading zeros), so that version texts compare
// in the order of their numbers ("V7.9" before "V7.23"); a text that is no version stays as it is.
QString FormatVersionText(const QString& version);
// Whether the neg/pos valid-data-bit pair of 5162h is one the firmware gives: older firmware,
// firmware from V7.23.4 on, and the latter in test mode 24 or 26.
bool IsVersionPairValid(uint32_t neg, uint32_t pos);
bool IsVersionPairValid2(uint32_t neg, uint32_t pos);
bool IsVersionPairValid3(uint32_t neg, uint32_t pos);
// The trace line after a mapping run of test mode 27.
QString MappingSummaryLine(const Form6& f);

// Help topics of the window's help buttons.
namespace ds301help {
extern const HelpTopic Ds301, Identity1018, ErrorRegister1001, ErrorHistory, CobIdEmergency1014, NodeGuard,
    Map2, ZrkMap, PvlMapValue, Timken, TimkenMps160, TestMode, TestModePt1, TestModePt2, TestModePt3,
    LatticeConnection;
// The error codes with their names (the history and 603Fh tables) for the unit type.
QString ErrorCodesText(const QString& unitType);
} // namespace ds301help
