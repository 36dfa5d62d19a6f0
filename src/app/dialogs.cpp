/*
 * Two implementations of the dialog service: one opens Qt's modal dialogs, the other answers from
 * queues and records each call. Both take the same numeric box styles and results, so callers need
 * not know which one they talk to. The Qt versions call DeliverHeldUserInputBeforeBox just before
 * the dialog starts to block. The scripted file dialogs share one routine that differs only in the
 * recorded save flag.
 */
#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "link/clock.h"

int QtDialogs::MsgBox(QWidget* parent, const QString& prompt, int buttons, const QString& title)
{
    const QString t = title.isEmpty() ? QStringLiteral("Vantor") : title;
    // Buttons and icon share one number: 36 splits into 4 (YesNo) and 32 (Question).
    const int kind = MsgBoxButtonsOf(buttons);
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (MsgBoxIconOf(buttons)) {
    case MsgBoxIcon::Critical: icon = QMessageBox::Critical; break;
    case MsgBoxIcon::Question: icon = QMessageBox::Question; break;
    case MsgBoxIcon::Exclamation: icon = QMessageBox::Warning; break;
    case MsgBoxIcon::Information: icon = QMessageBox::Information; break;
    // A style without an icon gets one by its buttons: a question mark for Yes/No, otherwise the
    // information sign.
    default: icon = kind == MsgBoxButtons::YesNo ? QMessageBox::Question : QMessageBox::Information; break;
    }
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (kind == MsgBoxButtons::YesNo) set = QMessageBox::Yes | QMessageBox::No;
    else if (kind == MsgBoxButtons::OkCancel) set = QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox box(icon, t, prompt, set, parent);
    DeliverHeldUserInputBeforeBox();
    const int r = box.exec();
    // Any result but Yes counts as No, and below any but Ok counts as Cancel, so a box dismissed
    // without a choice never reads as consent.
    if (kind == MsgBoxButtons::YesNo) return r == QMessageBox::Yes ? MsgBoxResult::Yes : MsgBoxResult::No;
    if (kind == MsgBoxButtons::OkCancel) return r == QMessageBox::Ok ? MsgBoxResult::Ok : MsgBoxResult::Cancel;
    return MsgBoxResult::Ok;
}

QString QtDialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                               const QString& selectedFilter)
{
    QString selected = selectedFilter;
    DeliverHeldUserInputBeforeBox();
    // A null pointer leaves the choice of the first filter to Qt. Qt writes the filter the user
    // ends with into the local copy, which is then dropped.
    return QFileDialog::getOpenFileName(parent, caption, start, filter, selected.isEmpty() ? nullptr : &selected);
}

QString QtDialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                               const QString& selectedFilter)
{
    // The filter is chosen before the proposed name is put in: a filter chosen afterwards would
    // change the name's extension to its own. The name the user ends with is kept as it stands.
    const qsizetype cut = qMax(start.lastIndexOf(u'/'), start.lastIndexOf(u'\\'));
    // The later of the two separators divides folder and name: "C:\a/b.txt" gives "C:\a/" and
    // "b.txt". Without a separator cut is -1, so the folder is empty and the whole text is the
    // name.
    QFileDialog dialog(parent, caption, start.left(cut + 1), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!selectedFilter.isEmpty()) dialog.selectNameFilter(selectedFilter);
    dialog.selectFile(start.mid(cut + 1));
    DeliverHeldUserInputBeforeBox();
    // Cancelling returns an empty text, which callers must take as no file chosen.
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

int ScriptedDialogs::MsgBox(QWidget*, const QString& prompt, int buttons, const QString& title)
{
    shown << prompt;
    boxes.push_back({prompt, title, buttons});
    // The call is recorded before this test, so unscripted boxes are listed too. Scripted answers
    // are used up front to back and returned as they are, without a check against the buttons
    // shown.
    if (answers.empty()) return defaultAnswer;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedDialogs::fileDialog(bool save, const QString& caption, const QString& start, const QString& filter,
                                   const QString& selectedFilter)
{
    const qsizetype cut = qMax(start.lastIndexOf(u'/'), start.lastIndexOf(u'\\'));
    // Folder and name are split as in QtDialogs::SaveFileName, for open dialogs too, so a test can
    // check each part by itself.
    fileDialogs.push_back({save, caption, start.left(cut + 1), start.mid(cut + 1), filter, selectedFilter});
    if (fileNames.empty()) return QString();
    QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

QString ScriptedDialogs::OpenFileName(QWidget*, const QString& caption, const QString& start, const QString& filter,
                                      const QString& selectedFilter)
{
    return fileDialog(false, caption, start, filter, selectedFilter);
}

QString ScriptedDialogs::SaveFileName(QWidget*, const QString& caption, const QString& start, const QString& filter,
                                      const QString& selectedFilter)
{
    return fileDialog(true, caption, start, filter, selectedFilter);
}
