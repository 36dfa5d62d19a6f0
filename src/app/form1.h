#pragma once
// The main window.
#include <array>
#include <vector>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/mainpanel.h"
#include "app/vform.h"
#include "link/link.h"

class QGridLayout;
class QVBoxLayout;
class Vantor;

void RefreshMainWindow(Vantor& app);

class Form1 : public VForm, public LinkUi {
    Q_OBJECT
public:
    explicit Form1(Vantor& app);

    // --- adapter access and status ---
    QPushButton* CAN_InitKey;
    QPushButton* CAN_CloseKey;
    QPushButton* CAN_StatusKey;
    QPushButton* CAN_VersionInfoKey;
    QListWidget* ListBox1_BaudSelect;
    QLabel* Label2;          // port label: "Closed..." / "Initted..."
    QLabel* LabelCanStatus;
    QListWidget* List1;      // message list
    QCheckBox* CheckMonitorSdo;
    QLineEdit* Text1_NodeId;

    // --- polling tick displays ---
    QLineEdit* TextTimerDisplay;
    QLabel* Label8glbNodeId;
    QLabel* Label8glbUnitType;
    std::array<QLineEdit*, 2> Text1SDOQueSize;
    std::array<QLineEdit*, 2> Text1MiscQueSize;

    // --- SDO counters ---
    QLabel* LblNoReply;
    QLabel* LblWrngIndx;
    QLabel* Lbl1RxOverTime;
    QLineEdit* Text1Overtime;

    // --- unit-type dependent controls (placed with the rest of the control set) ---
    QPushButton* CmdNodeAndBaud;
    QPushButton* CmdHybrid;
    std::array<QPushButton*, 6> Cmd6060;

    // --- main index grid: rows 0..20 (made by buildGrid) ---
    std::array<QLabel*, 21> LabelIdx{};
    std::array<QLabel*, 21> LabelOfIdx{};
    std::array<QLineEdit*, 21> TextOfIndex{};

    // --- control set and commands (form1_controls.cpp); settings (form1.cpp) ---
    // connection and polling
    QPushButton* cmdBackground;
    QLabel* Label9;
    QLineEdit* Text1CycleTimeS;
    QLabel* Label1;
    QLineEdit* Text1_AppVersion;
    // link counters
    QLabel* Label5;
    QLabel* Label12;
    QLabel* Label33;
    std::array<QLabel*, 2> Label34; // the queue boxes' column headings "IN" and "OUT"
    // message lists
    QListWidget* List2MotorState;
    QPushButton* CmdClearScreen1MsgBds;
    // CiA 402 panel
    QLineEdit* Text6041;
    std::array<QLineEdit*, 16> Text6041Bit{};
    std::array<QCheckBox*, 16> Check6041BitLatch{};
    QPushButton* Cmd6041BitLatchClear;
    std::array<QLineEdit*, 2> Text402State{};
    QLineEdit* Text6061;
    QLabel* Label22;
    QLabel* Label3;
    QLabel* Label21;
    QLabel* Label20;
    QPushButton* cmdOperToggle;
    QPushButton* CmdOperToggleBack;
    QPushButton* cmdImed;
    QPushButton* cmdRelAbsN;
    QPushButton* cmdHalt;
    QPushButton* Cmd_StartStopHoming;
    QPushButton* Cmd_StartStopHomeMethod35;
    QLabel* Label_HomingButton;
    QPushButton* Cmd1Exercise;
    QLineEdit* TextExerciseValue;
    QLineEdit* Text2VelAct;
    QLabel* LblVelStats;
    QLineEdit* Text5246;
    QLineEdit* Text5247;
    QLabel* Label25;
    QLabel* Label35;
    QLabel* Label18;
    QLabel* Label19;
    QLabel* Label16;
    QPushButton* CmdVisibleInvisible;
    // NMT and LSS
    QLabel* Label10;
    std::array<QPushButton*, 5> CmdNmt{};
    QPushButton* Cmd1HelpResetAndNMT;
    QLabel* Label7;
    QPushButton* Cmd1SetNodeId;
    QLineEdit* Text1LssNodeId; // the LSS box: the node id "Set Node Id To" gives the unit
    QPushButton* Cmd1Help_LSS_Baudrate;
    QPushButton* CmdDetermineBaudAndNodeId;
    QPushButton* CmdScanNodes;
    // upgrade, reset, store and restore
    QPushButton* Cmd1UpgradeMode;
    QPushButton* CmdUpgradePt1;
    QPushButton* CmdResetUnit;
    QPushButton* Cmd1SaveWindow;
    QPushButton* Cmd1LoadWindow;
    QLineEdit* Text1Idx1010h1Status;
    QLineEdit* Text1NvmStoreTimeMs;
    // memory dumps, tests, help, graph
    QPushButton* CmdReadNvmFlash;
    QPushButton* CmdReadRam;
    QPushButton* CmdReadRamRenesas;
    QPushButton* Cmd1_StoreSetup;
    QPushButton* Cmd_SequenceTest;
    QPushButton* Cmd38_Test;
    QPushButton* Cmd1_AbsRefLost;
    QPushButton* Cmd1_Help_Velocity_Filter;
    QPushButton* Cmd1HelpRollover;
    QPushButton* Cmd1DisplayForm2;
    // one button per further window (CmdNodeAndBaud and CmdHybrid among them), by object name
    std::vector<QPushButton*> windowButtons;
    QPushButton* windowButton(const QString& name) const;

    void CheckMonitorSdo_Click();
    void CmdNmt_Click(int index);
    void Text1_NodeId_KeyPress(int keyAscii);
    void ListBox1_BaudSelect_Scroll();
    void CmdVisibleInvisible_Click();
    void CmdClearScreen1MsgBds_Click();
    void cmdBackground_Click();
    void Cmd1SaveWindow_Click();
    void Cmd1LoadWindow_Click();
    void CmdResetUnit_Click();
    void Cmd_SequenceTest_Click();
    void CmdReadNvmFlash_Click();
    void CmdReadRam_Click();
    void CmdReadRamRenesas_Click();
    void Cmd1_StoreSetup_Click();
    void Cmd1DisplayForm2_Click();
    void Cmd1UpgradeMode_Click();
    void cmdOperToggle_Click();
    void CmdOperToggleBack_Click();
    void cmdHalt_Click();
    void cmdImed_Click();
    void cmdRelAbsN_Click();
    void Cmd_StartStopHoming_Click();
    void Cmd_StartStopHomeMethod35_Click();
    void Cmd6060_Click(int index);
    void Text6061_KeyPress(int keyAscii);
    void Label22_Click();
    void Text402State_KeyPress(int index, int keyAscii);
    void Cmd6041BitLatchClear_Click();
    void Cmd1Exercise_Click();
    void Form_Click();
    // help buttons (form1_help.cpp)
    void connectHelpButtons();
    void Cmd1_AbsRefLost_Click();
    void Cmd1_Help_Velocity_Filter_Click();
    void Cmd1Help_LSS_Baudrate_Click();
    void Cmd1HelpRollover_Click();
    void Cmd1HelpResetAndNMT_Click();
    // Settings: the main window's block of the settings file is applied when the window is made
    // and the file is rewritten when the window is closed.
    void Form_Load();
    void Form_QueryUnload();
    // --- end of control set and commands ---

    // Parts of the window built in their own files.
    void buildGrid();       // the main index grid
    void buildControls();   // the rest of the control set and its handlers
    // The main window's refresh turn (RefreshMainWindow, mainrefresh.cpp); the grid pass is one
    // of its steps.
    void refreshGrid();
    void turn() override;
    MainPanelState panel; // what the CiA 402 panel keeps between turns

    void CANinit(int code);
    void CANclose();
    // Closes the adapter when the port label says it is open, else reads its status; the port
    // label then begins with "Closed".
    void closeByPortLabel();
    void CAN_InitKey_Click();
    void CAN_CloseKey_Click();
    void CAN_StatusKey_Click();
    void CAN_VersionInfoKey_Click();

    // LinkUi
    void AddMsgListLine(const QString& text) override;
    QString overtimeText() const override { return Text1Overtime->text(); }
    void setOvertimeText(const QString& t) override { Text1Overtime->setText(t); }
    void showNoReply(const QString& t) override { LblNoReply->setText(t); }
    void showWrongIndex(const QString& t) override { LblWrngIndx->setText(t); }
    void showRxOvertime(const QString& t) override { Lbl1RxOverTime->setText(t); }

    // The size that shows every control without scrolling.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* e) override;

    // Layout areas other parts of the window fill.
    QVBoxLayout* leftColumn;   // adapter, link counters, index grid
    QVBoxLayout* middleColumn; // CiA 402 panel, NMT and LSS, commands
    QVBoxLayout* rightColumn;  // message lists, window buttons
    class QScrollArea* scroll_;

    // --- index grid and unit type (made by buildGrid) ---
public:
    class IndexGrid* grid = nullptr; // the grid component behind LabelIdx/LabelOfIdx/TextOfIndex
    void Label8glbUnitType_Click();  // cycles glbUnitType by hand
    // --- end index grid and unit type ---
};
