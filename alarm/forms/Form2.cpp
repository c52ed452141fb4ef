#include "alarm/forms/Form2.h"

#include "alarm/core/AlarmTimeEntry.h"
#include "alarm/core/SettingText.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/Form5.h"
#include "alarm/forms/Twips.h"

namespace dawnbell {

Form2::Form2(Form1& main) : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), main_(main) {
    setObjectName("Form2");
    setFont(designFont());
    setWindowTitle("Alarm Setting");
    setFixedSize(px(3900), px(1335));

    Text1 = new QLineEdit("7", this);
    Text1->setObjectName("Text1");
    Text1->setMaxLength(2);
    Text1->setToolTip("Be careful of your AM/PM settings");
    placeTwips(Text1, 480, 120, 375, 285);
    Label1 = new QLabel(":", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    placeTwips(Label1, 855, 120, 105, 285);
    Text2 = new QLineEdit("00", this);
    Text2->setObjectName("Text2");
    Text2->setMaxLength(2);
    placeTwips(Text2, 960, 120, 375, 285);
    Option1 = new QRadioButton("AM", this);
    Option1->setObjectName("Option1");
    Option1->setChecked(true);
    placeTwips(Option1, 1560, 0, 735, 255);
    Option2 = new QRadioButton("PM", this);
    Option2->setObjectName("Option2");
    placeTwips(Option2, 1560, 240, 735, 255);
    Check1 = new QCheckBox("Alarm On", this);
    Check1->setObjectName("Check1");
    Check1->setChecked(true);
    placeTwips(Check1, 360, 480, 1455, 255);
    Command1 = new QPushButton("Set", this);
    Command1->setObjectName("Command1");
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    placeTwips(Command1, 2520, 0, 1215, 375);
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    placeTwips(Command2, 2520, 480, 1215, 375);
    Command3 = new QPushButton("Add/Edit a To Do Message", this);
    Command3->setObjectName("Command3");
    Command3->setToolTip("Leave a To Do reminder to show when the alarm activates.");
    placeTwips(Command3, 240, 840, 2175, 375);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
    connect(Text1, &QLineEdit::returnPressed, this, &Form2::Command1_Click);
    connect(Text2, &QLineEdit::returnPressed, this, &Form2::Command1_Click);
    // Closing unloads the dialog, so each opening re-reads the stored time.
    setAttribute(Qt::WA_DeleteOnClose);
    Form_Load();
}

void Form2::Form_Load() {
    SettingsStore& store = main_.services().store;
    AlarmEntry entry = entryForStoredTime(lenientNumber(store.ReadSetting("AlarmHour")),
                                          lenientNumber(store.ReadSetting("AlarmMinute")));
    Text1->setText(QString::fromStdString(entry.hourText));
    Text2->setText(QString::fromStdString(entry.minuteText));
    if (entry.pm) Option2->setChecked(true);
    else Option1->setChecked(true);
    Check1->setChecked(true);
}

void Form2::Command1_Click() {
    AlarmState& s = main_.state();
    if (!main_.RunFailSafe()) {
        close();
        return;
    }
    std::optional<HoursMinutes> time =
        parseAlarmEntry(Text1->text().toStdString(), Text2->text().toStdString(), !Option1->isChecked());
    if (!time) {
        main_.services().prompter.ask(this, "Error", "There was an error", Buttons::Ok, Icon::Critical);
        return;
    }
    main_.AlarmTimeLabel->setText(QString::fromStdString(clockTextWithSeconds(time->hours, time->minutes, 0)));
    s.AlarmHour = static_cast<int16_t>(time->hours);
    s.AlarmMinute = static_cast<int16_t>(time->minutes);
    main_.services().store.WriteSetting("AlarmHour", std::to_string(s.AlarmHour));
    main_.services().store.WriteSetting("AlarmMinute", std::to_string(s.AlarmMinute));
    if (Check1->isChecked()) {
        s.AlarmArmed = true;
        main_.TimeUntilAlarmLabel->show();
        main_.Timer1.start();
        main_.UpdateCountdown();
    } else {
        main_.AlarmOff();
    }
    if (s.ToDoSet) main_.setToDoLabel("To Do Message: \r" + s.ToDoText);
    close();
}

void Form2::Command2_Click() {
    AlarmState& s = main_.state();
    s.AlarmArmed = false;
    s.ToDoSet = false;
    main_.setToDoLabel("To Do Message: \r");
    close();
}

void Form2::Command3_Click() { main_.showForm5(); }

}  // namespace dawnbell
