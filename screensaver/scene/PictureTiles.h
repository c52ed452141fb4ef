// One picture slot on the device: a tiled picture's textures.
//
// Built at once (build) or adopted from the worker's tiles and uploaded a few tiles at a
// time (adopt + uploadSome), so a change never stalls a frame. A slot draws only once
// every tile is on the device; an empty slot draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderDevice.h"
#include "screensaver/loaders/Picture.h"
#include "screensaver/loaders/TilePicture.h"
#include "screensaver/water/TileLayout.h"

namespace screensaver {

class PictureTiles {
public:
    // Replaces the textures with the picture padded to aspect; empty when the picture is or
    // a texture cannot be made.
    void build(platform::render::RenderDevice& device, const Picture& picture, float aspect, std::string source);

    // Takes the worker's tiles; nothing is on the device until uploadSome finishes.
    void adopt(TiledPicture tiled, std::string source);
    using TexturePool = std::vector<std::unique_ptr<platform::render::Texture>>;

    // Uploads up to maxTiles more tiles, into textures from the pool where it has some;
    // true when all are on the device (or the slot failed and became empty).
    bool uploadSome(platform::render::RenderDevice& device, uint32_t maxTiles, TexturePool* pool = nullptr);

    // Gives the textures to the pool for later pictures; the slot is then empty. Textures
    // are all the same size, so a running show needs no new ones and frees none.
    void moveTexturesTo(TexturePool& pool);

    bool uploaded() const { return pending_.texels.empty(); }
    // The texel buffer of a finished upload, for reuse (empty otherwise).
    std::vector<uint32_t> takeSpentTexels() { return std::move(spent_); }
    bool empty() const { return textures_.empty() || !uploaded(); }

    const TileLayout& layout() const { return layout_; }
    platform::render::Texture* texture(uint32_t index) const { return textures_[index].get(); }
    // Where the picture came from: its path, "desktop", or a built-in name.
    const std::string& source() const { return source_; }

private:
    void clear();

    TileLayout layout_;
    std::vector<std::unique_ptr<platform::render::Texture>> textures_;
    TiledPicture pending_;  // texels still to upload
    std::vector<uint32_t> spent_;
    uint32_t uploadedTiles_ = 0;
    std::string source_;
};

}  // namespace screensaver
