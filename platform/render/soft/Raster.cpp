#include "platform/render/soft/Raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::render::soft {

namespace {

// The first pixel row or column whose centre is at or after position p (a ceiling the
// compiler can vectorise; positions are clipped well inside the int range).
int firstCentreFrom(float p) {
    const float from = p - 0.5f;
    const int whole = static_cast<int>(from);
    return whole + (static_cast<float>(whole) < from ? 1 : 0);
}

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

// Every attribute's plane at once (the same arithmetic as planeOf, in loops the compiler
// vectorises); with perspective, of attribute / w.
void setPlanes(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, float inverseArea, bool perspective,
               SpanRows& rows) {
    const float qa = perspective ? a.q : 1.0f, qb = perspective ? b.q : 1.0f, qc = perspective ? c.q : 1.0f;
    const float cy = c.y - a.y, by = b.y - a.y, bx = b.x - a.x, cx = c.x - a.x;
    for (int k = 0; k < kAttributes; ++k) {
        const float va = a.attribute[k] * qa;
        const float db = b.attribute[k] * qb - va, dc = c.attribute[k] * qc - va;
        rows.dx[k] = (db * cy - dc * by) * inverseArea;
        rows.dy[k] = (dc * bx - db * cx) * inverseArea;
        rows.origin[k] = va - rows.dx[k] * a.x - rows.dy[k] * a.y;
    }
    if (perspective) {
        const Plane q = planeOf(a, b, c, a.q, b.q, c.q, inverseArea);
        rows.qOrigin = q.origin;
        rows.qDx = q.dx;
        rows.qDy = q.dy;
    }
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

    SpanRows rows;
    rows.width = band.width;
    setPlanes(a, b, c, inverseArea, !affine, rows);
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
    // Rows top <= y < to bounded by the long edge and one short one, four at a time.
    const auto addRows = [&](const Edge& shortEdge, int from, int to) {
        const Edge& left = longOnLeft ? longEdge : shortEdge;
        const Edge& right = longOnLeft ? shortEdge : longEdge;
        for (int y = from; y < to; y += 4) {
            float centre[4];
            int x0[4], x1[4];
            for (int k = 0; k < 4; ++k) {
                centre[k] = static_cast<float>(y + k) + 0.5f;
                x0[k] = std::max(0, firstCentreFrom(left.xAt(centre[k])));
                x1[k] = std::min(band.width, firstCentreFrom(right.xAt(centre[k])));
            }
            for (int k = 0; k < 4 && y + k < to; ++k) {
                if (x0[k] >= x1[k]) continue;
                const int i = rows.count++;
                rows.pixels[i] = band.pixels + static_cast<ptrdiff_t>(y + k) * band.pitch;
                rows.x0[i] = x0[k];
                rows.x1[i] = x1[k];
                rows.centre[i] = centre[k];
                if (rows.count == SpanRows::kMaxRows) {
                    kernel(state, rows);
                    rows.count = 0;
                }
            }
        }
    };
    // Centres above the middle vertex take the upper short edge.
    const int middle = std::clamp(firstCentreFrom(v[1]->y), top, std::max(top, bottom));
    addRows(upper, top, middle);
    addRows(lower, middle, bottom);
    if (rows.count > 0) kernel(state, rows);
}

}  // namespace platform::render::soft
