// Reading pictures by name, as the show asks for them.
//
// A name ending in ".bmp" (any case) is read and decoded as a bitmap; when that fails, for
// a missing file or an undecodable one, the same name ending in ".jpg" is tried. A ".jpg"
// name is read and decoded as JPEG. Any other name loads nothing. Every read goes through
// the process-wide pack: its entries are searched by the name's last component first
// (without case), and only then is the full path read from disk.
//
// Thread-safe: the pack is read under one lock, so the show's worker may load while the
// render thread does.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "screensaver/loaders/Picture.h"

namespace coms {
class PackFile;
}

namespace screensaver {

// The entry sets the pack it opened (before any scene exists) and clears it (nullptr)
// before destroying it. Without a pack, reads come from disk only.
void setPicturePack(coms::PackFile* pack);

// No picture comes with the problem: the file cannot be read (missing, a dangling link, no
// right to read it), is not of its extension's kind, is damaged, cut short or too large.
// fitWidth x fitHeight: the size the picture is shown within, so that a large JPEG is
// decoded at a reduced scale (0: full scale). The picture may still be larger than that.
PictureResult loadPicture(std::string_view name, uint32_t fitWidth = 0, uint32_t fitHeight = 0);

}  // namespace screensaver
