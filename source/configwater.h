// The water section of the settings: four fields the scene reads (speed, size, ripples,
// random colour). Payload: seven 32-bit words; 0 and 2 not interpreted (written 0), 1 the
// record size 28, 3 randomColor, 4 waterRipple, 5 animSpeed, 6 waterSize.
#pragma once

#include "coms/config/configbase.h"

namespace source {

// Final: nothing derives from it; it keeps configbase's slots and adds none.
class configwater final : public coms::configbase {
public:
    static constexpr int32_t kPayloadSize = 28;

    configwater();

    size_t savePayload(std::vector<uint8_t>& output) const override;
    bool loadPayload(std::span<const uint8_t> payload) override;

    int32_t randomColor = 1;  // 0/1, "Random Color"
    int32_t waterRipple = 1;  // 0/1, "Water Ripple"
    int32_t animSpeed = 26;   // 1 to 100, "Anim Speed"
    int32_t waterSize = 120;  // kSmallestWaterSize to kLargestWaterSize, "Water Size"

    // The grids the dialog offers and the scene draws: columns of cells across the screen.
    static constexpr int32_t kSmallestWaterSize = 60, kLargestWaterSize = 160;
};

}  // namespace source
