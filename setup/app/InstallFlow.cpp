#include "setup/app/InstallFlow.h"

#include <QMessageBox>
#include <optional>

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"
#include "setup/app/Backdrop.h"
#include "setup/app/ConfirmBox.h"
#include "setup/app/LicencePage.h"
#include "setup/app/Pages.h"
#include "setup/app/ProgressPage.h"
#include "setup/app/TargetPage.h"
#include "setup/builder/PackBuilder.h"
#include "setup/flow/StartupChecks.h"
#include "setup/install/InstallWorker.h"
#include "setup/params/InstallState.h"
#include "setup/params/MessageText.h"
#include "setup/params/Requirements.h"
#include "setup/uninstall/Handover.h"
#include "setup/uninstall/UninstallWorker.h"

namespace setup {
namespace {

// The caption comes from the payload and is shown before the title is checked.
QString captionOf(const InstallState& state) { return QString::fromStdString(shortened(state.caption)); }

void showMessage(const InstallState& state, const std::string& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, captionOf(state), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

// Lists at most ten entries to keep the box small; 13 entries give ten lines and "(and 3 more)".
std::string skippedMessage(const std::vector<std::string>& skipped) {
    std::string text =
        "These entries of the installation log lie outside the installation's folders and were left alone:";
    for (size_t i = 0; i < skipped.size() && i < 10; ++i) text += "\n" + shortened(skipped[i]);
    if (skipped.size() > 10) text += "\n(and " + std::to_string(skipped.size() - 10) + " more)";
    return text;
}

bool confirmed(const InstallState& state, const QString& text, QWidget* parent) {
    ConfirmBox box(captionOf(state), text, parent);
    return box.exec() == QDialog::Accepted;
}

int build(const InstallState& state, QWidget* parent) {
    const bool packDat = state.mode == InstallMode::PackDat;
    const QString what = packDat ? QString("pack.dat") : captionOf(state);
    if (!confirmed(state, QString("Pack %1").arg(what), parent)) return 0;
    // Both builders return an empty text on success and otherwise the message to show.
    const std::string problem = packDat ? buildPackDat() : buildSelfInstaller();
    if (problem.empty()) return 0;
    showMessage(state, problem, QMessageBox::Warning);
    return 1;
}

// Checked before the backdrop is drawn: a refused installer shows its message and nothing else.
std::optional<int> refusedInstall(const InstallState& state, const coms::PackFile& pack) {
    // A value ends the run with that exit code, here silently; nullopt lets the installation go
    // on.
    if (!state.title || state.uninstaller) return 0;
    if (std::string problem = installProblem(state, pack); !problem.empty()) {
        showMessage(state, problem, QMessageBox::Critical);
        return 1;
    }
    return std::nullopt;
}

int install(InstallState& state, coms::PackFile& pack, QWidget* parent) {
    if (!runInstallPages(state, pack, parent)) return 0;
    InstallOutcome outcome;
    // A failure and its reason are shown on the page itself.
    ProgressPage page(
        captionOf(state), false,
        [&](const std::function<void(float)>& progress) {
            outcome = runInstallWorker(state, pack, progress);
            return outcome.problem();
        },
        parent);
    page.exec();
    if (!outcome.problem().empty()) return 1;
    if (!outcome.kept.empty()) showMessage(state, outcome.kept, QMessageBox::Information);
    return 0;
}

int uninstallFirstPhase(const InstallState& state) {
    if (!confirmed(state, QString("Uninstall %1").arg(captionOf(state)), nullptr)) return 0;
    // Only a positive result counts as a started second phase.
    return startSecondPhase(state, false) > 0 ? 0 : 1;
}

int uninstallSecondPhase(const InstallState& state, QWidget* parent) {
    if (confirmed(state, QString("Do you really want to uninstall %1 ?").arg(captionOf(state)), parent)) {
        std::vector<std::string> skipped;
        ProgressPage page(
            captionOf(state), true,
            [&](const std::function<void(float)>& progress) {
                skipped = runUninstallWorker(state, progress);
                return std::string();
            },
            parent);
        page.exec();
        if (!skipped.empty()) showMessage(state, skippedMessage(skipped), QMessageBox::Warning);
    }
    return removeSecondPhaseCopy(state) ? 0 : 1;
}

}  // namespace

// Going back builds both pages anew, so only what is held in state carries over. Any result other
// than next, install or back leaves with false, and nothing is installed.
bool runInstallPages(InstallState& state, coms::PackFile& pack, QWidget* parent) {
    for (;;) {
        LicencePage licence(state, pack, parent);
        if (licence.exec() != kPageNext) return false;
        TargetPage target(state, pack, parent);
        const int result = target.exec();
        if (result == kPageInstall) return true;
        if (result != kPageBack) return false;
    }
}

int runInteractive(InstallState& state, coms::PackFile& pack) {
    // A missing driver only brings a warning; the run continues.
    if (state.requiredDirectX && !graphicsDriverPresent())
        showMessage(state, directXMessage(state.requiredDirectX), QMessageBox::Warning);
    const bool uninstalling = state.mode == InstallMode::Uninstall || state.mode == InstallMode::UninstallSecond;
    // An uninstall run without uninstaller data or with a bad title ends quietly, before any
    // question is asked.
    if (uninstalling && (!state.uninstaller || !titleProblem(state).empty())) return 0;
    if (state.mode == InstallMode::Uninstall) return uninstallFirstPhase(state);
    // Every mode not named here installs, which matches the default case of the switch below.
    const bool installing = !uninstalling && state.mode != InstallMode::Pack && state.mode != InstallMode::PackDat;
    if (installing) {
        if (auto refused = refusedInstall(state, pack)) return *refused;
    }

    // Lives until the chosen action has returned, so it outlasts the dialogs parented to it.
    Backdrop backdrop(captionOf(state));
    backdrop.showMaximized();
    switch (state.mode) {
    case InstallMode::Pack:
    case InstallMode::PackDat: return build(state, &backdrop);
    case InstallMode::UninstallSecond: return uninstallSecondPhase(state, &backdrop);
    default: return install(state, pack, &backdrop);
    }
}

}  // namespace setup
