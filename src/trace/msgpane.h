#pragma once
// The two panes of the message screen. Their text is seen by the rest of the program the way
// the trace and the script files have it: lines ended by CR LF, positions counted with both
// characters. Inside, the widgets keep single line feeds; the conversion happens here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <QAbstractScrollArea>
#include <QWidget>

class QPlainTextEdit;
class QTimer;

class MsgPane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The whole text, lines ended by CR LF.
    virtual QString text() const = 0;
    // Replaces the text (CR LF, a lone CR or a lone LF end a line).
    virtual void setText(const QString& text) = 0;
    // Appends text at the end and brings the end into view (the insertion point goes there).
    virtual void append(const QString& text) = 0;
    virtual void clear() = 0;
    // Length of text() in characters.
    virtual qint64 length() const = 0;

    // CR LF <-> line feed at the widget boundary.
    static QString toWidgetText(const QString& crlfText);
    static QString fromWidgetText(const QString& lfText);
};

// Pane 0: the script pane, a plain text editor the user writes scripts in.
class ScriptPane : public MsgPane {
    Q_OBJECT
public:
    explicit ScriptPane(QWidget* parent = nullptr);
    QString text() const override;
    void setText(const QString& text) override;
    void append(const QString& text) override;
    void clear() override;
    qint64 length() const override;
    // The editor, holding every line appended so far.
    QPlainTextEdit* editor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lines appended in a burst are gathered and put into the editor in one go a few times a
    // second (or at once when anyone looks at the text or the user works in the editor): an
    // editor laid out and drawn for every single line cannot keep up with the bus.
    void flush() const;
    QPlainTextEdit* edit_;
    // The text as last read, kept until the document changes: a running script reads the pane at
    // every line.
    mutable QString text_;
    mutable bool textValid_ = false;
    mutable QString pending_; // appended, not yet in the editor (line feeds only)
    QTimer* flush_;
};

// A read-only view of many lines, kept compactly (UTF-8, in sealed blocks of lines), drawn
// on demand. Appending costs the same however many lines it holds.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Lines are given without line ends. appendToLast continues the last line.
    void appendToLast(const QString& piece);
    void appendLine(const QString& line);
    void clearAll();
    qint64 lineCount() const { return lines_; }
    QString line(qint64 i) const;
    // Characters of all lines (line ends not counted).
    qint64 charCount() const { return chars_; }
    // Bytes held for the text and its line table.
    qint64 memoryBytes() const;
    // The first line shown and how many fit; after an append the newest line is among them
    // (once the view has caught up, which happens at the latest with its next repaint).
    qint64 firstVisibleLine();
    int visibleLineCount() const;
    // Selected lines (inclusive), -1 when none.
    qint64 selectionFirst() const { return selA_ < selB_ ? selA_ : selB_; }
    qint64 selectionLast() const { return selA_ < selB_ ? selB_ : selA_; }
    void selectAll();
    QString selectedText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Block {
        std::string text;            // the block's lines back to back, UTF-8
        std::vector<uint32_t> ends;  // end offset of each line in text
    };
    static constexpr int kLinesPerBlock = 1024;
    void newLine();
    void addToLast(const QByteArray& utf8, qint64 chars);
    void changed();
    void catchUp();
    qint64 lineAt(int y) const;
    int lineHeight() const;

    std::vector<std::unique_ptr<Block>> blocks_;
    qint64 lines_ = 0;
    qint64 chars_ = 0;
    int widest_ = 0;         // characters of the longest line
    bool follow_ = true;     // keep the newest line in view
    bool dirty_ = false;     // appended since the view last caught up
    bool painting_ = false;  // catching up from inside a paint
    qint64 selA_ = -1, selB_ = -1;
    QTimer* repaint_;
};

// Pane 1: the trace pane, fed by the trace writer at the bus's pace.
class TracePane : public MsgPane {
    Q_OBJECT
public:
    explicit TracePane(QWidget* parent = nullptr);
    QString text() const override;
    void setText(const QString& text) override;
    void append(const QString& text) override;
    void clear() override;
    qint64 length() const override;
    LogView* view() const { return view_; }

private:
    LogView* view_;
    bool open_ = false; // the last line has no line end yet
};
