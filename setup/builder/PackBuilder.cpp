/*
 * Builds a pack from a folder tree, either as a file of its own or appended to a copy of this
 * program. Both builders first collect the tree in a PackFile, then write it, and answer with a
 * text that is empty on success.
 */
#include "setup/builder/PackBuilder.h"

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"
#include "setup/files/FileCopy.h"

namespace setup {
namespace {

std::string packProblem(const coms::PackFile& pack, const char* what) {
    std::string reason = pack.lastError();
    return std::string(what) + (reason.empty() ? "" : ": " + reason);
}

}  // namespace

std::string buildPackDat() {
    coms::PackFile pack;
    if (pack.buildTree("pack") == 0) return packProblem(pack, "pack.dat was not written");
    if (!pack.write("pack.dat")) return packProblem(pack, "pack.dat could not be written");
    return {};
}

std::string buildSelfInstaller(const char* selfPath) {
    const std::string self = selfPath ? std::string(selfPath) : platform::selfExecutable();
    const std::string folder = platform::parentFolder(self);
    // Changes the current folder of the whole process and does not change it back; relative paths
    // used afterwards start from the program's folder.
    if (self.empty() || !platform::setCurrentDirectory(folder)) return "The program's folder cannot be entered";
    coms::PackFile pack;
    if (pack.buildTree(nullptr) == 0) return packProblem(pack, "test.exe was not written");
    // Only the program goes in, never a payload it carries itself: the first pack in a file is
    // the one an installer finds.
    const uint64_t program = programPartSize(self);
    // Counts the program, the pack's head and its records, but not the packed files, whose size
    // does not matter here. With a window of 2097152 bytes, a program of 2000000 leaves 97152 for
    // head and records.
    const uint64_t directoryEnd = program + coms::kPackHeadSize + uint64_t{coms::kPackRecordSize} * pack.recordCount();
    if (directoryEnd > coms::kPackSearchWindow)
        return "The program is too large to carry a pack: its directory would end at byte " +
               std::to_string(directoryEnd) + ", past the first 2 MiB that an installer searches (strip the program)";
    if (!pack.writeAppended((folder + "/test.exe").c_str(), self, program))
        return packProblem(pack, "test.exe could not be written");
    return {};
}

}  // namespace setup
