// "Settings": preset volume, fade speed, snooze length, how long the alarm rings ("Ring until
// stopped", in minutes; Off plays the media once), the FailSafe switch, "Start at login" and
// "Rise gradually", with the way to the clock check and the About box.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include "alarm/forms/DialogWindow.h"

namespace dawnbell {

// "Rise gradually": how long the volume takes from silence to the preset, in seconds.
inline constexpr int kMinRiseSeconds = 5;
inline constexpr int kMaxRiseSeconds = 900;
inline constexpr int kDefaultRiseSeconds = 60;

class Form1;

class Form4 : public DialogWindow {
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
    QCheckBox* LoginStartBox;  // "Start at login"
    QCheckBox* RiseBox;        // "Rise gradually", over RiseSecondsBox
    QSpinBox* RiseSecondsBox;
    QPushButton* Command4;
    QPushButton* Command3;
    QPushButton* Command1;
    QPushButton* Command2;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Form1& main_;
    bool loginStartShown_ = false;  // as the dialog opened: a change is the user's choice
};

}  // namespace dawnbell
