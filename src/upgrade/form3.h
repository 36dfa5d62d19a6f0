#pragma once
// The upgrade window: firmware file, upgrade method (the boot-loader identifiers), the
// boot-loader terminal, the unlock and the download.
#include <array>
#include <memory>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "app/vform.h"
#include "link/canmsg.h"
#include "upgrade/bootexchange.h"
#include "upgrade/firmwarefile.h"

class QGridLayout;

// The terminal timer. It fires no timer events: while it is enabled the main loop drains received
// boot-loader frames into the terminal between its ticks, never inside a bus wait.
class TerminalTimer {
public:
    void start() { enabled_ = true; }
    void stop() { enabled_ = false; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isActive() const { return enabled_; }

private:
    bool enabled_ = false;
};

class Form3 : public VForm {
    Q_OBJECT
public:
    explicit Form3(Vantor& app);

    // --- window shell ---
    QComboBox* Combo1PgmFile;         // firmware file, with the recent files as its list
    QPushButton* Cmd3Browse;
    QComboBox* Combo_UnitNumber_Method;
    std::array<QLineEdit*, 2> Text1UpgradeCob;  // 0: boot TX COB-ID, 1: boot RX COB-ID
    QLineEdit* Text1UpgradeNodeId;
    QLabel* Label4;                   // message line
    QPushButton* Cmd3ClearScreens;
    QTextEdit* RichTextBox1;          // boot-loader terminal
    QLineEdit* Text3Terminal;         // terminal input line
    QLineEdit* Text1CanDongleStatus;  // adapter status text
    QPushButton* Cmd3SetBaud500;      // "SetBusTo500k"
    TerminalTimer Timer3;

    // --- boot loader and download ---
    QPushButton* Cmd3Unlock;
    QLineEdit* Text3Status;
    QPushButton* Cmd3Download;
    QLineEdit* Text3InitialTxWaitCount;
    QLineEdit* Text3MaxDLC;
    QLineEdit* Text3WaitCount;
    QLineEdit* Text3LoadedAddr;
    QLineEdit* Text3DwnLoadTime;

    // The window's block of the settings file: read when the window is made, written on close.
    void Form_Load();
    void Form_QueryUnload();
    void Form_Activate();
    void FillUpgradeMethods();

    // Appends one received data byte to the terminal in printable form.
    void Display_Ascii_to_Form3_RichTextBox1(int b);
    void Cmd3SetBaud500_Click();
    void Cmd3Browse_Click();
    void Cmd3ClearScreens_Click();
    void Combo_UnitNumber_Method_Click(int listIndex);
    // A committed choice of file (Browse, a pick from the list, Enter, a download) moves it to the
    // top of the recent-file list.
    void Combo1PgmFile_Change();

    // --- boot-loader exchange ---
    void SetBootCobIdMethod();
    void Cmd3Unlock_Click();
    // Sends ":" & command and reads by the general rule, up to `attempts` times until acknowledged.
    bool SendAnyBootCmd(const QString& command, int attempts, int timeoutMs);
    // One command line ("::c", "::M", ...) and its reply by the line's rule.
    boot::Reply BootCommand(const QString& line);
    QString Read_Memory_System();
    QString GetBootChecksum();
    // Sends the terminal's typed line to the boot loader.
    void SendTerminalLine();
    // Drains received frames into the terminal while Timer3 is enabled; returns whether any came.
    bool ServeTimer3();

    // --- upgrade steps (steps.cpp) ---
    QPushButton* Cmd1Start;                                // "Clear_Screen"
    QPushButton* Cmd1ReadApplicationVersionIdx100Ah0;
    QLineEdit* Text1ApplicationVersion;
    QPushButton* Cmd1WriteToCorruptIdx5300h0With6102;
    QLineEdit* Text1Idx5300Rd;
    QPushButton* WriteToResetIdx5300h0With6103;
    QPushButton* Cmd1ReadWarmbootVersionIdx5018h0;
    QLineEdit* Text1WarmbootVersionFromBoot;
    QPushButton* Cmd3WarmbootVersion;
    QLineEdit* Text3WarmbootVersion;
    QPushButton* Cmd3VerifyConfig;
    QLineEdit* Text3VerifyConfig;
    QPushButton* Cmd3EraseApps;
    QPushButton* Cmd3ClearObjDict;                         // "Erase NVM"
    QPushButton* Cmd3RunApp;
    QPushButton* Cmd3QvaRestoreWrites;
    QPushButton* Cmd3PgmSteps;
    // A sequence of steps runs (Pgm Steps, or the main window's Repeat Upgrade): the window's
    // buttons wait for its end; the sequence calls the handlers itself.
    bool SequenceRunning = false;

    void Cmd1Start_Click();
    void Cmd1ReadApplicationVersionIdx100Ah0_Click();
    void Cmd1WriteToCorruptIdx5300h0With6102_Click();
    void WriteToResetIdx5300h0With6103_Click();
    void Cmd1ReadWarmbootVersionIdx5018h0_Click();
    void Cmd3WarmbootVersion_Click();
    void Cmd3VerifyConfig_Click();
    void Cmd3EraseApps_Click();
    void BootPatch();
    void Cmd3ClearObjDict_Click();
    void Cmd3RunApp_Click();
    void Cmd3QvaRestoreWrites_Click();
    void Cmd3PgmSteps_Click();
    // The file check that comes before an erase in the program steps and the one-button upgrade:
    // true when the chosen file passed it; otherwise its reason is in Text3Status.
    bool PgmFileReadyToErase();

    // --- firmware download ---
    void Cmd3Download_Click();
    void DownloadHexFile();
    void DownloadSrecFile();
    // Reads and checks the chosen file as its type says (the format of an unknown type follows the
    // file's first character).
    FirmwareCheck CheckPgmFile();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The user coming back from another window finds it showing the node id of the main window.
    void activated(bool fromOtherWindow) override
    {
        if (fromOtherWindow) Form_Activate();
    }
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildSteps(QGridLayout* lay);
    // Connects a button to its handler for the user's clicks (held back while a sequence runs).
    void onUserClick(QPushButton* b, void (Form3::*handler)());
    // Sends an SDO request of the steps and takes the one frame that follows within 311 ms.
    bool sdoStepExchange(uint32_t status, uint32_t index, int sub, CanMsg& frame);
    void showCobIds();
    void download(FirmwareFormat format);
    bool bootBusy_ = false;  // the unlock, a typed line or a download is running
    bool changingList_ = false;
    boot::Exchange exchange_;
};
