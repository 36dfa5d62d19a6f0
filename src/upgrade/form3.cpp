#include "upgrade/form3.h"

#include <QTextCursor>
#include <QVBoxLayout>

#include "app/form1.h"
#include "app/vantor.h"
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
    lay->addWidget(Text1CanDongleStatus);
    lay->addWidget(Cmd3SetBaud500);
    lay->addWidget(RichTextBox1);
    connect(Cmd3SetBaud500, &QPushButton::clicked, this, [this] { Cmd3SetBaud500_Click(); });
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
