// What an installation wrote, file by file, so that a later run can tell whether a file is
// still what was written: "Filesum:" lines of the install log, each the size, the pack's
// checksum of the bytes (8 hex digits) and the absolute path ("Filesum:12 0000abcd /a/b c").
// An upgrade keeps a file that no longer matches (the user changed it); the uninstaller
// removes from the user's shared folders only files that still match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace setup {

struct FileSum {
    uint64_t size = 0;
    uint32_t checksum = 0;
    bool operator==(const FileSum&) const = default;
};

FileSum sumOfBytes(std::string_view bytes);

// The sum of the regular file name in the open folder (a link is not followed); none when it
// is not a regular file or cannot be read.
std::optional<FileSum> sumOfFileAt(int folder, const std::string& name);

std::string fileSumLine(const std::string& path, const FileSum& sum);

// Hands that line to the install log.
void logFileSum(const std::string& path, const FileSum& sum);

// The log's "Filesum:" lines by path (the last one of a path counts).
std::unordered_map<std::string, FileSum> loggedFileSums(std::string_view log);

}  // namespace setup
