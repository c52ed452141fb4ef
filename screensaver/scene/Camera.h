// The camera that makes the calm water fill the screen exactly: the eye above the grid's
// centre at half the world width, looking straight down (world x to the right, world z
// down the screen), a 90-degree off-centre frustum shaped like the screen.
#pragma once

#include "platform/maths/Matrix.h"

namespace screensaver {

struct Camera {
    platform::maths::Matrix world, view, projection;
};

Camera makeCamera(float worldWidth, float aspect);

}  // namespace screensaver
