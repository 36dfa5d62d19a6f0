#include "trace/form22.h"

#include <QFormLayout>

Form22::Form22(Vantor& app) : VForm(app, 22, QStringLiteral("Message Timing Monitor, Dec 16th, 2016"))
{
    auto* lay = new QFormLayout(this);
    Text22ElapsedLoopTimeMs = new QLineEdit(QStringLiteral("0"));
    Text22MaxLoopTimeMs = new QLineEdit(QStringLiteral("0"));
    lay->addRow(QStringLiteral("Elapsed loop time ms"), Text22ElapsedLoopTimeMs);
    lay->addRow(QStringLiteral("Max loop time ms"), Text22MaxLoopTimeMs);
}

void Form22::NoFrameCheck() {}
void Form22::FrameStep(const CanMsg&, double) {}
