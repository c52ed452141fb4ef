// What the alarm clock's windows are given from outside: the program-wide state and store,
// the clock, the message boxes, and the hooks into the time sync, the tag reader, the
// network and the end of the process. The program wires the real ones; tests their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "alarm/core/AlarmState.h"
#include "alarm/core/Clock.h"
#include "alarm/core/SettingsStore.h"
#include "alarm/forms/Prompter.h"

class QWidget;

namespace dawnbell {

// Artist and title from a media file's tag, fields as stored (not trimmed).
struct MediaTag {
    std::string artist;
    std::string title;
};

struct AlarmServices {
    AlarmState& state;
    SettingsStore& store;
    const Clock& clock;
    Prompter& prompter;
    // Sends a usage ping to url without waiting for or looking at the answer.
    std::function<void(const std::string& url)> sendPing;
    // Ends the process at once; nothing after it runs.
    std::function<void()> endProgram;
    // The clock check against the time service; standIn is the window hidden while it runs
    // and shown again after. reportFailure: a failed fetch says so (the settings dialog's
    // button) or passes silently (the check before the alarm is set).
    std::function<void(QWidget* standIn, bool reportFailure)> clockCheck;
    // Opens the tag window for the current media file.
    std::function<void()> showFileInfo;
    // The tag of a media file, nullopt when it carries none.
    std::function<std::optional<MediaTag>(const std::string& path)> readTag;
};

}  // namespace dawnbell
