/*
 * Redraws one terminal line from fractions; copies of the returned function share its state, so
 * they go on with the same line.
 */
#include "setup/flow/TerminalProgress.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace setup {

std::function<void(float)> terminalProgress(const std::string& what, std::FILE* stream) {
    if (!isatty(fileno(stream))) return {};
    struct Line {
        int shown = -1;
        bool ended = false;
    };
    auto line = std::make_shared<Line>();
    return [line, what, stream](float fraction) {
        if (line->ended) return;
        const int percent = static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 100.0f);
        if (percent != line->shown) {
            std::fprintf(stream, "\rsetup: %s %3d%%", what.c_str(), percent);
            line->shown = percent;
        }
        // 1.0 shows 100% and leaves the line open; a larger value such as 1.1 ends it, and later
        // calls print nothing.
        if (fraction > 1.0f) {
            std::fputc('\n', stream);
            line->ended = true;
        }
        std::fflush(stream);
    };
}

}  // namespace setup
