/*
 * Sorts a frame's clears and triangles into bands of rows, so that each band can be drawn by
 * itself. start empties the lists, bin then takes the entries in drawing order, and strip and
 * bandWork read the result. A bin holds clears and strip ids; strips refer to cells_ and cells to
 * screen_ by index, so those lists only grow until the next start.
 */
#include "platform/render/soft/Binner.h"

#include <algorithm>
#include <climits>

namespace platform::render::soft {

namespace {

// Whether two triangles share an edge: two of their corners.
bool shareEdge(const uint16_t* a, const uint16_t* b) {
    int shared = 0;
    // Corners 0 1 2 and 2 1 3 have 1 and 2 in common and share an edge; the same three corners
    // twice count 3 and do not.
    for (int i = 0; i < 3; ++i) shared += a[i] == b[0] || a[i] == b[1] || a[i] == b[2];
    return shared == 2;
}

}  // namespace

void Binner::start(int bands, int bandRows, const Viewport& viewport) {
    bandRows_ = bandRows;
    viewport_ = viewport;
    screen_.clear();
    strips_.clear();
    cells_.clear();
    bins_.resize(static_cast<size_t>(bands));
    // Clearing keeps each bin's memory for the next frame.
    for (std::vector<uint32_t>& bin : bins_) bin.clear();
}

void Binner::bin(const FrameEntry& entry, const FrameRecord& frame) {
    // A value from 0 up is the clear colour itself; a negative one marks a draw.
    if (entry.clear >= 0) {
        binClear(static_cast<uint32_t>(entry.clear));
        return;
    }
    cull_ = entry.cull;
    // Taken before projectVertices appends to screen_, because the entry's indices count from its
    // own first vertex: with base 100, index 3 is screen_[103].
    const auto base = static_cast<uint32_t>(screen_.size());
    projectVertices(entry, frame);
    const auto unclipped = [&](const uint16_t* index) {
        return inside_[index[0]] && inside_[index[1]] && inside_[index[2]];
    };
    const auto corners = [&](const uint16_t* index) {
        return Corners{base + index[0], base + index[1], base + index[2]};
    };
    const uint16_t* indices = frame.indices.data() + entry.firstIndex;
    const uint32_t triangleCount = entry.triangleCount;
    const uint16_t* lastPair = nullptr;  // the last cell of the open strip, if any
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint16_t* index = indices + 3 * t;
        if (!unclipped(index)) {
            // One corner outside is enough to send the triangle through the clipper, and it ends
            // the open strip.
            const ClipVertex* corner[3] = {&clipped_[index[0]], &clipped_[index[1]], &clipped_[index[2]]};
            addClipped(corner, entry.shade);
            lastPair = nullptr;
            continue;
        }
        // A grid's cell comes as two triangles in a row, and a grid row's cells one after the
        // other, each sharing an edge with the one before.
        const uint16_t* next = index + 3;
        // The count is tested first, so next is not read beyond the entry's last triangle.
        if (t + 1 < triangleCount && shareEdge(index, next) && unclipped(next)) {
            // lastPair + 3 is the second triangle of the previous cell; either of its triangles
            // may border either of this one's.
            const bool continues = lastPair != nullptr &&
                                   (shareEdge(lastPair, index) || shareEdge(lastPair, next) ||
                                    shareEdge(lastPair + 3, index) || shareEdge(lastPair + 3, next));
            // A pair that was culled or off screen leaves no cell to continue, so the next pair
            // must open a new strip.
            lastPair = addPair(corners(index), corners(next), entry.shade, continues) ? index : nullptr;
            ++t;
            continue;
        }
        addTriangle(corners(index), entry.shade);
        lastPair = nullptr;
    }
}

// cells needs room for the whole strip, at most kMaxStripCells. The pointers lead into screen_ and
// hold only until bin or start changes it.
StripCells Binner::strip(uint32_t id, Cell* cells) const {
    const Strip& strip = strips_[id];
    for (uint32_t c = 0; c < strip.cells; ++c) {
        const CellCorners& corners = cells_[strip.firstCell + c];
        cells[c].triangles = corners.triangles;
        for (int t = 0; t < corners.triangles; ++t)
            for (int i = 0; i < 3; ++i) cells[c].triangle[t][i] = &screen_[corners.vertex[t][i]];
    }
    return {strip.shade, static_cast<int>(strip.cells)};
}

uint64_t Binner::bandWork(int band) const {
    uint64_t work = 0;
    // A clear weighs as much as a full strip: a clear and a strip of 3 cells make kMaxStripCells +
    // 3.
    for (const uint32_t entry : entries(band)) work += entry & kClearEntry ? kMaxStripCells : strips_[entry].cells;
    return work;
}

void Binner::binClear(uint32_t colour) {
    for (std::vector<uint32_t>& bin : bins_) bin.push_back(kClearEntry | colour);
}

void Binner::projectVertices(const FrameEntry& entry, const FrameRecord& frame) {
    const uint32_t count = entry.vertexCount;
    if (lit_.size() < count) lit_.resize(count);
    lightVertices(entry.lighting, frame.vertices.data() + entry.firstVertex, count, lit_.data());
    clipped_.resize(count);
    inside_.resize(count);
    const auto base = screen_.size();
    screen_.resize(base + count);
    for (uint32_t i = 0; i < count; ++i) {
        clipped_[i] = clipVertexOf(lit_[i], entry.transform, entry.texelScale);
        inside_[i] = inside(clipped_[i]);
        // Vertices outside are projected too, to keep the indices aligned; triangles using them go
        // by clipped_ instead.
        screen_[base + i] = project(clipped_[i], viewport_);
    }
}

// Culls by the visual winding (y runs down: clockwise on screen has a positive area).
bool Binner::culled(const Corners& t) const {
    if (cull_ == Cull::None) return false;
    const ScreenVertex &a = screen_[t[0]], &b = screen_[t[1]], &c = screen_[t[2]];
    // Twice the signed area: (0,0), (10,0), (0,10) gives 100, clockwise on screen. Zero area
    // passes under either setting.
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    return cull_ == Cull::Clockwise ? area > 0 : area < 0;
}

void Binner::addTriangle(const Corners& triangle, uint32_t shade) {
    if (culled(triangle)) return;
    CellCorners cell;
    std::copy(triangle.begin(), triangle.end(), cell.vertex[0]);
    addCell(cell, shade, false);
}

// True when drawn as a cell (which a next cell may then continue).
bool Binner::addPair(const Corners& first, const Corners& second, uint32_t shade, bool continues) {
    // Each triangle is then tested again alone, so the visible one of a folded pair is still
    // drawn.
    if (culled(first) || culled(second)) {
        addTriangle(first, shade);
        addTriangle(second, shade);
        return false;
    }
    CellCorners cell;
    cell.triangles = 2;
    std::copy(first.begin(), first.end(), cell.vertex[0]);
    std::copy(second.begin(), second.end(), cell.vertex[1]);
    return addCell(cell, shade, continues);
}

// Binned as a strip of its own, or at the end of the last strip when it continues it; false
// when off screen.
bool Binner::addCell(const CellCorners& cell, uint32_t shade, bool continues) {
    RowRange rows{INT32_MAX, INT32_MIN};
    for (int t = 0; t < cell.triangles; ++t) {
        const uint32_t* v = cell.vertex[t];
        const RowRange more = rowsOf(screen_[v[0]], screen_[v[1]], screen_[v[2]]);
        rows = {std::min(rows.top, more.top), std::max(rows.bottom, more.bottom)};
    }
    const int top = std::max(rows.top, 0), bottom = std::min(rows.bottom, viewport_.height);
    if (top >= bottom) return false;
    // Each new cell joins the last strip or opens one, which keeps a strip's cells consecutive in
    // cells_, as firstCell and a count require.
    cells_.push_back(cell);
    if (continues && !strips_.empty() && strips_.back().shade == shade &&
        strips_.back().cells < uint32_t(kMaxStripCells)) {
        Strip& strip = strips_.back();
        ++strip.cells;
        // Only bands the strip did not reach yet take it; it is the last entry of the others.
        const auto id = static_cast<uint32_t>(strips_.size() - 1);
        for (int band = top / bandRows_; band <= (bottom - 1) / bandRows_; ++band)
            if (band < strip.top / bandRows_ || band > (strip.bottom - 1) / bandRows_)
                bins_[size_t(band)].push_back(id);
        strip.top = std::min(strip.top, top);
        strip.bottom = std::max(strip.bottom, bottom);
        return true;
    }
    const auto id = static_cast<uint32_t>(strips_.size());
    strips_.push_back({shade, static_cast<uint32_t>(cells_.size() - 1), 1, top, bottom});
    // bottom is exclusive, hence the - 1: with 16 rows to a band, rows 10 to 33 reach bands 0 to
    // 2, but rows 10 to 32 stop at band 1.
    for (int band = top / bandRows_; band <= (bottom - 1) / bandRows_; ++band) bins_[size_t(band)].push_back(id);
    return true;
}

void Binner::addClipped(const ClipVertex* const corner[3], uint32_t shade) {
    ClipPolygon polygon;
    clipTriangle(corner, polygon);
    if (polygon.count < 3) return;
    const auto first = static_cast<uint32_t>(screen_.size());
    for (int i = 0; i < polygon.count; ++i) screen_.push_back(project(polygon.vertex[i], viewport_));
    // The clipped polygon is drawn as a fan around its first corner: 5 corners give 0 1 2, 0 2 3
    // and 0 3 4.
    for (int i = 2; i < polygon.count; ++i) addTriangle({first, first + uint32_t(i) - 1, first + uint32_t(i)}, shade);
}

}  // namespace platform::render::soft
