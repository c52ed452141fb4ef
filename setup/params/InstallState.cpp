/*
 * Fills an InstallState from text in a pack. loadInstallState picks the entry and hands its text
 * to deriveInstallState, which stores it and looks up each key; titleProblem then judges the
 * resulting title. The registry keys are put together from the title at each call, so they are of
 * use only once it is set.
 */
#include "setup/params/InstallState.h"

#include <vector>

#include "setup/params/MessageText.h"
#include "setup/params/ParamLookup.h"
#include "setup/params/Requirements.h"

namespace setup {

std::string InstallState::productKey() const { return std::string(kMakerKey) + "\\" + title.value_or(""); }

std::string InstallState::uninstallKey() const { return std::string(kUninstallRegPath) + "\\" + title.value_or(""); }

void deriveInstallState(std::string text, InstallState& state) {
    state.parameterText = std::move(text);
    state.hasParameters = true;
    // A view into the state's own copy, so the text must be stored first and stay unchanged during
    // the lookups.
    const std::string_view params = state.parameterText;
    // A missing key leaves the title unset rather than empty; titleProblem gives the two cases
    // different messages.
    if (auto v = lookupKey(params, "Title:")) state.title = std::string(*v);
    if (auto v = lookupKey(params, "version:")) state.versionText = std::string(*v);
    state.caption = state.title.value_or("") + " " + state.versionText.value_or("");
    state.programEntry = state.title.value_or("") + ".exe";
    state.screenSaverFile = state.title.value_or("") + ".scr";
    state.versionNumber = versionNumberOf(state.versionText.value_or(""));
    // Only the first character counts: "1" and "10" are true, while " 1" is false because values
    // are not trimmed.
    auto startsWithOne = [](std::optional<std::string_view> v) { return v && !v->empty() && v->front() == '1'; };
    state.screensaver = startsWithOne(lookupKey(params, "screensaver:"));
    state.setScreensaver = startsWithOne(lookupKey(params, "setscreensaver:"));
    state.requiredDirectX = requiredDirectXVersion(lookupKey(params, "requirements:"));
}

void loadInstallState(coms::PackFile& pack, InstallState& state, const char* packPath) {
    state.folders = platform::lookupSpecialFolders();
    pack.open(packPath);
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    bool found = pack.readEntry("installparam.txt", buffer, count) != coms::kEntryNotFound;
    // The log is a fallback, so parametersFromLog stays false when installparam.txt was found.
    if (!found) found = state.parametersFromLog = pack.readEntry("install.log", buffer, count) != coms::kEntryNotFound;
    std::vector<uint8_t> log;
    uint32_t logCount = 0;
    // Read into a separate buffer so the parameter text survives. The log's presence alone sets
    // the flag, even when the text came from installparam.txt.
    state.uninstaller = pack.readEntry("install.log", log, logCount) != coms::kEntryNotFound;
    if (!found) {
        state.caption.clear();
        return;
    }
    deriveInstallState(std::string(reinterpret_cast<const char*>(buffer.data()), count), state);
    // Has to follow deriveInstallState, which sets this field; an uninstaller thus asks for no
    // DirectX check.
    if (state.uninstaller) state.requiredDirectX = 0;
}

std::string titleProblem(const InstallState& state) {
    // Both must be present before the title is dereferenced below.
    if (!state.title || !state.versionText) return "The installer names no product (its title or version is missing)";
    const std::string& title = *state.title;
    const std::string quoted = "\"" + shortened(title) + "\"";
    // "." and ".." would mean the chosen folder itself or its parent, not a new folder.
    if (title.empty() || title == "." || title == "..") return "The product title " + quoted + " cannot name a folder";
    if (title.size() > coms::kPackMaxNameLength) return "The product title " + quoted + " is too long";
    if (title.find_first_of("/\\") != std::string::npos)
        return "The product title " + quoted + " contains a path separator";
    // Unsigned, so UTF-8 bytes from 0x80 up are not negative and do not fall below 0x20.
    for (unsigned char c : title) {
        if (c < 0x20 || c == 0x7f) return "The product title contains a control character";
    }
    return {};
}

}  // namespace setup
