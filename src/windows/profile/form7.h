#pragma once
// The factory configuration window: the drive's factory identity (option word, serial and part
// numbers, motor configuration word, mother-board serial number, their write counters), a small
// index grid onto the register windows and the access code, the factory key pad and the model
// presets. Handlers only leave requests in tags; the refresh routine does the bus traffic.
#include <array>
#include <vector>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/indexgrid.h"
#include "app/vform.h"

class Form7 : public VForm {
    Q_OBJECT
public:
    explicit Form7(Vantor& app);

    QLineEdit* Text5001h1_ConfigOptions;
    std::array<QCheckBox*, 32> Check5001h1_ConfigOptions{};
    std::array<QLabel*, 15> LabelConfig{};
    QLineEdit* Text7_UnitType_5001;
    QLineEdit* Text5002h1_AsciiSerialNumber;
    QLineEdit* Text5003h1_AsciiPartNum;
    QComboBox* Combo5004h1_MotorConfigParam;
    QLineEdit* Text5005h1_MotherBd_AsciiSerialNumber;
    QLineEdit* Text5001h2_ConfigWritesAvail;
    QLineEdit* Text5002h2_SNWritesAvail;
    QLineEdit* Text5003h2_PnWritesAvail;
    QLineEdit* Text5004h2_MotorConfigWritesAvail;
    QLineEdit* Text5005h2_MotherBdSnWritesAvail;
    QLabel* Label5005h_Title;
    QLabel* Label5005h1;
    IndexGrid* grid = nullptr;
    QPushButton* Cmd500xh0Read;
    QPushButton* Cmd500xh0Write;
    std::array<QPushButton*, 4> CmdKeyCode{};
    QPushButton* CmdZrkSetByte3to0;
    std::vector<QPushButton*> presetButtons; // in the order of the preset table
    QPushButton* CmdHelp1;
    QPushButton* CmdHelp7_514bd;
    QPushButton* Cmd3QvaRestoreWrites;

    void refresh() override { RefreshFactoryConfigWindow(); }
    void RefreshFactoryConfigWindow();

    // Handlers.
    void Cmd500xh0Read_Click();
    void Cmd500xh0Write_Click();
    void CmdKeyCode_Click(int index);
    void Text5002h1_AsciiSerialNumber_DblClick();
    void Text5003h1_AsciiPartNum_DblClick();
    void Form_Activate();
    // Option word shown as boxes and texts; box clicks back into the word.
    void Idx5001h1_Display_Buttons();
    void Check5001h1_ConfigOptions_Click(int index);
    void CmdZrkSetByte3to0_Click();
    void preset_Click(int row);

    // The text a box shows after a read that failed; such a box is not written from.
    static const char* const kReadFailed;
    // The message-list line for a box the Write passes over: it holds no value (never filled by a
    // read, by the user or a preset, or showing a failed read).
    static QString NotWrittenLine(uint32_t object);
    // The sample serial number of a day.
    static QString SampleSerialNumber(const QDate& day);

protected:
    void showEvent(QShowEvent* e) override;
    // Every activation runs the activation handler.
    void activated(bool) override { Form_Activate(); }

private:
    void serveCounters();
    void serveOptionWord();
    void serveText(QLineEdit* box, uint32_t object);
    void serveMotorConfig();
    // Whether a box holds a value to write: one read from the drive, typed or picked by the user
    // (any change of its text counts), and not the mark of a failed read. A box untouched since
    // the window was made holds none: a Write before the first Read must not erase the drive's
    // identity with empty texts.
    static void setFilled(QWidget* box, bool filled);
    // True when the box may be written; else the message list says why it is not.
    bool writable(const QWidget* box, uint32_t object);
};
