#include "source/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "coms/config/wholefile.h"
#include "platform/fs/files.h"

namespace source {

namespace {

using platform::RegStatus;

// The sections in file order, as the user knows them.
constexpr const char* kSectionNames[4] = {"the file's header", "the water settings", "the picture list",
                                          "the music list"};

std::string listed(const std::vector<std::string>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

std::string why(RegStatus status) {
    return status == RegStatus::Busy ? "another program holds it locked" : "it cannot be read";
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

RegStatus config::readInstallFolder() {
    std::unique_ptr<platform::RegistryKey> key;
    std::string folder;
    // Opening for writing tells a read-only hive without a second open in the usual case.
    using platform::RegAccess;
    RegStatus status = platform::RegistryKey::open(platform::Hive::CurrentUser, productKey_, RegAccess::All, key);
    registryReadOnly_ = status == RegStatus::AccessDenied;
    if (registryReadOnly_)
        status = platform::RegistryKey::open(platform::Hive::CurrentUser, productKey_, RegAccess::Read, key);
    if (status == RegStatus::Ok) status = key->readString(kInstallDirValue, folder);
    installFolderKnown_ = status == RegStatus::Ok || status == RegStatus::NotFound || status == RegStatus::WrongType;
    if (!installFolderKnown_) return status;
    dataFolder_ = status == RegStatus::Ok && folder.size() < PATH_MAX ? folder : std::string();
    return RegStatus::Ok;
}

bool config::load() {
    notices_.clear();
    RegStatus status = readInstallFolder();
    std::vector<std::string> registryNotices = platform::takeRegistryNotices();
    notices_.insert(notices_.end(), registryNotices.begin(), registryNotices.end());
    // A hive rebuilt without "installdir" lost the folder: the start folder is no stand-in.
    if (installFolderKnown_ && dataFolder_.empty() && !registryNotices.empty()) {
        installFolderKnown_ = false;
        installFolderLost_ = true;
        notices_.push_back(
            "The install folder was lost with the damaged registry, so the settings show their "
            "defaults and cannot be saved; installing again sets it.");
        return false;
    }
    if (!installFolderKnown_) {
        notices_.push_back("The install folder could not be read from the registry (" + why(status) +
                           "), so the settings show their defaults and are saved only once it can be read.");
        return false;
    }
    if (registryReadOnly_)
        notices_.push_back(
            "The registry can be read but not written (its file or folder is read-only), so the display settings "
            "cannot be saved; the other settings can.");
    if (!dataFolder_.empty()) platform::setCurrentDirectory(dataFolder_);
    return readSettingsFile();
}

bool config::reload() {
    notices_.clear();
    if (!dataFolder_.empty()) platform::setCurrentDirectory(dataFolder_);
    return readSettingsFile();
}

bool config::readSettingsFile() {
    const std::string where = std::string(kSettingsFileName) + " in " + platform::currentDirectory();
    std::vector<uint8_t> bytes;
    if (!coms::readWholeFile(kSettingsFileName, kSettingsFileLimit, bytes)) {
        loaded_ = fingerprintOnDisk();
        damagedOnDisk_ = loaded_.exists;
        if (damagedOnDisk_)
            notices_.push_back(where +
                               " could not be read, so the settings show their defaults; the file is kept "
                               "beside the new one when they are saved.");
        return false;
    }
    loaded_ = fingerprintOf(bytes);
    std::array<bool, 4> taken = loadSections(bytes);
    std::vector<std::string> kept, lost;
    for (size_t i = 1; i < taken.size(); ++i) (taken[i] ? kept : lost).push_back(kSectionNames[i]);
    damagedOnDisk_ = !taken[0] || !lost.empty();
    if (damagedOnDisk_)
        notices_.push_back(where + " was damaged. Kept: " + (kept.empty() ? "nothing" : listed(kept)) +
                           ". Back to the defaults: " + (lost.empty() ? "nothing" : listed(lost)) +
                           ". The damaged file is kept beside the new one when the settings are saved.");
    return true;
}

config::Fingerprint config::fingerprintOf(std::span<const uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {true, true, bytes.size(), std::hash<std::string_view>{}(text)};
}

config::Fingerprint config::fingerprintOnDisk() {
    struct stat st;
    if (::stat(kSettingsFileName, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::vector<uint8_t> bytes;
    if (!coms::readWholeFile(kSettingsFileName, kSettingsFileLimit, bytes)) return {true, false, 0, 0};
    return fingerprintOf(bytes);
}

bool config::Fingerprint::differsFrom(const Fingerprint& other) const {
    if (exists != other.exists) return true;
    return readable && other.readable && (size != other.size || hash != other.hash);
}

coms::FileStatus config::keepDamagedCopy(std::string& name) const {
    name = platform::datedSiblingName(kSettingsFileName, "damaged");
    // A second name for the damaged file: the save's rename then leaves it there whole.
    if (::link(kSettingsFileName, name.c_str()) == 0 || errno == ENOENT) return {};
    std::vector<uint8_t> bytes;
    if (!coms::readWholeFile(kSettingsFileName, kSettingsFileLimit, bytes)) return {errno ? errno : EIO};
    return coms::replaceWholeFile(name, bytes);
}

config::SaveResult config::save(bool overwriteChanges) {
    SaveResult result;
    if (!installFolderKnown_) {
        result.installFolder = readInstallFolder();
        if (result.installFolder == RegStatus::Ok && dataFolder_.empty() && installFolderLost_) {
            installFolderKnown_ = false;
            result.installFolder = RegStatus::NotFound;
        }
        if (result.installFolder != RegStatus::Ok) return result;
    }
    if (displaySettingsWriter_) result.displaySettings = displaySettingsWriter_();
    if (!dataFolder_.empty()) platform::setCurrentDirectory(dataFolder_);
    result.folder = platform::currentDirectory();
    std::vector<uint8_t> bytes = saveSections();
    if (bytes.size() > kSettingsFileLimit) {
        result.status = {EFBIG};
        return result;
    }
    if (!overwriteChanges && fingerprintOnDisk().differsFrom(loaded_)) {
        result.changedOnDisk = true;
        return result;
    }
    if (damagedOnDisk_) {
        if (!(result.status = keepDamagedCopy(result.damagedCopy))) return result;
        damagedOnDisk_ = false;
    }
    result.status = coms::replaceWholeFile(kSettingsFileName, bytes);
    if (result.status) loaded_ = fingerprintOf(bytes);
    return result;
}

bool config::nearSizeLimit(size_t& bytes) const {
    bytes = saveSections().size();
    return bytes > kSettingsFileLimit / 4 * 3;
}

std::vector<uint8_t> config::saveSections() const {
    std::vector<uint8_t> bytes;
    for (const configbase* section : fileOrder()) section->saveSection(bytes);
    return bytes;
}

std::array<bool, 4> config::loadSections(std::span<const uint8_t> bytes) {
    std::array<bool, 4> taken{};
    size_t at = 0;
    std::array<configbase*, 4> sections = fileOrder();
    for (size_t i = 0; i < sections.size(); ++i) {
        int32_t length = sections[i]->loadSection(bytes.subspan(at));
        taken[i] = sections[i]->tookPayload();
        // A length that is not positive or runs past the file ends reading: the sections
        // after it keep their defaults.
        if (length <= 0 || static_cast<size_t>(length) > bytes.size() - at) break;
        at += static_cast<size_t>(length);
    }
    return taken;
}

}  // namespace source
