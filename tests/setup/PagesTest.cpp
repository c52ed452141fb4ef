// The installer's pages under Qt's offscreen platform: the licence gate, the target page's
// proposals and choices, Back between them, the progress hand-over and the backdrop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QSettings>
#include <QDialog>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "tests/support/TempFolder.h"
#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"
#include "platform/registry/Registry.h"
#include "setup/app/Backdrop.h"
#include "setup/app/ConfirmBox.h"
#include "setup/app/InstallFlow.h"
#include "setup/app/LicencePage.h"
#include "setup/app/Pages.h"
#include "setup/app/ProgressPage.h"
#include "setup/app/TargetFacts.h"
#include "setup/app/TargetPage.h"
#include "setup/files/FileCopy.h"
#include "setup/install/InstallWorker.h"
#include "setup/install/Preflight.h"
#include "setup/params/InstallState.h"

using namespace setup;
using testsupport::writeFile;

namespace {

class Pages : public ::testing::Test {
protected:
    // QApplication keeps references to argc and argv for its whole life, hence the statics. A
    // process may have just one application object, so an existing one is reused, for example when
    // the suite is set up again under --gtest_repeat.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "setup_pages_tests";
        static char* argv[] = {name, nullptr};
        if (!qApp) new QApplication(argc, argv);
    }

    testsupport::TempFolder home{testsupport::Redirect::Login};
    coms::PackFile pack;
    InstallState state;

    // Sends the parameters through a pack written to disk and read back, so the tests see a state
    // loaded from a file. The licence text that the licence page must show is packed along with
    // them.
    void load(const std::string& params) {
        const std::string tree = home.path() + "/tree/Rillmere";
        writeFile(tree + "/installparam.txt", params);
        writeFile(tree + "/license.txt", "Permission is hereby granted");
        coms::PackFile built;
        // A fatal assertion leaves load() and not its caller. Since SetUp() calls it, GoogleTest
        // then skips the test body.
        ASSERT_GT(built.buildTree(tree.c_str()), 0u);
        const std::string file = home.path() + "/payload.pck";
        ASSERT_TRUE(built.write(file.c_str()));
        loadInstallState(pack, state, file.c_str());
    }

    // screensaver:1 makes the product a screen saver, which brings out the extra box on the target
    // page; setscreensaver:0 lets a test see whether that box follows the parameter.
    void SetUp() override { load("Title:Rillmere\r\nversion:1.1\r\nscreensaver:1\r\nsetscreensaver:0"); }
};

// Runs each step against the modal page that is open when it is due.
void script(std::vector<std::function<void(QWidget*)>> steps) {
    // Shared, because the timer fires after script() has returned and the connected function must
    // still find the list.
    auto remaining = std::make_shared<std::vector<std::function<void(QWidget*)>>>(std::move(steps));
    // The steps need a running event loop, so script() must be called before the call that opens
    // the page and blocks in it.
    auto* timer = new QTimer;
    auto last = std::make_shared<QWidget*>(nullptr);
    QObject::connect(timer, &QTimer::timeout, [remaining, timer, last] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer ticks every 10 ms, far more often than pages change. Without comparing with
        // the last page, the next step would run against the page the previous step has already
        // handled.
        if (!modal || modal == *last) return;
        *last = modal;
        // The step is copied and taken off the list before it runs. A step may open a further
        // modal page, whose event loop lets this timer fire again; the list must then already
        // start with the following step.
        auto step = remaining->front();
        remaining->erase(remaining->begin());
        if (remaining->empty()) timer->deleteLater();
        step(modal);
    });
    timer->start(10);
}

}  // namespace

TEST_F(Pages, LicenceGatesNext) {
    LicencePage page(state, pack);
    EXPECT_EQ(page.windowTitle(), "Rillmere 1.1");
    EXPECT_EQ(page.text()->toPlainText(), "Permission is hereby granted");
    EXPECT_TRUE(page.text()->isReadOnly());
    EXPECT_FALSE(page.next()->isEnabled());
    QTest::mouseClick(page.agree(), Qt::LeftButton);
    EXPECT_TRUE(page.next()->isEnabled());
    // Withdrawing the agreement has to close the gate again, so Next follows the box and is not
    // merely unlocked by the first click.
    QTest::mouseClick(page.agree(), Qt::LeftButton);
    EXPECT_FALSE(page.next()->isEnabled());
}

TEST_F(Pages, TargetProposesAndRecordsChoices) {
    {
        // This page lives in its own block so that it is gone before the registry changes; the
        // second page below then shows what a new one proposes.
        TargetPage page(state, pack);
        EXPECT_EQ(page.label()->text(), "Install Rillmere 1.1");
        EXPECT_EQ(page.folder()->text().toStdString(), home.home() + "/.local/opt/Tessaly/Rillmere");
        EXPECT_TRUE(page.desktop()->isChecked());
        EXPECT_TRUE(page.startMenu()->isChecked());
        EXPECT_EQ(page.custom()->text(), "Set as defaut screensaver");
        // Checked although the loaded parameters say setscreensaver:0: the page proposes the
        // choice, and the user's click decides.
        EXPECT_TRUE(page.custom()->isChecked());
        EXPECT_FALSE(page.custom()->isHidden());
    }
    std::unique_ptr<platform::RegistryKey> key;
    // The key a former installation would have left. Its installdir takes precedence over the
    // default folder below .local/opt.
    ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser, "Software\\Tessaly\\Rillmere", key),
              platform::RegStatus::Ok);
    key->writeString("installdir", home.path() + "/Earlier/Rillmere");
    // Releases the key before the next page is built and reads it.
    key.reset();

    TargetPage page(state, pack);
    EXPECT_EQ(page.folder()->text().toStdString(), home.path() + "/Earlier/Rillmere");
    // Two boxes are clicked off and the start menu box is left alone, so the state must show a mix
    // of changed and unchanged choices.
    page.folder()->setText(QString::fromStdString(home.path() + "/Apps"));
    QTest::mouseClick(page.desktop(), Qt::LeftButton);
    QTest::mouseClick(page.custom(), Qt::LeftButton);
    QTest::mouseClick(page.install(), Qt::LeftButton);
    EXPECT_EQ(page.result(), kPageInstall);
    // The folder is recorded as typed; the title is not appended to it here.
    EXPECT_EQ(state.installFolder, home.path() + "/Apps");
    EXPECT_FALSE(state.desktopChoice);
    EXPECT_TRUE(state.startMenuChoice);
    EXPECT_FALSE(state.setScreensaver);
}

// The folder picker's history stays out of the user's Qt settings, whether they had a file
// (kept byte for byte) or not (none is left).
TEST_F(Pages, FolderPickerLeavesNoQtHistory) {
    // Asks Qt for the path instead of spelling it out, so the test looks at the very file Qt would
    // use for its own settings.
    const QString settings = QSettings(QSettings::UserScope, "QtProject").fileName();
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        // Both passes begin without the file. The second then writes one whose bytes can be
        // compared afterwards.
        QFile::remove(settings);
        const std::string before = "[General]\nmine=1\n";
        if (existed) testsupport::writeFile(settings.toStdString(), before);
        TargetPage page(state, pack);
        bool pickerShown = false;
        // Must be set up before the click, which does not return while the picker is open.
        // Rejecting the dialog is what lets the test go on.
        script({[&](QWidget* modal) {
            pickerShown = modal->inherits("QFileDialog");
            static_cast<QDialog*>(modal)->reject();
        }});
        QTest::mouseClick(page.browse(), Qt::LeftButton);
        EXPECT_TRUE(pickerShown);
        // In the first pass the file must still be missing, in the second still there.
        EXPECT_EQ(QFile::exists(settings), existed);
        if (existed) {
            EXPECT_EQ(testsupport::readFile(settings.toStdString()), before);
        }
    }
}

TEST(TargetFacts, SpaceTextWarnsWhenTheFolderIsShort) {
    // The units are decimal: 2,345,678 bytes read as 2.3 MB, where units of 1,048,576 would give
    // 2.2. Values below 1,000 stay in bytes.
    struct Case {
        uint64_t needed;
        std::optional<uint64_t> free;
        const char* text;
    } cases[] = {
        {2'345'678, 41'000'000'000, "2.3 MB needed, 41.0 GB free"},
        {999, 1'000, "999 bytes needed, 1.0 KB free"},
        {5'000'000, 4'999'999, "5.0 MB needed, 5.0 MB free: not enough space in this folder"},
        {5'000'000, std::nullopt, "5.0 MB needed"},
    };
    // The third case shows "5.0 MB" on both sides because 4,999,999 is rounded for display, yet it
    // warns: the comparison uses the bytes. With the free space unknown there is neither a figure
    // nor a warning.
    for (const Case& c : cases) EXPECT_EQ(spaceText(c.needed, c.free), c.text);
}

// The page tells the space needed against the free space where the folder would be made, the
// very figures the installation checks before it writes, as the folder changes; and it warns
// while the installed saver runs.
TEST_F(Pages, TargetShowsSpaceAndWarnsWhileTheSaverRuns) {
    // The payload is the two files load() wrote. The space needed must be larger, since the
    // installer's program part goes into the figure too.
    const uint64_t payload = std::filesystem::file_size(home.path() + "/tree/Rillmere/installparam.txt") +
                             std::filesystem::file_size(home.path() + "/tree/Rillmere/license.txt");
    {
        TargetPage page(state, pack);
        const std::string shown = page.space()->text().toStdString();
        // Worked out from the same folder, pack and program size as the page has, so the texts
        // must agree to the letter.
        const InstallSpace space = installSpace(installationFolder(state.installFolder, "Rillmere"), pack,
                                                programPartSize(platform::selfExecutable()));
        EXPECT_GT(space.needed, payload);
        // Without a figure for the free space the label would have no comparison to show, and the
        // checks after it would prove little.
        ASSERT_TRUE(space.free);
        EXPECT_EQ(shown, spaceText(space.needed, space.free));
        EXPECT_EQ(shown.find("not enough"), std::string::npos) << shown;
        page.folder()->setText("/proc/no/such/folder");  // nothing can be written below /proc
        EXPECT_NE(page.space()->text().toStdString().find("0 bytes free: not enough space"), std::string::npos)
            << page.space()->text().toStdString();
        EXPECT_TRUE(page.running()->isHidden());
    }
    // The path at which the installed saver would lie. A copy of /bin/sleep stands there, so that
    // a real process has exactly this file as its executable.
    const std::string saver = state.folders.windows + "/" + state.screenSaverFile;
    std::filesystem::create_directories(state.folders.windows);
    std::filesystem::copy_file("/bin/sleep", saver);
    const pid_t running = fork();
    if (running == 0) {
        // The path is given twice: once as the file to run, once as the program's own name.
        execl(saver.c_str(), saver.c_str(), "600", nullptr);
        // Reached only if execl fails. _exit ends the child without running the exit handlers it
        // inherited from the test program.
        _exit(127);
    }
    ASSERT_GT(running, 0);
    // Running once its executable is the saver's copy.
    const std::string exe = "/proc/" + std::to_string(running) + "/exe";
    // Until execl takes effect, the link still names the test program, so the loop yields and
    // looks again. If the child ends instead, its link can no longer be read, gone is set and the
    // loop stops.
    std::error_code gone;
    while (std::filesystem::read_symlink(exe, gone).string() != saver && !gone) sched_yield();
    ASSERT_FALSE(gone) << "the saver's copy did not start";
    TargetPage page(state, pack);
    // The page looked for the saver while it was being built, so the process can go before the
    // checks. waitpid then collects it, and no zombie is left.
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    EXPECT_FALSE(page.running()->isHidden());
    // rfind from position 0 tests the beginning of the text, leaving the rest of the wording free.
    EXPECT_EQ(page.running()->text().toStdString().rfind("Rillmere is running now", 0), 0u);
}

TEST_F(Pages, TargetHidesTheSaverBoxForOtherProducts) {
    InstallState plain;
    // No screensaver line in these parameters. The pack is still the one from SetUp(), so the box
    // is hidden on account of the state.
    deriveInstallState("Title:Tool\r\nversion:2", plain);
    TargetPage page(plain, pack);
    EXPECT_TRUE(page.custom()->isHidden());
}

TEST_F(Pages, BackShowsTheLicenceWithNextDisabledAgain) {
    // Starts as true so that the test fails if the third step is never reached.
    bool nextEnabledOnReturn = true;
    // One step for each page in the order shown: licence, target, licence after Back, target. The
    // last one cancels, which ends the blocking call below with false.
    script({
        [](QWidget* w) {
            auto* licence = dynamic_cast<LicencePage*>(w);
            ASSERT_TRUE(licence);
            licence->agree()->click();
            licence->next()->click();
        },
        [](QWidget* w) {
            auto* target = dynamic_cast<TargetPage*>(w);
            ASSERT_TRUE(target);
            target->back()->click();
        },
        [&](QWidget* w) {
            auto* licence = dynamic_cast<LicencePage*>(w);
            ASSERT_TRUE(licence);
            // Read before the click on the agreement, which would enable Next and hide what is
            // tested.
            nextEnabledOnReturn = licence->next()->isEnabled();
            licence->agree()->click();
            licence->next()->click();
        },
        [](QWidget* w) {
            auto* target = dynamic_cast<TargetPage*>(w);
            ASSERT_TRUE(target);
            target->cancel()->click();
        },
    });
    EXPECT_FALSE(runInstallPages(state, pack, nullptr));
    EXPECT_FALSE(nextEnabledOnReturn);
}

TEST_F(Pages, ProgressFollowsTheWorkerThenOffersFinish) {
    // Atomic because this thread sets it while the worker reads it. It is declared before the
    // page, since the worker holds a reference to it.
    std::atomic<bool> release{false};
    ProgressPage page("Rillmere 1.1", false, [&](const std::function<void(float)>& progress) {
        // The worker waits after reporting one half, so the 50% state lasts until the test has
        // looked at it. The later 1.1 lies above the full value and must show as 100%, not 110%.
        progress(0.5f);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        progress(1.1f);
        return std::string();
    });
    // Read before the page is shown, so before the first report replaces the text.
    EXPECT_EQ(page.label()->text(), "Instal Progress");
    page.show();
    // qWaitFor processes events while it waits, which lets the page take in the worker's reports;
    // a plain sleep would block them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.label()->text() == "Install progress 50%"; }, 10000));
    EXPECT_EQ(page.bar()->value(), 50);
    QTest::keyClick(&page, Qt::Key_Escape);  // cannot be closed while the worker runs
    EXPECT_TRUE(page.isVisible());
    release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.bar()->value() == 100; }, 10000));
    EXPECT_EQ(page.label()->text(), "Install progress 100%");
    EXPECT_TRUE(page.finish()->isHidden());  // five seconds to go
    // The limit leaves ample room beyond the five seconds for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.finish()->isHidden(); }, 20000));
    page.finish()->click();
    EXPECT_EQ(page.result(), QDialog::Accepted);
}

TEST_F(Pages, UninstallProgressWording) {
    // The second argument selects the uninstall wording; the worker reports its end at once.
    ProgressPage page("Rillmere 1.1", true, [](const std::function<void(float)>& progress) {
        progress(1.1f);
        return std::string();
    });
    page.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.label()->text() == "Uninstall progress 100%"; }, 10000));
}

// A failed installation has been undone: the page must not look like a finished one.
TEST_F(Pages, FailedInstallShowsTheReasonAndNoFinish) {
    const std::string reason =
        "Nothing was installed, everything written is removed again: cannot write "
        "/home/u/.local/opt/Tessaly/Rillmere/Rillmere.exe: No space left on device";
    // The worker's result decides the outcome: an empty string means success, any other text is
    // the reason for the failure. The end report of 1.1 must not turn this into a finished page.
    ProgressPage page("Rillmere 1.1", false, [&](const std::function<void(float)>& progress) {
        progress(0.8f);
        progress(1.1f);  // the worker reports its end whether it failed or not
        return reason;
    });
    page.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.finish()->isHidden(); }, 10000));
    // The same button serves both outcomes, so its text must not promise a finished installation.
    EXPECT_EQ(page.finish()->text(), "Close");
    EXPECT_EQ(page.label()->text(), "The installation failed:");
    EXPECT_TRUE(page.bar()->isHidden());
    EXPECT_FALSE(page.problem()->isHidden());
    EXPECT_EQ(page.problem()->toPlainText().toStdString(), reason);
    page.finish()->click();
    EXPECT_FALSE(page.isVisible());
}

TEST_F(Pages, BackdropFadesRowByRowUnderTheCaption) {
    Backdrop backdrop("Rillmere 1.1");
    backdrop.showMaximized();
    QApplication::processEvents();
    const QImage image = backdrop.grab().toImage();
    // The colours run over the screen's height, while the image may be lower than that. The last
    // row is therefore taken from the image, but its expected colour is worked out with h.
    const QRect screen = backdrop.screen()->geometry();
    const int w = screen.width(), h = screen.height();
    ASSERT_GE(image.height(), h / 2);
    for (int y : {0, h / 3, image.height() - 1})
        EXPECT_EQ(image.pixelColor(image.width() - 1, y), backdropRowColour(y, h)) << y;
    EXPECT_EQ(backdropRowColour(0, 600), QColor(55, 55, 255));
    // Halfway down, the colour is halved and rounded up: 55 / 2 = 27.5 gives 28, and 255 / 2 =
    // 127.5 gives 128.
    EXPECT_EQ(backdropRowColour(300, 600), QColor(28, 28, 128));

    // Counts caption pixels. The brightest backdrop colour, (55, 55, 255), has a lightness of (255
    // + 55) / 2 = 155, so a limit of 240 leaves the backdrop out.
    auto whiteIn = [&](int top, int bottom) {
        int white = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < w / 2; ++x) white += image.pixelColor(x, y).lightness() > 240;
        return white;
    };
    // The caption begins one hundredth of the height from the top: nothing white above, clearly
    // some within the next tenth.
    EXPECT_EQ(whiteIn(0, h / 100), 0);
    EXPECT_GT(whiteIn(h / 100, h / 100 + h / 10), 50);
    // The left margin, one eightieth of the width, must stay free of the caption over its whole
    // height.
    for (int y = h / 100; y < h / 100 + h / 10; ++y)
        for (int x = 0; x < w / 80; ++x) EXPECT_LT(image.pixelColor(x, y).lightness(), 200) << x << "," << y;
}

TEST_F(Pages, BuilderWritesNothingUntilConfirmed) {
    const std::string work = home.path() + "/work";
    writeFile(work + "/pack/image1.jpg", "one");
    const std::string previous = platform::currentDirectory();
    // The builder looks for "pack" in the current directory and writes there. That directory
    // belongs to the whole process, so the test puts the earlier one back at the end.
    ASSERT_TRUE(platform::setCurrentDirectory(work));
    InstallState bare;
    bare.mode = InstallMode::PackDat;
    // Cancelling comes first: after a confirmed run pack.dat would exist and the check for its
    // absence would mean nothing.
    for (bool ok : {false, true}) {
        QString label;
        script({[&](QWidget* w) {
            auto* box = dynamic_cast<ConfirmBox*>(w);
            ASSERT_TRUE(box);
            label = box->label()->text();
            (ok ? box->ok() : box->cancel())->click();
        }});
        // Returns 0 in both passes, so the result does not tell a cancelled build from a finished
        // one; the file does.
        EXPECT_EQ(runInteractive(bare, pack), 0);
        EXPECT_EQ(label, "Pack pack.dat");
        EXPECT_EQ(std::filesystem::exists(work + "/pack.dat"), ok);
    }
    platform::setCurrentDirectory(previous);
}

TEST_F(Pages, UninstallerWithoutSwitchDoesNothing) {
    InstallState uninstaller;
    // The folder named by Makedir exists beforehand, so an uninstallation started by mistake could
    // show itself by removing it.
    deriveInstallState("Title:Rillmere\r\nversion:1.1\r\nMakedir:" + home.path() + "/keep", uninstaller);
    // Marks the state as the uninstaller's while the mode is left as derived, which is the
    // situation of a start without a switch.
    uninstaller.uninstaller = true;
    uninstaller.parametersFromLog = true;
    std::filesystem::create_directories(home.path() + "/keep");
    bool anyPage = false;
    // Should a page open after all, this records it and closes it, so the test fails instead of
    // hanging in the page.
    script({[&](QWidget* w) {
        anyPage = true;
        w->close();
    }});
    EXPECT_EQ(runInteractive(uninstaller, pack), 0);
    EXPECT_FALSE(anyPage);
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/keep"));
}
