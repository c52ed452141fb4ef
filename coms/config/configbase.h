// The base of every settings section: frames a section in the settings file with its length
// and a marker text, so a settings file is a plain sequence of self-describing sections.
//
// Section frame (little-endian):
//   0      4      section length L, counting these 4 bytes, the marker, its zero byte and the payload
//   4      m + 1  marker "$save<tag>$" and a zero byte (compared without case on reading)
//   5 + m  ...    payload (savePayload / loadPayload)
// A section is taken whole or not at all: every length read is checked against the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace coms {

class configbase {
public:
    static constexpr size_t kMaxMarkerLength = 259;

    explicit configbase(std::string_view tag = "configbase", int32_t recordSize = 12);
    virtual ~configbase();

    // Appends the whole section (length, marker, payload) to output; returns the bytes written.
    virtual size_t saveSection(std::vector<uint8_t>& output) const;
    // Reads a section at the start of input (which runs to the end of the file). Returns the
    // section length L as stored; the caller moves on by L. The payload is taken only when the
    // marker matches and 5 + marker length <= L <= input.size(); otherwise the section keeps
    // its current values.
    virtual int32_t loadSection(std::span<const uint8_t> input);
    // Whether the last loadSection took a payload (frame and marker right, payload accepted).
    bool tookPayload() const { return tookPayload_; }
    // Appends the section's payload; returns the bytes written.
    virtual size_t savePayload(std::vector<uint8_t>& output) const;
    // Takes the fields from a payload of exactly the given bytes; false (nothing changed) when
    // it is too short or damaged.
    virtual bool loadPayload(std::span<const uint8_t> payload);
    // The section's dialog procedure; the base one handles nothing and answers 0. The slot stays
    // empty on purpose: the Qt dialogs (source/dialogs) take the concrete section they edit and
    // coms/ must not know them, so nothing dispatches here; it keeps its place in the slot order.
    virtual intptr_t dialogProc(void* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

    const std::string& marker() const { return marker_; }
    int32_t recordSize() const { return recordSize_; }

private:
    bool tookPayload_ = false;
    int32_t recordSize_;
    std::string marker_;
};

// Little-endian words, as every section stores them.
void appendWord(std::vector<uint8_t>& output, int32_t value);
int32_t readWord(std::span<const uint8_t> input, size_t offset);  // offset + 4 <= input.size()

}  // namespace coms
