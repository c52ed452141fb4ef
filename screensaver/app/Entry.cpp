#include "screensaver/app/Entry.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "coms/pack/PackFile.h"
#include "platform/display/sdl/SdlDisplayBackend.h"
#include "platform/fs/files.h"
#include "platform/render/soft/SoftRenderDevice.h"
#include "screensaver/app/SceneSaver.h"
#include "screensaver/app/SignalEndedMessage.h"
#include "screensaver/app/Snapshot.h"
#include "screensaver/loaders/LoadPicture.h"
#include "source/config.h"

namespace screensaver {

namespace {

// The CPU renderer where the surface is drawn as pixels, the GL device over a context.
std::unique_ptr<platform::render::RenderDevice> makeDevice(const platform::SurfaceInfo& surface,
                                                           const platform::render::DeviceSize& size,
                                                           std::string& error) {
    if (surface.hasPixels) {
        std::unique_ptr<platform::render::RenderDevice> device = platform::render::SoftRenderDevice::create(size);
        if (!device) error = "There is not enough memory to draw the screen saver.";
        return device;
    }
    auto device = platform::render::RenderDevice::create(size);
    if (!device) error = "The OpenGL driver lacks what the screen saver needs to draw.";
    return device;
}

constexpr const char* kUsage =
    "Usage: rillmere [SWITCH]\n"
    "  /c [WINDOW]        settings (also with no switch)\n"
    "  /p WINDOW          preview inside the given window\n"
    "  /p WINDOW --settings-from-stdin\n"
    "                     the same with the settings file's bytes read from standard input,\n"
    "                     showing its picture list (the settings dialog's live preview)\n"
    "  /t                 test window\n"
    "  /s                 full screen (any other letter too)\n"
    "  /a                 password change (nothing to do on this system)\n"
    "  -root              for a screen-saver daemon: draws into $XSCREENSAVER_WINDOW, else the root window\n"
    "  -window-id ID      for a screen-saver daemon: draws into window ID\n"
    "  --fps N            with any of the above that draws: N frames a second (1 to 240)\n"
    "  --snapshot FILE.png [--size WxH] [--time SECONDS] [--fps N] [--seed N] [--preview]\n"
    "                     draws offscreen, no display needed, and writes the last frame\n"
    "  /help, -h, --help  this text\n"
    "Switches start with / or -; letter case is ignored.\n";

// Help in any of the ways the saver's switches are written: "/" or "-" (or "--"), any case.
bool wantsHelp(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::string word = args[0];
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* help : {"/help", "-help", "--help", "-h", "/h", "/?"})
        if (word == help) return true;
    return false;
}

// With RILLMERE_FRAME_STATS set, a run ends by telling how many frames it drew, how many of
// them missed a 60 Hz refresh and the processor time it took, all threads together (a
// renderer's too).
void reportFrameStats(const SceneSaver& saver) {
    if (std::getenv("RILLMERE_FRAME_STATS") == nullptr) return;
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "rillmere: frames %u late %u cpu-seconds %.3f\n", saver.frameCounter(), saver.lateFrames(),
                 static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9);
}

// The settings dialog's live preview hands over the settings being edited, not yet saved.
constexpr const char* kSettingsFromStdin = "--settings-from-stdin";

bool takeSwitch(std::vector<std::string>& args, const char* name) {
    auto at = std::find(args.begin(), args.end(), name);
    if (at == args.end()) return false;
    args.erase(at);
    return true;
}

// Reads a settings file's bytes from standard input to its end, in place of the loaded
// sections; more than a settings file may hold, or a failed read, keeps what was loaded.
bool readSettingsFromStdin(source::config& settings) {
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || bytes.size() + static_cast<size_t>(got) > source::config::kSettingsFileLimit) {
            std::fprintf(stderr, "rillmere: the settings on standard input %s; the saved ones are shown\n",
                         got < 0 ? "could not be read" : "are larger than a settings file may be");
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    settings.loadSections(bytes);
    return true;
}

}  // namespace

int runEntry(const std::vector<std::string>& givenArgs, ConfigureDialog configure) {
    std::vector<std::string> args = givenArgs;
    const bool settingsFromStdin = takeSwitch(args, kSettingsFromStdin);
    if (wantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool snapshot = wantsSnapshot(args);
    SnapshotOptions snapshotOptions;
    if (snapshot) {
        std::string error;
        if (!parseSnapshotOptions(args, snapshotOptions, error)) {
            std::fprintf(stderr,
                         "rillmere: %s\nUsage: rillmere --snapshot FILE.png [--size WxH] [--time SECONDS] "
                         "[--fps N] [--seed N] [--preview]\n",
                         error.c_str());
            return 2;
        }
        // Loading the settings moves into the installation folder: a file named from where
        // the saver was started is taken from there first.
        if (snapshotOptions.path.front() != '/')
            snapshotOptions.path = platform::currentDirectory() + "/" + snapshotOptions.path;
    }
    SnapshotRun snapshotRun(snapshotOptions);

    AppFolders folders;
    folders.program = platform::parentFolder(platform::selfExecutable());
    folders.data = folders.program;

    FrameTimer& timer = frameTimer();
    if (snapshot) timer.useCounter(snapshotRun.counter());
    timer.start();

    auto settings = std::make_unique<source::config>();
    settings->load();
    if (!settings->dataFolder().empty()) folders.data = settings->dataFolder();
    if (settingsFromStdin) readSettingsFromStdin(*settings);

    auto pack = std::make_unique<coms::PackFile>();
    pack->open("pack.dat");
    setPicturePack(pack.get());

    SceneSaverOptions options;
    options.configure = std::move(configure);
    if (snapshot) {
        options.music = false;
        options.captureDesktop = false;
        options.preview = snapshotOptions.preview;
        options.seed = snapshotOptions.seed;
        options.waitForPictures = true;
    }
    SaverCommand command;
    if (snapshot)
        command.mode = SaverMode::FullScreen;
    else
        command = parseSaverCommand(args, std::getenv("XSCREENSAVER_WINDOW"));
    // A mistyped switch is told on the command line, not in a box that waits for a click.
    if (!command.error.empty() && command.mode != SaverMode::Embedded) {
        std::fprintf(stderr, "rillmere: %s\n", command.error.c_str());
        return 2;
    }
    // The dialog's preview shows what is being edited, quietly: its pictures, not the
    // desktop, and no music.
    if (settingsFromStdin && command.mode == SaverMode::Preview) {
        options.previewShowsList = true;
        options.music = false;
        options.captureDesktop = false;
    }
    // A preview without its window can only say so, in a box that a signal to end takes down
    // (a box shown here would keep the process waiting for its answer).
    if (command.mode == SaverMode::Preview && !command.hasWindow) {
        const int signal = showMessageEndedBySignal([] {
            platform::SdlDisplayBackend(platform::SdlBackendOptions{false, false})
                .showMessage(kWindowTitle, kPreviewNeedsWindow);
        });
        return signal != 0 ? 128 + signal : 1;
    }
    // Only the saver's own loop turns a termination signal into its end; a dialog just ends.
    platform::SdlDisplayBackend backend(
        platform::SdlBackendOptions{snapshot, command.mode != SaverMode::Configuration});
    auto saver = std::make_unique<SceneSaver>(*settings, timer, options);
    if (snapshot) {
        saver->setOffscreenSize(snapshotOptions.width, snapshotOptions.height);
        saver->setFrameObserver([&snapshotRun](ScreenSaverHost& host) { return snapshotRun.afterFrame(host); });
    }
    saver->create(backend, command, makeDevice);
    int result = saver->run();
    reportFrameStats(*saver);
    // The host has said why (a display that did not open among the causes); a daemon or a
    // script must see the failure too.
    if (!saver->configurationAvailable() || saver->endedOnError()) result = 1;
    if (snapshot) {
        if (snapshotRun.written())
            std::printf("%s\n", snapshotOptions.path.c_str());
        else {
            if (!snapshotRun.error().empty()) std::fprintf(stderr, "rillmere: %s\n", snapshotRun.error().c_str());
            result = 1;
        }
    }

    saver.reset();
    setPicturePack(nullptr);
    pack.reset();
    settings.reset();
    return result;
}

}  // namespace screensaver
