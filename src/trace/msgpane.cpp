/*
 * Keeps the text of the two panes and turns bursts of appended lines into a few screen updates a
 * second. The script pane gathers appended text in pending_ and moves it into the editor when a
 * timer fires, or earlier when the text is read or the user acts. The trace pane splits its text
 * into lines for LogView, which stores them at once and marks itself dirty; scroll bars and
 * drawing catch up later from the timer, a paint or a resize. Text is converted between CR LF and
 * single line feeds on the way in and out.
 */
#include "trace/msgpane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

QString MsgPane::toWidgetText(const QString& crlfText)
{
    QString t = crlfText;
    // Pairs go first: if lone CRs were replaced before them, one CR LF would become two line
    // feeds.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

QString MsgPane::fromWidgetText(const QString& lfText)
{
    // Expects single line feeds only; a CR LF passed in would come out as CR CR LF.
    QString t = lfText;
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

// ---------------------------------------------------------------------------------------------
// Script pane

ScriptPane::ScriptPane(QWidget* parent) : MsgPane(parent), edit_(new QPlainTextEdit(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(edit_);
    edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Fires for the user's edits and for flushed lines alike, so the cached text cannot outlive
    // either change.
    connect(edit_->document(), &QTextDocument::contentsChanged, this, [this] { textValid_ = false; });
    flush_ = new QTimer(this);
    flush_->setSingleShot(true);
    flush_->setInterval(40);
    connect(flush_, &QTimer::timeout, this, [this] { flush(); });
    // What the user does in the editor happens after every line appended before it.
    edit_->installEventFilter(this);
    // Mouse and drop events arrive at the viewport, keys at the editor itself, so the filter sits
    // on both.
    edit_->viewport()->installEventFilter(this);
}

// Only flushes; the base class returns false, so the event still reaches the editor, now with the
// pending lines in place.
bool ScriptPane::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
        flush();
        break;
    default:
        break;
    }
    return MsgPane::eventFilter(watched, event);
}

QPlainTextEdit* ScriptPane::editor() const
{
    flush();
    return edit_;
}

// Const because the reading methods call it: it touches only mutable members and the objects
// behind the pointers.
void ScriptPane::flush() const
{
    if (pending_.isEmpty()) return;
    flush_->stop();
    // Emptied before the insertion, so a flush() reached through the document's change signals
    // finds nothing left to insert twice.
    const QString text = std::move(pending_);
    pending_.clear();
    QTextDocument* doc = edit_->document();
    // Lines the program appends are not the user's edits: they are kept out of the undo history
    // (which would otherwise grow with every traced frame).
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    doc->setUndoRedoEnabled(undo);
    edit_->moveCursor(QTextCursor::End);
}

QString ScriptPane::text() const
{
    // Must come before the cache test: inserting pending lines is what marks the cached text as
    // out of date.
    flush();
    if (textValid_) return text_;
    // The raw text keeps every character as typed; its paragraph separators are line ends.
    QString t = edit_->document()->toRawText();
    t.replace(QChar(QChar::ParagraphSeparator), u'\n');
    text_ = fromWidgetText(t);
    textValid_ = true;
    return text_;
}

void ScriptPane::setText(const QString& text)
{
    // Text still waiting belongs to the old contents; left here, the next flush would add it after
    // the new text.
    pending_.clear();
    flush_->stop();
    edit_->setPlainText(toWidgetText(text));
}

void ScriptPane::append(const QString& text)
{
    if (text.isEmpty()) return;
    pending_ += toWidgetText(text);
    // A running timer is not restarted. Otherwise a steady stream of lines would keep pushing the
    // flush back.
    if (!flush_->isActive()) flush_->start();
}

void ScriptPane::clear()
{
    pending_.clear();
    flush_->stop();
    edit_->clear();
}

qint64 ScriptPane::length() const
{
    flush();
    const QTextDocument* doc = edit_->document();
    // characterCount() includes the final paragraph separator, which text() does not have, and
    // counts each inner line end once where text() has two characters. For "ab", CR LF, "cd" this
    // gives 6 - 1 + 1 = 6.
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

// ---------------------------------------------------------------------------------------------
// Compact line view

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent), repaint_(new QTimer(this))
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    // A burst of appended lines is drawn once: the view catches up a few times a second.
    repaint_->setSingleShot(true);
    repaint_->setInterval(40);
    connect(repaint_, &QTimer::timeout, this, [this] { catchUp(); });
}

LogView::~LogView() = default;

// Starts an empty line whose end equals its beginning; addToLast() then moves that end. The blocks
// are held by pointer, so growing the outer list does not copy their text.
void LogView::newLine()
{
    if (blocks_.empty() || static_cast<int>(blocks_.back()->ends.size()) >= kLinesPerBlock) {
        if (!blocks_.empty()) {
            // A full block never changes again: give back its spare room.
            blocks_.back()->text.shrink_to_fit();
            blocks_.back()->ends.shrink_to_fit();
        }
        auto b = std::make_unique<Block>();
        b->ends.reserve(kLinesPerBlock);
        blocks_.push_back(std::move(b));
    }
    Block& b = *blocks_.back();
    b.ends.push_back(static_cast<uint32_t>(b.text.size()));
    ++lines_;
}

// Needs an existing line, so callers run newLine() first when there is none. Only the last line
// can grow, which keeps the earlier offsets valid. With lines "ab" and "cde" the ends are 2 and 5;
// adding "f" makes them 2 and 6, a width of 4.
void LogView::addToLast(const QByteArray& utf8, qint64 chars)
{
    Block& b = *blocks_.back();
    b.text.append(utf8.constData(), static_cast<size_t>(utf8.size()));
    b.ends.back() = static_cast<uint32_t>(b.text.size());
    chars_ += chars;
    const uint32_t begin = b.ends.size() > 1 ? b.ends[b.ends.size() - 2] : 0;
    const int width = static_cast<int>(b.ends.back() - begin); // bytes: at least the characters
    if (width > widest_) widest_ = width;
}

void LogView::appendLine(const QString& line)
{
    // Every new line is brought into view, also after the user scrolled back to older ones.
    follow_ = true;
    newLine();
    addToLast(line.toUtf8(), line.size());
    changed();
}

void LogView::appendToLast(const QString& piece)
{
    follow_ = true;
    // With no line to continue, the piece starts the first one.
    if (lines_ == 0) newLine();
    addToLast(piece.toUtf8(), piece.size());
    changed();
}

void LogView::clearAll()
{
    blocks_.clear();
    lines_ = 0;
    chars_ = 0;
    widest_ = 0;
    selA_ = selB_ = -1;
    follow_ = true;
    changed();
}

QString LogView::line(qint64 i) const
{
    if (i < 0 || i >= lines_) return QString();
    const Block& b = *blocks_[static_cast<size_t>(i / kLinesPerBlock)];
    const size_t k = static_cast<size_t>(i % kLinesPerBlock);
    const uint32_t begin = k ? b.ends[k - 1] : 0;
    return QString::fromUtf8(b.text.data() + begin, static_cast<qsizetype>(b.ends[k] - begin));
}

qint64 LogView::memoryBytes() const
{
    qint64 n = static_cast<qint64>(blocks_.capacity() * sizeof(void*));
    // Counts reserved capacity, not just the bytes in use.
    for (const auto& b : blocks_)
        n += static_cast<qint64>(sizeof(Block) + b->text.capacity() + b->ends.capacity() * sizeof(uint32_t));
    return n;
}

void LogView::changed()
{
    dirty_ = true;
    // Left alone while running, so continuous appending still gets drawn at the timer's pace.
    if (!repaint_->isActive()) repaint_->start();
}

int LogView::lineHeight() const
{
    // At least 1, because other methods divide by it.
    return qMax(1, fontMetrics().lineSpacing());
}

int LogView::visibleLineCount() const
{
    return qMax(1, viewport()->height() / lineHeight());
}

void LogView::catchUp()
{
    QScrollBar* v = verticalScrollBar();
    // The vertical bar counts lines, not pixels: 100 lines with 30 fitting give a range of 0 to
    // 70.
    const qint64 maxFirst = qMax<qint64>(0, lines_ - visibleLineCount());
    v->setRange(0, static_cast<int>(qMin<qint64>(maxFirst, INT_MAX)));
    v->setPageStep(visibleLineCount());
    if (follow_) v->setValue(v->maximum());
    QScrollBar* h = horizontalScrollBar();
    const int cw = fontMetrics().horizontalAdvance(u'0');
    // The 8 covers a margin of 4 pixels on either side of the text.
    h->setRange(0, qMax(0, widest_ * cw + 8 - viewport()->width()));
    h->setPageStep(viewport()->width());
    // Cleared only after the bars are set: scrollContentsBy() leaves follow_ alone while dirty_ is
    // set, so these moves are not taken for the user's.
    dirty_ = false;
    // While painting, the paint under way already shows the caught-up view; asking for another
    // one here would repaint on every frame of a burst.
    if (!painting_) viewport()->update();
}

qint64 LogView::firstVisibleLine()
{
    if (dirty_) catchUp();
    return verticalScrollBar()->value();
}

void LogView::scrollContentsBy(int, int)
{
    // Scrolling back up stops following the newest line until the next append or until the
    // user scrolls to the bottom again.
    if (!dirty_) follow_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    if (!painting_) viewport()->update();
}

void LogView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The number of fitting lines has changed, so the ranges must too; a view that follows stays
    // at the bottom.
    catchUp();
}

void LogView::paintEvent(QPaintEvent*)
{
    if (dirty_) {
        // Keeps catchUp() and the scrolling it causes from requesting another paint.
        painting_ = true;
        catchUp();
        painting_ = false;
    }
    QPainter p(viewport());
    const int lh = lineHeight();
    const int ascent = fontMetrics().ascent();
    const qint64 first = verticalScrollBar()->value();
    const int x = 4 - horizontalScrollBar()->value();
    // One extra row for the line cut off at the bottom: a height of 100 with lines of 15 gives 6 +
    // 1.
    const int rows = viewport()->height() / lh + 1;
    const qint64 s0 = selectionFirst(), s1 = selectionLast();
    for (int r = 0; r < rows && first + r < lines_; ++r) {
        const qint64 i = first + r;
        const int y = r * lh;
        if (s0 >= 0 && i >= s0 && i <= s1) {
            p.fillRect(0, y, viewport()->width(), lh, palette().highlight());
            p.setPen(palette().highlightedText().color());
        } else {
            p.setPen(palette().text().color());
        }
        // drawText() takes the baseline, hence the ascent.
        p.drawText(x, y + ascent, line(i));
    }
}

qint64 LogView::lineAt(int y) const
{
    const qint64 i = verticalScrollBar()->value() + y / lineHeight();
    return qBound<qint64>(0, i, qMax<qint64>(0, lines_ - 1));
}

void LogView::mousePressEvent(QMouseEvent* e)
{
    if (lines_ == 0) return;
    // selA_ stays as the anchor while dragging moves selB_, possibly above it; selectionFirst()
    // and selectionLast() put the two in order.
    selA_ = selB_ = lineAt(qRound(e->position().y()));
    viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* e)
{
    // A clear during a drag resets the anchor to -1, and moves are then ignored until the next
    // press.
    if (lines_ == 0 || selA_ < 0) return;
    selB_ = lineAt(qRound(e->position().y()));
    viewport()->update();
}

void LogView::selectAll()
{
    if (lines_ == 0) return;
    selA_ = 0;
    selB_ = lines_ - 1;
    viewport()->update();
}

QString LogView::selectedText() const
{
    QString t;
    if (selA_ < 0) return t;
    for (qint64 i = selectionFirst(); i <= selectionLast() && i < lines_; ++i) {
        t += line(i);
        if (i < selectionLast()) t += u'\n';
    }
    return t;
}

void LogView::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedText());
    } else if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (e->matches(QKeySequence::MoveToEndOfDocument)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else if (e->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->setValue(0);
    } else {
        QAbstractScrollArea::keyPressEvent(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Trace pane

TracePane::TracePane(QWidget* parent) : MsgPane(parent), view_(new LogView(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(view_);
}

QString TracePane::text() const
{
    QString t;
    t.reserve(length());
    const qint64 n = view_->lineCount();
    for (qint64 i = 0; i < n; ++i) {
        t += view_->line(i);
        // An open last line gets no line end, so text appended in pieces reads back unbroken.
        if (i + 1 < n || !open_) t += QStringLiteral("\r\n");
    }
    return t;
}

void TracePane::setText(const QString& text)
{
    clear();
    append(text);
}

void TracePane::append(const QString& text)
{
    if (text.isEmpty()) return;
    // The common case: one whole line with its line end.
    const qsizetype cr = text.indexOf(u'\r');
    // True only if the text's sole line end is a CR LF at its very end and no open line waits to
    // be continued; this skips the conversion and the split.
    if (!open_ && cr >= 0 && cr == text.size() - 2 && text.back() == u'\n' && text.indexOf(u'\n') == text.size() - 1) {
        view_->appendLine(text.left(cr));
        return;
    }
    // Appending "ab", line end, "cd" stores two lines and leaves the second open. Appending "ef"
    // with a line end then gives the pieces "ef" and empty: the first extends "cd" to "cdef", the
    // empty one closes it.
    const QStringList pieces = toWidgetText(text).split(u'\n');
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const QString& p = pieces[k];
        const bool last = k == pieces.size() - 1;
        if (k == 0 && open_) {
            view_->appendToLast(p);
        } else if (k > 0 && last && p.isEmpty()) {
            open_ = false; // the text ended with a line end
        } else {
            view_->appendLine(p);
            open_ = true;
        }
    }
}

void TracePane::clear()
{
    view_->clearAll();
    open_ = false;
}

qint64 TracePane::length() const
{
    // Each line but an open last one has a CR LF. Two lines "ab" and "cd" with the second open
    // give 4 + 2 = 6.
    const qint64 lineEnds = view_->lineCount() - (open_ ? 1 : 0);
    return view_->charCount() + 2 * lineEnds;
}
