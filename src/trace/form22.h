#pragma once
// The message timing monitor window: the loop-time boxes that the polling tick writes.
#include <QLineEdit>

#include "app/vform.h"
#include "link/canmsg.h"

class Form22 : public VForm {
    Q_OBJECT
public:
    explicit Form22(Vantor& app);
    QLineEdit* Text22ElapsedLoopTimeMs;
    QLineEdit* Text22MaxLoopTimeMs;

    // The tick's calls into the monitor.
    void NoFrameCheck();
    void FrameStep(const CanMsg& m, double stamp);
};
