#include "source/configfilelist.h"

#include <algorithm>
#include <cstring>

namespace source {

namespace {

constexpr size_t kEnabledAt = 16, kShowPlayButtonsAt = 20, kMaxFilesAt = 24, kPlayModeAt = 28, kRandomizeOrderAt = 32,
                 kSelectedDirsAt = 36, kEditDirectoriesAt = 1060, kIncludeSubfoldersAt = 1064, kExtensionsAt = 1072,
                 kReservedAt = 12;

}  // namespace

// All entries are negative, so selectedCount starts at 0.
configfilelist::configfilelist() : configbase("configfilelist", kFixedSize) { selectedDirs.fill(-1); }

size_t configfilelist::savePayload(std::vector<uint8_t>& output) const {
    size_t start = output.size();
    for (int32_t word : {0, recordSize(), 0, reserved, enabled, showPlayButtons, maxFiles, playMode, randomizeOrder})
        coms::appendWord(output, word);
    for (int32_t index : selectedDirs) coms::appendWord(output, index);
    coms::appendWord(output, editDirectories);
    coms::appendWord(output, includeSubfolders);
    output.resize(output.size() + 4, 0);
    for (const auto& extension : extensions) output.insert(output.end(), extension.begin(), extension.end());
    output.resize(start + kFixedSize, 0);
    files.saveBlock(output);
    directories.saveBlock(output);
    return output.size() - start;
}

bool configfilelist::loadPayload(std::span<const uint8_t> payload) {
    if (payload.size() < kFixedSize) return false;
    // Both blocks are read into copies first so a damaged one leaves the section untouched.
    coms::StringList newFiles, newDirectories;
    size_t filesLength = newFiles.loadBlock(payload.subspan(kFixedSize));
    if (filesLength == 0) return false;
    if (newDirectories.loadBlock(payload.subspan(kFixedSize + filesLength)) == 0) return false;

    reserved = coms::readWord(payload, kReservedAt);
    enabled = coms::readWord(payload, kEnabledAt);
    showPlayButtons = coms::readWord(payload, kShowPlayButtonsAt);
    maxFiles = coms::readWord(payload, kMaxFilesAt);
    playMode = coms::readWord(payload, kPlayModeAt);
    randomizeOrder = coms::readWord(payload, kRandomizeOrderAt);
    for (size_t i = 0; i < kSelectedDirsCount; ++i) selectedDirs[i] = coms::readWord(payload, kSelectedDirsAt + 4 * i);
    editDirectories = coms::readWord(payload, kEditDirectoriesAt);
    includeSubfolders = coms::readWord(payload, kIncludeSubfoldersAt);
    for (size_t i = 0; i < kExtensionCount; ++i) {
        std::memcpy(extensions[i].data(), payload.data() + kExtensionsAt + kExtensionSize * i, kExtensionSize);
        extensions[i].back() = 0;  // a filter without its zero byte keeps its first four characters
    }
    files = std::move(newFiles);
    directories = std::move(newDirectories);
    return true;
}

void configfilelist::setExtensions(const char* first, const char* second, const char* third) {
    const char* texts[kExtensionCount] = {first, second, third};
    for (size_t i = 0; i < kExtensionCount; ++i) {
        extensions[i].fill(0);
        // Copies at most four characters, so ".jpeg" becomes ".jpe" and the fifth byte stays zero,
        // which extension() relies on to find the end.
        if (texts[i]) std::memcpy(extensions[i].data(), texts[i], strnlen(texts[i], kExtensionSize - 1));
    }
}

// Entries 2, 5, -1, 7 give 2; with no negative entry the result is 256.
size_t configfilelist::selectedCount() const {
    return static_cast<size_t>(std::find_if(selectedDirs.begin(), selectedDirs.end(), [](int32_t i) { return i < 0; }) -
                               selectedDirs.begin());
}

// The view points into extensions, so it follows later changes there; i must be below
// kExtensionCount.
std::string_view configfilelist::extension(size_t i) const { return extensions[i].data(); }

}  // namespace source
