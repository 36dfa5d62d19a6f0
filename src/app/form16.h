#pragma once
// The help window: one read-only text box in a fixed-width font that fills the window. Help
// buttons fill it (ShowHelp); the node set-up scans append their progress to it, and closing it
// is the user's way to stop such a scan (HelpWindowClosed).
#include <QPlainTextEdit>

#include "app/vform.h"

class Form16 : public VForm {
    Q_OBJECT
public:
    explicit Form16(Vantor& app);

    QPlainTextEdit* RichTextBox1Help;

    // The text, lines ended by CR LF.
    QString helpText() const;
    // `fitsWidth`: the text's lines were written to fit the window's width at the size it is
    // given next (a topic's own lines); lines given as they stand, or appended, may wrap.
    void setHelpText(const QString& text, bool fitsWidth = false);
    bool linesFitWidth() const { return fitsWidth_; }
    // Appends one line at the end and brings it into view. The box's first text, set when the
    // window is made, is replaced rather than appended to.
    void appendLine(const QString& line);

    // The window's outer size (frame included) in twips.
    void setOuterSizeTwips(int widthTwips, int heightTwips);
    int outerWidthTwips() const;
    int outerHeightTwips() const;

    void Form_Resize();

    // Frame of a sizable window around its client area, in twips: the outer size of the help
    // texts' sizes counts it.
    static constexpr int kFrameWidthTwips = 120;
    static constexpr int kFrameHeightTwips = 465;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool firstText_ = true; // the box still holds the text it was made with
    bool fitsWidth_ = false;
};
