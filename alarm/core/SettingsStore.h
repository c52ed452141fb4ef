// The alarm clock's settings: text keys in the section "Quillon Dawnbell" of the legacy
// profile. Key names match without case; a value reads back as at most 254 characters.
#pragma once

#include <string>
#include <string_view>

#include "platform/profile/profile.h"

namespace dawnbell {

inline constexpr std::string_view kSettingsSection = "Quillon Dawnbell";
inline constexpr size_t kMaxSettingLength = 254;

// Keys of the section beyond the alarm's own: where usage pings go (empty: none are sent)
// and the download address the welcome text names.
inline constexpr std::string_view kStatsHostKey = "StatsHost";
inline constexpr std::string_view kDownloadPageKey = "DownloadPage";
inline constexpr std::string_view kDefaultDownloadPage = "https://dawnbell.tessaly.example/";

class SettingsStore {
public:
    explicit SettingsStore(platform::Profile profile) : profile_(std::move(profile)) {}

    // The stored value, or empty text when the key is missing or empty.
    std::string ReadSetting(std::string_view key) const;

    // Stores value, creating section and key as needed; a failure goes unnoticed by callers.
    void WriteSetting(std::string_view key, std::string_view value);

    const platform::Profile& profile() const { return profile_; }

private:
    platform::Profile profile_;
};

}  // namespace dawnbell
