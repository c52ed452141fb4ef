#include "alarm/core/StartupSettings.h"

#include "alarm/core/SettingText.h"
#include "alarm/core/SnoozeTiming.h"

namespace dawnbell {

bool isFirstRun(const SettingsStore& store) { return lenientNumber(store.ReadSetting("RunBefore")) == 0; }

void applyFirstRunDefaults(SettingsStore& store, AlarmState& state) {
    state.AlarmHour = 7;
    state.AlarmMinute = 0;
    state.Volume = kDefaultVolume;
    state.SongPath.clear();
    state.FailSafe = true;
    state.MainViewShown = true;
    state.FadeSpeed = kDefaultFadeSpeed;
    state.SnoozeLength = kDefaultSnoozeLength;
    store.WriteSetting("AlarmHour", "7");
    store.WriteSetting("AlarmMinute", "0");
    store.WriteSetting("Volume", "7");
    store.WriteSetting("FadeSpeed", "20");
    store.WriteSetting("FailSafe", "True");
    store.WriteSetting("SnoozeLength", "5");
    store.WriteSetting("RunBefore", "1");
}

bool hasExtensionDot(const std::string& path) { return path.find('.') != std::string::npos; }

bool isMp3ByFirstDot(const std::string& path) {
    size_t dot = path.find('.');
    return dot != std::string::npos && path.compare(dot, 4, ".mp3") == 0;
}

namespace {

// A strict integer read of key, or its default (with a sentence in problems) when the text
// is not a whole number. Empty text gives nullopt.
std::optional<int16_t> strictIntegerSetting(const SettingsStore& store, const char* key, int16_t fallback,
                                            std::vector<std::string>& problems) {
    std::string text = store.ReadSetting(key);
    if (text.empty()) return std::nullopt;
    if (auto value = strictInteger(text)) return value;
    problems.push_back("The stored " + std::string(key) + " \"" + text + "\" is not a whole number; " +
                       std::to_string(fallback) + " is used instead.");
    return fallback;
}

}  // namespace

LaterRunSettings readLaterRun(const SettingsStore& store) {
    LaterRunSettings s;
    s.alarmHour = lenientNumber(store.ReadSetting("AlarmHour"));
    s.alarmMinute = lenientNumber(store.ReadSetting("AlarmMinute"));
    s.songPath = store.ReadSetting("SongPath");
    if (!hasExtensionDot(s.songPath)) s.songPath.clear();
    s.fileInfoEnabled = isMp3ByFirstDot(s.songPath);

    s.volume = strictIntegerSetting(store, "Volume", kDefaultVolume, s.problems);
    s.fadeSpeed = strictIntegerSetting(store, "FadeSpeed", kDefaultFadeSpeed, s.problems);
    if (s.fadeSpeed && *s.fadeSpeed == 0) s.fadeSpeed = kDefaultFadeSpeed;
    s.snoozeLength = strictIntegerSetting(store, "SnoozeLength", kDefaultSnoozeLength, s.problems);
    if (s.snoozeLength && *s.snoozeLength == 0) s.snoozeLength = kDefaultSnoozeLength;
    if (s.snoozeLength && *s.snoozeLength > kMaxSnoozeLength) {
        s.problems.push_back("The stored SnoozeLength of " + std::to_string(*s.snoozeLength) +
                             " minutes is longer than the longest snooze; " +
                             std::to_string(kMaxSnoozeLength) + " is used instead.");
        s.snoozeLength = kMaxSnoozeLength;
    }

    std::string failSafe = store.ReadSetting("FailSafe");
    if (!failSafe.empty()) {
        s.failSafe = strictBoolean(failSafe);
        if (!s.failSafe) {
            s.problems.push_back("The stored FailSafe \"" + failSafe + "\" is neither True nor False; True is used instead.");
            s.failSafe = true;
        }
    }
    return s;
}

}  // namespace dawnbell
