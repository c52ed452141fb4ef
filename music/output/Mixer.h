// The wave-output volume control, over the sound device's gain: a range of 0 to 65535 for each
// channel, read and set in percent.
#pragma once

#include <cstdint>

#include "music/core/Errors.h"

namespace platform {
class SoundDevice;
}

namespace music {

class Mixer {
public:
    explicit Mixer(platform::SoundDevice& device) : device_(device) {}

    // (value - minimum) * 100 / (maximum - minimum), rounded.
    static int32_t Percent(uint32_t value, uint32_t minimum, uint32_t maximum);

    int32_t GetVolume() const;
    // Sets both channels to percent * (maximum - minimum) / 100.
    Error SetVolume(int32_t percent);

    static constexpr uint32_t kMinimum = 0;
    static constexpr uint32_t kMaximum = 65535;

private:
    platform::SoundDevice& device_;
};

}  // namespace music
