#pragma once
// The message timing monitor: watches the interval between frames of one COB-ID against a low
// and a high limit, widened by the polling tick's loop time, and the gap since the last one.
#include <array>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/vform.h"
#include "link/canmsg.h"

class Form22 : public VForm {
    Q_OBJECT
public:
    explicit Form22(Vantor& app);

    QLineEdit* TextCobId;
    QLineEdit* TextCobIdTiming;
    QLineEdit* TextTimingLimitMsLow;
    QLineEdit* TextTimingLimitMsHigh;
    QLineEdit* TextPassFail;
    QLineEdit* TextTimeElapsed;
    QLineEdit* Text22CobIdCounter;
    QLineEdit* Text22ElapsedLoopTimeMs;
    QLineEdit* Text22MaxLoopTimeMs;
    QPushButton* Cmd1Clear;
    // the column heading, one label over each column of the first row
    std::array<QLabel*, 6> Label1;
    QLabel* Label2;
    QLabel* Label3;

    // Monitor state, shared by the tick's steps and the Clear button.
    int32_t MonitorFrameMs[2] = {0, 0}; // previous, last watched frame (ms of the day)
    int32_t MonitorToleranceMs = 0;
    int32_t MonitorPrevLoopMs = 0;
    double MonitorMsgCount = 0;

    // The tick's calls: after a frame was received and traced, and when a read found none.
    void FrameStep(const CanMsg& m, double stamp);
    void NoFrameCheck();
    void Cmd1Clear_Click();
    void Form_Load();

private:
    void gapCheck(double stamp);
    void fail();
};
