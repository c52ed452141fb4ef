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
#include <unistd.h>

#include "alarm/forms/Form1.h"
#include "platform/shell/SpecialFolders.h"

namespace dawnbell {
namespace {

constexpr int kToneRingMinutes = 30;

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
    MMPlayer.setLooping(minutes > 0);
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
    startRingTime();
    showNotice(why + ": built-in alarm sound");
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

void Form1::watchRinging() {
    if (ringUntil_ > 0 && !state().Snoozing && localSeconds(services_.clock.now()) >= ringUntil_) {
        ringUntil_ = 0;
        showNotice(QString::fromStdString(unansweredAlarmText(state().AlarmHour, state().AlarmMinute, ringMinutes())));
        MMPlayer.setLooping(false);
        MMPlayer.stop();
    }
    if (MMPlayer.playState() == platform::MediaPlayer::Stopped) AlarmEnded();
}

}  // namespace dawnbell
