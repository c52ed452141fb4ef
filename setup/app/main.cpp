// setup: installer, uninstaller and pack builder in one program; the mode comes from the
// command line, the product from the payload appended to the program's own file. A command
// line it cannot read is refused before anything else; a script's options never open a window.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "coms/pack/PackFile.h"
#include "platform/display/WindowSystem.h"
#include "setup/app/InstallFlow.h"
#include "setup/flow/Unattended.h"
#include "setup/params/CommandLine.h"
#include "setup/params/InstallState.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const setup::LaunchOptions options = setup::parseLaunchOptions(arguments);
    if (!options.error.empty()) {
        std::fprintf(stderr, "setup: %s\n%s", options.error.c_str(), setup::usageText());
        return 2;
    }
    if (options.action == setup::ScriptAction::Help) {
        std::fputs(setup::usageText(), stdout);
        return 0;
    }
    setup::InstallState state;
    coms::PackFile pack;
    setup::loadInstallState(pack, state);
    state.mode = setup::parseMode(options.commandLine);
    if (options.windowless()) return setup::runUnattended(state, pack, options);
    std::string why;
    if (!platform::windowSystemReachable(why)) {
        std::fprintf(stderr, "setup: %s\n", why.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    return setup::runInteractive(state, pack);
}
