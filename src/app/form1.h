#pragma once
// The main window.
#include <array>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/vform.h"
#include "link/link.h"

class QGridLayout;
class QVBoxLayout;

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

    // Parts of the window built in their own files.
    void buildGrid();       // the main index grid
    void buildControls();   // the rest of the control set and its handlers
    // The main window's refresh turn: its grid rows (only while visible), then pending requests.
    void refreshGrid();
    void serveRequests();

    void CANinit(int code);
    void CANclose();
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

protected:
    void closeEvent(QCloseEvent* e) override;

    // Layout areas other parts of the window fill.
    QVBoxLayout* leftColumn;
    QVBoxLayout* rightColumn;

    // --- index grid and unit type (made by buildGrid) ---
public:
    class IndexGrid* grid = nullptr; // the grid component behind LabelIdx/LabelOfIdx/TextOfIndex
    void Label8glbUnitType_Click();  // cycles glbUnitType by hand
    // --- end index grid and unit type ---
};
