// Writes the default settings file of the install payload with the settings code itself:
// the constructor defaults plus the shipped choices (a medium water size, up to 999 pictures,
// the sample picture in the file list, the music editor on its folder list).
//
// Usage: make_default_settings OUTPUT_FILE
#include <cstdio>

#include "coms/config/wholefile.h"
#include "source/config.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    source::config settings;
    settings.water().waterSize = 98;
    settings.pictures().maxFiles = 999;
    settings.pictures().files.append("images\\sample.jpg");
    settings.music().editDirectories = 1;
    if (coms::FileStatus written = coms::replaceWholeFile(argv[1], settings.saveSections()); !written) {
        std::fprintf(stderr, "%s: %s\n", argv[1], written.reason().c_str());
        return 1;
    }
    return 0;
}
