// An upgrade keeps what the user made their own: the settings file (title + ".ini") whenever
// it is there, and every other file of the payload that the user changed since the earlier
// installation wrote it (its size or checksum differs from the old log's "Filesum:" line). A
// kept file steps aside under a hidden name beside it (".NAME.kept") while the payload is
// extracted and comes back over the new one after; a run killed in between finds it there and
// keeps it. A settings file that cannot be read is kept too, and the payload's default goes
// beside it as NAME + ".new".
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "setup/shell/FileSums.h"

namespace coms {
class PackFile;
}

namespace setup {

class KeptFiles {
public:
    // paths: the payload's, from payloadPaths; oldLog: the earlier installation's log.
    KeptFiles(std::vector<std::string> paths, std::string_view oldLog, std::string settingsFile);

    // Decides what to keep and steps those files aside. Empty, or what failed.
    std::string stepAside(const coms::PackFile& pack);
    // Puts every kept file back over what the payload wrote there. Empty, or what failed.
    std::string putBack();

    const std::vector<std::string>& kept() const { return kept_; }
    // The "Filesum:" lines of the new log: the payload's sums, and for a kept file the old one
    // (it still differs from what an installation wrote).
    void logSums(const coms::PackFile& pack) const;
    // What was kept, told to the user; empty when nothing was.
    std::string message(const std::string& installFolder) const;

private:
    bool keeps(size_t record) const;

    std::vector<std::string> paths_;
    std::unordered_map<std::string, FileSum> oldSums_;
    std::string settingsFile_;
    std::vector<std::string> kept_;
    bool settingsUnreadable_ = false;
};

}  // namespace setup
