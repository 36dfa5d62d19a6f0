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
#include "upgrade/bootexchange.h"
#include "upgrade/firmwarefile.h"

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
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showCobIds();
    void download(FirmwareFormat format);
    bool bootBusy_ = false;  // the unlock, a typed line or a download is running
    bool changingList_ = false;
    boot::Exchange exchange_;
};
