#include "platform/render/soft/Raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::render::soft {

namespace {

// The first pixel row or column whose centre is at or after position p.
int firstCentreFrom(float p) { return static_cast<int>(std::ceil(p - 0.5f)); }

// An edge from its upper end (the lower y, then the lower x) down.
struct Edge {
    float x0, y0, slope;
    Edge(const ScreenVertex& from, const ScreenVertex& to)
        : x0(from.x), y0(from.y), slope(to.y > from.y ? (to.x - from.x) / (to.y - from.y) : 0.0f) {}
    float xAt(float y) const { return x0 + (y - y0) * slope; }
};

bool above(const ScreenVertex* a, const ScreenVertex* b) { return a->y < b->y || (a->y == b->y && a->x < b->x); }

// a(X, Y) = origin + dx X + dy Y over the screen.
struct Plane {
    float origin, dx, dy;
};

Plane planeOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, float va, float vb, float vc,
              float inverseArea) {
    const float db = vb - va, dc = vc - va;
    Plane p;
    p.dx = (db * (c.y - a.y) - dc * (b.y - a.y)) * inverseArea;
    p.dy = (dc * (b.x - a.x) - db * (c.x - a.x)) * inverseArea;
    p.origin = va - p.dx * a.x - p.dy * a.y;
    return p;
}

// Whether stage 0 minifies: more than one texel per pixel along x or y.
bool minifies(const ShadeState& s, const Plane& u, const Plane& v) {
    const float w = static_cast<float>(s.texWidth), h = static_cast<float>(s.texHeight);
    const float alongX = (u.dx * w) * (u.dx * w) + (v.dx * h) * (v.dx * h);
    const float alongY = (u.dy * w) * (u.dy * w) + (v.dy * h) * (v.dy * h);
    return std::max(alongX, alongY) > 1.0f;
}

}  // namespace

RowRange rowsOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return {firstCentreFrom(std::min({a.y, b.y, c.y})), firstCentreFrom(std::max({a.y, b.y, c.y}))};
}

void rasterise(const ShadeState& state, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
               const BandRect& band) {
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0 || !std::isfinite(area)) return;
    const float inverseArea = 1.0f / area;
    const bool affine = a.q == b.q && b.q == c.q;

    // The slots the kernels read, in order.
    int slots[kAttributes], used = 0;
    for (int k = 0; k < kAttributes; ++k)
        if (!affine || (state.attributes >> k & 1u)) slots[used++] = k;
    SpanRow row;
    Plane planes[kAttributes];
    Plane q{1, 0, 0};
    for (int i = 0; i < used; ++i) {
        const int k = slots[i];
        planes[k] = affine ? planeOf(a, b, c, a.attribute[k], b.attribute[k], c.attribute[k], inverseArea)
                           : planeOf(a, b, c, a.attribute[k] * a.q, b.attribute[k] * b.q, c.attribute[k] * c.q,
                                     inverseArea);
        row.dx[k] = planes[k].dx;
    }
    if (!affine) q = planeOf(a, b, c, a.q, b.q, c.q, inverseArea);
    row.qDx = q.dx;
    bool linear = state.magFilter == TextureFilter::Linear;
    if (state.texels != nullptr && state.minFilter != state.magFilter) {
        // The filter is chosen per triangle, from its (affine) texture scale.
        const Plane u = planeOf(a, b, c, a.attribute[kU], b.attribute[kU], c.attribute[kU], inverseArea);
        const Plane v = planeOf(a, b, c, a.attribute[kV], b.attribute[kV], c.attribute[kV], inverseArea);
        linear = (minifies(state, u, v) ? state.minFilter : state.magFilter) == TextureFilter::Linear;
    }
    const auto lit = [](const ScreenVertex& p) {
        return p.attribute[kSpecular0] != 0 || p.attribute[kSpecular1] != 0 || p.attribute[kSpecular2] != 0;
    };
    const bool specular = lit(a) || lit(b) || lit(c);
    const SpanKernel kernel = affine ? state.affine[linear][specular] : state.perspective[linear];

    const ScreenVertex* v[3] = {&a, &b, &c};
    if (above(v[1], v[0])) std::swap(v[0], v[1]);
    if (above(v[2], v[1])) std::swap(v[1], v[2]);
    if (above(v[1], v[0])) std::swap(v[0], v[1]);
    const Edge longEdge(*v[0], *v[2]), upper(*v[0], *v[1]), lower(*v[1], *v[2]);
    // Whether the middle vertex is right of the long edge, which then bounds the rows on the left.
    const bool longOnLeft = (v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y) > 0;

    const int top = std::max(band.top, firstCentreFrom(v[0]->y));
    const int bottom = std::min(band.bottom, firstCentreFrom(v[2]->y));
    for (int y = top; y < bottom; ++y) {
        const float centre = static_cast<float>(y) + 0.5f;
        const float xLong = longEdge.xAt(centre);
        const float xShort = centre < v[1]->y ? upper.xAt(centre) : lower.xAt(centre);
        row.x0 = std::max(0, firstCentreFrom(longOnLeft ? xLong : xShort));
        row.x1 = std::min(band.width, firstCentreFrom(longOnLeft ? xShort : xLong));
        if (row.x0 >= row.x1) continue;
        for (int i = 0; i < used; ++i) {
            const Plane& p = planes[slots[i]];
            row.at[slots[i]] = p.origin + p.dy * centre + p.dx * 0.5f;
        }
        row.qAt = q.origin + q.dy * centre + q.dx * 0.5f;
        row.pixels = band.pixels + static_cast<ptrdiff_t>(y) * band.pitch;
        kernel(state, row);
    }
}

}  // namespace platform::render::soft
