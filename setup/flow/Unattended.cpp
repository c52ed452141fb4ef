/*
 * Carries out one requested action without a window and turns the result into an exit status.
 * Actions that only look at or unpack the payload are answered first; after that the mode, and
 * whether the parameters came from a log, choose between removing, building and installing.
 * Installing puts its choices into the state before the worker starts, because the worker reads
 * them from there. Errors and warnings share one helper: where its result is returned the run
 * fails, where it is dropped the run goes on.
 */
#include "setup/flow/Unattended.h"

#include <cstdio>
#include <string>

#include "coms/pack/PackFile.h"
#include "coms/pack/PackIo.h"
#include "platform/fs/files.h"
#include "platform/shell/Process.h"
#include "setup/builder/PackBuilder.h"
#include "setup/flow/ScriptActions.h"
#include "setup/flow/StartupChecks.h"
#include "setup/flow/TerminalProgress.h"
#include "setup/install/InstallWorker.h"
#include "setup/params/CommandLine.h"
#include "setup/params/InstallState.h"
#include "setup/params/MessageText.h"
#include "setup/params/Requirements.h"
#include "setup/uninstall/Handover.h"
#include "setup/uninstall/UninstallWorker.h"

namespace setup {
namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "setup: %s\n", message.c_str());
    return 1;
}

int reported(const std::string& problem) { return problem.empty() ? 0 : fail(problem); }

int install(InstallState& state, coms::PackFile& pack, const LaunchOptions& options) {
    if (!state.hasParameters) return fail("The installer carries no parameters");
    if (std::string problem = installProblem(state, pack); !problem.empty()) return fail(problem);
    // A missing driver is only a warning: the result of fail is dropped and the installation
    // continues.
    if (state.requiredDirectX && !graphicsDriverPresent()) fail(directXMessage(state.requiredDirectX));

    state.installFolder = options.target.empty() ? proposedInstallFolder(state)
                                                 : coms::pack_io::absolutePath(options.target);
    state.desktopChoice = options.desktopIcon;
    state.startMenuChoice = options.startMenu;
    if (state.screensaver) state.setScreensaver = true;
    // Used for the check alone. state.installFolder keeps the chosen path, and the worker derives
    // the same folder from it with the same function: for the title Foo, /opt gives /opt/Foo,
    // while /opt/foo stays as it is.
    const std::string folder = installationFolder(state.installFolder, state.title.value_or(""));
    if (std::string problem = folderProblem(folder, pack); !problem.empty()) return fail(problem);
    state.windowless = true;
    // Both nullptr and the result for a stream that is no terminal end as an empty std::function,
    // which the worker tests before its closing call.
    const auto progress = options.quiet ? nullptr : terminalProgress("installing " + state.caption, stderr);
    const InstallOutcome outcome = runInstallWorker(state, pack, progress);
    if (!outcome.kept.empty()) std::fprintf(stderr, "setup: %s\n", outcome.kept.c_str());
    return reported(outcome.problem());
}

int uninstallFirstPhase(const InstallState& state) {
    pid_t second = startSecondPhase(state, true);
    if (second < 0) return fail("The uninstaller could not start its second phase");
    // Waits, so a calling script goes on only after the second process has ended; any status but 0
    // there becomes 1 here.
    return platform::waitProcess(second) == 0 ? 0 : fail("The uninstallation did not finish");
}

int uninstallSecondPhase(const InstallState& state) {
    // Skipped paths and a copy that stays are reported without changing the status, so the waiting
    // first phase still sees 0.
    for (const std::string& path : runUninstallWorker(state, nullptr))
        fail("skipped, outside the installation's folders: " + shortened(path));
    if (!removeSecondPhaseCopy(state)) fail("The uninstaller copy " + platform::selfExecutable() + " stays");
    return 0;
}

}  // namespace

int runUnattended(InstallState& state, coms::PackFile& pack, const LaunchOptions& options) {
    switch (options.action) {
    case ScriptAction::List: return listPayload(pack, stdout);
    case ScriptAction::Check: return checkPayload(state, pack, options.quiet);
    case ScriptAction::ExtractOnly: return extractPayloadOnly(state, pack, options.extractFolder, options.quiet);
    case ScriptAction::Help:
    case ScriptAction::None: break;
    }
    const bool uninstallMode = state.mode == InstallMode::Uninstall || state.mode == InstallMode::UninstallSecond;
    // An uninstaller started without a switch does nothing in a window; a script means it.
    if (uninstallMode || (state.parametersFromLog && state.mode == InstallMode::Install)) {
        if (!state.uninstaller || !state.title) return fail("This program carries no installation to remove");
        return state.mode == InstallMode::UninstallSecond ? uninstallSecondPhase(state) : uninstallFirstPhase(state);
    }
    // Install with parameters from a log has already returned above, so the default case gets the
    // remaining installs.
    switch (state.mode) {
    case InstallMode::Pack: return reported(buildSelfInstaller());
    case InstallMode::PackDat: return reported(buildPackDat());
    default: return install(state, pack, options);
    }
}

}  // namespace setup
