/*
 * Reads the command line in three passes over one copy of the arguments. The frame-rate switch is
 * removed first, then the daemon words are looked for, and if there are none the rest is joined
 * into one line and scanned for a switch letter and a number. The order matters, because the last
 * pass would take any leading dash for a mode switch. Errors are left in the command beside the
 * mode and do not stop the parsing by themselves.
 */
#include "screensaver/host/SaverCommand.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace screensaver {

namespace {

// A window id as daemons write it: decimal or "0x" hex, nothing after it.
bool parseWindowId(std::string_view text, uint64_t& id) {
    // strtoull would skip leading spaces and accept a sign, turning "-1" into a huge number, so
    // the first character must be a digit.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    // A string_view need not end in a null character, which strtoull relies on.
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(copy.c_str(), &end, 0);
    // 0 is refused because a window of 0 stands for the root window in Embedded mode. id is not
    // touched on failure.
    if (errno != 0 || *end != '\0' || value == 0) return false;
    id = value;
    return true;
}

bool isWord(std::string_view arg, std::string_view word) {
    return arg == std::string("-") + std::string(word) || arg == std::string("--") + std::string(word);
}

// The daemon conventions; false when no daemon word is present.
bool parseDaemonSwitch(const std::vector<std::string>& args, const char* screensaverWindow, SaverCommand& command) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (isWord(arg, "root")) {
            command.mode = SaverMode::Embedded;
            uint64_t id = 0;
            // An unset or unreadable variable is no error here: window stays 0 and hasWindow
            // false, which selects the root window.
            if (screensaverWindow && parseWindowId(screensaverWindow, id)) {
                command.window = id;
                command.hasWindow = true;
            }
            return true;
        }
        std::string_view value;
        bool hasValue = false;
        if (isWord(arg, "window-id")) {
            hasValue = i + 1 < args.size();
            if (hasValue) value = args[i + 1];
        } else if (arg.starts_with("--window-id=") || arg.starts_with("-window-id=")) {
            value = arg.substr(arg.find('=') + 1);
            hasValue = true;
        } else {
            continue;
        }
        // The mode is set before the id is checked, so a bad id is reported with Embedded as the
        // mode.
        command.mode = SaverMode::Embedded;
        if (hasValue && parseWindowId(value, command.window))
            command.hasWindow = true;
        else
            command.error = "The switch " + std::string(arg.substr(0, arg.find('='))) + " needs a window id.";
        return true;
    }
    return false;
}

// Takes the frame-rate switch out of args; sets the error when its value is not a rate.
void takeFrameRate(std::vector<std::string>& args, SaverCommand& command) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string value;
        // How many arguments to remove: 2 for "--fps 30", 1 for "--fps=30" or for a last "--fps"
        // with nothing after it.
        size_t words = 1;
        if (isWord(arg, "fps")) {
            words = i + 1 < args.size() ? 2 : 1;
            if (words == 2) value = args[i + 1];
        } else if (arg.starts_with("--fps=") || arg.starts_with("-fps=")) {
            value = arg.substr(arg.find('=') + 1);
        } else {
            continue;
        }
        char* end = nullptr;
        errno = 0;
        // With no value strtol is not called and end stays null, so the test below must check end
        // before it looks at *end.
        const long rate = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
        if (errno != 0 || end == nullptr || *end != '\0' || rate < 1 || rate > kMostFramesPerSecond)
            command.error = "The switch --fps needs a number of frames a second from 1 to " +
                            std::to_string(kMostFramesPerSecond) + ".";
        else
            command.frameRate = static_cast<int>(rate);
        // A switch with a bad value is removed too. After the erase, arg and i no longer refer to
        // this switch, so the function returns at once.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + words));
        return;
    }
}

// The null character stands for a "/" or "-" with nothing after it.
SaverMode modeOfLetter(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case '\0':
    case 'c': return SaverMode::Configuration;
    case 'p': return SaverMode::Preview;
    case 't': return SaverMode::Test;
    case 'a': return SaverMode::PasswordChange;
    default: return SaverMode::FullScreen;
    }
}

}  // namespace

SaverCommand parseSaverCommand(std::vector<std::string> args, const char* screensaverWindow) {
    SaverCommand command;
    // A bad rate is held as the error; the mode is still read, so the error is told the mode's way.
    takeFrameRate(args, command);
    // Left to the scan below, "-root" would be read as the letter r and mean plain full screen.
    if (parseDaemonSwitch(args, screensaverWindow, command)) return command;

    std::string line;
    // Joining makes "/p" and "1234" as two arguments read the same as "/p 1234" in one.
    for (const std::string& arg : args) {
        if (!line.empty()) line += ' ';
        line += arg;
    }
    size_t at = line.find_first_of("/-");
    if (at == std::string::npos) return command;
    ++at;
    char letter = at < line.size() ? line[at] : '\0';
    command.mode = modeOfLetter(letter);
    // For "/c:5678" this steps past the c, the loop skips the colon, and the digits give 5678.
    if (letter != '\0') ++at;
    while (at < line.size() && !std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
    if (at < line.size()) {
        uint64_t value = 0;
        // Below this limit value * 10 + 9 still fits in 64 bits; once it is reached, further
        // digits are ignored instead of wrapping.
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) && value < (UINT64_MAX - 9) / 10)
            value = value * 10 + static_cast<uint64_t>(line[at++] - '0');
        command.window = value;
        // Set for any number found, 0 included, so "/p 0" counts as having a window.
        command.hasWindow = true;
    }
    return command;
}

}  // namespace screensaver
