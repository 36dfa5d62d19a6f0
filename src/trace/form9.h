#pragma once
// The message screen: the script pane and the trace pane with their switches, the message row
// composed by hand, the script and trace files and the window's settings block.
#include <array>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/vform.h"
#include "trace/msgpane.h"
#include "trace/scriptrunner.h"

class QAction;
class QMenuBar;

class Form9 : public VForm {
    Q_OBJECT
public:
    explicit Form9(Vantor& app);

    // --- controls ---
    std::array<MsgPane*, 2> RichTextBox1_MsgBd{};       // 0 script pane, 1 trace pane
    std::array<QPushButton*, 2> CmdScriptOnOff{};       // trace switches
    std::array<QPushButton*, 2> CmdClearScreen9MsgBd{};
    std::array<QLineEdit*, 2> TraceCount{};             // node-guard counters
    std::array<QLabel*, 2> Label2{};
    QPushButton* CmdClearTrace;
    QPushButton* CmdSendScript;
    std::array<QPushButton*, 4> CmdSendMsg{};
    std::array<QLineEdit*, 11> TextTxMisc{};            // 0..7 data, 8 id, 9 length, 10 frame type
    QLabel* LabelMsgUnits;
    // the message row's column heading, one label over each column's first box
    std::array<QLabel*, 4> Label1;
    std::array<QLineEdit*, 2> TextScriptFilePathName{}; // 0 last script, 1 last saved trace
    QPushButton* CmdHelp_RdWr;
    QPushButton* CmdReverse_State2_Test;
    QPushButton* CmdScriptOpEnableBrakeSyncTimings;
    QPushButton* CmdScriptOverloadTest;
    QMenuBar* menuBar;
    QAction* mnuOpenAndLoadScriptFile;
    QAction* mnuSaveScriptToFile;
    QAction* mnuSaveTraceScript;
    QAction* mnuHelp;

    // Node-guard frames of the current node seen while the window is visible.
    long NodeGuardRtrCount = 0;
    long NodeGuardRespCount = 0;
    void CountNodeGuardFrame(bool remote);
    // The pane of a trace kind writes lines only while its switch reads this.
    static const QString kTraceOn;
    bool traceOn(int kind) const;

    // --- handlers ---
    void CmdClearScreen9MsgBd_Click(int index);
    void CmdClearTrace_Click();
    void CmdScriptOnOff_Click(int index);
    void CmdSendMsg_Click(int index);
    void CmdSendScript_Click();
    void LabelMsgUnits_Click();
    void CmdHelp_RdWr_Click();
    void mnuHelp_Click();
    void mnuOpenAndLoadScriptFile_Click();
    void mnuSaveScriptToFile_Click();
    void mnuSaveTraceScript_Click();
    void Form_Load();
    void Form_QueryUnload();
    void Form_Resize();

    // The file dialog of the three file menus: mode "Open" or "Save", kind "Scp" or "Rtf".
    // Returns the chosen path (also stored into path), or empty text when cancelled.
    QString PickFileName(QString& path, const QString& mode, const QString& kind);

    // Window 9's turn of the polling tick: serves the screen's pending requests.
    void ServiceMessageScreen();
    // One step of a running script.
    void RunScriptStep() { runner.RunScriptStep(); }
    ScriptRunner runner{app(), *this};
    // Sends the frame of message row 0..3 and traces the replies that follow.
    void SendScreenMsg(int row);
    // The built-in bus tests, run inside their clicks; one at a time.
    bool BusTestRunning = false;
    void CmdReverse_State2_Test_Click();
    void CmdScriptOpEnableBrakeSyncTimings_Click();
    void CmdScriptOverloadTest_Click();
    void turn() override { ServiceMessageScreen(); }
    // Lines written into the trace pane by other parts of the program (the memory dumps).
    void appendTraceLines(const QStringList& lines);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void savePane(int k, const QString& kind);
    QString settingsPath() const;
    QWidget* client_;
};
