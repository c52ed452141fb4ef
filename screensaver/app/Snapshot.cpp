/*
 * Recognises and parses the snapshot options, then serves as clock and frame observer for one run.
 * Parsing fills a SnapshotOptions in place and stops at the first bad argument with a message, so
 * after a failure the options may be partly set. SnapshotRun turns the length and rate into a
 * count of frames and a step of whole microseconds. The clock stands still while a frame is drawn;
 * afterFrame moves it on until the count is used up, then reads the picture back and writes it.
 */
#include "screensaver/app/Snapshot.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/png/PngFile.h"
#include "screensaver/host/ScreenSaverHost.h"

namespace screensaver {

namespace {

bool parseInteger(const std::string& text, long long low, long long high, long long& value) {
    // strtoll reads an empty string as 0 with no error, so without this test an empty --seed would
    // pass as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    // strtoll clamps a number too large for long long and tells of it only through errno; *end
    // catches text after the digits, as in "60x".
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool parseSize(const std::string& text, int& width, int& height) {
    size_t x = text.find_first_of("xX");
    long long w = 0, h = 0;
    // "1024x768" splits into "1024" and "768"; "1x2x3" fails because the second part, "2x3", does
    // not end after its digits.
    if (x == std::string::npos || !parseInteger(text.substr(0, x), 1, kSnapshotMaxSide, w) ||
        !parseInteger(text.substr(x + 1), 1, kSnapshotMaxSide, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool parseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    seconds = std::strtod(text.c_str(), &end);
    // strtod accepts "inf" and "nan", so finiteness is tested beside the range.
    return errno == 0 && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= kSnapshotMaxSeconds;
}

}  // namespace

bool wantsSnapshot(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg == "--snapshot") return true;
    return false;
}

bool parseSnapshotOptions(const std::vector<std::string>& args, SnapshotOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--preview") {
            options.preview = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = arg == "--snapshot" || arg == "--size" || arg == "--time" || arg == "--fps" || arg == "--seed"
                        ? arg + " needs a value."
                        : "Unknown option " + arg + ".";
            return false;
        }
        // The next argument is taken as the value whatever it looks like: "--snapshot --preview"
        // names a file "--preview".
        const std::string& value = args[++i];
        long long number = 0;
        bool ok = true;
        if (arg == "--snapshot")
            options.path = value;
        else if (arg == "--size")
            ok = parseSize(value, options.width, options.height);
        else if (arg == "--time")
            ok = parseSeconds(value, options.seconds);
        else if (arg == "--fps") {
            ok = parseInteger(value, 1, kSnapshotMaxFps, number);
            options.fps = static_cast<int>(number);
        } else if (arg == "--seed") {
            ok = parseInteger(value, 0, UINT32_MAX, number);
            options.seed = static_cast<uint32_t>(number);
        } else {
            error = "Unknown option " + arg + ".";
            return false;
        }
        if (!ok) {
            error = "Bad value for " + arg + ": " + value + ".";
            return false;
        }
    }
    if (options.path.empty()) {
        error = "--snapshot needs the PNG file to write.";
        return false;
    }
    return true;
}

// With 10 s at 60 frames a second, framesLeft_ is 600 and step_ is 16667, the rounded 16666.67.
SnapshotRun::SnapshotRun(const SnapshotOptions& options)
    : options_(options),
      framesLeft_(std::llround(options.seconds * options.fps)),
      step_(std::llround(1e6 / options.fps)) {}

FrameTimer::Counter SnapshotRun::counter() {
    // The lambda reads now_ through this, so the run must stay in place for as long as the counter
    // is used.
    return {[this] { return now_; }, 1000000};
}

bool SnapshotRun::afterFrame(ScreenSaverHost& host) {
    // The count is of frames still to follow the one just drawn: at 0 the first call writes the
    // file, at 600 the 601st does.
    if (framesLeft_-- > 0) {
        now_ += step_;
        return true;
    }
    platform::render::RenderDevice* device = host.currentDevice();
    platform::RgbaImage image;
    if (!device || platform::render::failed(device->readBack(image.pixels, image.width, image.height))) {
        error_ = "The frame could not be read back.";
        return false;
    }
    // A screen shows no alpha, whatever a device's back buffer keeps there.
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0xFF;
    written_ = platform::writePng(options_.path, image, error_);
    return false;
}

}  // namespace screensaver
