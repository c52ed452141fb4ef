// The folder walk that fills a record table from disk: entries in listing order (byte order),
// names beginning with a dot left out, subfolders numbered depth first so that every folder's
// entries follow it directly. Trees the format cannot hold (a name over 63 bytes, more than
// 10,000 entries) are refused whole rather than packed wrong.
#include "coms/pack/PackFile.h"
#include "coms/pack/PackIo.h"

#include "platform/fs/files.h"

#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace coms {

namespace {

struct FolderCounts {
    uint32_t firstIndex = 0;
    uint32_t folders = 0;
    uint32_t files = 0;
};

PackRecord makeRecord(std::string_view name, uint32_t parent, uint32_t prev) {
    PackRecord record{};
    std::memcpy(record.name, name.data(), name.size());
    record.parent = parent;
    record.prev = prev;
    return record;
}

// Why a name cannot be stored, or empty when it can.
std::string nameProblem(std::string_view name, const std::string& path) {
    if (name.size() > kPackMaxNameLength)
        return "name longer than 63 bytes (" + std::to_string(name.size()) + "): " + path;
    if (name.find('\\') != std::string_view::npos) return "name with a backslash: " + path;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return "name with a control character: " + path;
    return {};
}

class FolderWalk {
public:
    FolderWalk(std::vector<PackRecord>& records, std::string& notes) : records_(records), notes_(notes) {}

    // Appends the entries of the folder at path, whose record is parent. False when the
    // tree does not fit the format (notes_ says why); an unreadable folder counts as empty.
    bool walk(const std::string& path, uint32_t parent, FolderCounts& counts) {
        bool readable = true;
        auto entries = platform::listFolder(path, &readable);
        if (!readable) note("cannot read folder " + path + ", packed as empty");
        uint32_t previous = 0;
        for (const auto& entry : entries) {
            if (entry.name.empty() || entry.name.front() == '.') continue;
            std::string entryPath = pack_io::joinPath(path, entry.name);
            if (std::string problem = nameProblem(entry.name, entryPath); !problem.empty()) return fail(problem);
            ++entries_;
            if (records_.size() >= kPackMaxRecords) {
                // Counted on, so that the refusal can say by how much the tree is too large.
                if (entry.isDirectory) countEntries(entryPath);
                continue;
            }
            const auto index = static_cast<uint32_t>(records_.size());
            records_.push_back(makeRecord(entry.name, parent, previous));
            if (previous != 0) records_[previous].next = index;
            if (counts.firstIndex == 0) counts.firstIndex = index;
            previous = index;
            if (!entry.isDirectory) {
                ++counts.files;
                continue;
            }
            ++counts.folders;
            FolderCounts inner;
            if (!walk(entryPath, index, inner)) return false;
            PackRecord& folder = records_[index];  // the walk may have moved the table
            folder.isDirectory = 1;
            folder.firstChild = inner.firstIndex;
            folder.offset = inner.folders;
            folder.size = inner.files;
        }
        return true;
    }

    // Every entry walked, the root included, also those past the format's limit.
    uint64_t entries() const { return entries_; }

private:
    void countEntries(const std::string& path) {
        for (const auto& entry : platform::listFolder(path)) {
            if (entry.name.empty() || entry.name.front() == '.') continue;
            ++entries_;
            if (entry.isDirectory) countEntries(pack_io::joinPath(path, entry.name));
        }
    }

    void note(const std::string& text) {
        if (!notes_.empty()) notes_ += '\n';
        notes_ += text;
    }
    bool fail(const std::string& text) {
        note(text);
        return false;
    }

    std::vector<PackRecord>& records_;
    std::string& notes_;
    uint64_t entries_ = 1;
};

// The single subfolder of the current folder whose name does not begin with a dot.
bool singleSubfolder(std::string& path, std::string& error) {
    std::string current = platform::currentDirectory();
    std::string found;
    int count = 0;
    for (const auto& entry : platform::listFolder(current)) {
        if (!entry.isDirectory || entry.name.front() == '.') continue;
        ++count;
        found = entry.name;
    }
    if (count != 1) {
        error = current + " holds " + std::to_string(count) + " folders, not exactly one folder to pack";
        return false;
    }
    path = pack_io::joinPath(current, found);
    return true;
}

// The root's name: the folder's own name, also when it was given as "." or "..".
std::string folderName(const std::string& absolute) {
    std::string name(platform::lastComponent(absolute));
    if (!name.empty() && name != "." && name != "..") return name;
    char resolved[PATH_MAX];
    if (!realpath(absolute.c_str(), resolved)) return {};
    return std::string(platform::lastComponent(resolved));
}

bool folderReadable(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir) closedir(dir);
    return dir != nullptr;
}

}  // namespace

uint32_t PackFile::buildTree(const char* folder) {
    close();
    sourceFolder_.clear();
    lastError_.clear();
    std::string rootPath;
    if (!folder) {
        if (!singleSubfolder(rootPath, lastError_)) return 0;
    } else {
        rootPath = pack_io::absolutePath(folder);
    }
    std::string rootName = folderName(rootPath);
    if (!platform::isDirectory(rootPath)) {
        lastError_ = "not a folder: " + rootPath;
        return 0;
    }
    if (rootName.empty()) {
        lastError_ = "a folder without a name cannot be packed: " + rootPath;
        return 0;
    }
    if (std::string problem = nameProblem(rootName, rootPath); !problem.empty()) {
        lastError_ = problem;
        return 0;
    }
    if (!folderReadable(rootPath)) {
        lastError_ = "cannot read folder " + rootPath;
        return 0;
    }
    records_.push_back(makeRecord(rootName, 0, 0));
    FolderCounts counts;
    FolderWalk walk(records_, lastError_);
    const bool fits = walk.walk(rootPath, 0, counts);
    if (fits && walk.entries() > kPackMaxRecords) {
        lastError_ = rootPath + " holds " + std::to_string(walk.entries()) +
                     " entries (the folder itself included), more than the " + std::to_string(kPackMaxRecords) +
                     " a pack can hold";
    }
    if (!fits || walk.entries() > kPackMaxRecords) {
        records_.clear();
        return 0;
    }
    // The root stores its two counts the other way round from other folders.
    records_[0].offset = counts.files;
    records_[0].size = counts.folders;
    sourceFolder_ = rootPath;
    return recordCount();
}

}  // namespace coms
