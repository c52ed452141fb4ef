// The main window, third of its three files: how long the alarm rings, and what rings when the
// chosen media gives no sound.
//
// The alarm must never be silent: when there is no media to play (none chosen, the file
// gone, a play list with nothing readable), when the player reports that it cannot play it,
// or when it has not got under way a few seconds into the alarm, the built-in tone takes
// its place in the same player and loops, and the main window says why. With "Ring until
// stopped" (RingMinutes) the media repeats until the user snoozes or stops it, for at most
// that long; the built-in tone repeats the same way, for kToneRingMinutes when no ring time
// is set. When the ring time runs out the alarm stops and the window says it went unanswered.
//
// When no sound server or device answers, or the only server has no sound card to play to,
// nothing can be heard: the window and a desktop notice say so when the alarm is armed, at
// start-up while it is armed and when it rings, and a ringing alarm is shown instead, the
// window blinking until it is stopped, whatever its ring time. While it rings a desktop
// notice with Snooze and Stop is up, so it is seen from another workspace too.
#include <unistd.h>

#include <QApplication>

#include "alarm/forms/Form1.h"
#include "platform/media/AudioOutput.h"
#include "platform/shell/SpecialFolders.h"

namespace dawnbell {
namespace {

constexpr int kToneRingMinutes = 30;
const QColor kFlashColour(220, 0, 0);

}  // namespace

QString Form1::whyNoMedia() const {
    const std::string& path = services_.state.SongPath;
    if (path.empty()) return "No media chosen";
    if (::access(path.c_str(), R_OK) != 0) return "Media not found";
    return "Media did not play";
}

int Form1::ringMinutes() const {
    return services_.state.RingMinutes > 0 ? services_.state.RingMinutes : builtInTone_ ? kToneRingMinutes : 0;
}

void Form1::startRingTime() {
    const int minutes = ringMinutes();
    MMPlayer.setLooping(minutes > 0 || soundless_);  // an alarm only seen goes on until it is stopped
    ringUntil_ = minutes > 0 ? localSeconds(services_.clock.now()) + minutes * 60.0 : 0;
}

void Form1::useBuiltInTone(const QString& why) {
    if (!tone_) tone_ = std::make_unique<AlarmToneFile>(platform::lookupSpecialFolders().temp);
    if (tone_->path().empty()) {
        showNotice(why + ": no alarm sound could be made");
        return;
    }
    SoundCheck.stop();
    switchingSound_ = true;
    builtInTone_ = true;
    MMPlayer.open(tone_->path());
    MMPlayer.setMute(false);
    MMPlayer.play();
    switchingSound_ = false;
    // The media may have failed because the output went away (its server ended).
    if (!checkSoundOutput() && !Flash.isActive()) Flash.start();
    startRingTime();
    if (!soundless_) showNotice(why + ": built-in alarm sound");  // else the notice that nothing is heard stays
}

void Form1::restoreChosenMedia() {
    if (!builtInTone_) return;
    builtInTone_ = false;
    switchingSound_ = true;
    MMPlayer.open(state().SongPath);  // an empty path leaves the player without media, as before the alarm
    switchingSound_ = false;
}

void Form1::checkAlarmSound() {
    const AlarmState& s = state();
    if (!(s.AlarmRinging || soundingAlarm_) || builtInTone_ || s.Snoozing) return;
    if (MMPlayer.playState() == platform::MediaPlayer::Playing && MMPlayer.position() > 0) return;
    useBuiltInTone("Media did not play");
}

void Form1::MMPlayer_Failed() {
    const AlarmState& s = state();
    if (!(s.AlarmRinging || soundingAlarm_) || builtInTone_ || s.Snoozing) return;
    useBuiltInTone(whyNoMedia());
}

bool Form1::checkSoundOutput() {
    const platform::AudioOutput now = platform::reachableAudioOutput();
    // An output that was missing when the media was opened (a sound server started after this
    // program, at login, or a card plugged in) is taken up by opening the media again.
    if (MMPlayer.openState() == platform::MediaPlayer::Open && !now.name.empty() && MMPlayer.outputName() != now.name) {
        switchingSound_ = true;
        MMPlayer.open(MMPlayer.fileName());
        switchingSound_ = false;
    }
    // The player's output is heard only while it still has somewhere to play (its server may
    // since have lost its card).
    const bool wasSoundless = soundless_;
    soundless_ = now.name.empty() ||
                 (MMPlayer.openState() == platform::MediaPlayer::Open && MMPlayer.outputName().empty());
    if (soundless_) {
        const QString text =
            QString("No sound can be heard: %1 (%2 tried). The alarm will only be seen.")
                .arg(QString::fromStdString(now.unheard.empty() ? "the media plays to no output" : now.unheard),
                     platform::kAudioOutputsTried);
        // The notice row holds a short line; the whole reason is in its tip and on the desktop.
        showNotice(kNoSoundNotice, text);
        if (!wasSoundless) desktopNotice.show("Quillon Dawnbell: no sound", text, {}, true);
    } else if (wasSoundless) {
        showNotice({});
        desktopNotice.close();
    }
    return !soundless_;
}

void Form1::notifyRinging() {
    const AlarmState& s = state();
    QString body = QString::fromStdString(clockText(s.AlarmHour, s.AlarmMinute));
    if (s.ToDoSet) body += "\n" + QString::fromStdString(s.ToDoText);
    if (soundless_) body += "\nNo sound can be heard.";
    desktopNotice.show("Alarm", body, {"snooze", "Snooze", "stop", "Stop"}, true);
}

void Form1::flashWindow() {
    flashOn_ = !flashOn_;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, flashOn_ ? kFlashColour : QApplication::palette().color(QPalette::Highlight));
    setPalette(palette);
    if (flashOn_) {
        show();
        raise();
        activateWindow();
    }
}

void Form1::stopAlarm() {
    state().Snoozing = false;
    Timer3.stop();
    MMPlayer.setLooping(false);
    MMPlayer.stop();
    if (state().AlarmRinging) AlarmEnded();
}

void Form1::watchRinging() {
    if (ringUntil_ > 0 && !soundless_ && !state().Snoozing && localSeconds(services_.clock.now()) >= ringUntil_) {
        ringUntil_ = 0;
        showNotice(QString::fromStdString(unansweredAlarmText(state().AlarmHour, state().AlarmMinute, ringMinutes())));
        MMPlayer.setLooping(false);
        MMPlayer.stop();
    }
    if (MMPlayer.playState() == platform::MediaPlayer::Stopped) AlarmEnded();
}

}  // namespace dawnbell
