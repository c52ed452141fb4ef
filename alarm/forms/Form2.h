// "Alarm Setting": the alarm time with AM/PM, "Alarm On", the to-do message, and Set,
// which runs the test before arming.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace dawnbell {

class Form1;

class Form2 : public QWidget {
public:
    explicit Form2(Form1& main);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    QLineEdit* Text1;
    QLabel* Label1;
    QLineEdit* Text2;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QCheckBox* Check1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;

private:
    Form1& main_;
};

}  // namespace dawnbell
