/*
 * Keeps an ordered list of texts and turns it into two byte forms: a plain run of zero-ended
 * texts, and the settings block with its 56-byte header. Texts enter through append or loadBlock,
 * which both hold them to kMaxEntryLength, and the reordering methods only move strings about.
 * blockLength and saveBlock must agree byte for byte, because the length is written at the head of
 * the block before the entries.
 */
#include "coms/config/StringList.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "coms/config/configbase.h"

namespace coms {

bool StringList::fits(std::string_view path) {
    return path.size() <= kMaxEntryLength && path.find('\0') == std::string_view::npos;
}

bool StringList::append(std::string_view path) {
    if (!fits(path)) return false;
    entries_.emplace_back(path);
    return true;
}

void StringList::remove(size_t i) { entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(i)); }

void StringList::move(size_t from, size_t to) {
    // Both indices must be below count(). With A B C D, move(1, 3) rotates the last three places
    // left by one and gives A C D B; move(3, 1) rotates them right and gives A D B C. Equal
    // indices change nothing.
    auto first = entries_.begin();
    if (from < to)
        std::rotate(first + static_cast<ptrdiff_t>(from), first + static_cast<ptrdiff_t>(from) + 1,
                    first + static_cast<ptrdiff_t>(to) + 1);
    else if (to < from)
        std::rotate(first + static_cast<ptrdiff_t>(to), first + static_cast<ptrdiff_t>(from),
                    first + static_cast<ptrdiff_t>(from) + 1);
}

void StringList::gather(const std::vector<bool>& marked, bool atEnd) {
    std::vector<std::string> taken, kept;
    // Entries past the end of a short marked count as unmarked. The strings are moved out, so
    // entries_ holds husks until it is reassigned below.
    for (size_t i = 0; i < entries_.size(); ++i)
        (i < marked.size() && marked[i] ? taken : kept).push_back(std::move(entries_[i]));
    std::vector<std::string>& first = atEnd ? kept : taken;
    std::vector<std::string>& second = atEnd ? taken : kept;
    first.insert(first.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
    entries_ = std::move(first);
}

std::string StringList::multiString() const {
    std::string out;
    for (const std::string& e : entries_) {
        out += e;
        out += '\0';
    }
    // An empty list therefore gives a single zero byte.
    out += '\0';
    return out;
}

size_t StringList::blockLength() const {
    if (entries_.empty()) return kHeaderSize;
    // The extra 1 is the closing zero byte. Entries "ab" and "c" take 56 + 1 + 3 + 2 = 62 bytes.
    size_t length = kHeaderSize + 1;
    for (const std::string& e : entries_) length += e.size() + 1;
    return length;
}

void StringList::saveBlock(std::vector<uint8_t>& output) const {
    appendWord(output, static_cast<int32_t>(blockLength()));
    appendWord(output, 0);
    appendWord(output, static_cast<int32_t>(entries_.size()));
    // The three words above fill 12 bytes, so 44 zeros complete the header.
    output.resize(output.size() + kHeaderSize - 12, 0);  // reserved word and bookkeeping: zeros
    if (entries_.empty()) return;
    for (const std::string& e : entries_) {
        output.insert(output.end(), e.begin(), e.end());
        output.push_back(0);
    }
    output.push_back(0);
}

size_t StringList::loadBlock(std::span<const uint8_t> input) {
    if (input.size() < kHeaderSize) return 0;
    std::vector<std::string> read;
    size_t at = kHeaderSize;
    // The count only tells whether texts follow. The stored block length is not consulted either:
    // the length returned comes from walking the entries.
    if (readWord(input, 8) != 0) {
        // Entries run until an empty text; the stored count is not trusted.
        for (;;) {
            // After the last entry at can equal input.size(); that gives no end, and the block is
            // refused.
            const void* end = at < input.size() ? std::memchr(input.data() + at, 0, input.size() - at) : nullptr;
            if (!end) return 0;
            size_t length = static_cast<const uint8_t*>(end) - (input.data() + at);
            if (length == 0) break;
            // Longer than the format's path buffers: no program writes it, and a cut path
            // would name another file, so such an entry is left out.
            if (length <= kMaxEntryLength) read.emplace_back(reinterpret_cast<const char*>(input.data() + at), length);
            at += length + 1;
        }
        at += 1;
    }
    // Replaced only once the whole block has been read, so a refusal leaves the old entries in
    // place.
    entries_ = std::move(read);
    return at;
}

}  // namespace coms
