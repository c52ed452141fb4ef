// The alarm clock's own alarm sound, rung when the chosen media gives no sound: a short
// pattern of two bright beeps and a rest, made here as a WAV file (22050 Hz, mono, 16-bit)
// so that it plays through the same player as any media. One play lasts about a second;
// the player loops it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dawnbell {

inline constexpr int kAlarmToneRate = 22050;

// The whole WAV file.
std::vector<uint8_t> alarmToneWav();

// The tone written to a new private file (mkstemps) in folder, which is created if missing;
// the file is removed again with this object. path() is empty when it could not be written.
class AlarmToneFile {
public:
    explicit AlarmToneFile(const std::string& folder);
    ~AlarmToneFile();
    AlarmToneFile(const AlarmToneFile&) = delete;
    AlarmToneFile& operator=(const AlarmToneFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace dawnbell
