// "Alarm Setting": the alarm time with AM/PM, "Alarm On", the days it repeats on, the to-do
// message, and Set, which runs the test before arming. Cancel (or Escape) leaves the alarm and
// its to-do text as they were when the dialog opened.
#pragma once

#include <array>
#include <string>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "alarm/core/AlarmSchedule.h"
#include "alarm/forms/DialogWindow.h"

namespace dawnbell {

class Form1;

class Form2 : public DialogWindow {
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
    QLabel* Label2;                    // "Repeat on:"
    std::array<QCheckBox*, 7> DayBox;  // Monday .. Sunday; none ticked: the alarm rings once

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    WeekdaySet tickedDays() const;

    struct ToDoBefore {
        bool set = false;
        std::string text;
        std::string stored;  // the profile's ToDoText
    };
    ToDoBefore toDoBefore_;

    Form1& main_;
};

}  // namespace dawnbell
