// The main window, second of its three files (Form1.cpp has the index of the first): the
// alarm heard.
//
// Index of this file:
//   volume and waits        SetVolume, GetVolume, WaitSeconds (keeps the window alive), FadeVolume
//   the alarm               SoundAlarm
//   snooze                  Command5_Click, SnoozeClock, Timer3_Timer, MMPlayer_PlayStateChange
//   the test before arming  RunFailSafe
#include <QCoreApplication>
#include <QEventLoop>

#include <cmath>

#include "alarm/core/SettingText.h"
#include "alarm/core/SnoozeTiming.h"
#include "alarm/core/VolumeScale.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/Form2.h"
#include "alarm/forms/Form3.h"
#include "alarm/forms/Form4.h"

namespace dawnbell {

void Form1::SetVolume(float level) {
    if (std::optional<int32_t> volume = playerVolumeForLevel(level)) {
        MMPlayer.setVolume(*volume);
        return;
    }
    services_.prompter.ask(this, kAppTitle, "error in setvolume", Buttons::Ok, Icon::None);
    state().Volume = 10;
    services_.store.WriteSetting(SettingKey::Volume, "10");
}

int16_t Form1::GetVolume(int32_t playerVolume) {
    if (std::optional<int16_t> level = levelForPlayerVolume(playerVolume)) return *level;
    services_.prompter.ask(this, kAppTitle, "error in getvolume perameter", Buttons::Ok, Icon::None);
    return 0;
}

void Form1::WaitSeconds(float seconds) {
    const Clock& clock = services_.clock;
    double start = clock.steadySeconds();
    for (;;) {
        double left = seconds - (clock.steadySeconds() - start);
        if (left <= 0) return;
        // A short event loop: timers, clicks and player events run while we wait.
        QEventLoop loop;
        QTimer::singleShot(std::max(1, static_cast<int>(std::ceil(left * 1000))), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

void Form1::FadeVolume(int16_t speed) {
    runFade(
        speed, state().Volume, [this](float level) { SetVolume(level); },
        [this](float seconds) { WaitSeconds(seconds); });
}

void Form1::startRise() {
    riseSeconds_ = lenientNumber(services_.store.ReadSetting(SettingKey::RiseSeconds));
    if (riseSeconds_ <= 0 || state().Volume == 0) return;
    riseStart_ = services_.clock.steadySeconds();
    SetVolume(0);
    Rise.start();
}

void Form1::riseStep() {
    const double part = (services_.clock.steadySeconds() - riseStart_) / riseSeconds_;
    if (part >= 1) {
        Rise.stop();
        SetVolume(state().Volume);
        return;
    }
    SetVolume(static_cast<float>(state().Volume * part));
}

void Form1::SoundAlarm() {
    AlarmState& s = state();
    if (!s.AlarmArmed) return;
    // The slide and the to-do box keep delivering timer ticks; a tick that finds the alarm
    // minute again while this one is still starting must not start it a second time.
    if (soundingAlarm_) return;
    soundingAlarm_ = true;
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    showNotice({});  // an earlier alarm's notice is not about this one
    if (!checkSoundOutput()) Flash.start();
    notifyRinging();
    MMPlayer.setMute(false);
    SetVolume(s.Volume);
    startRise();
    if (MMPlayer.openState() == platform::MediaPlayer::Open) {
        MMPlayer.play();
        SoundCheck.start();
        startRingTime();
    } else {
        useBuiltInTone(whyNoMedia());
    }
    ExpandWindow();
    if (s.ToDoSet)
        services_.prompter.ask(this, "Dawnbell Message", QString::fromStdString(s.ToDoText), Buttons::Ok,
                               Icon::Exclamation);
    s.AlarmRinging = true;
    soundingAlarm_ = false;
    // A short media may be over before the window has opened and the to-do box is closed:
    // the watch ends the alarm now rather than leaving a Snooze bar with nothing to snooze.
    Timer2.start();
    if (!s.MainViewShown) {
        unloadForm3();
        show();
        s.MainViewShown = true;
    }
    sendUsagePing("run");
}

void Form1::Command5_Click() {
    AlarmState& s = state();
    if (s.Snoozing) {
        s.Snoozing = false;
        if (MMPlayer.openState() != platform::MediaPlayer::Open) {
            // The media went away during the snooze: the alarm still resumes.
            if (!s.AlarmRinging) return;
            useBuiltInTone(whyNoMedia());
        } else {
            MMPlayer.play();
            if (s.AlarmRinging) startRingTime();
        }
        FadeVolume(s.FadeSpeed);
        ExpandWindow();
        return;
    }
    Rise.stop();  // the snooze's fade starts from the level the rise has reached
    CollapseWindow();
    if (MMPlayer.playState() != platform::MediaPlayer::Playing) {
        SetVolume(s.Volume);
        return;
    }
    FadeVolume(static_cast<int16_t>(-s.FadeSpeed));
    if (!s.AlarmRinging || MMPlayer.playState() != platform::MediaPlayer::Playing) {
        // The media ended during the fade and the alarm with it: no snooze to come back from.
        SetVolume(s.Volume);
        return;
    }
    MMPlayer.pause();
    s.Snoozing = true;
    SnoozeClock();
}

void Form1::SnoozeClock() {
    SnoozeStart = services_.clock.now().secondsOfDay;
    if (state().Snoozing) Timer3.start();
}

void Form1::Timer3_Timer() {
    AlarmState& s = state();
    if (s.Snoozing) {
        int16_t length = std::min(s.SnoozeLength, kMaxSnoozeLength);
        if (!snoozeOver(SnoozeStart, services_.clock.now().secondsOfDay, length)) return;
        Command5_Click();
    }
    Timer3.stop();
}

void Form1::MMPlayer_PlayStateChange(int, int newState) {
    if (newState != platform::MediaPlayer::Stopped || switchingSound_) return;
    state().Snoozing = false;
    setHeightTwips(kCollapsedHeightTwips);
    SetVolume(state().Volume);
    // The minute watch switches a ringing alarm off once it sees the player stopped; make sure
    // it is watching even when the alarm minute has passed before the media ended.
    if (state().AlarmRinging) Timer2.start();
}

bool Form1::RunFailSafe() {
    AlarmState& s = state();
    Prompter& ask = services_.prompter;
    if (s.FailSafe) {
        Answer test =
            ask.ask(form2_, "Quillon FailSafe Check",
                    "Would you like to test the alarm? A test will perview the first 5 seconds of the media, "
                    "checking for appropriate volume. If you wish to disable the FailSafe procedure, do so in "
                    "the Setting window.",
                    Buttons::YesNo, Icon::Question);
        if (test == Answer::Yes) {
            SetVolume(s.Volume);
            MMPlayer.play();
            WaitSeconds(5);
            FadeVolume(static_cast<int16_t>(-s.FadeSpeed));
            MMPlayer.stop();
            Answer fine = ask.ask(form2_, "Quillon FailSafe Procedure", "Was the media and volume appropriate?",
                                  Buttons::YesNo, Icon::Question);
            if (fine == Answer::No) {
                ask.ask(form2_, kAppTitle,
                        "Change your volume settings or media selection, if this does not work check your external "
                        "speaker volume and speaker cables.",
                        Buttons::Ok, Icon::None);
                showForm4();
                SetVolume(s.Volume);
                return false;
            }
        }
        // The clock check hides the alarm dialog while it runs and brings it back after.
        if (services_.clockCheck) services_.clockCheck(form2_, false);
    }
    SetVolume(s.Volume);
    return true;
}

}  // namespace dawnbell
