#include "setup/install/PayloadCheck.h"

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"

namespace setup {

std::string payloadProblem(const coms::PackFile& pack) {
    if (pack.recordCount() == 0) return "The installer carries no payload";
    const auto& records = pack.records();
    for (uint32_t i = 1; i < records.size(); ++i) {
        if (records[i].isDirectory != 0) continue;
        const std::string name(coms::pack_format::recordName(records[i]));
        uint32_t sum = 0;
        if (!pack.checksumEntry(i, sum)) return "The installer is damaged: " + name + " is cut short";
        if (sum != records[i].checksum) return "The installer is damaged: " + name + " does not match its checksum";
    }
    return {};
}

}  // namespace setup
