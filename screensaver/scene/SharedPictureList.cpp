#include "screensaver/scene/SharedPictureList.h"

namespace screensaver {

SharedPictureList& SharedPictureList::instance() {
    static SharedPictureList list;
    return list;
}

void SharedPictureList::replace(std::string playList) {
    block_ = std::move(playList);
    paths_.clear();
    size_t at = 0;
    // Each path ends at its zero byte; a block without its final zero still ends.
    while (at < block_.size()) {
        size_t end = block_.find('\0', at);
        if (end == std::string::npos) end = block_.size();
        if (end == at) break;  // the empty string that ends the list
        paths_.emplace_back(block_.data() + at, end - at);
        at = end + 1;
    }
}

void SharedPictureList::detach() {
    if (scenes_ > 0 && --scenes_ == 0) {
        block_.clear();
        paths_.clear();
        randomizeOrder_ = false;
    }
}

}  // namespace screensaver
