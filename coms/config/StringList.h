// An ordered list of path texts as the settings file stores it.
//
// Entries keep the order the user gave them; duplicates are allowed. Each entry holds at most
// kMaxEntryLength bytes (the file format's 260-byte path buffers). The stored block is:
//   0  block length B        4  not interpreted      8  entry count n
//   12 reserved (0)          16 40 bytes not interpreted
//   56 n >= 1: each entry and its zero byte, then one more zero byte; n = 0: nothing.
// Reading is bounded by the bytes given: a block that does not fit is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace coms {

class StringList {
public:
    static constexpr size_t kMaxEntryLength = 259;
    static constexpr size_t kHeaderSize = 56;

    size_t count() const { return entries_.size(); }
    const std::string& entry(size_t i) const { return entries_[i]; }
    const std::vector<std::string>& entries() const { return entries_; }

    // Whether append takes the text: at most kMaxEntryLength bytes and no zero byte.
    static bool fits(std::string_view path);
    // False (and nothing added) when the text does not fit.
    bool append(std::string_view path);
    void remove(size_t i);
    void clear() { entries_.clear(); }
    // Moves entry `from` to position `to`; the entries between shift by one place.
    void move(size_t from, size_t to);
    // Moves the entries marked (one flag per entry) together to the front or to the end; the
    // marked and the other entries each keep their order. One pass, whatever is marked.
    void gather(const std::vector<bool>& marked, bool atEnd);

    // The entries in order, each ended by a zero byte, the whole ended by one more zero byte.
    std::string multiString() const;

    // Bytes saveBlock appends.
    size_t blockLength() const;
    void saveBlock(std::vector<uint8_t>& output) const;
    // Reads a block from the start of `input`; returns the block's length, or 0 when the block
    // is damaged (header cut off, an entry without its zero byte inside `input`), in which
    // case the list is left as it was.
    size_t loadBlock(std::span<const uint8_t> input);

private:
    std::vector<std::string> entries_;
};

}  // namespace coms
