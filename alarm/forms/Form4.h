// "Settings": preset volume, fade speed, snooze length, how long the alarm rings ("Ring until
// stopped", in minutes; Off plays the media once) and the FailSafe switch, with the
// way to the clock check and the About box.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

namespace dawnbell {

class Form1;

class Form4 : public QWidget {
public:
    explicit Form4(Form1& main);

    void Form_Load();
    void Command1_Click();  // OK
    void Command2_Click();  // Cancel
    void Command3_Click();  // the clock check
    void Command4_Click();  // About

    QLabel* Label1;
    QSlider* Slider1;
    QLabel* Label2;
    QSlider* Slider2;
    QLabel* Label3;
    QLineEdit* Text1;
    QLabel* Label4;
    QSpinBox* RingMinutesBox;
    QCheckBox* Check1;
    QPushButton* Command4;
    QPushButton* Command3;
    QPushButton* Command1;
    QPushButton* Command2;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Form1& main_;
};

}  // namespace dawnbell
