/*
 * Builds all paths in one pass, joining each name to its parent's finished path.
 */
#include "setup/install/PayloadPaths.h"

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"

namespace setup {

std::vector<std::string> payloadPaths(const std::string& installFolder, const coms::PackFile& pack) {
    const auto& records = pack.records();
    std::vector<std::string> paths(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const uint32_t parent = records[i].parent;
        // Only an earlier parent has its path built already; a record pointing to itself or a
        // later one is placed directly below the installation folder.
        paths[i] = i == 0 ? installFolder
                          : (parent < i ? paths[parent] : installFolder) + "/" +
                                std::string(coms::pack_format::recordName(records[i]));
    }
    return paths;
}

}  // namespace setup
