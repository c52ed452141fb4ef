// The walk over a pack's record table that extraction, write and the maker's tool share:
// the root, then each folder's entries from its index + 1 along the next links, subfolders
// depth first. The table is outside input, so the walk visits every record at most once,
// keeps no recursion (depth costs one small frame per folder), refuses entries whose names
// could leave the folder (with their subtrees), and stops at a link outside the table or a
// record reached twice.
#pragma once

#include "coms/pack/PackFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace coms {

class PackTreeVisitor {
public:
    virtual ~PackTreeVisitor() = default;
    // A folder with entries, and the root whatever it holds; false skips its subtree.
    virtual bool enterFolder(uint32_t index, const std::string& path) = 0;
    // After the entries of a folder enterFolder accepted (the walk stops in it on a broken link).
    virtual void leaveFolder(uint32_t) {}
    virtual void emptyFolder(uint32_t index, const std::string& path) = 0;
    // false stops the walk.
    virtual bool file(uint32_t index, const std::string& path) = 0;
    // An entry left out, with its subtree, because its name is unsafe.
    virtual void refused(uint32_t index, const std::string& reason) = 0;
};

enum class PackWalkEnd { Complete, Stopped, BrokenLink };

// rootPath is the folder the root record stands for; entries get rootPath + "/" + name and
// so on. On BrokenLink, error says which record.
PackWalkEnd walkPackTree(const std::vector<PackRecord>& records, const std::string& rootPath, PackTreeVisitor& visitor,
                         std::string& error);

// Each record's path (from the root's name) as the extraction would reach it, empty for the
// records the walk refuses or never reaches; the files in walk order; why entries were refused
// or the walk stopped, one per line. The uninstaller's one-file pack is its root file alone.
struct PackPaths {
    std::vector<std::string> paths;
    std::vector<uint32_t> files;
    std::string problems;
};
PackPaths packPaths(const PackFile& pack);

// Walks the table without touching the disk: every reason an extraction would refuse an entry
// or stop, one per line, empty when the whole tree can be extracted. broken tells whether the
// walk would stop at a link rather than refuse single entries.
std::string packTreeProblems(const std::vector<PackRecord>& records, bool* broken = nullptr);

}  // namespace coms
