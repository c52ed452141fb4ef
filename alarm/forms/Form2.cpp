/*
 * Edits the alarm's time, repeat days and to-do message, working on the AlarmState that the main
 * window owns and on the settings store. The constructor builds the controls, keeps a copy of the
 * to-do values and has Form_Load fill the fields from the store. Nothing typed or ticked here
 * reaches the state until Set has passed the main window's test and the time has parsed; Set then
 * writes state and store together and arms or disarms. Cancel has only the to-do values to put
 * back.
 */
#include "alarm/forms/Form2.h"

#include <algorithm>

#include "alarm/core/AlarmTimeEntry.h"
#include "alarm/core/SettingText.h"
#include "alarm/forms/DialogKeys.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/Form5.h"
#include "alarm/forms/Twips.h"

namespace dawnbell {

Form2::Form2(Form1& main) : main_(main) {
    setObjectName("Form2");
    setFont(designFont());
    setWindowTitle("Alarm Setting");

    Text1 = placed<QLineEdit>(this, "Text1", {480, 120, 375, 285}, "7");
    Text1->setMaxLength(2);
    Text1->setToolTip("Be careful of your AM/PM settings");
    Label1 = placed<QLabel>(this, "Label1", {855, 120, 105, 285}, ":");
    Label1->setAlignment(Qt::AlignCenter);
    Text2 = placed<QLineEdit>(this, "Text2", {960, 120, 375, 285}, "00");
    Text2->setMaxLength(2);
    Option1 = placed<QRadioButton>(this, "Option1", {1560, 0, 735, 255}, "AM");
    Option1->setChecked(true);
    Option2 = placed<QRadioButton>(this, "Option2", {1560, 240, 735, 255}, "PM");
    Check1 = placed<QCheckBox>(this, "Check1", {360, 480, 1455, 255}, "Alarm On");
    Check1->setChecked(true);
    Command1 = placed<QPushButton>(this, "Command1", {2520, 0, 1215, 375}, "Set");
    Command1->setDefault(true);
    Command2 = placed<QPushButton>(this, "Command2", {2520, 480, 1215, 375}, "Cancel");
    Command3 = placed<QPushButton>(this, "Command3", {240, 840, 2175, 375}, "Add/Edit a To Do Message");
    Command3->setToolTip("Leave a To Do reminder to show when the alarm activates.");
    Label2 = placed<QLabel>(this, "Label2", {240, 1290, 2175, 225}, "Repeat on:");
    static const char* const kDayNames[7] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    int boxWidth = 0;
    for (int d = 0; d < 7; ++d) {
        std::string name = "DayBox" + std::to_string(d + 1);
        DayBox[d] = named<QCheckBox>(this, name.c_str(), kDayNames[d]);
        DayBox[d]->setToolTip("Ring every week on this day; with no day ticked the alarm rings once.");
        // The row needs one common width, so every box is measured before the second loop places
        // them.
        boxWidth = std::max(boxWidth, DayBox[d]->sizeHint().width());
    }
    // One row under the label, each box as wide as the widest day name needs in this font;
    // the dialog widens when the row does not fit its designed width, and Set and Cancel keep
    // their place at its right edge.
    const int rowLeft = px(240);
    for (int d = 0; d < 7; ++d) DayBox[d]->setGeometry(rowLeft + d * boxWidth, px(1515), boxWidth, px(255));
    // The row takes seven boxes and an equal margin on both sides: with a margin of 16 and boxes
    // of 40 pixels it needs 2 * 16 + 7 * 40 = 312. The designed width is the lower limit, and then
    // the buttons below shift by zero.
    const int width = std::max(px(3900), 2 * rowLeft + 7 * boxWidth);
    for (QPushButton* b : {Command1, Command2}) b->move(b->x() + width - px(3900), b->y());
    setFixedSize(width, px(1875));

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
    connect(Text1, &QLineEdit::returnPressed, this, &Form2::Command1_Click);
    connect(Text2, &QLineEdit::returnPressed, this, &Form2::Command1_Click);
    // Closing unloads the dialog, so each opening re-reads the stored time.
    const AlarmState& s = main_.state();
    // The live text and the stored one are copied separately because Cancel restores each to its
    // own earlier value.
    toDoBefore_ = {s.ToDoSet, s.ToDoText, main_.services().store.ReadSetting(SettingKey::ToDoText)};
    Form_Load();
}

// Reads the store and not AlarmState, so the fields show the last saved time even while no alarm
// is armed.
void Form2::Form_Load() {
    SettingsStore& store = main_.services().store;
    AlarmEntry entry = entryForStoredTime(lenientNumber(store.ReadSetting(SettingKey::AlarmHour)),
                                          lenientNumber(store.ReadSetting(SettingKey::AlarmMinute)));
    Text1->setText(QString::fromStdString(entry.hourText));
    Text2->setText(QString::fromStdString(entry.minuteText));
    if (entry.pm)
        Option2->setChecked(true);
    else
        Option1->setChecked(true);
    // Ticked whatever the alarm's present state, so Set arms unless the user unticks it.
    Check1->setChecked(true);
    WeekdaySet days = parseRepeatDays(store.ReadSetting(SettingKey::RepeatDays));
    for (int d = 0; d < 7; ++d) DayBox[d]->setChecked(repeatsOn(days, d + 1));
}

// Box d stands for day d + 1, the numbering Form_Load uses with repeatsOn, so bit 0 stays clear.
// Monday and Wednesday give 2 + 8 = 10; no ticks give 0.
WeekdaySet Form2::tickedDays() const {
    WeekdaySet days = 0;
    for (int d = 0; d < 7; ++d)
        if (DayBox[d]->isChecked()) days |= static_cast<WeekdaySet>(1u << (d + 1));
    return days;
}

void Form2::Command1_Click() {
    AlarmState& s = main_.state();
    // The test keeps the window alive for seconds; a second Set meanwhile must not start another.
    Command1->setEnabled(false);
    // False comes back only when the user ran the test and answered that media or volume was not
    // right; the settings window has then been opened, and this dialog closes with the time
    // unsaved. Declining the test, or having it switched off, still gives true.
    bool mayArm = main_.RunFailSafe();
    Command1->setEnabled(true);
    if (!mayArm) {
        close();
        return;
    }
    // An entry that does not parse leaves the dialog open for correction, and this check comes
    // before the first write, so the old time and days stay whole.
    std::optional<HoursMinutes> time =
        parseAlarmEntry(Text1->text().toStdString(), Text2->text().toStdString(), !Option1->isChecked());
    if (!time) {
        main_.services().prompter.ask(this, "Error", "There was an error", Buttons::Ok, Icon::Critical);
        return;
    }
    main_.AlarmTimeLabel->setText(QString::fromStdString(clockTextWithSeconds(time->hours, time->minutes, 0)));
    s.AlarmHour = static_cast<int16_t>(time->hours);
    s.AlarmMinute = static_cast<int16_t>(time->minutes);
    main_.services().store.WriteSetting(SettingKey::AlarmHour, std::to_string(s.AlarmHour));
    main_.services().store.WriteSetting(SettingKey::AlarmMinute, std::to_string(s.AlarmMinute));
    s.RepeatDays = tickedDays();
    main_.services().store.WriteSetting(SettingKey::RepeatDays, repeatDaysText(s.RepeatDays));
    // Cleared before ArmAlarm, so that a notice put up during arming is not wiped.
    main_.showNotice({});
    if (Check1->isChecked()) {
        main_.ArmAlarm();
    } else {
        main_.AlarmOff();
    }
    if (s.ToDoSet) main_.setToDoLabel("To Do Message: \r" + s.ToDoText);
    close();
}

void Form2::Command2_Click() {
    // Cancel changes nothing: the alarm stays as armed (or not) as before, and a to-do text
    // posted from this dialog is taken back.
    AlarmState& s = main_.state();
    s.ToDoSet = toDoBefore_.set;
    s.ToDoText = toDoBefore_.text;
    // Written back as it was read, even when empty.
    main_.services().store.WriteSetting(SettingKey::ToDoText, toDoBefore_.stored);
    close();
}

// Escape is tied to Command2, so it takes the same way back as a click on Cancel; other keys get
// the default handling.
void Form2::keyPressEvent(QKeyEvent* event) {
    if (!escapeCancels(event, Command2)) QWidget::keyPressEvent(event);
}

void Form2::Command3_Click() { main_.showForm5(); }

}  // namespace dawnbell
