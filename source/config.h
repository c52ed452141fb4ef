// The screen saver's settings tree: one per process, built first in every run, loaded at once,
// read by the scene and the music start, edited in place by the settings dialog and saved on
// its OK.
//
// The tree owns, in this order, the water section, the picture list and the music list. The
// settings file "Rillmere.ini" lives in the data folder (the product key's "installdir") and
// holds the sections config, configwater, pictures, music, back to back. A damaged file costs
// only the sections it damages: they keep their defaults.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "coms/config/configbase.h"
#include "coms/config/wholefile.h"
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

    // Builds the sections with their defaults; pictures filter ".jpg", ".bmp", music ".mp3".
    config();
    ~config() override;

    size_t savePayload(std::vector<uint8_t>& output) const override;
    bool loadPayload(std::span<const uint8_t> payload) override;

    // Reads "installdir" into dataFolder and, when set, makes it the current folder; then reads
    // "Rillmere.ini" from the current folder. False when there is no settings file (all
    // defaults stay).
    bool load();
    // What a save did: the absolute folder the file went to and the system's error number,
    // 0 when it was written.
    struct SaveResult {
        std::string folder;
        coms::FileStatus status;
        explicit operator bool() const { return static_cast<bool>(status); }
    };
    // Lets the display-settings writer run, makes dataFolder current, and replaces
    // "Rillmere.ini" whole (temporary file in the same folder, then rename). Fails when the
    // file could not be written or would be too large to read back (over 64 MiB, "File too
    // large"); the old file is then untouched.
    SaveResult save();

    // The whole settings file's bytes, and reading them back (what load does with the file).
    std::vector<uint8_t> saveSections() const;
    void loadSections(std::span<const uint8_t> bytes);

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
    void setDisplaySettingsWriter(std::function<void()> writer) { displaySettingsWriter_ = std::move(writer); }

private:
    // The sections in the order the settings file holds them.
    std::array<coms::configbase*, 4> fileOrder();
    std::array<const coms::configbase*, 4> fileOrder() const;

    configwater water_;
    configfilelist pictures_;
    configfilelist music_;
    std::string dataFolder_;
    std::string productKey_;
    std::function<void()> displaySettingsWriter_;
};

}  // namespace source
