/*
 * Prints a fixed help text to standard output with the caller's program name filled in, then
 * flushes it.
 */
#include "music/core/Usage.h"

#include <cstdio>

namespace music {

void PrintUsage(const char* program) {
    printf("Tessaly version 2.0.8 -- Usage:\n\n");
    printf("%s [-save] [-ui <UI plugin name>] <MP3 file/stream> [MP3 file/stream] ...\n\n", program);
    printf("Example command line:\n\n");
    printf("   %s -ui 3d.ui mysong1.mp3 mysong2.mp3\n\n", program);
    fflush(stdout);
}

}  // namespace music
