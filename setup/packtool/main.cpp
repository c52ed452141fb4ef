/*
 * Chooses a command by its exact word and argument count and passes its answer on as the exit
 * status. A known word with the wrong number of arguments gets the usage text too.
 */
#include "setup/packtool/PackCommands.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "usage: packtool create FOLDER OUT   pack FOLDER into the file OUT\n"
    "       packtool list PACK           one line per record: index, kind, size, checksum, path\n"
    "       packtool extract PACK DIR    recreate the packed folder inside DIR\n"
    "       packtool verify PACK         recompute every file's checksum\n";

bool is(const char* word, const char* command) { return std::strcmp(word, command) == 0; }

}  // namespace

int main(int argc, char** argv) {
    // argc includes the program name, so "create FOLDER OUT" makes 4. Testing it first ensures
    // argv[1] exists.
    if (argc == 4 && is(argv[1], "create")) return packtool::createPack(argv[2], argv[3], stdout, stderr);
    if (argc == 3 && is(argv[1], "list")) return packtool::listPack(argv[2], stdout, stderr);
    if (argc == 4 && is(argv[1], "extract")) return packtool::extractPack(argv[2], argv[3], stdout, stderr);
    if (argc == 3 && is(argv[1], "verify")) return packtool::verifyPack(argv[2], stdout, stderr);
    std::fputs(kUsage, stderr);
    // Keeps wrong usage apart from 1, the commands' own failure status.
    return 2;
}
