#include "screensaver/water/WaterSurface.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coms/random/random.h"

namespace screensaver {

using platform::maths::Vector3;

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The calm surface's normal, built as the step builds it, so calm cells land exactly on
// their rest positions.
Vector3 calmNormal() { return platform::maths::normalize({0, 0.99f, 0}); }

}  // namespace

void WaterSurface::init(int32_t width, int32_t height, int32_t waterSize, int32_t randomColor, int32_t waterRipple) {
    screenWidth = width;
    screenHeight = height;
    const long double exact = static_cast<long double>(waterSize) * height / width;
    columns = waterSize + 3;
    rows = static_cast<int32_t>(exact) + 3;
    phase = 1;
    colorMode = randomColor;
    rippleOn = waterRipple;
    columnOffset = 1.0f;
    const float d = static_cast<float>(exact);
    rowOffset = (static_cast<float>(rows) - d - 1.0f) * 0.5f;
    worldWidth = static_cast<float>(columns - 1) - 2.0f;
    worldHeight = static_cast<float>(rows - 1) - 2.0f * rowOffset;
    cellCount = rows * columns;
    indexCount = 6 * cellCount;
    tintA = Tint{1, 1, 1, 1};
    tintB = Tint{0, 1, 1, 1};
    refraction = makeRefractionTable();

    heightCells.assign(cellCount, HeightCell{});
    colorCells.assign(cellCount, ColorCell{packColor(1.0f), 1, 1.0f});
    workVertices.resize(cellCount);
    drawVertices.assign(cellCount, platform::render::Vertex{});
    indices.assign(2 * static_cast<size_t>(indexCount), 0);
    cornerAlphas.assign(2 * static_cast<size_t>(columns), 0);
    rowScratch.assign(static_cast<size_t>(columns) * 10 + 512, 0.0f);

    const Vector3 up = calmNormal();
    const Vector3 eyePoint = eye();
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t k = 0; k < columns; ++k) {
            const float x = static_cast<float>(k) - static_cast<float>(columns - 1) / 2;
            const float z = static_cast<float>(r) - static_cast<float>(rows - 1) / 2;
            const int32_t i = cellIndex(r, k);
            workVertices[i] = {x, 0, z, 0, 1, 0, kOpaqueWhite, 0, 0};
            const bool interior = r >= 1 && r <= rows - 2 && k >= 1 && k <= columns - 2;
            if (interior) refractionDisplacement(x, 0, z, up, eyePoint, heightCells[i].restDx, heightCells[i].restDz);
        }
}

// The direction to the eye and the normal select a table entry, which gives a direction t; the
// result is the x and z part of d * t. init takes the rest displacement from here but moveHeights
// takes the current one from refractRow, so a change to one formula must be made in both or calm
// water shifts.
void WaterSurface::refractionDisplacement(float x, float h, float z, const Vector3& n, const Vector3& eyePoint,
                                          float& dx, float& dz) const {
    const Vector3 e = platform::maths::normalize({eyePoint.x - x, eyePoint.y - h, eyePoint.z - z});
    // Truncates, so a cosine of 0.5 gives entry 127; a normal facing away from the eye gives a
    // negative product and uses entry 0.
    const int m = std::clamp(static_cast<int>(255.0f * platform::maths::dot(e, n)), 0, 255);
    const RefractionEntry& entry = refraction[m];
    const float tx = entry.ratio * (e.x + entry.bend * n.x);
    const float ty = entry.ratio * (e.y + entry.bend * n.y);
    const float tz = entry.ratio * (e.z + entry.bend * n.z);
    const float q = 2.0f * (tx * x + (h - 2000.0f) * ty + tz * z);
    // The positive root of d * d + q * d = kDepthTerm. As kDepthTerm is above zero the square
    // root's argument is too, whatever q is; q = 0 gives d of about 223.6.
    const float d = (std::sqrt(q * q + 4.0f * kDepthTerm) - q) / 2.0f;
    dx = d * tx;
    dz = d * tz;
}

// Picks a cell at least 7 away from each border, which takes more than 14 rows and columns: with
// 43 columns and random values of 0 ... 32767 the column is 7 ... 35.
void WaterSurface::drop() {
    const int32_t column = 7 + (coms::nextRandom() * (columns - 14)) / 32768;
    const int32_t row = 7 + (coms::nextRandom() * (rows - 14)) / 32768;
    const int32_t i = cellIndex(row, column);
    // The seed is the level the current phase moves towards. It is set even with ripples off,
    // because the wipe depends on it.
    colorCells[i].level = phase == 1 ? 0.0f : 1.0f;
    if (!rippleOn) return;
    // For random values up to 32767 the push is 0.05 ... 0.15. The direct neighbours get half and
    // the diagonal ones a quarter, so the nine cells together receive 4 * f.
    const float f = static_cast<float>(coms::nextRandom()) * 3.0517579e-6f + 0.05f;
    heightCells[i].velocity -= f;
    for (int32_t n : {i - 1, i + 1, i - columns, i + columns}) heightCells[n].velocity -= f / 2;
    for (int32_t n : {i - columns - 1, i - columns + 1, i + columns - 1, i + columns + 1})
        heightCells[n].velocity -= f / 4;
}

void WaterSurface::tint(Tint& record, float alpha) {
    record.alpha = alpha;
    // All three numbers are drawn even when colorMode 0 discards them, so the shared generator
    // advances equally in both modes.
    float r = static_cast<float>(coms::nextRandom()) / 32768.0f;
    float g = static_cast<float>(coms::nextRandom()) / 32768.0f;
    float b = static_cast<float>(coms::nextRandom()) / 32768.0f;
    if (colorMode == 0) {
        r = g = b = 1.0f;
    } else {
        // Scales the brightest channel to just under 1: 0.5, 0.25, 0.1 becomes about 0.9998,
        // 0.4999, 0.2. The small term also prevents a division by zero when all three are 0.
        const float k = 1.0f / (std::max({r, g, b}) + 0.0001f);
        r *= k;
        g *= k;
        b *= k;
    }
    record.r = r;
    record.g = g;
    record.b = b;
}

// Phase 2 raises levels to 1, which shows tintA; phase 1 lowers them to 0, which shows tintB. Only
// the tint being approached is replaced, so the end the wipe starts from keeps its colour.
void WaterSurface::toggle() {
    if (phase == 1) {
        phase = 2;
        tint(tintA, 1.0f);
    } else {
        phase = 1;
        tint(tintB, 0.0f);
    }
}

// Blends from tintB at level 0 to tintA at level 1; with alphas 0 and 1 a level of 0.25 gives 63.
// The mask wraps instead of saturating, so levels and tint channels must stay within 0 ... 1.
uint32_t WaterSurface::packColor(float level) const {
    const float o = level * 255.0f;
    const float p = 255.0f - o;
    const auto mix = [&](float from, float to) { return static_cast<uint32_t>(p * from + o * to) & 0xFFu; };
    return mix(tintB.alpha, tintA.alpha) << 24 | mix(tintB.r, tintA.r) << 16 | mix(tintB.g, tintA.g) << 8 |
           mix(tintB.b, tintA.b);
}

int32_t WaterSurface::uniformWipeAlpha() const {
    // Without an interior, as before init, cell (1, 1) does not exist.
    if (rows < 3 || columns < 3) return -1;
    const uint32_t alpha = colorCells[cellIndex(1, 1)].color >> 24;
    for (int32_t r = 1; r <= rows - 2; ++r)
        for (int32_t k = 1; k <= columns - 2; ++k)
            if (colorCells[cellIndex(r, k)].color >> 24 != alpha) return -1;
    return static_cast<int32_t>(alpha);
}

// V is 1 for a step of 0.03. The caller passes v already limited, as WaterClock does, since
// nothing here bounds it. Calm water lies still only if eyePoint equals eye(), from which init
// computed the rest displacements.
void WaterSurface::step(const Vector3& eyePoint, float v) {
    const float V = v * 33.333f;
    stepVelocities(V);
    spreadWipe(V);
    moveHeights(eyePoint, V);
}

void WaterSurface::stepVelocities(float V) {
    const float damping = 1.0f - 0.005f * V;
    const float pull = 0.125f * V;
    const int32_t c = columns;
    for (int32_t r = 1; r <= rows - 2; ++r)
        for (int32_t k = 1; k <= columns - 2; ++k) {
            const int32_t i = cellIndex(r, k);
            HeightCell* h = heightCells.data();
            // No height changes during this sweep, so the visiting order does not matter here.
            // Border heights stay 0 and hold the surface down at the rim.
            const float direct = h[i - 1].height + h[i + 1].height + h[i - c].height + h[i + c].height;
            const float diagonal =
                h[i - c - 1].height + h[i - c + 1].height + h[i + c - 1].height + h[i + c + 1].height;
            // The eight weights add up to 1, so a level area feels no pull. At V = 1 a lone cell
            // of height 1 among zeros gains a velocity of -0.125.
            h[i].velocity = damping * h[i].velocity + (0.15f * direct + 0.1f * diagonal - h[i].height) * pull;
        }
}

// Each active cell draws its eight neighbours towards its own level, in place, so cells later in
// the sweep already see the change. Cells of mark 1 spread in phase 1 and cells of mark 2 in phase
// 2; a finished cell takes the other mark and rests until the phase turns.
void WaterSurface::spreadWipe(float V) {
    const float directRate = 0.05f * V;
    const float diagonalRate = 0.7f * 0.05f * V;
    const float floorTerm = 0.003f * V;
    const int32_t c = columns;
    // Up-left, up-right, down-left, down-right, left, right, up, down.
    const int32_t offsets[8] = {-c - 1, -c + 1, c - 1, c + 1, -1, 1, -c, c};
    const float rates[8] = {diagonalRate, diagonalRate, diagonalRate, diagonalRate,
                            directRate,   directRate,   directRate,   directRate};
    ColorCell* cells = colorCells.data();
    for (int32_t r = 1; r <= rows - 2; ++r)
        for (int32_t k = 1; k <= columns - 2; ++k) {
            ColorCell& cell = cells[cellIndex(r, k)];
            const float u = cell.level;
            int snapped = 0;
            if (phase == 1) {
                // Passes over cells that are finished or that the wipe has not yet reached; they
                // keep their colour.
                if (cell.mark != 1 || u > 0.997f) continue;
                // At V = 1 a seed of level 0 gives t = 0.053: a direct neighbour at 1 drops to
                // 0.95, a diagonal one to 0.965, and one already below 0.053 snaps to 0. Without
                // the snap the levels would only creep towards 0.
                const float t = (1.0f - u) * directRate + floorTerm;
                for (int n = 0; n < 8; ++n) {
                    ColorCell& other = (&cell)[offsets[n]];
                    if (t > other.level) {
                        other.level = 0.0f;
                        ++snapped;
                    } else if (other.level > u) {
                        other.level += (u - other.level) * rates[n];
                    }
                }
                // With all eight neighbours at 0 the cell has nothing left to spread. This visit
                // still goes on to store its colour.
                if (snapped == 8) cell.mark = 2;
            } else {
                if (cell.mark != 2 || u < 0.003000021f) continue;
                // The mirror image of phase 1: at V = 1 and u = 1, neighbours above 0.947 snap to
                // 1 and lower ones rise.
                const float t = 1.0f - (u * directRate + floorTerm);
                for (int n = 0; n < 8; ++n) {
                    ColorCell& other = (&cell)[offsets[n]];
                    if (t < other.level) {
                        other.level = 1.0f;
                        ++snapped;
                    } else if (other.level < u) {
                        other.level += (u - other.level) * rates[n];
                    }
                }
                if (snapped == 8) cell.mark = 1;
            }
            cell.color = packColor(u);
        }
}

namespace {

// The refraction of one row of cells, four at a time where SSE2 is there; the same
// arithmetic as refractionDisplacement, operation for operation, so results are identical.
struct RowInput {
    const WaterSurface& surface;
    // The first four are indexed by cell, bend and ratio by the cosine entry 0 ... 255.
    const float *x, *height, *sx, *sz, *bend, *ratio;
    float z;
    Vector3 eye;
};
struct RowOutput {
    float *dx, *dz, *nx, *ny, *nz;
};

// The fixed 0.99 keeps the normal's length above zero; with both slopes 0 it equals calmNormal, so
// the displacement matches the one init stored.
void refractCell(const RowInput& in, const RowOutput& out, int32_t k) {
    const Vector3 n = platform::maths::normalize({in.sx[k], 0.99f, in.sz[k]});
    in.surface.refractionDisplacement(in.x[k], in.height[k], in.z, n, in.eye, out.dx[k], out.dz[k]);
    out.nx[k] = n.x;
    out.ny[k] = n.y;
    out.nz[k] = n.z;
}

// Cells left over from the groups of four go through refractCell: 41 cells make ten groups and one
// single cell.
void refractRow(const RowInput& in, const RowOutput& out, int32_t count) {
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f), ny0 = _mm_set1_ps(0.99f), ny2 = _mm_set1_ps(0.99f * 0.99f);
    const __m128 ex = _mm_set1_ps(in.eye.x), ey = _mm_set1_ps(in.eye.y), ez = _mm_set1_ps(in.eye.z - in.z);
    const __m128 z = _mm_set1_ps(in.z), two = _mm_set1_ps(2.0f), deep = _mm_set1_ps(2000.0f);
    const __m128 depth = _mm_set1_ps(4.0f * WaterSurface::kDepthTerm), scale = _mm_set1_ps(255.0f);
    for (; k + 4 <= count; k += 4) {
        // Unaligned loads, because the rows begin one float past a multiple of the column count.
        const __m128 sx = _mm_loadu_ps(in.sx + k), sz = _mm_loadu_ps(in.sz + k);
        const __m128 nk =
            _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, sx), ny2), _mm_mul_ps(sz, sz))));
        const __m128 n0 = _mm_mul_ps(sx, nk), n1 = _mm_mul_ps(ny0, nk), n2 = _mm_mul_ps(sz, nk);
        const __m128 x = _mm_loadu_ps(in.x + k), h = _mm_loadu_ps(in.height + k);
        const __m128 e0 = _mm_sub_ps(ex, x), e1 = _mm_sub_ps(ey, h), e2 = ez;
        const __m128 ek = _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e0, e0), _mm_mul_ps(e1, e1)),
                                                                 _mm_mul_ps(e2, e2))));
        const __m128 u0 = _mm_mul_ps(e0, ek), u1 = _mm_mul_ps(e1, ek), u2 = _mm_mul_ps(e2, ek);
        const __m128 cosine = _mm_add_ps(_mm_add_ps(_mm_mul_ps(u0, n0), _mm_mul_ps(u1, n1)), _mm_mul_ps(u2, n2));
        alignas(16) int32_t m[4];
        // Clamps before truncating, whereas the scalar code truncates first; the resulting index
        // is the same.
        _mm_store_si128(reinterpret_cast<__m128i*>(m),
                        _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(scale, cosine), _mm_setzero_ps()), scale)));
        const __m128 bend = _mm_setr_ps(in.bend[m[0]], in.bend[m[1]], in.bend[m[2]], in.bend[m[3]]);
        const __m128 ratio = _mm_setr_ps(in.ratio[m[0]], in.ratio[m[1]], in.ratio[m[2]], in.ratio[m[3]]);
        const __m128 tx = _mm_mul_ps(ratio, _mm_add_ps(u0, _mm_mul_ps(bend, n0)));
        const __m128 ty = _mm_mul_ps(ratio, _mm_add_ps(u1, _mm_mul_ps(bend, n1)));
        const __m128 tz = _mm_mul_ps(ratio, _mm_add_ps(u2, _mm_mul_ps(bend, n2)));
        // The sums are grouped as the scalar expression evaluates them; another grouping could
        // round differently.
        const __m128 q = _mm_mul_ps(two, _mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, x), _mm_mul_ps(_mm_sub_ps(h, deep), ty)),
                                                    _mm_mul_ps(tz, z)));
        const __m128 d = _mm_div_ps(_mm_sub_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(q, q), depth)), q), two);
        _mm_storeu_ps(out.dx + k, _mm_mul_ps(d, tx));
        _mm_storeu_ps(out.dz + k, _mm_mul_ps(d, tz));
        _mm_storeu_ps(out.nx + k, n0);
        _mm_storeu_ps(out.ny + k, n1);
        _mm_storeu_ps(out.nz + k, n2);
    }
#endif
    for (; k < count; ++k) refractCell(in, out, k);
}

}  // namespace

// Row by row: heights first, the normals from the neighbours as the sweep has left them
// (rows above and the cell to the left already moved, the rest not yet), then the
// refraction of the whole row in one independent pass.
void WaterSurface::moveHeights(const Vector3& eyePoint, float V) {
    const int32_t c = columns;
    HeightCell* h = heightCells.data();
    float* scratch = rowScratch.data();
    float* oldRow = scratch;
    float* xs = scratch + c;
    float* hs = scratch + 2 * c;
    float* sx = scratch + 3 * c;
    float* sz = scratch + 4 * c;
    float* dx = scratch + 5 * c;
    float* dz = scratch + 6 * c;
    float* nx = scratch + 7 * c;
    float* ny = scratch + 8 * c;
    float* nz = scratch + 9 * c;
    float* bends = scratch + 10 * c;
    float* ratios = bends + 256;
    // Splits the table's entries into two flat arrays, the form refractRow looks them up in.
    for (int i = 0; i < 256; ++i) {
        bends[i] = refraction[i].bend;
        ratios[i] = refraction[i].ratio;
    }
    const float halfWidth = static_cast<float>(columns - 1) / 2;
    for (int32_t k = 0; k < c; ++k) xs[k] = static_cast<float>(k) - halfWidth;
    for (int32_t r = 1; r <= rows - 2; ++r) {
        const int32_t rowStart = cellIndex(r, 0);
        for (int32_t k = 0; k < c; ++k) oldRow[k] = h[rowStart + k].height;
        for (int32_t k = 1; k <= c - 2; ++k) {
            const int32_t i = rowStart + k;
            h[i].height += V * h[i].velocity;
            hs[k] = h[i].height;
            // Right three cells minus left three, not divided by their spacing: a plane rising
            // 0.01 per column gives 0.06.
            sx[k] = (h[i - c + 1].height + oldRow[k + 1] + h[i + c + 1].height) -
                    (h[i - c - 1].height + h[i - 1].height + h[i + c - 1].height);
            sz[k] = (h[i + c - 1].height + h[i + c].height + h[i + c + 1].height) -
                    (h[i - c - 1].height + h[i - c].height + h[i - c + 1].height);
        }
        const float z = static_cast<float>(r) - static_cast<float>(rows - 1) / 2;
        // The + 1 skips the border column, so refractRow's cell 0 is column 1 and c - 2 cells
        // cover the interior.
        refractRow({*this, xs + 1, hs + 1, sx + 1, sz + 1, bends, ratios, z, eyePoint},
                   {dx + 1, dz + 1, nx + 1, ny + 1, nz + 1}, c - 2);
        // The outermost interior rows and columns are the screen's edges: they move only along
        // them, so the waves never pull the picture in from the rim.
        const bool edgeRow = r == 1 || r == rows - 2;
        for (int32_t k = 1; k <= c - 2; ++k) {
            const int32_t i = rowStart + k;
            const bool edgeColumn = k == 1 || k == c - 2;
            // When calm the two displacements cancel and the vertex sits at xs[k]; a dx larger by
            // 0.2 moves it 0.2 to the left.
            workVertices[i] = {edgeColumn ? xs[k] : xs[k] + (h[i].restDx - dx[k]),
                               hs[k],
                               edgeRow ? z : z + (h[i].restDz - dz[k]),
                               nx[k],
                               ny[k],
                               nz[k],
                               kOpaqueWhite,
                               0,
                               0};
        }
    }
}

}  // namespace screensaver
