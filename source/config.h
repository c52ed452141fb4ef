// The screen saver's settings tree: one per process, built first in every run, loaded at once,
// read by the scene and the music start, edited in place by the settings dialog and saved on
// its OK.
//
// The tree owns, in this order, the water section, the picture list and the music list. The
// settings file "Rillmere.ini" lives in the data folder (the product key's "installdir") and
// holds the sections config, configwater, pictures, music, back to back. A damaged file costs
// only the sections it damages: they keep their defaults, the load says which, and the first
// save keeps the damaged file beside the new one ("Rillmere.ini.damaged-YYYYMMDD-HHMMSS").
//
// The install folder comes from the registry. When the registry cannot be read (locked,
// damaged beyond reading), the folder is unknown: nothing is read from or saved to another
// folder in its place, and each save tries the registry again. A save never overwrites a file
// another program changed since it was loaded unless told to.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "coms/config/configbase.h"
#include "coms/config/wholefile.h"
#include "platform/registry/Registry.h"
#include "source/configfilelist.h"
#include "source/configwater.h"

namespace source {

inline constexpr const char* kProductKey = "Software\\Tessaly\\Rillmere";  // under HKEY_CURRENT_USER
inline constexpr const char* kInstallDirValue = "installdir";
inline constexpr const char* kSettingsFileName = "Rillmere.ini";

// Final: nothing derives from it; it keeps configbase's slots and adds none.
class config final : public coms::configbase {
public:
    static constexpr int32_t kPayloadSize = 28;
    // Two lists of a few thousand paths make a few hundred kilobytes; anything far beyond is not
    // a settings file. Save refuses what load would refuse, so nothing saved is lost on reading.
    static constexpr size_t kSettingsFileLimit = size_t{64} << 20;

    // Builds the sections with their defaults; pictures filter ".jpg", ".bmp", music ".mp3".
    config();
    ~config() override;

    size_t savePayload(std::vector<uint8_t>& output) const override;
    bool loadPayload(std::span<const uint8_t> payload) override;

    // Reads "installdir" into dataFolder and, when set, makes it the current folder; then reads
    // "Rillmere.ini" from the current folder. False when there is no settings file (all
    // defaults stay). What went wrong on the way (a damaged or unreadable registry or file) is
    // in notices().
    bool load();
    // Reads "Rillmere.ini" again from the data folder, dropping the edits in memory; what load
    // does with the file.
    bool reload();
    // Sentences for the user about the last load: a damaged registry or settings file and what
    // was kept of it, an install folder that could not be read.
    const std::vector<std::string>& notices() const { return notices_; }

    // What a save did: nothing is written unless every step before the file's replacement went
    // through, in this order.
    struct SaveResult {
        // Reading "installdir" again; NotFound: it was lost with a damaged registry.
        platform::RegStatus installFolder = platform::RegStatus::Ok;
        platform::RegStatus displaySettings = platform::RegStatus::Ok;  // the display-settings writer
        std::string folder;                                             // absolute data folder
        bool changedOnDisk = false;  // another program changed the file since it was loaded
        std::string damagedCopy;     // the damaged file's name, kept beside the new one
        coms::FileStatus status;     // keeping the damaged copy, then replacing the file
        // The settings file was written (the display settings may still have failed).
        explicit operator bool() const {
            return installFolder == platform::RegStatus::Ok && !changedOnDisk && static_cast<bool>(status);
        }
    };
    // Lets the display-settings writer run, makes dataFolder current, and replaces
    // "Rillmere.ini" whole (temporary file in the same folder, then rename). Fails when the
    // install folder is unknown, when the file changed on disk since it was loaded (unless
    // overwriteChanges), when a damaged file could not be kept aside, or when the file could not
    // be written or would be too large to read back (over 64 MiB, "File too large"); the old
    // file is then untouched.
    SaveResult save(bool overwriteChanges = false);

    // Whether the settings file would take more than three quarters of kSettingsFileLimit, the
    // point where the dialog warns that the lists are close to what can be saved; bytes: its size.
    bool nearSizeLimit(size_t& bytes) const;

    // The whole settings file's bytes, and reading them back (what load does with the file).
    std::vector<uint8_t> saveSections() const;
    // Which of the sections, in file order, were taken from the bytes.
    std::array<bool, 4> loadSections(std::span<const uint8_t> bytes);

    configwater& water() { return water_; }
    configfilelist& pictures() { return pictures_; }
    configfilelist& music() { return music_; }
    const configwater& water() const { return water_; }
    const configfilelist& pictures() const { return pictures_; }
    const configfilelist& music() const { return music_; }

    // The installation folder from the registry; empty when unknown.
    const std::string& dataFolder() const { return dataFolder_; }
    const std::string& productKey() const { return productKey_; }

    // Called first by save: the host writes its display settings under the product key.
    void setDisplaySettingsWriter(std::function<platform::RegStatus()> writer) {
        displaySettingsWriter_ = std::move(writer);
    }

private:
    // The sections in the order the settings file holds them.
    std::array<coms::configbase*, 4> fileOrder();
    std::array<const coms::configbase*, 4> fileOrder() const;

    // What the settings file held when it was last read or written, to tell a change made by
    // another program.
    struct Fingerprint {
        bool exists = false;
        bool readable = false;
        size_t size = 0;
        size_t hash = 0;
        bool differsFrom(const Fingerprint& other) const;
    };
    static Fingerprint fingerprintOf(std::span<const uint8_t> bytes);
    static Fingerprint fingerprintOnDisk();

    platform::RegStatus readInstallFolder();
    bool readSettingsFile();
    coms::FileStatus keepDamagedCopy(std::string& name) const;

    configwater water_;
    configfilelist pictures_;
    configfilelist music_;
    std::string dataFolder_;
    std::string productKey_;
    bool installFolderKnown_ = true;
    bool installFolderLost_ = false;  // with a damaged registry, in this run
    bool registryReadOnly_ = false;
    bool damagedOnDisk_ = false;  // the file as read was damaged and has no copy yet
    Fingerprint loaded_;
    std::vector<std::string> notices_;
    std::function<platform::RegStatus()> displaySettingsWriter_;
};

}  // namespace source
