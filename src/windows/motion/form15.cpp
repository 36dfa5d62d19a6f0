/*
 * Holds a test at a Continue button: WaitForContinue loops on the button's tag while it pumps
 * events, and CmdContinue_Click, run from inside that pump, empties the tag and so ends the loop.
 */
#include "windows/motion/form15.h"

#include <QVBoxLayout>

#include "app/forms.h"
#include "app/vantor.h"

Form15::Form15(Vantor& app) : VForm(app, 15, QString::fromLatin1(WindowCaption(15)))
{
    auto* top = new QVBoxLayout(this);
    CmdContinue = new QPushButton(QStringLiteral("Continue"));
    CmdContinue->setObjectName(QStringLiteral("CmdContinue"));
    SetTag(CmdContinue, QString());
    top->addWidget(CmdContinue);
    connect(CmdContinue, &QPushButton::clicked, this, [this] { CmdContinue_Click(); });
}

void Form15::CmdContinue_Click() { SetTag(CmdContinue, QString()); }

bool Form15::WaitForContinue()
{
    SetTag(CmdContinue, QStringLiteral("wait"));
    EventPump& pump = app().pump;
    while (Tag(CmdContinue) == QStringLiteral("wait")) {
        if (pump.programClosing()) return false;
        pump.DoEvents();
        // The tag is tested again so that a click handled by DoEvents ends the wait without
        // another pause.
        if (Tag(CmdContinue) == QStringLiteral("wait")) pump.WaitForInput(50);
    }
    return true;
}
