// Feeds arbitrary parameter texts (installparam.txt, or an uninstaller's install log) through
// the key lookup, the install state and every shortcut group, and the text as a command line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "setup/params/CommandLine.h"
#include "setup/params/InstallState.h"
#include "setup/params/ShortcutLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    setup::InstallState state;
    setup::deriveInstallState(text, state);
    (void)setup::titleProblem(state);
    size_t total = 0;
    for (const char* key : {"workshortcut:", "startmenu:", "desktopicon:"}) {
        for (const setup::ShortcutLine& line : setup::shortcutLines(state.parameterText, key, state))
            total += line.target.size() + line.linkName.size() + line.description.size() + line.arguments.size();
    }
    (void)setup::parseMode(text);
    volatile size_t sink = total;
    (void)sink;
    return 0;
}
