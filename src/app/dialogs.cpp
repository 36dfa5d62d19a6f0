#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

int QtDialogs::MsgBox(QWidget* parent, const QString& prompt, int buttons, const QString& title)
{
    const QString t = title.isEmpty() ? QStringLiteral("Vantor") : title;
    if (buttons == MsgBoxButtons::YesNo) {
        auto r = QMessageBox::question(parent, t, prompt, QMessageBox::Yes | QMessageBox::No);
        return r == QMessageBox::Yes ? MsgBoxResult::Yes : MsgBoxResult::No;
    }
    if (buttons == MsgBoxButtons::OkCancel) {
        auto r = QMessageBox::information(parent, t, prompt, QMessageBox::Ok | QMessageBox::Cancel);
        return r == QMessageBox::Ok ? MsgBoxResult::Ok : MsgBoxResult::Cancel;
    }
    QMessageBox::information(parent, t, prompt);
    return MsgBoxResult::Ok;
}

QString QtDialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                               const QString& selectedFilter)
{
    QString selected = selectedFilter;
    return QFileDialog::getOpenFileName(parent, caption, start, filter, selected.isEmpty() ? nullptr : &selected);
}

QString QtDialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                               const QString& selectedFilter)
{
    QString selected = selectedFilter;
    return QFileDialog::getSaveFileName(parent, caption, start, filter, selected.isEmpty() ? nullptr : &selected);
}

int ScriptedDialogs::MsgBox(QWidget*, const QString& prompt, int buttons, const QString& title)
{
    shown << prompt;
    boxes.push_back({prompt, title, buttons});
    if (answers.empty()) return defaultAnswer;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedDialogs::fileDialog(bool save, const QString& caption, const QString& start, const QString& filter,
                                   const QString& selectedFilter)
{
    const qsizetype cut = qMax(start.lastIndexOf(u'/'), start.lastIndexOf(u'\\'));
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
