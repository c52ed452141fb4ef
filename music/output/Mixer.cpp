/*
 * Translates between percent and the device's gain, which is read afresh on each query rather than
 * kept here.
 */
#include "music/output/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/SoundDevice.h"

namespace music {

int32_t Mixer::Percent(uint32_t value, uint32_t minimum, uint32_t maximum) {
    if (maximum <= minimum) return 0;
    return static_cast<int32_t>(std::lround((static_cast<double>(value) - minimum) * 100.0 / (maximum - minimum)));
}

int32_t Mixer::GetVolume() const {
    uint32_t left = 0, right = 0;
    device_.gain(left, right);
    // The left channel stands for both, as SetVolume gives them equal values.
    return Percent(left, kMinimum, kMaximum);
}

Error Mixer::SetVolume(int32_t percent) {
    percent = std::clamp(percent, 0, 100);
    // Truncates: 50 percent becomes 32767, which Percent rounds back to 50.
    const uint32_t value = static_cast<uint32_t>(percent) * (kMaximum - kMinimum) / 100;
    device_.setGain(value, value);
    return kError_Success;
}

}  // namespace music
