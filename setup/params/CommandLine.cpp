/*
 * Turns the program's arguments into LaunchOptions. OptionReader walks them once, sets the fields
 * for those that begin with "-" and collects the others, which it joins by blanks into
 * commandLine. That line is what parseMode reads for the mode switch. The first error stops the
 * walk and stays in the error field for the caller to test.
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
    static constexpr Switch switches[] = {
        {'i', "install", InstallMode::Install},
        {'p', "pack", InstallMode::Pack},
        {'p', "packdat", InstallMode::PackDat},
        {'u', "uninstall", InstallMode::Uninstall},
        {'u', "uninstallsecond", InstallMode::UninstallSecond},
    };
    // The scan goes left to right, which keeps "/uninstall" apart from "/install": its u comes
    // first and the whole word matches there, before the i of "install" inside it is reached.
    // Since the rest of the line is compared in full, "packdat" does not match "pack", whatever
    // the order of the table.
    for (size_t i = slash; i < commandLine.size(); ++i) {
        for (const Switch& s : switches) {
            if (commandLine[i] == s.letter && platform::equalNoCase(commandLine.substr(i), s.word)) return s.mode;
        }
    }
    return InstallMode::Install;
}

namespace {

// Serves one read() only: the position and the options are kept in members. It refers to the
// caller's vector, which must outlive it.
class OptionReader {
public:
    explicit OptionReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    LaunchOptions read() {
        std::vector<std::string> rest;
        // The index is a member because value() moves it on past an option's folder; the loop's
        // own step then goes to the argument after that.
        for (; i_ < arguments_.size() && options_.error.empty(); ++i_) {
            const std::string& a = arguments_[i_];
            if (a.empty() || a[0] != '-')
                rest.push_back(a);
            else
                option(a);
        }
        for (const std::string& a : rest) {
            if (!options_.commandLine.empty()) options_.commandLine += ' ';
            options_.commandLine += a;
        }
        // Help is let through with any mode switch. For the other actions, "--list /uninstall" is
        // refused, while "--list /install" passes because its mode is the default one.
        if (options_.error.empty() && options_.action != ScriptAction::None && options_.action != ScriptAction::Help &&
            parseMode(options_.commandLine) != InstallMode::Install)
            options_.error = "--list, --check and --extract-only work on the payload, not with a mode switch";
        return options_;
    }

private:
    void option(const std::string& a) {
        if (a == "--unattended") {
            options_.unattended = true;
        } else if (a == "--target") {
            options_.target = value(a);
        } else if (a == "--no-desktop-icon") {
            options_.desktopIcon = false;
        } else if (a == "--no-start-menu") {
            options_.startMenu = false;
        } else if (a == "--quiet" || a == "-q") {
            options_.quiet = true;
        } else if (a == "--help" || a == "-h") {
            action(ScriptAction::Help, a);
        } else if (a == "--list") {
            action(ScriptAction::List, a);
        } else if (a == "--check") {
            action(ScriptAction::Check, a);
        } else if (a == "--extract-only") {
            action(ScriptAction::ExtractOnly, a);
            // The folder is read only when action() set no error, or a missing folder would
            // replace the message about the combination.
            if (options_.error.empty()) options_.extractFolder = value(a);
        } else {
            options_.error = "unknown option " + a;
        }
    }

    void action(ScriptAction wanted, const std::string& a) {
        // Repeating the same action is allowed. For "--list --check" the error reads "--check
        // cannot be combined with --list", so actionName_ must be replaced only after this test.
        if (options_.action != ScriptAction::None && options_.action != wanted)
            options_.error = a + " cannot be combined with " + actionName_;
        options_.action = wanted;
        actionName_ = a;
    }

    // The argument after option a; empty (with the error set) when there is none.
    std::string value(const std::string& a) {
        // The first test guards the second from reading past the end. The folder is taken even if
        // it begins with "-", and it never reaches the joined line.
        if (i_ + 1 == arguments_.size() || arguments_[i_ + 1].empty()) {
            options_.error = a + " needs a folder";
            return {};
        }
        return arguments_[++i_];
    }

    const std::vector<std::string>& arguments_;
    size_t i_ = 0;
    LaunchOptions options_;
    std::string actionName_;
};

}  // namespace

LaunchOptions parseLaunchOptions(const std::vector<std::string>& arguments) { return OptionReader(arguments).read(); }

const char* usageText() {
    return "usage: setup [OPTION]... [/install | /uninstall | /uninstallsecond | /pack | /packdat]\n"
           "  (no option)           the installer's window\n"
           "  --unattended          install without a window: licence accepted, defaults chosen\n"
           "  --target DIR          install into DIR (the title is added unless DIR ends in it)\n"
           "  --no-desktop-icon     no icon on the desktop\n"
           "  --no-start-menu       no entries in the menu\n"
           "  --quiet               no progress, only errors\n"
           "  --list                list the payload's entries\n"
           "  --check               verify the payload, write nothing\n"
           "  --extract-only DIR    unpack the payload into DIR: no registration, shortcuts or uninstaller\n"
           "  --help                this text\n";
}

}  // namespace setup
