#pragma once
// The multiturn register window: the sensor's register mirror, the firmware's bookkeeping around
// it and the drive's identity texts, as an index grid with decoders, two CRC checks, four command
// buttons and ten help buttons.
#include <array>
#include <optional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/help.h"
#include "app/indexgrid.h"
#include "app/vform.h"
#include "windows/multiturn/pvlcrc.h"

class Form34 : public VForm {
    Q_OBJECT
public:
    explicit Form34(Vantor& app);

    // The CRC table is built on the first turn even while the window is hidden.
    void turn() override;
    void refresh() override { RefreshMultiturnRegistersWindow(); }
    void RefreshMultiturnRegistersWindow();

    IndexGrid* grid = nullptr;
    QLineEdit* Text34SoftwareVersion;
    QLineEdit* Text34SerialNumber;
    QLineEdit* Text34PartNumber;
    QLineEdit* Text34DateTimeStamp;
    QLineEdit* Text34PvlCounter;
    QLabel* Label2841h;
    QLabel* Label5512h;
    QLabel* Label34_AbsMtLost_Rehome;
    QLabel* Label34_ssMps160Normalized;

    QPushButton* Cmd34PresetNow;
    QPushButton* Cmd34SchedulePreset;
    QPushButton* Cmd34SchedulePause;
    QPushButton* Cmd34ScheduleSleep;

    QPushButton* Cmd34_Commands;
    QPushButton* Cmd34_Help_Mps160Normalized;
    QPushButton* Cmd34_Reg10_HelpStatus;
    QPushButton* Cmd34_Reg12_HelpStatus;
    QPushButton* CmdHelp34_PvlStateMachinePt1;
    QPushButton* CmdHelp34_PvlStateMachinePt2;
    QPushButton* CmdHelp34_PvlStateMachinePt3;
    QPushButton* CmdHelp34_ucPvl_ControlByte_2840h;
    QPushButton* CmdHelp34_ucPvl_StatByte_2841h;
    QPushButton* CmdHelp34_usPvlStatus_5512h;

    // Program-run state of the window.
    PvlCrc crc;
    int SoftwareTextsPass = 0;

    // Values of the pass in progress that later rows use: the sync bits (register 0Dh), the
    // encoder side of the mapping (5160h) and the counter bytes (registers 07h-0Ah) read in it.
    struct PassValues {
        std::optional<double> SyncBits;
        std::optional<double> Mps160;
        std::array<std::optional<uint8_t>, 4> counter;
    };
    PassValues pass;

    // Row numbers of the grid.
    static constexpr int kRowCommand = 22;

private:
    void placeControls(QWidget* holder);
    void readIdentityTexts();
    void decodeRow(const GridRow& row, double value);
    void commandClick(const char* code);
};

// The decoders of the window's rows (one row each; `value` is the row's value of this pass).
void DecodeStatusByte2841(Form34& f, double value);
void DecodeModelText(Form34& f, double value);
void DecodeBatteryMonitor03(Form34& f, double value);
void DecodeTripPoint04(Form34& f, double value);
void DecodeThresholds05(Form34& f, double value);
void CheckCrcBlock(Form34& f, int row, double stored, int blockBytes);
void ShowMultiturnCounter(Form34& f);
void DecodeChipRelease0F(Form34& f, double value);
void DecodeStatus10(Form34& f, double value);
void DecodeStatus12(Form34& f, double value);
void CompareSpiWithMps160(Form34& f, double value);
void NormaliseSync5511(Form34& f, double value);
void DecodePvlStatus5512(Form34& f, double value);
void DecodeSyncState551A(Form34& f, double value);
void ColourErrorCount(Form34& f, int row, double value);

// The texts the decoders show, for a value alone.
QString StatusByte2841Text(uint32_t v);
QString Thresholds05Text(uint32_t v);

// Help topics of the window's help buttons.
namespace multiturnhelp {
extern const HelpTopic Commands, Mps160Normalized, Reg10, Reg12, StateMachinePt1, StateMachinePt2, StateMachinePt3,
    ControlByte2840, StatByte2841, PvlStatus5512;
}
