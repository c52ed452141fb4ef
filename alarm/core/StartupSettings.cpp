/*
 * Decides between a first and a later run, then either writes the defaults to both state and store
 * or reads the stored texts into a LaterRunSettings. The later-run path changes neither store nor
 * state: it returns the values with a list of sentences about those it refused. Numbers with a
 * range go through one helper that tells an empty key (nullopt) from a bad value (default plus
 * sentence), so the caller can treat the two differently.
 */
#include "alarm/core/StartupSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "alarm/core/SettingText.h"
#include "alarm/core/SnoozeTiming.h"

namespace dawnbell {

namespace {

// Evaluated at compile time for the assertions below, which stop the build when the key table and
// the kDefault constants drift apart. It handles plain digits only, so a sign or a word in the
// table would give a wrong number.
constexpr int firstRunNumber(SettingKey key) {
    int value = 0;
    for (char c : settingKeyEntry(key).firstRunValue) value = value * 10 + (c - '0');
    return value;
}
static_assert(firstRunNumber(SettingKey::AlarmHour) == kDefaultAlarmHour);
static_assert(firstRunNumber(SettingKey::AlarmMinute) == kDefaultAlarmMinute);
static_assert(firstRunNumber(SettingKey::Volume) == kDefaultVolume);
static_assert(firstRunNumber(SettingKey::FadeSpeed) == kDefaultFadeSpeed);
static_assert(firstRunNumber(SettingKey::SnoozeLength) == kDefaultSnoozeLength);
static_assert(firstRunNumber(SettingKey::RingMinutes) == kDefaultRingMinutes);

}  // namespace

// A missing key reads as empty text and so as 0; text without leading digits counts as a first run
// too.
bool isFirstRun(const SettingsStore& store) { return lenientNumber(store.ReadSetting(SettingKey::RunBefore)) == 0; }

void applyFirstRunDefaults(SettingsStore& store, AlarmState& state) {
    state.AlarmHour = kDefaultAlarmHour;
    state.AlarmMinute = kDefaultAlarmMinute;
    state.Volume = kDefaultVolume;
    state.SongPath.clear();
    state.FailSafe = true;
    state.MainViewShown = true;
    state.FadeSpeed = kDefaultFadeSpeed;
    state.SnoozeLength = kDefaultSnoozeLength;
    state.RingMinutes = kDefaultRingMinutes;
    // The table includes RunBefore with "1", so this loop is also what makes the next start a
    // later run.
    for (const SettingKeyEntry& entry : kSettingKeys)
        if (!entry.firstRunValue.empty()) store.WriteSetting(entry.name, entry.firstRunValue);
}

// A dot anywhere in the path is enough, even in a folder name; isMp3File is the stricter test.
bool hasExtensionDot(const std::string& path) { return path.find('.') != std::string::npos; }

bool isMp3File(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Cutting off the folders first keeps a dot in "/music.mp3/song" from passing for the file's
    // extension.
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot);
    // The length is checked first because std::equal reads as many characters of ".mp3" as the
    // extension has.
    return extension.size() == 4 && std::equal(extension.begin(), extension.end(), ".mp3", [](char a, char b) {
               // tolower is undefined for negative values other than EOF, which a plain char of a
               // non-ASCII name can be.
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

namespace {

struct Range {
    SettingKey key;
    int16_t lowest;
    int16_t highest;
    int16_t fallback;
};

constexpr Range kVolumeRange{SettingKey::Volume, 0, 10, kDefaultVolume};
constexpr Range kFadeSpeedRange{SettingKey::FadeSpeed, 0, 100, kDefaultFadeSpeed};
constexpr Range kSnoozeLengthRange{SettingKey::SnoozeLength, 0, kMaxSnoozeLength,
                                   kDefaultSnoozeLength};  // 0: the default
constexpr Range kRingMinutesRange{SettingKey::RingMinutes, 0, kMaxRingMinutes, kDefaultRingMinutes};

// The cast fits because strictNumber caps large values at 10^12.
std::string numberText(double value) { return std::to_string(static_cast<long long>(value)); }

// A strict reading of the key within its range, or its default (with a sentence in problems)
// when the text is not a whole number or lies outside the range. Empty text gives nullopt.
std::optional<int16_t> rangedSetting(const SettingsStore& store, const Range& range,
                                     std::vector<std::string>& problems) {
    std::string text = store.ReadSetting(range.key);
    const std::string key(settingKeyName(range.key));
    if (text.empty()) return std::nullopt;
    // strictNumber has no 16-bit limit, so "40000" gets the out-of-range sentence below and not
    // the one for text that is no number.
    std::optional<double> value = strictNumber(text);
    if (!value) {
        problems.push_back("The stored " + key + " \"" + text + "\" is not a whole number; " +
                           std::to_string(range.fallback) + " is used instead.");
        return range.fallback;
    }
    if (*value < range.lowest || *value > range.highest) {
        problems.push_back("The stored " + key + " " + numberText(*value) + " is out of range (" +
                           std::to_string(range.lowest) + " to " + std::to_string(range.highest) + "); " +
                           std::to_string(range.fallback) + " is used instead.");
        return range.fallback;
    }
    // Narrowing is lossless here: the value is already rounded and lies between two int16_t
    // bounds.
    return static_cast<int16_t>(*value);
}

}  // namespace

LaterRunSettings readLaterRun(const SettingsStore& store) {
    LaterRunSettings s;
    // Missing keys read as 0, so a profile without both gives midnight and no problem sentence.
    s.alarmHour = lenientNumber(store.ReadSetting(SettingKey::AlarmHour));
    s.alarmMinute = lenientNumber(store.ReadSetting(SettingKey::AlarmMinute));
    if (s.alarmHour < 0 || s.alarmHour > 23 || s.alarmMinute < 0 || s.alarmMinute > 59) {
        // The sentence spells out the limits and 07:00 AM as fixed text; change it together with
        // the check and the default constants.
        s.problems.push_back("The stored alarm time " + std::to_string(s.alarmHour) + ":" +
                             std::to_string(s.alarmMinute) +
                             " is out of range (AlarmHour 0 to 23, AlarmMinute 0 to "
                             "59); 07:00 AM is used instead.");
        // Hour and minute are replaced as a pair: a stored 25:30 becomes 7:00, not 7:30.
        s.alarmHour = kDefaultAlarmHour;
        s.alarmMinute = kDefaultAlarmMinute;
        s.alarmTimeRefused = true;
    }
    s.songPath = store.ReadSetting(SettingKey::SongPath);
    if (!hasExtensionDot(s.songPath)) s.songPath.clear();
    s.fileInfoEnabled = isMp3File(s.songPath);

    s.volume = rangedSetting(store, kVolumeRange, s.problems);
    s.fadeSpeed = rangedSetting(store, kFadeSpeedRange, s.problems);
    // 0 is within the range but runFade does nothing at that speed, so it turns into the default
    // without a problem sentence.
    if (s.fadeSpeed && *s.fadeSpeed == 0) s.fadeSpeed = kDefaultFadeSpeed;
    s.snoozeLength = rangedSetting(store, kSnoozeLengthRange, s.problems);
    if (s.snoozeLength && *s.snoozeLength == 0) s.snoozeLength = kDefaultSnoozeLength;

    // Unlike the three settings above, an empty key gets the default here, while a stored 0 is
    // kept and means one play of the media.
    s.ringMinutes = rangedSetting(store, kRingMinutesRange, s.problems).value_or(kDefaultRingMinutes);
    s.alarmArmed = store.ReadSetting(SettingKey::AlarmArmed) == "1";
    const std::string alarmAt = store.ReadSetting(SettingKey::AlarmAt);
    int64_t minute = 0;
    const char* end = alarmAt.data() + alarmAt.size();
    const std::from_chars_result read = std::from_chars(alarmAt.data(), end, minute);
    // The whole text must be one number: "1234x" stops early and leaves alarmAt unset, with no
    // problem sentence.
    if (!alarmAt.empty() && read.ec == std::errc() && read.ptr == end) s.alarmAt = minute;
    s.toDoText = splitLines(store.ReadSetting(SettingKey::ToDoText));
    s.repeatDays = parseRepeatDays(store.ReadSetting(SettingKey::RepeatDays));

    std::string failSafe = store.ReadSetting(SettingKey::FailSafe);
    // An empty key leaves failSafe as nullopt; only text that strictBoolean rejects is reported
    // and read as true.
    if (!failSafe.empty()) {
        s.failSafe = strictBoolean(failSafe);
        if (!s.failSafe) {
            s.problems.push_back("The stored FailSafe \"" + failSafe +
                                 "\" is neither True nor False; True is used instead.");
            s.failSafe = true;
        }
    }
    return s;
}

}  // namespace dawnbell
