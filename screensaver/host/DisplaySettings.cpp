/*
 * Turns the display settings into registry values and back, and tells which of them apply to a
 * display. Reading starts from the defaults and replaces what is found stored, provided the
 * identifier in a screen's subkey fits the display now at that position. Writing recomputes the
 * identifier from the current displays, so the next read accepts the values as long as name and
 * geometry stay the same. Both directions walk the displays in order, so their order decides which
 * subkey belongs to which.
 */
#include "screensaver/host/DisplaySettings.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace screensaver {

namespace {

// 64-bit FNV-1a: the byte is mixed in before the multiplication, and the product is meant to wrap.
// The caller gives the starting hash, so one text can yield different values.
uint64_t fnv1a(const std::string& text, uint64_t hash) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Index 0 gives "Screen 1". The full path is built because open and create take a hive and a path,
// not a parent key.
std::string screenKey(const platform::RegistryKey& key, size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "Screen %zu", index + 1);
    return key.path() + "\\" + name;
}

bool allZero(const AdapterId& id) {
    return std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; });
}

// A value that cannot be read leaves flag as it was, which is how defaults survive; any number but
// 0 counts as true.
void readFlag(const platform::RegistryKey& key, const char* name, bool& flag) {
    uint32_t value = 0;
    if (key.readDword(name, value) == platform::RegStatus::Ok) flag = value != 0;
}

void readNumber(const platform::RegistryKey& key, const char* name, uint32_t& number) {
    uint32_t value = 0;
    if (key.readDword(name, value) == platform::RegStatus::Ok) number = value;
}

// A value the settings never offer (hand-edited, another version's) leaves the refresh rate.
void readFrameRate(const platform::RegistryKey& key, uint32_t& rate) {
    // 0 is not among kFrameRates, so an absent value leaves rate alone, just as a stored 45 does.
    uint32_t value = 0;
    readNumber(key, "Frame Rate", value);
    for (uint32_t offered : kFrameRates)
        if (value == offered) rate = value;
}

ScreenSettings readScreen(platform::Hive hive, const platform::RegistryKey& key, size_t index,
                          const platform::DisplayInfo& display) {
    ScreenSettings screen;
    // Set before the subkey is opened, so a screen with nothing stored still carries its display's
    // identifier.
    screen.adapterId = adapterIdentifier(display);
    std::unique_ptr<platform::RegistryKey> sub;
    if (platform::RegistryKey::open(hive, screenKey(key, index), platform::RegAccess::Read, sub) !=
        platform::RegStatus::Ok)
        return screen;
    // Read ahead of the identifier check: staying black goes with the screen's number, whichever
    // display now has it.
    readFlag(*sub, "Leave Black", screen.leaveBlack);
    std::vector<uint8_t> stored;
    AdapterId storedId{};
    // If stored stays empty, storedId remains all zero and the check below lets the values through
    // for any display.
    if (sub->readBinary("Adapter ID", stored) == platform::RegStatus::Ok && stored.size() == storedId.size())
        std::copy(stored.begin(), stored.end(), storedId.begin());
    else if (!stored.empty())
        return screen;  // an identifier of the wrong size names no display of ours
    if (!allZero(storedId) && storedId != screen.adapterId) return screen;
    readFlag(*sub, "Disable Hardware", screen.disableHardware);
    readNumber(*sub, "Width", screen.width);
    readNumber(*sub, "Height", screen.height);
    readNumber(*sub, "Format", screen.format);
    return screen;
}

}  // namespace

AdapterId adapterIdentifier(const platform::DisplayInfo& display) {
    // A display "A" at the desktop's origin gives "A", a line break and "0,0,1920x1080". Moving it
    // or changing its desktop size therefore gives a new identifier, and the values saved under
    // the old one are no longer taken.
    std::string text = display.name + '\n' + std::to_string(display.x) + ',' + std::to_string(display.y) + ',' +
                       std::to_string(display.width) + 'x' + std::to_string(display.height);
    uint64_t first = fnv1a(text, 0xcbf29ce484222325ull);
    // The second half hashes the same text from a start that depends on the first.
    uint64_t second = fnv1a(text, first ^ 0x9e3779b97f4a7c15ull);
    AdapterId id{};
    for (int i = 0; i < 8; ++i) {
        // Shifting puts the lowest byte first on any machine, so the stored bytes do not depend on
        // its byte order.
        id[i] = static_cast<uint8_t>(first >> (8 * i));
        id[8 + i] = static_cast<uint8_t>(second >> (8 * i));
    }
    // All zero means "any display" when stored, so a real display never hashes to it.
    if (allZero(id)) id[0] = 1;
    return id;
}

const ScreenSettings& DisplaySettings::forDisplay(size_t index) const {
    // Static, so the returned reference stays valid; an index past the end gets these defaults
    // unless allScreensSame is set.
    static const ScreenSettings none;
    if (screens.empty()) return none;
    if (allScreensSame) return screens.front();
    return index < screens.size() ? screens[index] : none;
}

DisplaySettings readDisplaySettings(platform::Hive hive, const platform::RegistryKey& key,
                                    const std::vector<platform::DisplayInfo>& displays) {
    DisplaySettings settings;
    readFlag(key, "AllScreensSame", settings.allScreensSame);
    readFrameRate(key, settings.frameRate);
    for (size_t i = 0; i < displays.size(); ++i) settings.screens.push_back(readScreen(hive, key, i, displays[i]));
    return settings;
}

platform::RegStatus writeDisplaySettings(platform::Hive hive, platform::RegistryKey& key,
                                         const std::vector<platform::DisplayInfo>& displays,
                                         const DisplaySettings& settings) {
    using platform::RegStatus;
    RegStatus status = key.writeDword("AllScreensSame", settings.allScreensSame ? 1 : 0);
    // From here on a failure stops the later steps and is returned; what was already written
    // stays.
    if (status == RegStatus::Ok) status = key.writeDword("Frame Rate", settings.frameRate);
    for (size_t i = 0; i < displays.size() && status == RegStatus::Ok; ++i) {
        // If settings has fewer screens than there are displays, defaults are written for the
        // rest.
        ScreenSettings screen = i < settings.screens.size() ? settings.screens[i] : ScreenSettings{};
        AdapterId id = adapterIdentifier(displays[i]);
        std::unique_ptr<platform::RegistryKey> sub;
        status = platform::RegistryKey::create(hive, screenKey(key, i), sub);
        if (status != RegStatus::Ok) break;
        // The list is built before the loop body runs, so all six writes are attempted even if an
        // early one fails; the loop then keeps the first failure.
        for (RegStatus s : {sub->writeBinary("Adapter ID", id.data(), id.size()),
                            sub->writeDword("Leave Black", screen.leaveBlack ? 1 : 0),
                            sub->writeDword("Disable Hardware", screen.disableHardware ? 1 : 0),
                            sub->writeDword("Width", screen.width), sub->writeDword("Height", screen.height),
                            sub->writeDword("Format", screen.format)})
            if (status == RegStatus::Ok) status = s;
    }
    return status;
}

}  // namespace screensaver
