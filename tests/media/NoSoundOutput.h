// Takes every sound server and device away from this process while it lives: no test sink,
// a PulseAudio and a PipeWire server that are not there, an ALSA configuration without devices.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"

namespace mediatest {

class NoSoundOutput {
public:
    explicit NoSoundOutput(const testsupport::TempFolder& folder) {
        const std::string empty = folder.write("alsa.conf", "");
        set("TESSALY_AUDIO_SINK", nullptr);
        set("PULSE_SERVER", ("unix:" + folder.path() + "/no-server").c_str());
        set("PIPEWIRE_REMOTE", (folder.path() + "/no-server").c_str());
        set("ALSA_CONFIG_PATH", empty.c_str());
    }
    ~NoSoundOutput() {
        for (auto& [name, value] : saved_) value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace mediatest
