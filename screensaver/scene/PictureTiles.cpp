/*
 * Holds one slot's textures and the texels still waiting to become textures. adopt() empties the
 * slot and takes the tiles, uploadSome() turns them into textures in tile order over one or more
 * calls, and build() does both in one go. When the last tile is up, the texel buffer moves to
 * spent_, from where it can be taken for reuse.
 */
#include "screensaver/scene/PictureTiles.h"

namespace screensaver {

// spent_ is left alone, so the buffer of a finished upload can still be taken after the slot is
// emptied.
void PictureTiles::clear() {
    textures_.clear();
    pending_ = {};
    layout_ = {};
    uploadedTiles_ = 0;
    source_.clear();
}

void PictureTiles::build(platform::render::RenderDevice& device, const Picture& picture, float aspect,
                         std::string source) {
    adopt(tilePicture(picture, aspect), std::move(source));
    uploadSome(device, UINT32_MAX);
    spent_ = std::vector<uint32_t>();  // freed now, not when the slot goes in some later frame
}

void PictureTiles::adopt(TiledPicture tiled, std::string source) {
    clear();
    // Tiles without texels leave the slot empty, with no layout and no source.
    if (tiled.texels.empty()) return;
    layout_ = tiled.layout;
    pending_ = std::move(tiled);
    source_ = std::move(source);
    textures_.reserve(layout_.tileCount());
}

void PictureTiles::moveTexturesTo(TexturePool& pool) {
    for (auto& texture : textures_) pool.push_back(std::move(texture));
    clear();
}

bool PictureTiles::uploadSome(platform::render::RenderDevice& device, uint32_t maxTiles, TexturePool* pool) {
    for (uint32_t n = 0; n < maxTiles && !pending_.texels.empty(); ++n) {
        std::unique_ptr<platform::render::Texture> texture;
        // A pooled texture still holds an earlier picture's tile; the upload below replaces it.
        if (pool != nullptr && !pool->empty()) {
            texture = std::move(pool->back());
            pool->pop_back();
        } else {
            texture = device.createTexture(kTileSize, kTileSize);
        }
        // One failed tile gives up the whole slot. The result is true because nothing is left to
        // upload, so a caller must ask empty() to tell failure from success.
        if (!texture || platform::render::failed(texture->upload(pending_.tile(uploadedTiles_)))) {
            clear();
            return true;
        }
        textures_.push_back(std::move(texture));
        // pending_ is emptied only with the last tile, and that is what makes uploaded() true.
        if (++uploadedTiles_ == layout_.tileCount()) {
            spent_ = std::move(pending_.texels);
            pending_ = {};
        }
    }
    return pending_.texels.empty();
}

}  // namespace screensaver
