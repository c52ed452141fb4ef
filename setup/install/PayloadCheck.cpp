/*
 * Checks an opened pack before installation, cheapest test first, and answers with the first fault
 * it meets. Names taken from the payload go through shortened before they enter a message.
 */
#include "setup/install/PayloadCheck.h"

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackTree.h"
#include "setup/params/MessageText.h"

namespace setup {

std::string payloadProblem(const coms::PackFile& pack, const std::string& title) {
    // Must come first, since records[0] is read just below.
    if (pack.recordCount() == 0) return "The installer carries no payload";
    const auto& records = pack.records();
    const std::string_view root = coms::pack_format::recordName(records[0]);
    if (root != title)
        return "The installer is damaged: its payload folder \"" + shortened(root) + "\" does not bear the title \"" +
               shortened(title) + "\"";
    // Problems come one per line and only the first is shown; a single line has no newline, so
    // substr keeps it whole.
    if (std::string problems = coms::packTreeProblems(records); !problems.empty())
        return "The installer is damaged: " + shortened(problems.substr(0, problems.find('\n')));
    // Record 0 is the root, already compared with the title.
    for (uint32_t i = 1; i < records.size(); ++i) {
        if (records[i].isDirectory != 0) continue;
        if (!coms::pack_format::dataWithin(records[i], pack.dataRegion(), pack.fileSize()))
            return "The installer is damaged: " + shortened(coms::pack_format::recordName(records[i])) +
                   " is cut short";
    }
    return {};
}

}  // namespace setup
