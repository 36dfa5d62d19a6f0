#pragma once
// The upgrade window: its terminal and adapter status, which the polling tick feeds.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "app/vform.h"

class Form3 : public VForm {
    Q_OBJECT
public:
    explicit Form3(Vantor& app);

    QTextEdit* RichTextBox1;          // boot-loader terminal
    QLineEdit* Text1CanDongleStatus;  // adapter status text
    QPushButton* Cmd3SetBaud500;      // "SetBusTo500k"
    QTimer* Timer3;
    QComboBox* Combo1PgmFile;         // firmware file, with the recent files as its list

    // The window's block of the settings file: read when the window is made, written on close.
    void Form_Load();
    void Form_QueryUnload();

    // Appends one received data byte to the terminal in printable form.
    void Display_Ascii_to_Form3_RichTextBox1(int b);
    void Cmd3SetBaud500_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
};
