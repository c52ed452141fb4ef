/*
 * Sorts the launch arguments in two stages: parseLaunchOptions takes out the script options and
 * joins the rest into one line, and parseMode finds the mode switch in a line of that form. A bad
 * option is reported through the error field, not printed.
 */
#include "setup/params/CommandLine.h"

#include "platform/text/Blanks.h"
#include "setup/params/ParamLookup.h"

namespace setup {

InstallMode parseMode(std::string_view commandLine) {
    size_t slash = commandLine.find('/');
    if (slash == std::string_view::npos) return InstallMode::Install;
    struct Switch {
        char letter;
        std::string_view word;
        InstallMode mode;
    };
    // Words with the same letter may stand in any order, as the whole rest is compared: "packdat"
    // fails "pack" and goes on to its own entry.
    static constexpr Switch switches[] = {
        {'i', "install", InstallMode::Install},
        {'p', "pack", InstallMode::Pack},
        {'p', "packdat", InstallMode::PackDat},
        {'u', "uninstall", InstallMode::Uninstall},
        {'u', "uninstallsecond", InstallMode::UninstallSecond},
    };
    // In "/uninstall" the u is met before the inner "install", so the longer word wins.
    // "/uninstall now" matches nowhere and gives Install.
    for (size_t i = slash; i < commandLine.size(); ++i) {
        for (const Switch& s : switches) {
            if (commandLine[i] == s.letter && platform::equalNoCase(commandLine.substr(i), s.word)) return s.mode;
        }
    }
    return InstallMode::Install;
}

LaunchOptions parseLaunchOptions(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--unattended") {
            options.unattended = true;
        } else if (a == "--target") {
            if (i + 1 == arguments.size()) {
                options.error = "--target needs a folder";
                break;
            }
            // The next argument is taken as the folder whatever it looks like, even if it starts
            // with "--".
            options.target = arguments[++i];
        } else if (a == "--no-desktop-icon") {
            options.desktopIcon = false;
        } else if (a == "--no-start-menu") {
            options.startMenu = false;
        } else {
            rest.push_back(a);
        }
    }
    for (const std::string& a : rest) {
        if (!options.commandLine.empty()) options.commandLine += ' ';
        options.commandLine += a;
    }
    return options;
}

}  // namespace setup
