/*
 * Frames a section's payload for the settings file and takes it back from one. Saving appends a
 * provisional length, the marker and whatever savePayload adds, then fills in the length. Loading
 * checks length and marker before handing loadPayload only the bytes inside the frame; the base
 * payload is empty and accepted.
 */
#include "coms/config/configbase.h"

#include <algorithm>
#include <cctype>

namespace coms {

configbase::configbase(std::string_view tag, int32_t recordSize)
    : recordSize_(recordSize), marker_("$save" + std::string(tag) + "$") {
    if (marker_.size() > kMaxMarkerLength) marker_.resize(kMaxMarkerLength);
}

configbase::~configbase() = default;

size_t configbase::saveSection(std::vector<uint8_t>& output) const {
    size_t start = output.size();
    appendWord(output, 0);
    output.insert(output.end(), marker_.begin(), marker_.end());
    output.push_back(0);
    savePayload(output);
    size_t length = output.size() - start;
    // The length is known only now, so it overwrites the zero word at start; with the default tag
    // the 16-byte marker and an empty payload give 4 + 16 + 1 = 21, stored as 15 00 00 00 in hex.
    for (size_t i = 0; i < 4; ++i) output[start + i] = static_cast<uint8_t>(length >> (8 * i));
    return length;
}

// Reads marker.size() bytes of stored unchecked, so the caller must have sliced that many.
static bool sameMarker(std::span<const uint8_t> stored, std::string_view marker) {
    return std::equal(marker.begin(), marker.end(), stored.begin(),
                      [](char a, uint8_t b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(b); });
}

int32_t configbase::loadSection(std::span<const uint8_t> input) {
    tookPayload_ = false;
    if (input.size() < 4) return 0;
    int32_t length = readWord(input, 0);
    size_t payloadAt = 4 + marker_.size() + 1;
    // The signed comparison comes first, so a negative length is refused before the unsigned cast
    // could make it huge.
    if (length < static_cast<int64_t>(payloadAt) || static_cast<uint64_t>(length) > input.size()) return length;
    std::span<const uint8_t> section = input.first(static_cast<size_t>(length));
    if (!sameMarker(section.subspan(4, marker_.size()), marker_)) return length;
    tookPayload_ = loadPayload(section.subspan(payloadAt));
    return length;
}

size_t configbase::savePayload(std::vector<uint8_t>&) const { return 0; }

bool configbase::loadPayload(std::span<const uint8_t>) { return true; }

intptr_t configbase::dialogProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

void appendWord(std::vector<uint8_t>& output, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) output.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int32_t readWord(std::span<const uint8_t> input, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | input[offset + static_cast<size_t>(i)];
    return static_cast<int32_t>(v);
}

}  // namespace coms
