/*
 * Decides whether the payload may be installed and returns the first problem as the message. The
 * directory's names, links and data ranges are checked before the file contents they lead to, so a
 * broken table is reported without reading the whole payload. The digest and the per-file
 * checksums are alternatives: the second is used only where the pack has no digest.
 */
#include "setup/install/PayloadCheck.h"

#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackTree.h"
#include "setup/params/MessageText.h"

namespace setup {

namespace {

std::string damaged(const std::string& what) { return "The installer is damaged: " + what; }

std::string checksumProblem(const coms::PackFile& pack) {
    const auto& records = pack.records();
    // Record 0 is the root folder, so files start at 1.
    for (uint32_t i = 1; i < records.size(); ++i) {
        if (records[i].isDirectory != 0) continue;
        uint32_t sum = 0;
        // An entry whose sum cannot be computed is reported just like one whose sum differs.
        if (!pack.checksumEntry(i, sum) || sum != records[i].checksum)
            return damaged(shortened(coms::pack_format::recordName(records[i])) + "'s bytes do not match its checksum");
    }
    return {};
}

}  // namespace

// Looks at the contents only; payloadProblem checks the directory before it calls this.
std::string payloadIntegrityProblem(const coms::PackFile& pack) {
    std::string detail;
    switch (pack.checkDigest(detail)) {
    case coms::DigestCheck::Matches: return {};
    case coms::DigestCheck::Absent: return checksumProblem(pack);
    case coms::DigestCheck::Differs:
        return damaged("its payload is not the one it was built with (its SHA-256 differs)");
    case coms::DigestCheck::CutShort: return damaged(detail);
    case coms::DigestCheck::Unreadable: return "The installer's payload cannot be read: " + shortened(detail);
    }
    return {};
}

std::string payloadProblem(const coms::PackFile& pack, const std::string& title) {
    if (pack.recordCount() == 0) return "The installer carries no payload";
    const auto& records = pack.records();
    const std::string_view root = coms::pack_format::recordName(records[0]);
    // Case counts: a root "foo" is refused for the title "Foo".
    if (root != title)
        return "The installer is damaged: its payload folder \"" + shortened(root) + "\" does not bear the title \"" +
               shortened(title) + "\"";
    // The text may hold several lines and only the first is shown; without a line break find gives
    // npos and substr keeps everything.
    if (std::string problems = coms::packTreeProblems(records); !problems.empty())
        return damaged(shortened(problems.substr(0, problems.find('\n'))));
    for (uint32_t i = 1; i < records.size(); ++i) {
        if (records[i].isDirectory != 0) continue;
        if (!coms::pack_format::dataWithin(records[i], pack.dataRegion(), pack.fileSize()))
            return damaged(shortened(coms::pack_format::recordName(records[i])) + " is cut short");
    }
    return payloadIntegrityProblem(pack);
}

}  // namespace setup
