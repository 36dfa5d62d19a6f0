#include "upgrade/form3.h"

#include <QCloseEvent>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/form1.h"
#include "app/settings.h"
#include "app/vantor.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

Form3::Form3(Vantor& app) : VForm(app, 3, QStringLiteral("CANopen Upgrade Window Screen (v9.20) June 20, 2016"))
{
    auto* lay = new QVBoxLayout(this);
    Text1CanDongleStatus = new QLineEdit;
    Cmd3SetBaud500 = new QPushButton(QStringLiteral("SetBusTo500k"));
    Cmd3SetBaud500->hide();
    RichTextBox1 = new QTextEdit;
    RichTextBox1->setAcceptRichText(false);
    Timer3 = new QTimer(this);
    Combo1PgmFile = new QComboBox;
    Combo1PgmFile->setEditable(true);
    Combo1PgmFile->setToolTip(QStringLiteral("Select File or Browse"));
    lay->addWidget(Combo1PgmFile);
    lay->addWidget(Text1CanDongleStatus);
    lay->addWidget(Cmd3SetBaud500);
    lay->addWidget(RichTextBox1);
    connect(Cmd3SetBaud500, &QPushButton::clicked, this, [this] { Cmd3SetBaud500_Click(); });
    Form_Load();
}

void Form3::Form_Load()
{
    const QString& dir = app().st.glbWorkDir;
    if (dir.isEmpty()) return;
    const auto lines = settings::ReadBlockLines(settings::FilePath(dir), 3);
    if (!lines) return; // no file: the window keeps its design
    for (const QString& line : *lines) {
        QString key, value;
        settings::SplitItem(line, key, value);
        if (key == QStringLiteral("Left") || key == QStringLiteral("Top")) {
            // A position no window can take ends the reading; the keys before it stay applied.
            const auto twips = settings::KeyNumber(value);
            if (!twips) return;
            if (key == QStringLiteral("Left")) move(settings::Pixels(*twips), y());
            else move(x(), settings::Pixels(*twips));
        } else if (key == QStringLiteral("PgmList")) Combo1PgmFile->addItem(value);
        else if (key == QStringLiteral("PgmText")) Combo1PgmFile->setEditText(value);
    }
}

void Form3::Form_QueryUnload()
{
    const QString& dir = app().st.glbWorkDir;
    if (!dir.isEmpty()) {
        QStringList keys = {QStringLiteral("Left=") + QString::number(settings::Twips(x())),
                            QStringLiteral("Top=") + QString::number(settings::Twips(y()))};
        for (int i = 0; i < Combo1PgmFile->count(); ++i) keys << QStringLiteral("PgmList=") + Combo1PgmFile->itemText(i);
        keys << QStringLiteral("PgmText=") + Combo1PgmFile->currentText();
        settings::RewriteSettings(settings::FilePath(dir), 3, keys, 1, 14);
    }
    hide();
}

void Form3::closeEvent(QCloseEvent* e)
{
    // The window is never destroyed: its block is written and it hides.
    e->ignore();
    Form_QueryUnload();
}

void Form3::Display_Ascii_to_Form3_RichTextBox1(int b)
{
    QTextCursor c(RichTextBox1->document());
    c.movePosition(QTextCursor::End);
    c.insertText(ByteToPrintable(b & 0xFF));
}

void Form3::Cmd3SetBaud500_Click()
{
    app().form1().CANinit(BaudIndexToCode(2));
}
