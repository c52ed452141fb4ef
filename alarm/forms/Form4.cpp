/*
 * Builds the settings window, fills its controls from the running AlarmState and the settings
 * store, and writes them back when OK is accepted. The constructor makes the controls with their
 * ranges first and calls Form_Load last, because filling relies on both. Edits stay in the
 * controls until Command1_Click has checked the snooze length, so Cancel only has to close. The
 * rise time and the login choice bypass AlarmState and go to the store directly.
 */
#include "alarm/forms/Form4.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "alarm/core/SettingText.h"
#include "alarm/core/SnoozeTiming.h"
#include "alarm/core/StartupSettings.h"
#include "alarm/forms/DialogKeys.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/LoginStart.h"
#include "alarm/forms/Twips.h"

namespace dawnbell {
namespace {

// Ticks come every 10 steps from a maximum of 50 up and at every step below it, so the 0 to 10 and
// the 0 to 100 slider both show eleven marks.
QSlider* slider(QWidget* parent, const char* name, int maximum) {
    auto* s = named<QSlider>(parent, name, Qt::Horizontal);
    s->setRange(0, maximum);
    s->setSingleStep(1);
    s->setPageStep(5);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(maximum >= 50 ? 10 : 1);
    return s;
}

}  // namespace

Form4::Form4(Form1& main) : main_(main) {
    setObjectName("Form4");
    setFont(designFont());
    setWindowTitle("Settings");
    Label1 = named<QLabel>(this, "Label1", "Preset Volume");
    Slider1 = slider(this, "Slider1", 10);
    Label2 = named<QLabel>(this, "Label2", "Fade Speed");
    Slider2 = slider(this, "Slider2", 100);
    Label3 = named<QLabel>(this, "Label3", "Snooze Durration (mins)");
    Text1 = named<QLineEdit>(this, "Text1", "5");
    Label4 = named<QLabel>(this, "Label4", "Ring until stopped");
    RingMinutesBox = named<QSpinBox>(this, "RingMinutesBox");
    RingMinutesBox->setRange(0, kMaxRingMinutes);
    RingMinutesBox->setSuffix(" min at most");
    // Qt shows this text instead of a number only at the minimum, so the range has to start at 0,
    // the value for Off.
    RingMinutesBox->setSpecialValueText("Off (the media plays once)");
    RingMinutesBox->setToolTip("Repeat the media until Snooze or Stop, for at most this long.");
    Check1 = named<QCheckBox>(this, "Check1", "Failsafe Dawnbell");
    LoginStartBox = named<QCheckBox>(this, "LoginStartBox", "Start at login (on by default while an alarm is armed)");
    LoginStartBox->setToolTip("Starts Quillon Dawnbell minimised when you log in, so an armed alarm still rings.");
    RiseBox = named<QCheckBox>(this, "RiseBox", "Rise gradually from silence");
    RiseSecondsBox = named<QSpinBox>(this, "RiseSecondsBox");
    RiseSecondsBox->setRange(kMinRiseSeconds, kMaxRiseSeconds);
    RiseSecondsBox->setSuffix(" s to the preset volume");
    // Form_Load leaves this box alone when no rise is stored, so this is the length the user sees
    // on first ticking RiseBox; without it the box would stand at its minimum of 5.
    RiseSecondsBox->setValue(kDefaultRiseSeconds);
    Command4 = named<QPushButton>(this, "Command4", "About Quillon Dawnbell");
    Command3 = named<QPushButton>(this, "Command3", "Set Time To Atomic Clock");
    Command1 = named<QPushButton>(this, "Command1", "OK");
    Command1->setDefault(true);
    Command2 = named<QPushButton>(this, "Command2", "Cancel");

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, Slider1, Label2, Slider2, Label3, Text1, Label4, RingMinutesBox,
                                         Check1, LoginStartBox, RiseBox, RiseSecondsBox, Command4, Command3})
        layout->addWidget(w);
    auto* row = new QHBoxLayout;
    row->addWidget(Command1);
    row->addWidget(Command2);
    layout->addLayout(row);
    setFixedWidth(px(4200));

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form4::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form4::Command4_Click);
    connect(Text1, &QLineEdit::returnPressed, this, &Form4::Command1_Click);
    Form_Load();
}

// The sliders and spin boxes clamp what they are given: a Volume of 12 shows as 10, and OK then
// stores 10.
void Form4::Form_Load() {
    const AlarmState& s = main_.state();
    Check1->setChecked(s.FailSafe);
    Slider1->setValue(s.Volume);
    Slider2->setValue(s.FadeSpeed);
    Text1->setText(QString::number(s.SnoozeLength));
    RingMinutesBox->setValue(s.RingMinutes);
    loginStartShown_ = wantsLoginStart(main_.services().store, s.AlarmArmed);
    LoginStartBox->setChecked(loginStartShown_);
    // Zero means no gradual rise. Any positive value ticks the box, but one outside 5 to 900 is
    // clamped, so 3 shows as 5.
    const int rise = lenientNumber(main_.services().store.ReadSetting(SettingKey::RiseSeconds));
    RiseBox->setChecked(rise > 0);
    if (rise > 0) RiseSecondsBox->setValue(rise);
}

void Form4::Command1_Click() {
    std::optional<int16_t> snooze = strictInteger(Text1->text().toStdString());
    if (!snooze || *snooze < 0) {
        main_.services().prompter.ask(this, kAppTitle,
                                      "The snooze length must be a whole number of minutes, from 0 to " +
                                          QString::number(kMaxSnoozeLength) + ".",
                                      Buttons::Ok, Icon::Exclamation);
        Text1->setFocus();
        return;  // the dialog stays open and nothing changes
    }
    // Unlike the refusal above, a value that is too large is lowered after a notice and the save
    // goes on.
    if (*snooze > kMaxSnoozeLength) {
        main_.services().prompter.ask(this, kAppTitle,
                                      "The longest snooze is " + QString::number(kMaxSnoozeLength) +
                                          " minutes; the snooze length is set to that.",
                                      Buttons::Ok, Icon::Information);
        snooze = kMaxSnoozeLength;
    }
    AlarmState& s = main_.state();
    s.Volume = static_cast<int16_t>(Slider1->value());
    s.FadeSpeed = static_cast<int16_t>(Slider2->value());
    s.SnoozeLength = *snooze;
    s.FailSafe = Check1->isChecked();
    s.RingMinutes = static_cast<int16_t>(RingMinutesBox->value());
    main_.SetVolume(s.Volume);
    main_.saveSettings();  // kept at once: a logout or a crash before the exit loses nothing
    SettingsStore& store = main_.services().store;
    // Switching the rise off overwrites its length with 0, so a dialog built later offers 60
    // seconds again.
    store.WriteSetting(SettingKey::RiseSeconds, RiseBox->isChecked() ? std::to_string(RiseSecondsBox->value()) : "0");
    // Only a changed tick is stored. With an alarm armed and no stored choice the box opens
    // ticked; writing "1" on an untouched OK would pin login start on, even after the alarm is
    // disarmed.
    if (LoginStartBox->isChecked() != loginStartShown_)
        store.WriteSetting(SettingKey::StartAtLogin, LoginStartBox->isChecked() ? "1" : "0");
    main_.updateLoginStart();
    close();
}

void Form4::Command2_Click() { close(); }

void Form4::keyPressEvent(QKeyEvent* event) {
    if (!escapeCancels(event, Command2)) QWidget::keyPressEvent(event);
}

// The clockCheck hook may be empty, and then the button does nothing. Passing true makes the hook
// from wireProgramHooks run its check as SettingsWindow instead of FailSafe.
void Form4::Command3_Click() {
    if (main_.services().clockCheck) main_.services().clockCheck(this, true);
}

void Form4::Command4_Click() { main_.showAbout(); }

}  // namespace dawnbell
