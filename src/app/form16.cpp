#include "app/form16.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextCursor>

#include "app/forms.h"
#include "app/layoutkit.h"
#include "app/twips.h"
#include "app/vantor.h"

namespace {
bool FixedWidth(const QFont& f)
{
    const QFontMetricsF m(f);
    return m.horizontalAdvance(u'i') == m.horizontalAdvance(u'W') && m.horizontalAdvance(u' ') == m.horizontalAdvance(u'W');
}

// The help texts align their columns with blanks: the font is of fixed width.
QFont HelpFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(8.5);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    if (FixedWidth(f)) return f;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(8.5);
    return fixed;
}

QString ToWidgetText(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}
} // namespace

Form16::Form16(Vantor& app) : VForm(app, 16, QString::fromLatin1(WindowCaption(16)))
{
    RichTextBox1Help = new QPlainTextEdit(this);
    RichTextBox1Help->setObjectName(QStringLiteral("RichTextBox1Help"));
    RichTextBox1Help->setReadOnly(true);
    // like any rich text box without a right margin, a line longer than the box wraps at its
    // width: the topic's sizes hold for the lines they were written for, and a longer line
    // still shows whole
    RichTextBox1Help->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RichTextBox1Help->setFont(HelpFont());
    RichTextBox1Help->setPlainText(QStringLiteral("RichTextBox1"));
    RichTextBox1Help->move(2, 2);
    setOuterSizeTwips(7080, 4000);
}

QString Form16::helpText() const
{
    QString t = RichTextBox1Help->document()->toRawText();
    t.replace(QChar(QChar::ParagraphSeparator), u'\n');
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

void Form16::setHelpText(const QString& text, bool fitsWidth)
{
    firstText_ = false;
    fitsWidth_ = fitsWidth;
    RichTextBox1Help->setPlainText(ToWidgetText(text));
}

void Form16::appendLine(const QString& line)
{
    if (firstText_) {
        firstText_ = false;
        RichTextBox1Help->clear();
    }
    fitsWidth_ = false;
    QTextCursor c(RichTextBox1Help->document());
    c.movePosition(QTextCursor::End);
    c.insertText(ToWidgetText(line) + u'\n');
    RichTextBox1Help->moveCursor(QTextCursor::End);
    RichTextBox1Help->ensureCursorVisible();
}

void Form16::setOuterSizeTwips(int widthTwips, int heightTwips)
{
    resize(Pixels(std::max(widthTwips - kFrameWidthTwips, 0)),
           Pixels(std::max(heightTwips - kFrameHeightTwips, 0)));
    // a topic's size at the place of the last one must not run off the screen
    if (isVisible()) layoutkit::KeepOnScreen(this);
}

int Form16::outerWidthTwips() const { return Twips(width()) + kFrameWidthTwips; }
int Form16::outerHeightTwips() const { return Twips(height()) + kFrameHeightTwips; }

void Form16::Form_Resize()
{
    if (isMinimized()) app().pump.DoEvents();
    // The box follows the window; a dimension that would not be positive keeps its last value.
    const int w = outerWidthTwips() - 175;
    const int h = outerHeightTwips() - 550;
    RichTextBox1Help->resize(w > 0 ? Pixels(w) : RichTextBox1Help->width(),
                             h > 0 ? Pixels(h) : RichTextBox1Help->height());
}

void Form16::resizeEvent(QResizeEvent* e)
{
    VForm::resizeEvent(e);
    Form_Resize();
}

void Form16::closeEvent(QCloseEvent* e)
{
    // The window stays; closing it asks a running bus scan to stop.
    e->ignore();
    app().st.HelpWindowClosed = true;
    hide();
}
