#pragma once
// Modal dialogs as a service, so tests can answer them.
#include <deque>
#include <vector>
#include <QString>
#include <QStringList>

class QWidget;

namespace MsgBoxButtons {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int YesNo = 4;
} // namespace MsgBoxButtons
// An icon may be added to the buttons (YesNo | Question): the box shows it.
namespace MsgBoxIcon {
constexpr int None = 0;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
} // namespace MsgBoxIcon
// The buttons and the icon of a box style.
constexpr int MsgBoxButtonsOf(int style) { return style & 7; }
constexpr int MsgBoxIconOf(int style) { return style & 0x70; }
namespace MsgBoxResult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace MsgBoxResult

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box; returns one of MsgBoxResult. buttons: MsgBoxButtons, optionally with a
    // MsgBoxIcon added.
    virtual int MsgBox(QWidget* parent, const QString& prompt, int buttons = MsgBoxButtons::OkOnly,
                       const QString& title = QString()) = 0;
    // File dialogs; an empty text when the user cancels. start is the folder to open in, followed
    // by the proposed file name (empty after a final separator); filter lists the filters
    // separated by ";;", selectedFilter is the one chosen when the dialog opens (the first when
    // empty).
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                 const QString& selectedFilter = QString()) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                                 const QString& selectedFilter = QString()) = 0;
};

class QtDialogs : public Dialogs {
public:
    int MsgBox(QWidget* parent, const QString& prompt, int buttons, const QString& title) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                         const QString& selectedFilter = QString()) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                         const QString& selectedFilter = QString()) override;
};

// Answers from a script; records every message shown and every file dialog opened. An
// unscripted box answers Ok (or the default answer), an unscripted file dialog is cancelled.
class ScriptedDialogs : public Dialogs {
public:
    // How a file dialog was opened.
    struct FileDialogCall {
        bool save = false;
        QString caption;
        QString directory; // the starting folder, with its final separator
        QString fileName;  // the proposed name
        QString filter;
        QString selectedFilter;
    };
    // How a message box was shown.
    struct MsgBoxCall {
        QString prompt;
        QString title;
        int buttons = MsgBoxButtons::OkOnly;
    };
    std::deque<int> answers;
    std::deque<QString> fileNames;
    QStringList shown;            // the prompt of every box, in order
    std::vector<MsgBoxCall> boxes; // every box, in order
    std::vector<FileDialogCall> fileDialogs;
    int defaultAnswer = MsgBoxResult::Ok;
    int MsgBox(QWidget*, const QString& prompt, int buttons, const QString& title) override;
    QString OpenFileName(QWidget*, const QString& caption, const QString& start, const QString& filter,
                         const QString& selectedFilter = QString()) override;
    QString SaveFileName(QWidget*, const QString& caption, const QString& start, const QString& filter,
                         const QString& selectedFilter = QString()) override;

private:
    QString fileDialog(bool save, const QString& caption, const QString& start, const QString& filter,
                       const QString& selectedFilter);
};
