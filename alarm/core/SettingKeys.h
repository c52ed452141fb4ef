// Every key of the alarm clock's profile section, once: its spelling, the value a first run
// writes and what is odd about it. The spellings are those users' files already hold; keys match
// without case on reading, but a write keeps the spelling given here.
//
// A first run writes the keys that have a first-run value, in table order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace dawnbell {

enum class SettingKey {
    AlarmHour,
    AlarmMinute,
    Volume,
    FadeSpeed,
    FailSafe,
    SnoozeLength,
    RunBefore,
    SnoozeLengthAtExit,
    SongPath,
    RingMinutes,
    AlarmArmed,
    AlarmAt,
    ToDoText,
    ToDoMessage,
    RepeatDays,
    View2Top,
    View2Left,
    StatsHost,
    DownloadPage,
    StartAtLogin,
    RiseSeconds,
};

struct SettingKeyEntry {
    SettingKey key;
    std::string_view name;
    std::string_view firstRunValue;  // empty: a first run does not write the key
    std::string_view quirk;          // empty when there is nothing odd
};

inline constexpr std::array<SettingKeyEntry, 21> kSettingKeys{{
    {SettingKey::AlarmHour, "AlarmHour", "7", ""},
    {SettingKey::AlarmMinute, "AlarmMinute", "0", ""},
    {SettingKey::Volume, "Volume", "7", ""},
    {SettingKey::FadeSpeed, "FadeSpeed", "20", ""},
    {SettingKey::FailSafe, "FailSafe", "True", "\"True\" or \"False\" in words"},
    {SettingKey::SnoozeLength, "SnoozeLength", "5", "written at exit as \"Snoozelength\""},
    {SettingKey::RunBefore, "RunBefore", "1", "any value but 0 marks a later run"},
    {SettingKey::SnoozeLengthAtExit, "Snoozelength", "", "the exit-time spelling of SnoozeLength, the same key"},
    {SettingKey::SongPath, "SongPath", "", ""},
    {SettingKey::RingMinutes, "RingMinutes", "10", "a profile without it rings 10 minutes"},
    {SettingKey::AlarmArmed, "AlarmArmed", "", "\"1\" armed, anything else not"},
    {SettingKey::AlarmAt, "AlarmAt", "", ""},
    {SettingKey::ToDoText, "ToDoText", "", "lines joined into one value"},
    {SettingKey::ToDoMessage, "todomsg", "", "read by the to-do window, which writes ToDoText; nothing writes it"},
    {SettingKey::RepeatDays, "RepeatDays", "", ""},
    {SettingKey::View2Top, "View2Top", "", "twips"},
    {SettingKey::View2Left, "View2Left", "", "twips"},
    {SettingKey::StatsHost, "StatsHost", "", "set by hand: where usage pings go, empty for none"},
    {SettingKey::DownloadPage, "DownloadPage", "", "set by hand: the address the welcome text names"},
    {SettingKey::StartAtLogin, "StartAtLogin", "", "\"1\" or \"0\"; empty: start at login while an alarm is armed"},
    {SettingKey::RiseSeconds, "RiseSeconds", "", "\"Rise gradually\": seconds from silence to Volume; empty or 0: off"},
}};

constexpr const SettingKeyEntry& settingKeyEntry(SettingKey key) { return kSettingKeys[static_cast<size_t>(key)]; }
constexpr std::string_view settingKeyName(SettingKey key) { return settingKeyEntry(key).name; }

// The table is indexed by the enumeration.
constexpr bool settingKeysInOrder() {
    for (size_t i = 0; i < kSettingKeys.size(); ++i)
        if (static_cast<size_t>(kSettingKeys[i].key) != i) return false;
    return true;
}
static_assert(settingKeysInOrder());

}  // namespace dawnbell
