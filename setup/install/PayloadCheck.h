// Checking the payload before anything is written: its root must bear the product's title (the
// tree is made as the installation folder), its directory must be whole (every link inside the
// table, no loop, no unsafe name), every file's bytes must lie in the file, and the bytes must
// be those that were built: the pack's SHA-256 over the whole payload, read once. A pack built
// before the digest has none; its files' additive checksums are then all checked up front
// instead (a flipped bit is still caught before any file is written, a swap of two bytes not).
#pragma once

#include <string>

namespace coms {
class PackFile;
}

namespace setup {

// Empty when the open pack may be installed as title; otherwise what is wrong.
std::string payloadProblem(const coms::PackFile& pack, const std::string& title);

// Empty when the payload's bytes are those it was built with (the digest, else every checksum).
std::string payloadIntegrityProblem(const coms::PackFile& pack);

}  // namespace setup
