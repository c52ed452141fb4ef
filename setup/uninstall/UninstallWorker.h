// The uninstall worker: undoes the embedded install log within the folders the installation
// owns, removes the product's registry keys and reports 1.1 (done) to the progress function.
// Runs on the progress page's worker thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace setup {

struct InstallState;

// The paths of log lines skipped because they lie outside the installation's folders.
std::vector<std::string> runUninstallWorker(const InstallState& state, const std::function<void(float)>& progress);

}  // namespace setup
