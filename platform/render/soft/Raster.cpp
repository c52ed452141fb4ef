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

// Four rows' firstCentreFrom at once (the same arithmetic; a true comparison is -1).
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int __attribute__((vector_size(16)));
Ints4 firstCentresFrom(Floats4 p) {
    const Floats4 from = p - 0.5f;
    const Ints4 whole = __builtin_convertvector(from, Ints4);
    return whole - (__builtin_convertvector(whole, Floats4) < from);
}

// An edge from its upper end (the lower y, then the lower x) down.
struct Edge {
    float x0, y0, slope;
    Edge() = default;
    Edge(const ScreenVertex& from, const ScreenVertex& to)
        : x0(from.x), y0(from.y), slope(to.y > from.y ? (to.x - from.x) / (to.y - from.y) : 0.0f) {}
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

// The planes of attributes first <= k < last (the same arithmetic as planeOf, in a loop the
// compiler vectorises); with perspective, of attribute / w.
template <int first, int last>
void setAttributePlanes(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, float inverseArea,
                        bool perspective, SpanPlanes& planes) {
    const float qa = perspective ? a.q : 1.0f, qb = perspective ? b.q : 1.0f, qc = perspective ? c.q : 1.0f;
    const float cy = c.y - a.y, by = b.y - a.y, bx = b.x - a.x, cx = c.x - a.x;
    for (int k = first; k < last; ++k) {
        const float va = a.attribute[k] * qa;
        const float db = b.attribute[k] * qb - va, dc = c.attribute[k] * qc - va;
        planes.dx[k] = (db * cy - dc * by) * inverseArea;
        planes.dy[k] = (dc * bx - db * cx) * inverseArea;
        planes.origin[k] = va - planes.dx[k] * a.x - planes.dy[k] * a.y;
    }
}

// Every attribute's plane; with perspective, of attribute / w. Unlit corners' specular
// planes are zero, which the arithmetic would give too.
void setPlanes(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, float inverseArea, bool perspective,
               bool specular, SpanPlanes& planes) {
    setAttributePlanes<0, kSpecular0>(a, b, c, inverseArea, perspective, planes);
    if (specular) {
        setAttributePlanes<kSpecular0, kAttributes>(a, b, c, inverseArea, perspective, planes);
    } else {
        std::fill(planes.origin + kSpecular0, planes.origin + kAttributes, 0.0f);
        std::fill(planes.dx + kSpecular0, planes.dx + kAttributes, 0.0f);
        std::fill(planes.dy + kSpecular0, planes.dy + kAttributes, 0.0f);
    }
    if (perspective) {
        const Plane q = planeOf(a, b, c, a.q, b.q, c.q, inverseArea);
        planes.qOrigin = q.origin;
        planes.qDx = q.dx;
        planes.qDy = q.dy;
    } else {
        planes.qOrigin = 1;
        planes.qDx = planes.qDy = 0;
    }
}

// Whether stage 0 minifies: more than one texel per pixel along x or y (u and v are in
// 1/256 texels).
bool minifies(const Plane& u, const Plane& v) {
    constexpr float texel = 1.0f / 256.0f;
    const float alongX = (u.dx * texel) * (u.dx * texel) + (v.dx * texel) * (v.dx * texel);
    const float alongY = (u.dy * texel) * (u.dy * texel) + (v.dy * texel) * (v.dy * texel);
    return std::max(alongX, alongY) > 1.0f;
}

// Rows a triangle's spans are found for at once.
constexpr int kWalkRows = 8, kMaxTriangles = 2 * kMaxStripCells;
static_assert(kWalkRows % 4 == 0);

// One triangle made ready: its planes (in the rows given), what picks its kernel, and its
// row walk within a band, rows top <= y < bottom.
struct Walk {
    Edge longEdge, upper, lower;
    bool longOnLeft;  // the middle vertex is right of the long edge, which bounds rows on the left
    int top, middle, bottom, width;
    bool affine, linear, specular;

    // Rows y0 <= y < y0 + kWalkRows: row y's pixels are x0 <= x < x1 (empty when x0 >= x1,
    // as outside the triangle's rows), four rows at a time. Centres above the middle vertex
    // take the upper short edge.
    void spans(int y0, int triangle, int (*x0)[kMaxTriangles], int (*x1)[kMaxTriangles]) const {
        for (int r = 0; r < kWalkRows; r += 4) {
            const Ints4 y = y0 + r + Ints4{0, 1, 2, 3};
            const Ints4 aboveMiddle = y < middle;
            const Floats4 shortX0 = aboveMiddle ? upper.x0 : lower.x0;
            const Floats4 shortY0 = aboveMiddle ? upper.y0 : lower.y0;
            const Floats4 shortSlope = aboveMiddle ? upper.slope : lower.slope;
            const Floats4 centre = __builtin_convertvector(y, Floats4) + 0.5f;
            const Floats4 shortX = shortX0 + (centre - shortY0) * shortSlope;
            const Floats4 longX = longEdge.x0 + (centre - longEdge.y0) * longEdge.slope;
            const Ints4 from = firstCentresFrom(longOnLeft ? longX : shortX);
            const Ints4 to = firstCentresFrom(longOnLeft ? shortX : longX);
            const Ints4 inside = (y >= top) & (y < bottom);
            const Ints4 left = inside ? (from > 0 ? from : 0) : 0, right = inside ? (to < width ? to : width) : 0;
            for (int i = 0; i < 4; ++i) {
                x0[r + i][triangle] = left[i];
                x1[r + i][triangle] = right[i];
            }
        }
    }
};

// Whether every pixel of an affine triangle samples inside the rectangle: its corners are,
// by a margin of a texel and a pixel's step each way. A pixel centre inside the triangle
// interpolates its corners; the planes' rounding, and a centre the edges' rounding lets in
// just outside, stray by far less than that.
bool insideCoverage(const TexCoordRect& r, const SpanPlanes& planes, const ScreenVertex& a, const ScreenVertex& b,
                    const ScreenVertex& c) {
    const float marginU = 256.0f + std::fabs(planes.dx[kU]) + std::fabs(planes.dy[kU]);
    const float marginV = 256.0f + std::fabs(planes.dx[kV]) + std::fabs(planes.dy[kV]);
    const auto inside = [&](const ScreenVertex& p) {
        const float u = p.attribute[kU], v = p.attribute[kV];
        return u >= r.u0 + marginU && u < r.u1 - marginU && v >= r.v0 + marginV && v < r.v1 - marginV;
    };
    return inside(a) && inside(b) && inside(c);
}

// Top to bottom (then left to right).
void sortDown(const ScreenVertex*& v0, const ScreenVertex*& v1, const ScreenVertex*& v2) {
    if (above(v1, v0)) std::swap(v0, v1);
    if (above(v2, v1)) std::swap(v1, v2);
    if (above(v1, v0)) std::swap(v0, v1);
}

// False when the triangle has no area (nothing to draw).
bool prepare(const ShadeState& state, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
             const BandRect& band, SpanPlanes& planes, Walk& walk) {
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0 || !std::isfinite(area)) return false;
    const float inverseArea = 1.0f / area;
    walk.affine = a.q == b.q && b.q == c.q;
    const auto lit = [](const ScreenVertex& p) {
        return p.attribute[kSpecular0] != 0 || p.attribute[kSpecular1] != 0 || p.attribute[kSpecular2] != 0;
    };
    walk.specular = lit(a) || lit(b) || lit(c);
    setPlanes(a, b, c, inverseArea, !walk.affine, walk.specular, planes);
    walk.linear = state.magFilter == TextureFilter::Linear;
    if (state.texels != nullptr && state.minFilter != state.magFilter) {
        // The filter is chosen per triangle, from its (affine) texture scale.
        const Plane u = planeOf(a, b, c, a.attribute[kU], b.attribute[kU], c.attribute[kU], inverseArea);
        const Plane v = planeOf(a, b, c, a.attribute[kV], b.attribute[kV], c.attribute[kV], inverseArea);
        walk.linear = (minifies(u, v) ? state.minFilter : state.magFilter) == TextureFilter::Linear;
    }
    planes.insideCoverage = state.coverage && walk.affine && insideCoverage(state.coverageRect, planes, a, b, c);

    const ScreenVertex *v0 = &a, *v1 = &b, *v2 = &c;
    sortDown(v0, v1, v2);
    walk.longEdge = Edge(*v0, *v2);
    walk.upper = Edge(*v0, *v1);
    walk.lower = Edge(*v1, *v2);
    walk.longOnLeft = (v1->x - v0->x) * (v2->y - v0->y) - (v2->x - v0->x) * (v1->y - v0->y) > 0;
    walk.top = std::max(band.top, firstCentreFrom(v0->y));
    walk.bottom = std::max(walk.top, std::min(band.bottom, firstCentreFrom(v2->y)));
    walk.middle = std::clamp(firstCentreFrom(v1->y), walk.top, walk.bottom);
    walk.width = band.width;
    return true;
}

// Collects runs for one kernel, handing them over in batches; a span that starts where the
// last run of its row ends continues that run.
struct RowSink {
    const ShadeState& state;
    SpanKernel kernel;
    const BandRect& band;
    SpanRows& rows;
    // The counts and the last run's row and end, kept here (not in rows, which every store
    // below could change as far as the compiler knows).
    int runs = 0, segments = 0;
    int lastY = -1, lastEnd = -1;

    void add(int y, int x0, int x1, int plane) {
        if (y == lastY && x0 == lastEnd && runs > 0 && segments < SpanRows::kMaxSegments) {
            ++rows.segments[runs - 1];
        } else {
            if (runs == SpanRows::kMaxRuns || segments == SpanRows::kMaxSegments) flush();
            rows.pixels[runs] = band.pixels + static_cast<ptrdiff_t>(y) * band.pitch;
            rows.x0[runs] = x0;
            rows.first[runs] = segments;
            rows.segments[runs] = 1;
            rows.centre[runs] = static_cast<float>(y) + 0.5f;
            ++runs;
            lastY = y;
        }
        rows.x1[runs - 1] = lastEnd = x1;
        rows.start[segments] = x0;
        rows.plane[segments] = static_cast<uint16_t>(plane);
        ++segments;
    }
    void flush() {
        rows.count = runs;
        rows.segmentCount = segments;
        if (runs > 0) kernel(state, rows);
        runs = segments = 0;
    }
};

// A cell's triangles drawn by one kernel: one (named twice), or two that meet on each row
// they share, the one left of their shared edge first.
struct Piece {
    int triangle[2];
    int count;
    int top, bottom;  // the rows of either
};

// Whether a cell's first triangle lies left of the edge it shares with the second (its corner
// off that edge is left of the edge's line), so that on every row they both cover, its pixels
// come first. False also when they share no edge: the order then only joins fewer runs.
bool firstLeftOfSharedEdge(const Cell& cell) {
    const ScreenVertex* const* t = cell.triangle[0];
    const auto shared = [&](const ScreenVertex* v) {
        return v == cell.triangle[1][0] || v == cell.triangle[1][1] || v == cell.triangle[1][2];
    };
    for (int off = 0; off < 3; ++off) {
        const ScreenVertex *p = t[off], *upper = t[(off + 1) % 3], *lower = t[(off + 2) % 3];
        if (shared(p) || !shared(upper) || !shared(lower)) continue;
        if (above(lower, upper)) std::swap(upper, lower);
        return (lower->x - upper->x) * (p->y - upper->y) - (lower->y - upper->y) * (p->x - upper->x) > 0;
    }
    return false;
}

// The kernel family a triangle needs: affine by filter, or with perspective by filter.
int keyOf(const Walk& walk) { return (walk.affine ? 0 : 2) + (walk.linear ? 1 : 0); }

// Pieces of one kernel family, every row once from the top, left to right along each row.
void drawPieces(const ShadeState& state, const Walk* walks, const SpanPlanes* planes, const Piece* pieces, int count,
                const BandRect& band) {
    const Walk& head = walks[pieces[0].triangle[0]];
    bool specular = false;
    int top = band.bottom, bottom = band.top;
    for (int p = 0; p < count; ++p) {
        for (int t = 0; t < pieces[p].count; ++t) specular = specular || walks[pieces[p].triangle[t]].specular;
        top = std::min(top, pieces[p].top);
        bottom = std::max(bottom, pieces[p].bottom);
    }
    SpanRows rows;
    rows.planes = planes;
    rows.width = band.width;
    // A specular kernel draws a triangle without specular as the other kernel would.
    RowSink sink{state, head.affine ? state.affine[head.linear][specular] : state.perspective[head.linear], band, rows};
    int x0[kWalkRows][kMaxTriangles], x1[kWalkRows][kMaxTriangles];
    for (int y0 = top; y0 < bottom; y0 += kWalkRows) {
        // Only the pieces on these rows (a grid row's cells are offset up and down).
        for (int p = 0; p < count; ++p)
            if (pieces[p].top < y0 + kWalkRows && pieces[p].bottom > y0)
                for (int t = 0; t < pieces[p].count; ++t) {
                    const int triangle = pieces[p].triangle[t];
                    walks[triangle].spans(y0, triangle, x0, x1);
                }
        for (int r = 0; r < kWalkRows && y0 + r < bottom; ++r)
            for (int p = 0; p < count; ++p) {
                const Piece& piece = pieces[p];
                if (y0 + r < piece.top || y0 + r >= piece.bottom) continue;
                const int left = piece.triangle[0], right = piece.triangle[1];
                if (x0[r][left] < x1[r][left]) sink.add(y0 + r, x0[r][left], x1[r][left], left);
                if (piece.count == 2 && x0[r][right] < x1[r][right]) sink.add(y0 + r, x0[r][right], x1[r][right], right);
            }
    }
    sink.flush();
}

}  // namespace

RowRange rowsOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return {firstCentreFrom(std::min({a.y, b.y, c.y})), firstCentreFrom(std::max({a.y, b.y, c.y}))};
}

void rasteriseStrip(const ShadeState& state, const Cell* cells, int count, const BandRect& band) {
    SpanPlanes planes[kMaxTriangles];
    Walk walks[kMaxTriangles];
    Piece pieces[kMaxTriangles];
    int keys[kMaxTriangles];
    int pieceCount = 0;
    count = std::min(count, kMaxStripCells);
    for (int c = 0; c < count; ++c) {
        bool drawn[2] = {false, false};
        for (int t = 0; t < cells[c].triangles; ++t) {
            const ScreenVertex* const* v = cells[c].triangle[t];
            drawn[t] = prepare(state, *v[0], *v[1], *v[2], band, planes[2 * c + t], walks[2 * c + t]);
        }
        // Together only where one kernel draws both.
        if (drawn[0] && drawn[1] && keyOf(walks[2 * c]) == keyOf(walks[2 * c + 1])) {
            keys[pieceCount] = keyOf(walks[2 * c]);
            const Walk &a = walks[2 * c], &b = walks[2 * c + 1];
            const int first = firstLeftOfSharedEdge(cells[c]) ? 0 : 1;
            pieces[pieceCount++] = {{2 * c + first, 2 * c + 1 - first}, 2, std::min(a.top, b.top),
                                    std::max(a.bottom, b.bottom)};
            continue;
        }
        for (int t = 0; t < 2; ++t)
            if (drawn[t]) {
                keys[pieceCount] = keyOf(walks[2 * c + t]);
                pieces[pieceCount++] = {{2 * c + t, 2 * c + t}, 1, walks[2 * c + t].top, walks[2 * c + t].bottom};
            }
    }
    for (int p = 0; p < pieceCount;) {
        int end = p + 1;
        while (end < pieceCount && keys[end] == keys[p]) ++end;
        drawPieces(state, walks, planes, pieces + p, end - p, band);
        p = end;
    }
}

}  // namespace platform::render::soft
