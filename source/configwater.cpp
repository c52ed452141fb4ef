/*
 * Turns the water settings into seven 32-bit words and back; loading reads each field at four
 * times its word number, so word 3 comes from byte 12.
 */
#include "source/configwater.h"

namespace source {

configwater::configwater() : configbase("configwater", kPayloadSize) {}

size_t configwater::savePayload(std::vector<uint8_t>& output) const {
    for (int32_t word : {0, recordSize(), 0, randomColor, waterRipple, animSpeed, waterSize})
        coms::appendWord(output, word);
    return kPayloadSize;
}

bool configwater::loadPayload(std::span<const uint8_t> payload) {
    // Tested before any assignment, so a short payload leaves all four fields unchanged.
    if (payload.size() < kPayloadSize) return false;
    randomColor = coms::readWord(payload, 12);
    waterRipple = coms::readWord(payload, 16);
    animSpeed = coms::readWord(payload, 20);
    waterSize = coms::readWord(payload, 24);
    return true;
}

}  // namespace source
