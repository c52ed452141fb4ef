// Refraction through the water surface, tabulated by the cosine between eye and normal.
//
// Entry i (mu = i / 256, eta = 1 / 1.333): with E the unit vector to the eye and N the unit
// normal, ratio * (E + bend * N) is the refracted direction of the incident ray -E.
#pragma once

#include <array>

namespace screensaver {

struct RefractionEntry {
    float bend = 0;
    float ratio = 0;
};

using RefractionTable = std::array<RefractionEntry, 256>;

RefractionTable makeRefractionTable();

}  // namespace screensaver
