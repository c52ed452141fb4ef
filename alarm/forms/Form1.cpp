// The main window, first of its three files: the window itself, start-up and exit, the
// countdown and the minute watch. The alarm heard is in Form1Playback.cpp; how long it rings
// and the built-in tone in Form1Ringing.cpp.
//
// Index of this file (each section opens with a "// ----" line):
//   the window                      controls in their designed places, height, to-do label
//   start-up and exit               Form_Load, the first run and later runs, Form_Unload, Form_Terminate
//   countdown and minute watch      ArmAlarm, Timer1 (countdown), Timer2 (alarm minute), AlarmOff, AlarmEnded
//   window slide                    ExpandWindow, CollapseWindow
//   buttons                         Command1 ... Command6 (Command5, snooze, is in Form1Playback.cpp)
//   tray callback                   Form_MouseMove
//   the other windows               Form2 ... Form5 and the About box, each made once
#include "alarm/forms/Form1.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>

#include "alarm/core/StartupSettings.h"
#include "alarm/core/UsagePing.h"
#include "alarm/forms/CalendarTrayIcon.h"
#include "alarm/forms/DawnbellIcon.h"
#include "alarm/forms/Form2.h"
#include "alarm/forms/Form3.h"
#include "alarm/forms/Form4.h"
#include "alarm/forms/Form5.h"
#include "alarm/forms/FrmAbout.h"
#include "alarm/forms/LoginStart.h"
#include "alarm/forms/Twips.h"

namespace dawnbell {
namespace {

const QString kVersion = QStringLiteral("2.0");
const QColor kLabelGreen(128, 255, 128);
constexpr int kClientWidthTwips = 6390;
constexpr int kSlideSteps = 94;
constexpr int kSlideStepTwips = 5;
constexpr int kSoundCheckMs = 3000;
constexpr int kLargestPixels = 10;    // the window's face
constexpr int kSmallestPixels = 7;    // the smallest still read
constexpr int kMediaPathTwips = 465;  // two lines

QLabel* greenLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    auto* label = placed<QLabel>(parent, name, {l, t, w, h}, text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLabelGreen);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Gives the label the largest face, from the window's down to the smallest given, in which its
// text fits; false when even the smallest cannot hold it.
bool shrinkToFit(QLabel* label, const std::function<bool()>& fits, int smallest = kSmallestPixels) {
    QFont face = label->font();
    for (int pixels = kLargestPixels; pixels >= smallest; --pixels) {
        face.setPixelSize(pixels);
        label->setFont(face);
        if (fits()) return true;
    }
    return false;
}

// Shows the text on the label's one line, in a face down to the smallest given when needed, else
// cut short where mode says; the tip holds the whole text when it is cut (tip, when given,
// always).
void fitOneLine(QLabel* label, const QString& text, Qt::TextElideMode mode, int smallest, const QString& tip = {}) {
    label->setText(text);
    const bool whole = shrinkToFit(
        label, [&] { return label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width(); }, smallest);
    if (!whole) label->setText(label->fontMetrics().elidedText(text, mode, label->contentsRect().width()));
    label->setToolTip(!tip.isEmpty() ? tip : whole ? QString() : text);
}

// Wide enough for every alarm time the label can show ("07:44:00 PM" after Set), in its font.
void fitToLongestClockText(QLabel* label) {
    // In a proportional font the longest text is not always the widest, so all 1440 minutes of the
    // day are measured. The label may grow but is not made narrower than designed.
    QFontMetrics metrics(label->font());
    int widest = 0;
    for (int hour = 0; hour < 24; ++hour)
        for (int minute = 0; minute < 60; ++minute)
            widest = std::max(widest,
                              metrics.horizontalAdvance(QString::fromStdString(clockTextWithSeconds(hour, minute, 0))));
    label->setFixedWidth(std::max(label->width(), widest + 2 * label->margin() + 1));
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    return placed<QPushButton>(parent, name, {l, t, w, h}, text);
}

QFrame* line(QWidget* parent, int l, int t, int w, int h) {
    auto* rule = new QFrame(parent);
    // The longer side decides the direction: 15 by 1065 twips gives a vertical line, 6390 by 15 a
    // horizontal one.
    rule->setFrameShape(w > h ? QFrame::HLine : QFrame::VLine);
    rule->setFrameShadow(QFrame::Sunken);
    placeTwips(rule, l, t, w, h);
    return rule;
}

// Moves widgets right by dx, keeping their right edges where they were when shrink is set.
void shiftRight(std::initializer_list<QWidget*> widgets, int dx, bool shrink) {
    for (QWidget* w : widgets) w->setGeometry(w->x() + dx, w->y(), w->width() - (shrink ? dx : 0), w->height());
}

}  // namespace

// ---- the window

Form1::Form1(AlarmServices services) : services_(std::move(services)) {
    setObjectName("Form1");
    buildControls();
    // This only makes the object; the icon itself appears when Form_Load calls AddTrayIcon.
    tray_ = new CalendarTrayIcon(*this);
}

// The other windows were built with a reference to this form, so they are deleted while it still
// exists. A slot whose window is already gone reads as null, and deleting null does nothing.
Form1::~Form1() {
    delete tray_;
    delete form2_.data();
    delete form3_.data();
    delete form4_.data();
    delete form5_.data();
    delete about_.data();
}

void Form1::buildControls() {
    setWindowTitle("Quillon Dawnbell v" + kVersion);
    setWindowIcon(dawnbellIcon());
    setFont(designFont(10));  // the labels' designed widths leave no room for a wider face
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    setPalette(palette);

    Command2 = button(this, "Command2", "Open", 5520, 45, 855, 255);
    Command1 = button(this, "Command1", "Set Alarm", 5520, 285, 855, 255);
    Command3 = button(this, "Command3", "File Info", 5520, 525, 855, 255);
    Command3->setEnabled(false);
    Command4 = button(this, "Command4", "View", 5520, 765, 855, 255);
    Command6 = button(this, "Command6", "Settings", 5520, 1005, 855, 255);
    Command5 = button(this, "Command5", "Snooze", 7, 1965, 6440, 480);

    Label4 = greenLabel(this, "Label4", "Alarm at:", 45, 0, 735, 255);
    AlarmTimeLabel = greenLabel(this, "AlarmTimeLabel", "12:30 AM", 45, 240, 975, 375);
    AlarmTimeLabel->hide();
    Label3 = greenLabel(this, "Label3", "Alarm In:", 45, 600, 975, 255);
    TimeUntilAlarmLabel = greenLabel(this, "TimeUntilAlarmLabel", "23:67", 45, 840, 735, 255);
    TimeUntilAlarmLabel->hide();
    Label1 = greenLabel(this, "Label1", "Media:", 1440, 0, 615, 255);
    Label2 = greenLabel(this, "Label2", "", 1200, 240, 2055, 255);
    Label5 = greenLabel(this, "Label5", "", 1200, 480, 2055, 255);
    Label6 = greenLabel(this, "Label6", "", 1200, 840, 2055, kMediaPathTwips);
    Label6->setWordWrap(true);
    ToDoLabel = greenLabel(this, "ToDoLabel", "To Do Message:", 3240, 0, 2175, 1215);
    ToDoLabel->setWordWrap(true);
    ToDoLabel->setAutoFillBackground(true);
    QPalette todo = ToDoLabel->palette();
    todo.setColor(QPalette::WindowText, Qt::red);
    todo.setColor(QPalette::Window, Qt::black);
    ToDoLabel->setPalette(todo);
    AlarmTimeLabel->setFont(designFont(14));
    fitToLongestClockText(AlarmTimeLabel);
    // Below the countdown, across the media path's second line, which gives way to it.
    NoticeLabel = greenLabel(this, "NoticeLabel", "", 45, 1095, 3135, 210);
    NoticeLabel->hide();

    QFrame* alarmColumnEdge = line(this, 1140, 0, 15, 1065);
    line(this, 3195, 0, 15, 1305);
    // The alarm time in its large face is wider than its designed column: the media column
    // gives up the difference.
    int dx = std::max(0, AlarmTimeLabel->geometry().right() + px(45) - alarmColumnEdge->x());
    shiftRight({alarmColumnEdge, Label1}, dx, false);
    shiftRight({Label2, Label5, Label6}, dx, true);
    line(this, 0, 1305, kClientWidthTwips, 15);

    MMPlayer.setAutoStart(false);  // opening a file never starts the alarm sound by itself
    MMPlayerBar = new platform::MediaControlBar(MMPlayer, this);
    MMPlayerBar->setObjectName("MMPlayer");
    placeTwips(MMPlayerBar, 0, 1320, 6420, 645);

    Timer1.setObjectName("Timer1");
    Timer1.setInterval(5000);
    Timer2.setObjectName("Timer2");
    Timer2.setInterval(100);
    Timer3.setObjectName("Timer3");
    Timer3.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, &Form1::Timer2_Timer);
    connect(&Timer3, &QTimer::timeout, this, &Form1::Timer3_Timer);
    connect(&MMPlayer, &platform::MediaPlayer::playStateChanged, this, &Form1::MMPlayer_PlayStateChange);
    connect(&MMPlayer, &platform::MediaPlayer::failed, this, &Form1::MMPlayer_Failed);
    SoundCheck.setObjectName("SoundCheck");
    SoundCheck.setSingleShot(true);
    SoundCheck.setInterval(kSoundCheckMs);
    connect(&SoundCheck, &QTimer::timeout, this, &Form1::checkAlarmSound);
    Rise.setObjectName("Rise");
    Rise.setInterval(250);
    connect(&Rise, &QTimer::timeout, this, &Form1::riseStep);
    Flash.setObjectName("Flash");
    Flash.setInterval(500);
    connect(&Flash, &QTimer::timeout, this, &Form1::flashWindow);
    connect(&desktopNotice, &platform::DesktopNotice::actionInvoked, this, [this](const QString& key) {
        if (key == "snooze" && state().AlarmRinging && !state().Snoozing) Command5_Click();
        if (key == "stop") stopAlarm();
    });

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form1::Command6_Click);

    setFixedWidth(px(kClientWidthTwips));
    setHeightTwips(kCollapsedHeightTwips);
}

// The height given includes the caption, while Qt's fixed height covers only the area below it,
// hence the subtraction. Keeping the exact twips in heightTwips_ stops pixel rounding from adding
// up over the many small steps of a slide.
void Form1::setHeightTwips(int twips) {
    heightTwips_ = twips;
    setFixedHeight(px(twips - kCaptionTwips));
}

void Form1::setToDoLabel(const std::string& text) {
    // The stored text ends its first line with a carriage return; a label breaks on "\n".
    QString shown = QString::fromStdString(text);
    shown.replace('\r', '\n');
    ToDoLabel->setText(shown);
    // A longer message takes a smaller face; what even the smallest cannot hold is in the tip,
    // whole.
    const QRect room = ToDoLabel->contentsRect();
    auto fitsWhole = [&] {
        // Wrapped at the label's width; a word longer than a line sticks out to the side.
        QRect needed = ToDoLabel->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                             Qt::TextWordWrap | Qt::AlignLeft, shown);
        return needed.width() <= room.width() && needed.height() <= room.height();
    };
    ToDoLabel->setToolTip(shrinkToFit(ToDoLabel, fitsWhole) ? QString() : shown);
}

// ---- start-up and exit

void Form1::Form_Load() {
    AlarmState& s = state();
    tray_->AddTrayIcon();
    s.MainViewShown = true;
    const platform::Profile& profile = services_.store.profile();
    if (profile.tooLarge())
        services_.prompter.ask(this, kAppTitle,
                               QString("The settings file %1 is larger than %2 MB. Quillon Dawnbell uses what it can "
                                       "read at its start and leaves the file as it is, but cannot save changes to "
                                       "it until it is made smaller.")
                                   .arg(QString::fromStdString(profile.path()))
                                   .arg(platform::kMaxProfileBytes / (1024 * 1024)),
                               Buttons::Ok, Icon::Exclamation);
    if (isFirstRun(services_.store)) {
        applyFirstRunDefaults(services_.store, s);
        SetVolume(s.Volume);  // else the exit stores whatever the player started with
        AlarmTimeLabel->setText(QString::fromStdString(clockText(s.AlarmHour, s.AlarmMinute)));
        UpdateCountdown();
        std::string page = services_.store.ReadSetting(SettingKey::DownloadPage);
        if (page.empty()) page = kDefaultDownloadPage;
        services_.prompter.ask(this, "Welcome to Quillon Dawnbell",
                               "Welcome to Quillon Dawnbell v" + kVersion +
                                   ", before setting your alarm, please hit the open button and select a media file. "
                                   "These can be found under the windows directory, or downloadable at " +
                                   QString::fromStdString(page),
                               Buttons::Ok, Icon::None);
        sendUsagePing("inst");
        return;
    }
    loadLaterRun();
}

void Form1::loadLaterRun() {
    AlarmState& s = state();
    LaterRunSettings stored = readLaterRun(services_.store);
    s.AlarmHour = stored.alarmHour;
    s.AlarmMinute = stored.alarmMinute;
    if (stored.alarmTimeRefused) {
        // "Alarm Setting" opens with the stored time: it must show the one that stands in.
        services_.store.WriteSetting(SettingKey::AlarmHour, std::to_string(s.AlarmHour));
        services_.store.WriteSetting(SettingKey::AlarmMinute, std::to_string(s.AlarmMinute));
    }
    AlarmTimeLabel->setText(QString::fromStdString(clockText(s.AlarmHour, s.AlarmMinute)));
    s.SongPath = services_.store.ReadSetting(SettingKey::SongPath);
    MMPlayer.setAutoStart(false);
    if (!s.SongPath.empty()) MMPlayer.open(s.SongPath);
    s.SongPath = stored.songPath;
    ShowMediaInfo();  // the media column shows the chosen media from the start, as after Open
    if (stored.fileInfoEnabled) Command3->setEnabled(true);
    if (stored.volume) {
        s.Volume = *stored.volume;
        SetVolume(s.Volume);
    } else {
        s.Volume = GetVolume(MMPlayer.volume());  // the level the player starts at stands as the user's
    }
    if (stored.fadeSpeed) s.FadeSpeed = *stored.fadeSpeed;
    if (stored.failSafe) s.FailSafe = *stored.failSafe;
    if (stored.snoozeLength) s.SnoozeLength = *stored.snoozeLength;
    s.RingMinutes = stored.ringMinutes;
    s.RepeatDays = stored.repeatDays;
    if (!stored.problems.empty()) {
        QString text;
        for (const std::string& problem : stored.problems) text += QString::fromStdString(problem) + "\n";
        services_.prompter.ask(this, kAppTitle, text.trimmed(), Buttons::Ok, Icon::Exclamation);
    }
    s.MainViewShown = true;
    UpdateCountdown();
    restoreArmedAlarm(stored);
}

void Form1::restoreArmedAlarm(const LaterRunSettings& stored) {
    // The alarm was tested when it was set: a restart arms it again without asking.
    AlarmState& s = state();
    // The to-do text comes back even when no alarm is armed, but its label is filled only for an
    // armed one.
    if (!stored.toDoText.empty()) {
        s.ToDoSet = true;
        s.ToDoText = stored.toDoText;
    }
    if (stored.alarmArmed) {
        if (s.ToDoSet) setToDoLabel("To Do Message: \r" + s.ToDoText);
        AlarmTimeLabel->setText(QString::fromStdString(clockTextWithSeconds(s.AlarmHour, s.AlarmMinute, 0)));
        // Armed for a minute that passed while the program was not running: the watch then
        // rings it late or reports it missed, as after any jump of the clock.
        const int64_t now = localMinute(services_.clock.now());
        // The search for the next occurrence starts at the stored minute if that has passed,
        // otherwise at the present one. With 1000 stored and the clock at 1010 it starts at 1000,
        // so the passed alarm can still be found; with 1020 stored it starts at 1010. A missing
        // minute counts as now.
        ArmAlarm(std::min(stored.alarmAt.value_or(now), now));
    }
}

void Form1::sendUsagePing(const char* act) {
    std::string url = usagePingUrl(services_.store.ReadSetting(SettingKey::StatsHost), act);
    if (!url.empty() && services_.sendPing) services_.sendPing(url);
}

// Ignoring the event keeps Qt from closing the window by itself, so a "No" to the question leaves
// it open. A "Yes" ends the program through endLikeConfirmedExit.
void Form1::closeEvent(QCloseEvent* event) {
    event->ignore();
    Form_Unload();
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // Enter presses the default button wherever the focus is: once the alarm has sounded, Snooze.
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && Command5->isDefault()) {
        Command5->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returns true when the program is ending and false when the user chose to stay. Once ended_ is
// set the question is not asked again.
bool Form1::Form_Unload() {
    if (ended_) return true;
    Answer answer = services_.prompter.ask(this, "Quillon Dawnbell v" + kVersion,
                                           "Are you sure you want to exit Quillon Dawnbell?", Buttons::YesNo,
                                           Icon::Question);
    if (answer != Answer::Yes) return false;
    endLikeConfirmedExit();
    return true;
}

void Form1::saveSettings() {
    // The user's level, never the player's: a fade (snooze, the test before arming) leaves the
    // player near silence, and the next alarm would then ring at that.
    const AlarmState& s = services_.state;
    services_.store.WriteSetting(SettingKey::Volume, std::to_string(s.Volume));
    services_.store.WriteSetting(SettingKey::FailSafe, s.FailSafe ? "True" : "False");
    services_.store.WriteSetting(SettingKey::SnoozeLengthAtExit, std::to_string(s.SnoozeLength));
    services_.store.WriteSetting(SettingKey::FadeSpeed, std::to_string(s.FadeSpeed));
    services_.store.WriteSetting(SettingKey::SongPath, s.SongPath);
    services_.store.WriteSetting(SettingKey::RingMinutes, std::to_string(s.RingMinutes));
}

void Form1::endLikeConfirmedExit() {
    ended_ = true;
    saveSettings();
    tray_->RemoveTrayIcon();
    Timer1.stop();
    Timer2.stop();
    Timer3.stop();
    if (services_.endProgram) services_.endProgram();
}

void Form1::Form_Terminate() {
    if (ended_) return;
    endLikeConfirmedExit();
}

// ---- countdown and minute watch

HoursMinutes Form1::CurrentHourMinute() const {
    LocalTime now = services_.clock.now();
    return {now.hour, now.minute};
}

// Works in whole minutes and does not change alarmAt_. At 7:10 a one-time alarm for 7:00 counts 23
// hours 50 minutes, although alarmAt_ still holds the minute that has gone; UpdateCountdown relies
// on that to see that it is overdue.
TimeLeft Form1::TimeUntilAlarm() const {
    const AlarmState& s = services_.state;
    int64_t now = localMinute(services_.clock.now());
    // An alarm whose minute has gone counts to its next occurrence, as a time of day does.
    int64_t next = alarmAt_ >= now ? alarmAt_ : nextAlarmMinute(now, s.AlarmHour, s.AlarmMinute, s.RepeatDays);
    return timeLeft(now, next);
}

// Besides refreshing the text, this decides when the fast watch begins. It is called by Timer1, on
// arming and at start-up, so Timer2 need not run all day.
void Form1::UpdateCountdown() {
    TimeLeft left = TimeUntilAlarm();
    QString text = QString::fromStdString(countdownText(left));
    TimeUntilAlarmLabel->setText(text);
    AlarmTimeLabel->show();
    // The small window gets the text only while it stands in for the main one.
    if (!state().MainViewShown && form3_) form3_->showCountdown(text);
    bool overdue = state().AlarmArmed && alarmAt_ <= localMinute(services_.clock.now());
    // With 61 minutes left hours is 1 and the watch waits; with 59 it starts. An overdue alarm
    // needs its own test, because the countdown has by then moved on to the next occurrence and
    // may show almost a day.
    if ((left.days == 0 && left.hours == 0) || overdue) Timer2.start();
}

void Form1::ArmAlarm() { ArmAlarm(localMinute(services_.clock.now())); }

void Form1::ArmAlarm(int64_t fromMinute) {
    AlarmState& s = state();
    s.AlarmArmed = true;
    checkSoundOutput();
    alarmAt_ = nextAlarmMinute(fromMinute, s.AlarmHour, s.AlarmMinute, s.RepeatDays);
    services_.store.WriteSetting(SettingKey::AlarmArmed, "1");
    services_.store.WriteSetting(SettingKey::AlarmAt, std::to_string(alarmAt_));
    updateLoginStart();
    TimeUntilAlarmLabel->show();
    Timer1.start();
    UpdateCountdown();
}

void Form1::Timer1_Timer() { UpdateCountdown(); }

void Form1::Timer2_Timer() {
    AlarmState& s = state();
    if (s.AlarmRinging) {
        watchRinging();
        return;
    }
    if (!s.AlarmArmed) {
        // A cancelled alarm still meets its minute; SoundAlarm then does nothing.
        HoursMinutes now = CurrentHourMinute();
        if (now.minutes == s.AlarmMinute && now.hours == s.AlarmHour) {
            SoundAlarm();
            Timer2.stop();
        }
        return;
    }
    switch (alarmDue(alarmAt_, localMinute(services_.clock.now()))) {
    case AlarmDue::NotYet: return;
    case AlarmDue::Ring:
        Timer2.stop();  // SoundAlarm starts it again to watch the ring
        SoundAlarm();
        return;
    case AlarmDue::Missed:
        showNotice(QString::fromStdString(missedAlarmText(s.AlarmHour, s.AlarmMinute)));
        AlarmEnded();
        return;
    }
}

void Form1::AlarmOff() {
    AlarmState& s = state();
    Timer1.stop();
    Timer2.stop();
    SoundCheck.stop();
    if (Flash.isActive()) {
        Flash.stop();
        if (flashOn_) flashWindow();
    }
    desktopNotice.close();
    Rise.stop();
    s.AlarmArmed = false;
    services_.store.WriteSetting(SettingKey::AlarmArmed, "0");
    updateLoginStart();
    TimeUntilAlarmLabel->hide();
    AlarmTimeLabel->hide();
    s.ToDoSet = false;
    services_.store.WriteSetting(SettingKey::ToDoText, "");
    s.AlarmRinging = false;
    ringUntil_ = 0;
    MMPlayer.setLooping(false);
    restoreChosenMedia();
    CollapseWindow();
    s.Snoozing = false;
}

void Form1::AlarmEnded() {
    int64_t rang = alarmAt_;
    AlarmOff();
    if (state().RepeatDays == 0) return;
    // Starting at rang + 1 keeps an alarm switched off within its own minute from ringing again in
    // it, and the present minute takes over when more time has passed. An alarm of minute 1000
    // ended at 1000 searches from 1001; ended at 1500, from 1500.
    ArmAlarm(std::max(rang + 1, localMinute(services_.clock.now())));
}

void Form1::updateLoginStart() {
    const bool on = wantsLoginStart(services_.store, state().AlarmArmed);
    if (!setLoginStart(on, QCoreApplication::applicationFilePath().toStdString()))
        showNotice(on ? "The login start entry could not be written" : "The login start entry could not be removed");
}

void Form1::showNotice(const QString& text, const QString& tip) {
    NoticeLabel->setVisible(!text.isEmpty());
    fitOneLine(NoticeLabel, text, Qt::ElideRight, kSmallestPixels, tip);
    showMediaPath();
}

void Form1::showMediaPath() {
    // While a notice holds the row below, the path keeps to its first line.
    const bool noticeShown = !NoticeLabel->isHidden();
    Label6->resize(Label6->width(), noticeShown ? NoticeLabel->y() - Label6->y() : px(kMediaPathTwips));
    Label6->setWordWrap(!noticeShown);
    if (noticeShown) {
        fitOneLine(Label6, mediaPath_, Qt::ElideMiddle, kLargestPixels);  // the name's end stays readable
        return;
    }
    Label6->setFont(font());
    Label6->setText(mediaPath_);
    Label6->setToolTip({});
}

// ---- window slide

void Form1::ExpandWindow() {
    // Steps are added to the present height without an upper limit, so the window should be
    // collapsed when this is called.
    for (int i = 0; i < kSlideSteps; ++i) {
        setHeightTwips(heightTwips_ + kSlideStepTwips);
        WaitSeconds(0.005f);
    }
    // Being the default is what keyPressEvent looks for, so from here on Enter snoozes wherever
    // the focus is.
    Command5->setDefault(true);
    Command5->setFocus();
    setTabOrder(Command5, Command2);
}

// Does nothing when already collapsed, which lets AlarmOff call it for an alarm that has not rung.
void Form1::CollapseWindow() {
    if (heightTwips_ <= kCollapsedHeightTwips) return;
    for (int i = 0; i < kSlideSteps; ++i) {
        setHeightTwips(heightTwips_ - kSlideStepTwips);
        WaitSeconds(0.005f);
        // A height that is no whole number of steps above the collapsed one would overshoot: from
        // 3 twips above, one step lands 2 below and is set right here.
        if (heightTwips_ < kCollapsedHeightTwips) {
            setHeightTwips(kCollapsedHeightTwips);
            break;
        }
    }
}

// ---- buttons

void Form1::Command1_Click() { showForm2(); }

void Form1::Command2_Click() {
    // Everything the player plays is offered at first, not only names starting ".m".
    QString preselected = kAllMediaFilter;
    QString chosen = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                  QString(kAllMediaFilter) + ";;" + kOtherOpenFilters, &preselected);
    if (chosen.isEmpty()) return;  // a cancel ends the handler
    openMedia(chosen.toStdString());
}

void Form1::openMedia(const std::string& path) {
    state().SongPath = path;
    builtInTone_ = false;
    MMPlayer.open(path);
    services_.store.WriteSetting(SettingKey::SongPath, path);
    Command3->setEnabled(isMp3File(path));
    ShowMediaInfo();
}

void Form1::ShowMediaInfo() {
    const std::string& path = state().SongPath;
    if (path.empty()) return;
    std::optional<MediaTag> tag = services_.readTag ? services_.readTag(path) : std::nullopt;
    if (tag) {
        Label2->setText(QString::fromStdString(tag->artist));
        Label5->setText(QString::fromStdString(tag->title));
    }
    mediaPath_ = QString::fromStdString(path);
    showMediaPath();
}

void Form1::Command3_Click() {
    if (services_.showFileInfo) services_.showFileInfo();
}

void Form1::Command4_Click() {
    // The small window comes up before this one hides, so one of them is in view throughout.
    // Clearing MainViewShown sends later countdown texts to it and lets a double-click on the tray
    // icon bring the main window back.
    showForm3();
    hide();
    state().MainViewShown = false;
}

void Form1::Command6_Click() { showForm4(); }

// ---- tray callback

void Form1::Form_MouseMove(int code) {
    // The code is recorded even when the call is then turned away. trayBusy_ keeps a second
    // callback, arriving while the windows are being switched, from starting the switch again.
    lastTrayCode_ = code;
    if (trayBusy_) return;
    trayBusy_ = true;
    if (code == CalendarTrayIcon::kDoubleClick) {
        // Clears just the minimized bit and leaves the other window states as they were.
        if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
        if (!state().MainViewShown) {
            state().MainViewShown = true;
            unloadForm3();
            show();
        }
        activateWindow();
        raise();
    }
    trayBusy_ = false;
}

// ---- the other windows

// A dialog just closed waits for its deletion: a new one takes its place.
template <typename Form>
static Form* bringUp(QPointer<Form>& slot, Form1& owner) {
    if (!openDialog(slot)) slot = new Form(owner);
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

Form2* Form1::showForm2() { return bringUp(form2_, *this); }
Form4* Form1::showForm4() { return bringUp(form4_, *this); }
Form5* Form1::showForm5() { return bringUp(form5_, *this); }
FrmAbout* Form1::showAbout() { return bringUp(about_, *this); }

// Does not use bringUp because each new window needs its Form_Load once, before it is first shown.
// It is raised but not activated.
Form3* Form1::showForm3() {
    if (!form3_) {
        form3_ = new Form3(*this);
        form3_->Form_Load();
    }
    form3_->show();
    form3_->raise();
    return form3_;
}

Form2* Form1::form2() const { return openDialog(form2_); }
Form3* Form1::form3() const { return form3_; }
Form4* Form1::form4() const { return openDialog(form4_); }

void Form1::unloadForm3() {
    if (!form3_) return;
    // The bar may be unloading itself from one of its own events: it goes once they are done.
    form3_->hide();
    form3_->deleteLater();
    // The object lives on until the event loop deletes it, so the slot is emptied at once;
    // showForm3 then makes a new window instead of showing the one about to go.
    form3_ = nullptr;
}

}  // namespace dawnbell
