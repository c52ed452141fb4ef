// Snapshot runs: the full-screen scene drawn offscreen at a chosen size with a simulated clock
// stepping at a fixed frame rate, the last frame written as a PNG file.
//
//   rillmere --snapshot FILE.png [--size WxH] [--time SECONDS] [--fps N] [--seed N] [--preview]
//
// Frame k is drawn at simulated time k / fps; the run draws the frames up to --time (default
// 10 s at 60 frames a second, 1024x768), so "--time 0" writes the very first frame. --seed
// replaces the time the scenes seed the generator with, so runs repeat. No desktop is
// captured and no music plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screensaver/app/FrameTimer.h"

namespace screensaver {

class ScreenSaverHost;

struct SnapshotOptions {
    std::string path;
    int width = 1024;
    int height = 768;
    double seconds = 10;
    int fps = 60;
    std::optional<uint32_t> seed;
    bool preview = false;
};

inline constexpr int kSnapshotMaxSide = 4096;
inline constexpr double kSnapshotMaxSeconds = 3600;
inline constexpr int kSnapshotMaxFps = 1000;

bool wantsSnapshot(const std::vector<std::string>& args);
// False with a message for a malformed or out-of-range option.
bool parseSnapshotOptions(const std::vector<std::string>& args, SnapshotOptions& options, std::string& error);

// Drives one snapshot run: supplies the simulated clock and, after the last frame is drawn,
// reads it back and writes the file.
class SnapshotRun {
public:
    explicit SnapshotRun(const SnapshotOptions& options);

    FrameTimer::Counter counter();
    // The host's frame observer: false once the file is written (or failed).
    bool afterFrame(ScreenSaverHost& host);

    bool written() const { return written_; }
    const std::string& error() const { return error_; }

private:
    SnapshotOptions options_;
    int64_t framesLeft_;
    int64_t now_ = 0;  // microseconds of simulated time
    int64_t step_;
    bool written_ = false;
    std::string error_;
};

}  // namespace screensaver
