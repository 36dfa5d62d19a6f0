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

QString QtDialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtDialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

int ScriptedDialogs::MsgBox(QWidget*, const QString& prompt, int, const QString&)
{
    shown << prompt;
    if (answers.empty()) return defaultAnswer;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedDialogs::OpenFileName(QWidget*, const QString&, const QString&, const QString&)
{
    if (fileNames.empty()) return QString();
    QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

QString ScriptedDialogs::SaveFileName(QWidget* p, const QString& c, const QString& d, const QString& f)
{
    return OpenFileName(p, c, d, f);
}
