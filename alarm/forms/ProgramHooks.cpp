#include "alarm/forms/ProgramHooks.h"

#include <memory>
#include <thread>

#include "alarm/taginfo/Form6.h"
#include "alarm/taginfo/Mp3Tag.h"
#include "alarm/timesync/ClockCheck.h"
#include "platform/net/FetchUrl.h"

namespace dawnbell {
namespace {

// The tag and time results the program keeps between uses, beside the alarm state.
struct TagAndTime {
    Mp3TagFields Mp3Tag;
    bool TagFound = false;
    int AtomicTime = 0;
    std::string AtomicTimeText;
};

}  // namespace

void wireProgramHooks(AlarmServices& services) {
    auto kept = std::make_shared<TagAndTime>();
    AlarmState& state = services.state;
    SettingsStore& store = services.store;

    // A ping must never hold up the alarm: it runs beside the window, bounded by the fetch's
    // own time-outs, and its answer is not looked at.
    services.sendPing = [](const std::string& url) { std::thread([url] { platform::FetchUrl(url); }).detach(); };

    services.clockCheck = [kept, &store](QWidget* standIn, bool reportFailure) {
        RunClockCheck(standIn, reportFailure ? ClockCheckFrom::SettingsWindow : ClockCheckFrom::FailSafe,
                      store.ReadSetting(kTimeServiceKey), kept->AtomicTime, kept->AtomicTimeText);
    };

    services.showFileInfo = [kept, &state] { Form6::showFor(state.SongPath, kept->Mp3Tag, kept->TagFound); };

    services.readTag = [kept](const std::string& path) -> std::optional<MediaTag> {
        kept->TagFound = ReadMp3Tag(path, kept->Mp3Tag);
        if (!kept->TagFound) return std::nullopt;
        return MediaTag{tagFieldText(kept->Mp3Tag.Artist), tagFieldText(kept->Mp3Tag.Title)};
    };
}

}  // namespace dawnbell
