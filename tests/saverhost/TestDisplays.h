// Displays for the saver's tests to list.
#pragma once

#include <string>

#include "platform/display/DisplayBackend.h"

namespace saverhost_test {

inline platform::DisplayInfo display(std::string name, int x, int width = 640, int height = 480) {
    platform::DisplayInfo info;
    info.name = std::move(name);
    info.x = x;
    info.width = width;
    info.height = height;
    return info;
}

}  // namespace saverhost_test
