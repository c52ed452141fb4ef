// The picture play list shared by every scene of the process.
//
// Holds the last play list a scene's init received (paths in block order, empty paths
// skipped) and the picture section's randomizeOrder. Scenes attach when created and detach
// when destroyed; the list is released when the last one goes. Used on the render thread
// only; the show's worker gets copies of the paths it loads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace screensaver {

class SharedPictureList {
public:
    static SharedPictureList& instance();

    // A play list block: each path ended by a zero byte, the whole ended by one more.
    void replace(std::string playList);
    void setRandomizeOrder(bool on) { randomizeOrder_ = on; }

    uint32_t count() const { return static_cast<uint32_t>(paths_.size()); }
    std::string_view path(uint32_t index) const { return paths_[index]; }
    bool randomizeOrder() const { return randomizeOrder_; }

    void attach() { ++scenes_; }
    void detach();

private:
    std::string block_;
    std::vector<std::string_view> paths_;
    bool randomizeOrder_ = false;
    uint32_t scenes_ = 0;
};

}  // namespace screensaver
