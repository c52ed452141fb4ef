// The settings launcher's live preview on a real X server: the saver it starts draws the list
// being edited into the launcher's own window, follows the edits, and never outlives the
// launcher, whether it is closed or killed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SaverFixture.h"
#include "XServer.h"
#include "source/config.h"
#include "source/dialogs/SettingsLauncher.h"
#include "tests/support/TempFolder.h"

using namespace saverhost_test;

namespace {

constexpr const char* kLauncherTitle = "Rillmere Screensaver Settings";
constexpr uint32_t kGreen = 0x20C040, kRed = 0xC04020;

std::string rillmere() { return std::string(TESSALY_BINARY_DIR) + "/dist/rillmere"; }

// The share of pixels whose strongest channel is the colour's and over twice each other one
// (the light falls unevenly on the picture, so only the hue is steady).
double shareInColoursHue(const std::vector<uint32_t>& pixels, uint32_t colour) {
    if (pixels.empty()) return 0;
    const auto channels = [](uint32_t p) { return std::vector<uint32_t>{p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}; };
    const std::vector<uint32_t> wanted = channels(colour);
    const size_t strongest = std::max_element(wanted.begin(), wanted.end()) - wanted.begin();
    const auto inHue = [&](uint32_t p) {
        const std::vector<uint32_t> c = channels(p);
        for (size_t i = 0; i < c.size(); ++i)
            if (i != strongest && c[strongest] <= 2 * c[i]) return false;
        return c[strongest] >= 32;
    };
    return static_cast<double>(std::count_if(pixels.begin(), pixels.end(), inHue)) / pixels.size();
}

// The share of pixels that are not black.
double shareLit(const std::vector<uint32_t>& pixels) {
    if (pixels.empty()) return 0;
    const auto lit = [](uint32_t p) { return (p >> 16 & 0xFF) >= 32 || (p >> 8 & 0xFF) >= 32 || (p & 0xFF) >= 32; };
    return static_cast<double>(std::count_if(pixels.begin(), pixels.end(), lit)) / pixels.size();
}

// Polls the condition, running step between looks, until it holds or the seconds pass.
bool waitFor(int seconds, const std::function<bool()>& reached, const std::function<void()>& step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!reached()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        step();
    }
    return true;
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
void pumpQt() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

// Whether the process is gone or only waits to be reaped by a parent that is not us.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

struct PreviewSaver {
    pid_t pid = 0;
    unsigned long window = 0;
};

// The launcher's preview saver: its child whose command line is "/p WINDOW ...".
std::optional<PreviewSaver> previewSaverOf(pid_t launcher) {
    std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) + "/children");
    pid_t child = 0;
    while (children >> child) {
        std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline");
        std::vector<std::string> args;
        for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
        if (args.size() >= 3 && args[1] == "/p") return PreviewSaver{child, std::stoul(args[2])};
    }
    return std::nullopt;
}

// Settings that show only the picture, on calm water.
void showOnly(source::config& settings, const std::string& picture) {
    settings.water().waterRipple = 0;
    settings.water().randomColor = 0;
    settings.pictures().enabled = 1;
    settings.pictures().randomizeOrder = 0;
    settings.pictures().playMode = source::kPlayFileList;
    settings.pictures().editDirectories = 0;
    settings.pictures().files.clear();
    settings.pictures().files.append(picture);
    settings.music().enabled = 0;
}

// A launcher the test started, killed when a failed check leaves it running.
struct StartedLauncher {
    pid_t pid = -1;
    ~StartedLauncher() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

class LauncherPreview : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok()) << "Xvfb did not start";
        setenv("DISPLAY", server_.name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("HOME", folder_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        writeSolidBmp(green_, 160, 120, kGreen);
        writeSolidBmp(red_, 160, 120, kRed);
    }
    XServer server_;
    testsupport::TempFolder home_;
    const std::string& folder_ = home_.path();
    const std::string green_ = folder_ + "/green.bmp", red_ = folder_ + "/red.bmp";
};

// The list being edited, not the one saved, is what the preview shows (the built-in pictures
// while it is empty); closing the picture list starts a saver with the new list, in place of
// the old one; hiding the launcher ends it.
TEST_F(LauncherPreview, ShowsTheListBeingEditedAndStartsAgainWithItsChanges) {
    // The built-in pictures come from the pack in the current folder, as in an installation.
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(std::string(TESSALY_BINARY_DIR) + "/dist");
    int argc = 1;
    char name[] = "preview_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    source::config settings;
    showOnly(settings, green_);
    source::SettingsLauncher launcher(settings, {}, nullptr);
    source::LivePreview* preview = launcher.addLivePreview(QString::fromStdString(rillmere()));
    ASSERT_NE(preview, nullptr);
    launcher.show();
    const unsigned long window = preview->drawnWindow();
    const auto shows = [&](uint32_t colour) {
        return [&, colour] { return shareInColoursHue(server_.pixels(window), colour) > 0.5; };
    };
    ASSERT_TRUE(waitFor(60, shows(kGreen), pumpQt)) << "the preview never showed the listed picture";
    const qint64 first = preview->saverProcessId();
    ASSERT_GT(first, 0);

    // The list as the picture list dialog leaves it when it closes.
    const auto closeListDialog = [&] {
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        launcher.button("Picture Settings")->click();
    };
    showOnly(settings, red_);
    closeListDialog();
    EXPECT_TRUE(waitFor(60, shows(kRed), pumpQt)) << "the preview kept the list it started with";
    const qint64 second = preview->saverProcessId();
    EXPECT_NE(second, first);
    EXPECT_TRUE(ended(static_cast<pid_t>(first)));

    settings.pictures().files.clear();
    closeListDialog();
    const auto showsBuiltInPictures = [&] {
        const std::vector<uint32_t> pixels = server_.pixels(window);
        return shareInColoursHue(pixels, kRed) < 0.1 && shareLit(pixels) > 0.5;
    };
    EXPECT_TRUE(waitFor(60, showsBuiltInPictures, pumpQt)) << "an empty list left the preview without pictures";
    const qint64 third = preview->saverProcessId();

    launcher.hide();
    EXPECT_EQ(preview->saverProcessId(), 0);
    EXPECT_TRUE(ended(static_cast<pid_t>(second)));
    EXPECT_TRUE(ended(static_cast<pid_t>(third)));
    std::filesystem::current_path(started);
}

// The program as a user starts it: its preview shows the saved list, and its saver ends with
// the launcher, closed with Escape or killed.
TEST_F(LauncherPreview, TheProgramsPreviewSaverEndsWhenTheLauncherClosesOrIsKilled) {
    struct EndCase {
        const char* name;
        bool kill;
    };
    writeSettings(folder_, green_, false);
    for (EndCase c : {EndCase{"closed with Escape", false}, EndCase{"killed", true}}) {
        SCOPED_TRACE(c.name);
        StartedLauncher started{startRillmere(folder_, {})};
        const pid_t launcher = started.pid;
        ASSERT_GT(launcher, 0);
        ASSERT_NE(server_.waitForWindow(kLauncherTitle, 60), 0u);
        std::optional<PreviewSaver> saver;
        ASSERT_TRUE(waitFor(
            30, [&] { return (saver = previewSaverOf(launcher)).has_value(); }, pause));
        EXPECT_TRUE(waitFor(
            60, [&] { return shareInColoursHue(server_.pixels(saver->window), kGreen) > 0.5; }, pause))
            << "the preview never showed the saved picture";
        if (c.kill) {
            kill(launcher, SIGKILL);
            EXPECT_EQ(waitForExit(launcher, 30), 128 + SIGKILL);
            started.pid = -1;
        } else {
            EXPECT_TRUE(server_.typeInto(kLauncherTitle, "Escape"));
            EXPECT_EQ(waitForExit(launcher, 30), 0);
            started.pid = -1;
        }
        EXPECT_TRUE(waitFor(
            30, [&] { return ended(saver->pid); }, pause))
            << "the preview's saver outlived the launcher";
        if (!ended(saver->pid)) kill(saver->pid, SIGKILL);
    }
}

}  // namespace
