// "To Do Message Editor": the reminder text shown when the alarm sounds.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "alarm/forms/DialogWindow.h"

namespace dawnbell {

class Form1;

class Form5 : public DialogWindow {
public:
    explicit Form5(Form1& main);

    void Form_Load();
    void Command1_Click();  // post
    void Command2_Click();  // cancel

    QPlainTextEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

private:
    Form1& main_;
};

}  // namespace dawnbell
