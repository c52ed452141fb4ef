/*
 * Builds the view as the inverse of the eye's pose, turned to look down and raised to half the
 * world width, and a frustum to match that height.
 */
#include "screensaver/scene/Camera.h"

#include <cmath>

namespace screensaver {

namespace maths = platform::maths;

Camera makeCamera(float worldWidth, float aspect) {
    Camera camera;
    const maths::Matrix pose = maths::multiply(maths::rotationX(-1.5707964f), maths::translation(0, worldWidth / 2, 0));
    maths::inverse(pose, camera.view);
    // tan(45 degrees) is 1, so the near plane lies 16 away and reaches 16 to each side: at
    // distance worldWidth / 2 the view is worldWidth across.
    const float zNear = static_cast<float>(16.0 / std::tan(3.14159265358979323846 / 4));
    camera.projection = maths::perspectiveOffCenterRH(-16, 16, -16 / aspect, 16 / aspect, zNear, 30 * zNear);
    return camera;
}

}  // namespace screensaver
