// The alarm clock's settings: text keys in the section "Quillon Dawnbell" of the legacy
// profile. Key names match without case; a value reads back as at most 254 characters.
#pragma once

#include <string>
#include <string_view>

#include "alarm/core/SettingKeys.h"
#include "platform/profile/profile.h"

namespace dawnbell {

inline constexpr std::string_view kSettingsSection = "Quillon Dawnbell";
inline constexpr size_t kMaxSettingLength = 254;

// The download address the welcome text names when DownloadPage is not set.
inline constexpr std::string_view kDefaultDownloadPage = "https://dawnbell.tessaly.example/";

class SettingsStore {
public:
    explicit SettingsStore(platform::Profile profile) : profile_(std::move(profile)) {}

    // The stored value, or empty text when the key is missing or empty.
    std::string ReadSetting(std::string_view key) const;
    std::string ReadSetting(SettingKey key) const { return ReadSetting(settingKeyName(key)); }

    // Stores value, creating section and key as needed; a failure goes unnoticed by callers.
    void WriteSetting(std::string_view key, std::string_view value);
    void WriteSetting(SettingKey key, std::string_view value) { WriteSetting(settingKeyName(key), value); }

    const platform::Profile& profile() const { return profile_; }

private:
    platform::Profile profile_;
};

}  // namespace dawnbell
