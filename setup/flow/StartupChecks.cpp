/*
 * Joins the checks that precede an installation, answering with the first message found, and picks
 * the folder to propose.
 */
#include "setup/flow/StartupChecks.h"

#include "setup/install/PayloadCheck.h"
#include "setup/params/InstallState.h"
#include "setup/shell/RegistryEntries.h"

namespace setup {

std::string installProblem(const InstallState& state, const coms::PackFile& pack) {
    if (std::string problem = titleProblem(state); !problem.empty()) return problem;
    // Dereferences the title without a test, so it relies on titleProblem() having run first; keep
    // this order.
    return payloadProblem(pack, *state.title);
}

std::string proposedInstallFolder(const InstallState& state) {
    std::string previous = previousInstallFolder(state);
    if (!previous.empty()) return previous;
    return state.folders.installRoot + "/" + state.title.value_or("");
}

}  // namespace setup
