/*
 * Carries out the script actions on an already loaded payload: list it, check it, or unpack it.
 * Checking and unpacking share the same two refusals before going further, while listing needs
 * nothing but records. Results go to stdout or the given stream, problems to stderr through fail,
 * whose return value is the exit status.
 */
#include "setup/flow/ScriptActions.h"

#include <filesystem>
#include <system_error>

#include "coms/pack/PackDigest.h"
#include "coms/pack/PackFile.h"
#include "coms/pack/PackIo.h"
#include "coms/pack/PackTree.h"
#include "platform/fs/files.h"
#include "setup/flow/StartupChecks.h"
#include "setup/install/InstallWorker.h"
#include "setup/params/InstallState.h"

namespace setup {
namespace {

// Returns the failing status so that a caller can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "setup: %s\n", message.c_str());
    return 1;
}

// Refusals every action shares: an uninstaller or a program without a payload has none.
std::string payloadMissing(const InstallState& state, const coms::PackFile& pack) {
    // Tested first, so that an uninstaller gets its own message instead of the general one about a
    // missing payload.
    if (state.parametersFromLog || state.uninstaller) return "This program is an uninstaller: it carries no payload";
    if (pack.recordCount() == 0 || !state.hasParameters) return "The installer carries no payload";
    return {};
}

uint64_t fileBytes(const coms::PackFile& pack, const coms::PackPaths& paths) {
    uint64_t total = 0;
    for (uint32_t index : paths.files) total += pack.records()[index].size;
    return total;
}

}  // namespace

int listPayload(const coms::PackFile& pack, std::FILE* out) {
    if (pack.recordCount() == 0) return fail("The installer carries no payload");
    const coms::PackPaths paths = coms::packPaths(pack);
    const auto& records = pack.records();
    for (size_t i = 0; i < records.size(); ++i) {
        // The paths run parallel to the records, index for index. A record without a path is left
        // out of the list.
        if (paths.paths[i].empty()) continue;
        // Record 0 is the root of the tree and is listed as a folder whatever its own flag says.
        const bool folder = i == 0 || records[i].isDirectory != 0;
        const std::string size = folder ? "dir" : std::to_string(records[i].size);
        std::fprintf(out, "%12s  %s%s\n", size.c_str(), paths.paths[i].c_str(), folder ? "/" : "");
    }
    // Reported after the loop, so the usable entries are still listed, but the status is 1.
    if (!paths.problems.empty()) return fail(paths.problems);
    return 0;
}

int checkPayload(const InstallState& state, const coms::PackFile& pack, bool quiet) {
    if (std::string problem = payloadMissing(state, pack); !problem.empty()) return fail(problem);
    // The pack is verified before the summary is printed, so the line about matching checksums can
    // rely on it. Quiet drops that line, never a problem.
    if (std::string problem = installProblem(state, pack); !problem.empty()) return fail(problem);
    if (!quiet) {
        const coms::PackPaths paths = coms::packPaths(pack);
        std::printf("%s: %zu files, %llu bytes, %s\n", state.caption.c_str(), paths.files.size(),
                    static_cast<unsigned long long>(fileBytes(pack, paths)),
                    pack.hasDigest() ? "SHA-256 and checksums match" : "checksums match (no SHA-256: an older pack)");
    }
    return 0;
}

int extractPayloadOnly(const InstallState& state, coms::PackFile& pack, const std::string& folder, bool quiet) {
    if (std::string problem = payloadMissing(state, pack); !problem.empty()) return fail(problem);
    if (std::string problem = installProblem(state, pack); !problem.empty()) return fail(problem);
    // With the title "Demo", both "/tmp/out" and "/tmp/out/Demo" lead to the tree "/tmp/out/Demo"
    // and the parent "/tmp/out".
    const std::string tree = installationFolder(coms::pack_io::absolutePath(folder), state.title.value_or(""));
    // Comes before any folder is created, so a refused target leaves nothing behind.
    if (std::string problem = folderProblem(tree, pack); !problem.empty()) return fail(problem);
    const std::string parent = platform::parentFolder(tree);
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return fail("cannot create " + parent + ": " + error.message());
    // The parent is passed because the pack's own root folder supplies the last part of the path.
    const uint64_t written = pack.extractTree(parent.c_str());
    // The error text decides, not the byte count: a tree of empty files would rightly write 0
    // bytes.
    if (!pack.lastError().empty()) return fail(pack.lastError());
    if (!quiet) std::printf("%s: %llu bytes extracted\n", tree.c_str(), static_cast<unsigned long long>(written));
    return 0;
}

}  // namespace setup
