#include "source/config.h"

#include <cerrno>
#include <climits>

#include "coms/config/wholefile.h"
#include "platform/fs/files.h"
#include "platform/registry/Registry.h"

namespace source {

namespace {

// Two lists of a few thousand paths make a few hundred kilobytes; anything far beyond is not
// a settings file. Save refuses what load would refuse, so nothing saved is lost on reading.
constexpr size_t kSettingsFileLimit = 64u << 20;

std::string readInstallFolder(const std::string& productKey) {
    std::unique_ptr<platform::RegistryKey> key;
    std::string folder;
    if (platform::RegistryKey::open(platform::Hive::CurrentUser, productKey, platform::RegAccess::Read, key) !=
            platform::RegStatus::Ok ||
        key->readString(kInstallDirValue, folder) != platform::RegStatus::Ok || folder.size() >= PATH_MAX)
        return {};
    return folder;
}

}  // namespace

config::config() : configbase("config", kPayloadSize), productKey_(kProductKey) {
    pictures_.setExtensions(".jpg", ".bmp", nullptr);
    music_.setExtensions(".mp3", nullptr, nullptr);
}

config::~config() = default;

size_t config::savePayload(std::vector<uint8_t>& output) const {
    output.resize(output.size() + kPayloadSize, 0);  // carries nothing
    return kPayloadSize;
}

bool config::loadPayload(std::span<const uint8_t>) { return true; }

std::array<coms::configbase*, 4> config::fileOrder() { return {this, &water_, &pictures_, &music_}; }

std::array<const coms::configbase*, 4> config::fileOrder() const { return {this, &water_, &pictures_, &music_}; }

bool config::load() {
    dataFolder_ = readInstallFolder(productKey_);
    if (!dataFolder_.empty()) platform::setCurrentDirectory(dataFolder_);
    std::vector<uint8_t> bytes;
    if (!coms::readWholeFile(kSettingsFileName, kSettingsFileLimit, bytes)) return false;
    loadSections(bytes);
    return true;
}

config::SaveResult config::save() {
    if (displaySettingsWriter_) displaySettingsWriter_();
    if (!dataFolder_.empty()) platform::setCurrentDirectory(dataFolder_);
    SaveResult result{platform::currentDirectory(), {}};
    std::vector<uint8_t> bytes = saveSections();
    result.status = bytes.size() > kSettingsFileLimit ? coms::FileStatus{EFBIG}
                                                      : coms::replaceWholeFile(kSettingsFileName, bytes);
    return result;
}

std::vector<uint8_t> config::saveSections() const {
    std::vector<uint8_t> bytes;
    for (const configbase* section : fileOrder()) section->saveSection(bytes);
    return bytes;
}

void config::loadSections(std::span<const uint8_t> bytes) {
    size_t at = 0;
    for (configbase* section : fileOrder()) {
        int32_t length = section->loadSection(bytes.subspan(at));
        // A length that is not positive or runs past the file ends reading: the sections
        // after it keep their defaults.
        if (length <= 0 || static_cast<size_t>(length) > bytes.size() - at) return;
        at += static_cast<size_t>(length);
    }
}

}  // namespace source
