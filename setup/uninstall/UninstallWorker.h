// The uninstall worker: undoes the embedded install log, removes the product's registry keys
// and reports 1.1 (done) to the progress function. Runs on the progress page's worker thread.
#pragma once

#include <functional>

namespace setup {

struct InstallState;

void runUninstallWorker(const InstallState& state, const std::function<void(float)>& progress);

}  // namespace setup
