// Turning a media-list section into one play list: which folders take part, which of their
// files, whether the single files are added, in which order and how many.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "coms/random/random.h"
#include "platform/fs/files.h"
#include "source/FolderTree.h"
#include "source/RandomDraw.h"
#include "source/configfilelist.h"
#include "source/wildcard.h"

namespace source {

namespace {

// Paths gathered back to back in one block, each with its zero byte, never past the limit.
class Gathered {
public:
    explicit Gathered(size_t limit) : limit_(limit) {}

    // Every addition needs room for the text and two more bytes; what does not fit is left out.
    void add(std::string_view first, std::string_view second = {}) {
        size_t length = first.size() + second.size();
        if (length + 2 > limit_ - pool_.size()) return;
        starts_.push_back(pool_.size());
        pool_ += first;
        pool_ += second;
        pool_ += '\0';
    }

    size_t count() const { return starts_.size(); }

    std::string all() && {
        pool_ += '\0';
        return std::move(pool_);
    }

    // `wanted` entries drawn without repetition; the draw order is the play order.
    std::string drawn(size_t wanted) const {
        std::vector<size_t> order;
        order.reserve(wanted);
        RandomDraw draw(count());
        size_t bytes = 1;
        while (order.size() < wanted) {
            order.push_back(draw.take());
            bytes += entryEnd(order.back()) - starts_[order.back()];
        }
        std::string out;
        out.reserve(bytes);
        for (size_t i : order) out.append(pool_, starts_[i], entryEnd(i) - starts_[i]);
        out += '\0';
        return out;
    }

private:
    size_t entryEnd(size_t i) const { return i + 1 < starts_.size() ? starts_[i + 1] : pool_.size(); }

    size_t limit_;
    std::string pool_;
    std::vector<size_t> starts_;
};

std::vector<size_t> selectedFolders(const configfilelist& list, size_t folderCount) {
    std::vector<size_t> chosen;
    for (size_t i = 0; i < list.selectedCount(); ++i)
        if (static_cast<size_t>(list.selectedDirs[i]) < folderCount)
            chosen.push_back(static_cast<size_t>(list.selectedDirs[i]));
    return chosen;
}

std::vector<size_t> drawnFolders(size_t wanted, size_t folderCount) {
    std::vector<size_t> chosen;
    RandomDraw draw(folderCount);
    while (chosen.size() < std::min(wanted, folderCount)) chosen.push_back(draw.take());
    return chosen;
}

}  // namespace

std::string configfilelist::buildPlayList() {
    if (enabled == 0) return {};
    if (playMode == kPlayRandomMode) playMode = 1 + (coms::nextRandom() & 7);
    std::span<const std::string> folders = directories.entries();
    if (folders.empty()) {
        playMode = kPlayFileList;
        folders = {};
    }
    int count = static_cast<int>(folders.size());
    switch (playMode) {
    case kPlayFileList: return assemblePlayList(folders, 0, true);
    case kPlaySelectedDirs: return assemblePlayList(folders, -1, false);
    case kPlayAllRandomly: return assemblePlayList(folders, count, true);
    default:
        if (playMode >= kPlayOneRandomDir && playMode <= kPlayFiveRandomDirs)
            return assemblePlayList(folders, playMode - 2, false);
        return {};
    }
}

std::string configfilelist::assemblePlayList(std::span<const std::string> folders, int folderChoice, bool withFiles) {
    std::vector<size_t> chosen = folderChoice < 0 ? selectedFolders(*this, folders.size())
                                                  : drawnFolders(static_cast<size_t>(folderChoice), folders.size());

    // Each folder is listed once and filtered once per extension; all matches of the first
    // extension come before any match of the second.
    std::vector<std::optional<std::vector<platform::FolderEntry>>> listings(chosen.size());
    std::vector<std::string> prefixes(chosen.size());
    Gathered gathered(kGatherLimit);
    for (size_t e = 0; e < kExtensionCount; ++e) {
        if (extension(e).empty()) continue;
        std::string pattern = "*" + std::string(extension(e));
        for (size_t c = 0; c < chosen.size(); ++c) {
            if (!listings[c]) {
                prefixes[c] = platform::nativePath(folders[chosen[c]]) + "/";
                listings[c] = includeSubfolders != 0 ? listFolderTree(folders[chosen[c]])
                                                     : platform::listFolder(folders[chosen[c]]);
            }
            for (const platform::FolderEntry& entry : *listings[c])
                if (!entry.isDirectory && matchesWildcard(pattern, entry.name)) gathered.add(prefixes[c], entry.name);
        }
    }
    if (withFiles)
        for (const std::string& file : files.entries()) gathered.add(platform::nativePath(file));

    if (randomizeOrder == 0) return std::move(gathered).all();
    // The stored maximum is outside input: take it in the range the dialog allows.
    size_t wanted = std::min(gathered.count(), static_cast<size_t>(std::clamp(maxFiles, 1, kMaxFilesLimit)));
    return gathered.drawn(wanted);
}

}  // namespace source
