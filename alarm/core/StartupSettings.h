// What start-up takes from the store. A first run (no "RunBefore") gets the defaults,
// written as eight keys in a fixed order; a later run reads each key back, the alarm time
// leniently and the other numbers strictly, each within its range (AlarmHour 0..23,
// AlarmMinute 0..59, Volume 0..10, FadeSpeed 0..100, SnoozeLength 0..546 with 0 meaning the
// default, RingMinutes 0..240). A stored value that is not a number or lies outside its range
// is replaced by its default and named in `problems`, so start-up can say so in one message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "alarm/core/AlarmState.h"
#include "alarm/core/SettingsStore.h"

namespace dawnbell {

inline constexpr int16_t kDefaultAlarmHour = 7;
inline constexpr int16_t kDefaultAlarmMinute = 0;
inline constexpr int16_t kDefaultVolume = 7;
inline constexpr int16_t kDefaultFadeSpeed = 20;
inline constexpr int16_t kDefaultSnoozeLength = 5;
inline constexpr int16_t kMaxRingMinutes = 240;
// A short sound or a song that ends just after a snooze must not end the alarm by itself.
inline constexpr int16_t kDefaultRingMinutes = 10;

bool isFirstRun(const SettingsStore& store);

// Sets the first-run defaults in state and writes the keys the key table gives a first-run
// value: "AlarmHour", "AlarmMinute", "Volume", "FadeSpeed", "FailSafe", "SnoozeLength" and
// "RunBefore" and "RingMinutes" in that order.
void applyFirstRunDefaults(SettingsStore& store, AlarmState& state);

struct LaterRunSettings {
    int16_t alarmHour = 0;
    int16_t alarmMinute = 0;
    bool alarmTimeRefused = false;  // the stored time was impossible; the default stands in
    std::string songPath;           // empty when stored empty or without any "."
    bool fileInfoEnabled = false;   // an ".mp3" file (isMp3File)
    std::optional<int16_t> volume;  // nullopt: the key is empty, the player keeps its volume
    std::optional<int16_t> fadeSpeed;
    std::optional<int16_t> snoozeLength;
    std::optional<bool> failSafe;
    // Kept since the last run: the alarm was armed ("AlarmArmed" = "1"), the posted to-do
    // text ("ToDoText"), the minute it was armed for, the ring time and the repeat days.
    // Missing keys read as off, but for the ring time, which reads as kDefaultRingMinutes.
    bool alarmArmed = false;
    std::optional<int64_t> alarmAt;  // "AlarmAt": the armed alarm's minute (see localMinute)
    std::string toDoText;
    int16_t ringMinutes = kDefaultRingMinutes;
    WeekdaySet repeatDays = 0;
    std::vector<std::string> problems;  // one sentence per refused or cut value
};

LaterRunSettings readLaterRun(const SettingsStore& store);

// The rules for a media path: one without any "." is dropped; the tag reader is offered
// when the file's name ends in ".mp3", in any case (dots in folders or earlier in the name,
// as in "Artist feat. Other - Song.mp3", do not count).
bool hasExtensionDot(const std::string& path);
bool isMp3File(const std::string& path);

}  // namespace dawnbell
