// The main window: the alarm time, the countdown, the media, the buttons that lead to the
// other windows, and the media player with its control bar. It is the spine of the program:
// start-up and exit, the countdown and the minute watch (Form1.cpp), and the alarm's sound,
// fades, snooze and the test before arming (Form1Playback.cpp), and how long it rings and
// what rings when the chosen media gives no sound (Form1Ringing.cpp).
#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "alarm/core/AlarmSchedule.h"
#include "alarm/core/AlarmTone.h"
#include "alarm/core/Countdown.h"
#include "alarm/core/StartupSettings.h"
#include "alarm/forms/AlarmServices.h"
#include "platform/media/MediaControlBar.h"
#include "platform/media/MediaPlayer.h"
#include "platform/session/DesktopNotice.h"

namespace dawnbell {

class CalendarTrayIcon;
class Form2;
class Form3;
class Form4;
class Form5;
class FrmAbout;

inline constexpr int kCollapsedHeightTwips = 2370;
// "Open": the kinds of file offered, all media first and chosen.
inline constexpr const char* kAllMediaFilter =
    "All media (*.mp3 *.ogg *.oga *.opus *.flac *.wav *.m4a *.aac *.wma *.mp2 *.m3u)";
inline constexpr const char* kOtherOpenFilters =
    "All Files (*.*);;Mp3 Media Files (*.m*);;Mp3 Files (*.mp3);;Playlist Files (*.m3u);;Wav Files (*.wav)";
inline constexpr int kCaptionTwips = 405;  // outer height less the client area
inline constexpr const char* kNoSoundNotice = "No sound: alarm only shown";

class Form1 : public QWidget {
public:
    explicit Form1(AlarmServices services);
    ~Form1() override;

    AlarmServices& services() { return services_; }
    AlarmState& state() { return services_.state; }

    // Countdown and window (Form1.cpp).
    HoursMinutes CurrentHourMinute() const;
    TimeLeft TimeUntilAlarm() const;
    void UpdateCountdown();
    // Arms the alarm for its next ring at or after fromMinute (a local minute; now by default),
    // with the countdown shown.
    void ArmAlarm();
    void ArmAlarm(int64_t fromMinute);
    void AlarmOff();
    // The alarm has rung (or was missed): off, or armed again for the next repeat day.
    void AlarmEnded();
    int64_t alarmMinute() const { return alarmAt_; }
    // Why the alarm did not go as set ("Missed alarm at 07:44"); empty text hides it. The row
    // holds one line: a longer text takes a smaller face, then is cut short with the whole in
    // its tip; a tip given is shown in its place.
    void showNotice(const QString& text, const QString& tip = {});
    void ExpandWindow();
    void CollapseWindow();
    int heightTwips() const { return heightTwips_; }
    void setHeightTwips(int twips);
    void setToDoLabel(const std::string& text);

    // Sound, fades and snooze (Form1Playback.cpp).
    void SetVolume(float level);
    int16_t GetVolume(int32_t playerVolume);
    void WaitSeconds(float seconds);
    void FadeVolume(int16_t speed);
    void SoundAlarm();
    void SnoozeClock();
    bool RunFailSafe();
    void sendUsagePing(const char* act);

    // Ringing (Form1Ringing.cpp).
    void startRingTime();
    int ringMinutes() const;  // how long this ring lasts at most; 0: one play
    void watchRinging();
    void useBuiltInTone(const QString& why);
    bool builtInToneRinging() const { return builtInTone_; }
    void checkAlarmSound();
    void MMPlayer_Failed();
    // Whether the sound can be heard (a server or device answers and has a card to play to);
    // when not, says so in the window and on the desktop. The player is moved to an output
    // that has come up since.
    bool checkSoundOutput();
    bool soundless() const { return soundless_; }
    // Stop, as the player's stop button does: the alarm ends.
    void stopAlarm();
    // The login start entry as the stored choice and the armed alarm want it.
    void updateLoginStart();
    // "Rise gradually": from silence to the preset volume over the stored time, when one is set.
    void startRise();
    // Events.
    void Form_Load();
    bool Form_Unload();  // true when the user confirmed the exit
    // Ended from outside (a signal, the session's end): as a confirmed exit, without asking.
    void Form_Terminate();
    // Writes the settings the user may have changed; each change also writes its own keys.
    void saveSettings();
    void Form_MouseMove(int code);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void MMPlayer_PlayStateChange(int oldState, int newState);

    // Opens the chosen media file as "Open" does after its dialog.
    void openMedia(const std::string& path);
    void ShowMediaInfo();

    // The other windows, each existing once.
    Form2* showForm2();
    Form4* showForm4();
    Form3* showForm3();
    Form5* showForm5();
    FrmAbout* showAbout();
    Form2* form2() const;
    Form3* form3() const;
    Form4* form4() const;
    void unloadForm3();
    CalendarTrayIcon& tray() { return *tray_; }

    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* AlarmTimeLabel;
    QLabel* TimeUntilAlarmLabel;
    QLabel* ToDoLabel;
    QLabel* NoticeLabel;
    platform::MediaPlayer MMPlayer;
    platform::MediaControlBar* MMPlayerBar;
    QTimer Timer1;
    QTimer Timer2;
    QTimer Timer3;
    QTimer SoundCheck;  // once, a few seconds into the alarm: has the media made any sound?
    QTimer Flash;       // while an alarm nobody can hear rings: the window blinks
    QTimer Rise;        // "Rise gradually": a step up of the volume
    platform::DesktopNotice desktopNotice{"Quillon Dawnbell"};
    double SnoozeStart = 0;  // seconds since midnight

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void loadLaterRun();
    void restoreArmedAlarm(const LaterRunSettings& stored);
    void endLikeConfirmedExit();
    void slide(int stepTwips, bool collapsing);
    void restoreChosenMedia();
    void flashWindow();
    void riseStep();
    void notifyRinging();
    QString whyNoMedia() const;
    void showMediaPath();

    AlarmServices services_;
    int heightTwips_ = kCollapsedHeightTwips;
    bool ended_ = false;
    int lastTrayCode_ = 0;
    bool trayBusy_ = false;
    bool soundingAlarm_ = false;
    int64_t alarmAt_ = 0;          // local minute of the armed alarm's next ring
    double ringUntil_ = 0;         // local seconds at which a repeating ring stops; 0: no limit
    bool builtInTone_ = false;     // the player holds the built-in tone, not the chosen media
    bool switchingSound_ = false;  // the player's stop while the tone replaces the media is not the alarm's end
    bool soundless_ = false;       // no sound server or device answered at the last check
    bool flashOn_ = false;
    double riseStart_ = 0;  // steady seconds at which the rise began
    int riseSeconds_ = 0;
    QString mediaPath_;  // the chosen media's path as the media column shows it
    std::unique_ptr<AlarmToneFile> tone_;
    QPointer<Form2> form2_;
    QPointer<Form3> form3_;
    QPointer<Form4> form4_;
    QPointer<Form5> form5_;
    QPointer<FrmAbout> about_;
    CalendarTrayIcon* tray_;

    friend class Form3;
};

}  // namespace dawnbell
