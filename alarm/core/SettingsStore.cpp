/*
 * Passes setting texts to and from one profile section; the length cut applies to reading, while a
 * write hands the value on whole.
 */
#include "alarm/core/SettingsStore.h"

namespace dawnbell {

std::string SettingsStore::ReadSetting(std::string_view key) const {
    std::string value;
    if (!profile_.read(kSettingsSection, key, value)) return {};
    if (value.size() > kMaxSettingLength) value.resize(kMaxSettingLength);
    return value;
}

void SettingsStore::WriteSetting(std::string_view key, std::string_view value) {
    profile_.write(kSettingsSection, key, value);
}

}  // namespace dawnbell
