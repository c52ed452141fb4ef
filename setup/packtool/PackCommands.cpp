/*
 * Runs the pack tool's commands on a local PackFile that lives for one call, so they share no
 * state. The reading commands go through openPack first and stop with status 1 when it fails.
 * Problem texts pass through printProblems to err, while result lines go to out. Listing and
 * verifying also resolve record paths with packPaths, whose problems alone are enough to make the
 * status 1.
 */
#include "setup/packtool/PackCommands.h"

#include "coms/pack/PackDigest.h"
#include "coms/pack/PackFile.h"
#include "coms/pack/PackFormat.h"
#include "coms/pack/PackTree.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace packtool {

namespace {

// Problems come one per line; each gets the tool's prefix.
void printProblems(std::FILE* err, const std::string& problems) {
    // An empty text prints nothing, so callers pass lastError() without testing it. The last line
    // needs no line feed: end becomes the size, and start then passes it and ends the loop.
    size_t start = 0;
    while (start < problems.size()) {
        size_t end = problems.find('\n', start);
        if (end == std::string::npos) end = problems.size();
        std::fprintf(err, "packtool: %s\n", problems.substr(start, end - start).c_str());
        start = end + 1;
    }
}

bool openPack(coms::PackFile& pack, const char* path, std::FILE* err) {
    if (pack.open(path) != 0) return true;
    printProblems(err, pack.lastError());
    return false;
}

// The order matters: the record of a one-file pack has index 0 too and must be told as a file, not
// as the root.
const char* kindOf(const coms::PackFile& pack, uint32_t index, const coms::PackRecord& record) {
    if (pack.holdsOneFile()) return "file";
    if (index == 0) return "root";
    return record.isDirectory ? "dir" : "file";
}

}  // namespace

int createPack(const char* folder, const char* output, std::FILE* out, std::FILE* err) {
    coms::PackFile pack;
    if (pack.buildTree(folder) == 0) {
        printProblems(err, pack.lastError());
        return 1;
    }
    // A tree that was built may still have left problems; they are printed, but only a failed
    // write changes the status.
    printProblems(err, pack.lastError());
    bool written = pack.write(output);
    printProblems(err, pack.lastError());
    if (!written) return 1;
    std::fprintf(out, "%s: %u records, %u bytes\n", output, pack.recordCount(), pack.totalSize());
    return 0;
}

int listPack(const char* path, std::FILE* out, std::FILE* err) {
    coms::PackFile pack;
    if (!openPack(pack, path, err)) return 1;
    coms::PackPaths paths = coms::packPaths(pack);
    const auto& records = pack.records();
    for (uint32_t i = 0; i < records.size(); ++i) {
        const coms::PackRecord& record = records[i];
        const char* kind = kindOf(pack, i, record);
        // The text is compared, not the pointer, since kindOf returns a plain char pointer. Only
        // files show a size.
        std::string size = std::string(kind) == "file" ? std::to_string(record.size) : "-";
        // A record for which packPaths found no path is still listed, under its bare name.
        std::string shown = paths.paths[i].empty()
                                ? "(not reached) " + std::string(coms::pack_format::recordName(record))
                                : paths.paths[i];
        std::fprintf(out, "%6u  %-4s  %10s  %08x  %s\n", i, kind, size.c_str(), record.checksum, shown.c_str());
    }
    printProblems(err, paths.problems);
    return paths.problems.empty() ? 0 : 1;
}

int extractPack(const char* path, const char* target, std::FILE* out, std::FILE* err) {
    coms::PackFile pack;
    if (!openPack(pack, path, err)) return 1;
    // The error is dropped here; the status rests on what lastError() holds after extractTree.
    std::error_code ignored;
    std::filesystem::create_directories(target, ignored);
    uint64_t written = pack.extractTree(target);
    printProblems(err, pack.lastError());
    std::fprintf(out, "%s: %llu bytes extracted\n", target, static_cast<unsigned long long>(written));
    return pack.lastError().empty() ? 0 : 1;
}

int verifyPack(const char* path, std::FILE* out, std::FILE* err) {
    coms::PackFile pack;
    if (!openPack(pack, path, err)) return 1;
    std::string detail;
    const coms::DigestCheck digest = pack.checkDigest(detail);
    // A pack without a digest goes on to the checksums; any other result but a match ends here,
    // before a file is read.
    if (digest != coms::DigestCheck::Matches && digest != coms::DigestCheck::Absent) {
        std::fprintf(err, "packtool: %s: %s\n", path, detail.c_str());
        return 1;
    }
    coms::PackPaths paths = coms::packPaths(pack);
    // Bad files are counted rather than ending the loop, so one run names them all.
    size_t bad = 0;
    for (uint32_t index : paths.files) {
        const coms::PackRecord& record = pack.records()[index];
        uint32_t sum = 0;
        if (!pack.checksumEntry(index, sum)) {
            std::fprintf(err, "packtool: %s: data past the end of the file\n", paths.paths[index].c_str());
            ++bad;
        } else if (sum != record.checksum) {
            std::fprintf(err, "packtool: %s: checksum %08x, stored %08x\n", paths.paths[index].c_str(), sum,
                         record.checksum);
            ++bad;
        }
    }
    printProblems(err, paths.problems);
    // Path problems fail the pack even when bad is 0.
    if (bad > 0 || !paths.problems.empty()) {
        std::fprintf(err, "packtool: %s: %zu of %zu files bad\n", path, bad, paths.files.size());
        return 1;
    }
    const char* how = digest == coms::DigestCheck::Matches ? "SHA-256 and checksums match"
                                                           : "no SHA-256 (an older pack), checksums match";
    std::fprintf(out, "%s: %zu files verified, %s\n", path, paths.files.size(), how);
    return 0;
}

}  // namespace packtool
