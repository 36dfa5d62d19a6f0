#include "app/help.h"

#include <QStringList>

#include "app/form16.h"
#include "app/vantor.h"

QString HelpText(const HelpTopic& topic, const QString& unitType)
{
    QStringList lines;
    for (const HelpLine& l : topic.lines)
        if (!l.when || l.when(unitType)) lines << QString::fromLatin1(l.text);
    return lines.join(QStringLiteral("\r\n"));
}

void ShowHelp(Vantor& app, const QString& text, int widthTwips, int heightTwips, HelpLines breaks)
{
    Form16& help = app.forms.as<Form16>(16);
    // A hidden window opens at the topic's size: sized after it shows, the window manager would
    // map it at the size it had before and may report that size after the new one.
    const bool shown = help.isVisible();
    if (!shown) help.setOuterSizeTwips(widthTwips, heightTwips);
    help.show();
    help.raise();
    help.setHelpText(text, breaks == HelpLines::FitWidth);
    if (!shown) return;
    // A minimized window takes no new size until pending events have run.
    if (help.isMinimized()) app.pump.DoEvents();
    help.setOuterSizeTwips(widthTwips, heightTwips);
}

void ShowHelpTopic(Vantor& app, const HelpTopic& topic)
{
    ShowHelp(app, HelpText(topic, app.st.glbUnitType), topic.widthTwips, topic.heightTwips, topic.breaks);
}
