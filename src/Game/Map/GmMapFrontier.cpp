// The frontier between the two sides of a continent: the influence field
// of each side's sources, its zero line traced by marching squares over a
// grid (crossings joined into chains of one link direction), and the band
// drawn along each chain.
#include "Game/Map/GmMapFrontier.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Random.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"

namespace gm_frontier {

constexpr uint32_t kSides = 2;
// Length of the offset in OffsetOf, so the band's width, in the same units as the source
// positions.
constexpr float kBandWidth = 32.0f;
// A whole number, so taking it off u keeps u's fraction and with it the place in a repeating
// texture.
constexpr float kWrap = 1000.0f;
constexpr uint64_t kMaxCells = 4194304;
// Indices are 16 bits wide. With at most 65535 vertices the highest index is 65534, and the vertex
// count itself still fits the uint16_t that BuildStrip casts it to.
constexpr uint32_t kMaxVertices = 65535;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kColourMaterialFlags = 992, kBandMaterialFlags = 992, kBandOp = 7, kBandStage = 0x142;

// One entry a map: SetSource searches by map before it appends, so a map that changes hands is
// updated in place rather than counted for both sides.
struct Source {
    uint32_t map;
    uint32_t side;
    Vec2 at;
};

// Owns both handles. The material is a duplicate of the caller's or the colour material GetModel
// makes as a fallback; the model is a cache that is current only while dirty is false.
struct Side {
    HGrMaterial material = nullptr;
    float uScale = 1.0f;
    HGrModel model = nullptr;
    bool dirty = true;
};

}  // namespace gm_frontier

struct GmMapFrontier {
    std::vector<gm_frontier::Source> sources;
    gm_frontier::Side sides[gm_frontier::kSides];
    float k = 1.0f, innerRadius = 0.0f, outerRadius = 1000.0f, offset = 0.0f;
    // Worked out by Derive from the line above. Whoever changes k or a radius must call Derive
    // before the field is read again; the defaults here already agree with the defaults above.
    float innerValue = 1.0f, outerRadiusSquared = 1.0e6f, slope = 0.001f, slopeBase = 1.0f;
    float cellSize = 100.0f;
    float alphaLow = 0.0f, alphaHigh = 0.0f;
};

struct GmMapFrontierLayer {
    GmMapFrontier *frontier = nullptr;
    uint32_t continent = 0;
};

namespace gm_frontier {

// Fits the linear outer part of the falloff to the curve inside the inner radius: slopeBase - d *
// slope equals innerValue at the inner radius and 0 at the outer one. With k 0.05 and radii 500
// and 1000, innerValue is 1/26 = 0.0385, and at 750 half of that is left.
void Derive(GmMapFrontier *f) {
    f->innerValue = 1.0f / (f->innerRadius * f->k + 1.0f);
    f->outerRadiusSquared = f->outerRadius * f->outerRadius;
    f->slope = f->innerValue / (f->outerRadius - f->innerRadius);
    f->slopeBase = f->outerRadius * f->slope;
}

// Marks both sides because either side's field subtracts the other's influence: a change to one
// source or setting moves both borders.
void MarkAll(GmMapFrontier *f) {
    for (Side &s : f->sides)
        s.dirty = true;
}

bool Near(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// A crossing of the zero line on a grid edge, a node of one chain: links
// 0 and 1 run in opposite directions along it.
struct Node {
    Vec2 at;
    Vec2 gradient;
    float weight;
    // Indices into Contour::nodes rather than pointers, since the vector may move its nodes while
    // crossings are still being added.
    uint32_t link[2] = {kNone, kNone};
};

// A grid corner with its field sample and the crossings on the two edges that end in it. The next
// cells read those crossings from here, so an edge shared by two cells gives one node, not two.
struct Corner {
    uint32_t columnCrossing = kNone;  // on the column edge below the corner
    uint32_t rowCrossing = kNone;     // on the row edge left of the corner
    float value = 0;
    Vec2 gradient{0, 0};
    float weight = 0;
    Vec2 at{0, 0};
};

// Collects the crossings and joins them into chains while the grid is scanned. A chain may start
// as several pieces with opposite directions, which Join turns round as they meet.
struct Contour {
    std::vector<Node> nodes;
    std::vector<uint32_t> starts;

    uint32_t Crossing(const Corner &a, const Corner &b) {
        // The signs must differ strictly. A corner of value 0 gives no crossing, which keeps the
        // unevaluated grid edge and the places no source reaches free of borders; it also keeps
        // the divisor below from being 0.
        if (!(a.value * b.value < 0))
            return kNone;
        // The share of the way from a to b at which a straight line between the values meets 0:
        // values -1 and 3 give t = 1 / 4. Position, gradient and weight are all taken at that same
        // t.
        const float t = -a.value / (b.value - a.value);
        Node n;
        n.at = {a.at.x + t * (b.at.x - a.at.x), a.at.y + t * (b.at.y - a.at.y)};
        n.gradient = {a.gradient.x + t * (b.gradient.x - a.gradient.x), a.gradient.y + t * (b.gradient.y - a.gradient.y)};
        n.weight = a.weight + t * (b.weight - a.weight);
        nodes.push_back(n);
        return uint32_t(nodes.size() - 1);
    }
    // Swaps the links of every node of the chain through n.
    void Reverse(uint32_t n) {
        // Walk to one end along link 0 (or round a closed chain once), then
        // swap along the way back.
        uint32_t at = n;
        // The second test ends the walk on a closed chain, which has no end: it stops at the
        // neighbour whose link 0 leads back to n.
        while (nodes[at].link[0] != kNone && nodes[at].link[0] != n)
            at = nodes[at].link[0];
        const uint32_t first = at;
        do {
            Node &node = nodes[at];
            std::swap(node.link[0], node.link[1]);
            // After the swap link 0 holds the former link 1, so this steps away from the end just
            // found. For A-B-C entered at B, the walk goes to A and then swaps A, B and C, leaving
            // C as the link 0 end.
            at = node.link[0];
        } while (at != kNone && at != first);
    }
    // a's link 1 goes to b, b's link 0 to a.
    void Join(uint32_t a, uint32_t b) {
        if (nodes[a].link[1] != kNone)
            Reverse(a);
        // Tested after a's turn on purpose. When a and b are the two ends of one chain, reversing
        // it for a has also freed b's link 0, and the join closes the ring without a second turn.
        if (nodes[b].link[0] != kNone)
            Reverse(b);
        if (nodes[a].link[1] != kNone || nodes[b].link[0] != kNone)
            return;  // a node already joined on both sides: nothing to add
        nodes[a].link[1] = b;
        nodes[b].link[0] = a;
    }
    // The chain's end along link 0, or for a closed chain its lowest node.
    uint32_t Head(uint32_t n) const {
        // A ring has no natural start, so its lowest index stands for it. Any node of the ring
        // then gives the same answer, which lets BuildStrip drop duplicate starts.
        uint32_t at = n, lowest = n;
        while (nodes[at].link[0] != kNone) {
            at = nodes[at].link[0];
            if (at == n)
                return lowest;
            lowest = std::min(lowest, at);
        }
        return at;
    }
};

// The order of the tests guards the division: when low is equal to or above high, one of the two
// returns takes every number, giving a hard step at low. For a range of 0.17 to 0.18, a weight of
// 0.175 gives 127.
uint8_t Alpha(const GmMapFrontier *f, float weight) {
    if (weight <= f->alphaLow)
        return 0;
    if (weight >= f->alphaHigh)
        return 255;
    return uint8_t(std::floor((weight - f->alphaLow) / (f->alphaHigh - f->alphaLow) * 255.0f));
}

// Points against the stored gradient. Field builds that from vectors running away from the side's
// own sources, so the band lies on the side's own half of the line. A gradient of (3, 4) has
// length 5 and gives (-19.2, -25.6).
Vec2 OffsetOf(const Node &n) {
    const float length = std::sqrt(n.gradient.x * n.gradient.x + n.gradient.y * n.gradient.y);
    if (length == 0)
        return {0, 0};
    return {-kBandWidth * n.gradient.x / length, -kBandWidth * n.gradient.y / length};
}

}  // namespace gm_frontier

GmMapFrontier *GmMapFrontierCreate() {
    auto *f = new GmMapFrontier;
    gm_frontier::Derive(f);
    return f;
}

void GmMapFrontierDestroy(GmMapFrontier *frontier) {
    if (!frontier)
        return;
    for (gm_frontier::Side &s : frontier->sides) {
        if (s.material)
            HandleClose(HandleOf(s.material));
        if (s.model)
            HandleClose(HandleOf(s.model));
    }
    delete frontier;
}

void GmMapFrontierSetField(GmMapFrontier *f, float falloff, float inner, float outer, float offset) {
    using gm_frontier::Near;
    // Written as negated comparisons so that NaN is refused too. Equal radii would make Derive
    // divide by 0, and a falloff of 0 would do the same to k.
    if (!(inner < outer) || !(falloff != 0)) {
        LogRateLimited(2, __FILE__, __LINE__, "GmMapFrontier: a field of inner radius %f, outer %f, falloff %f refused",
                       double(inner), double(outer), double(falloff));
        return;
    }
    const float k = 1.0f / falloff;
    // The tolerance is applied to k, not to the falloff: with the rest unchanged, going from 20 (k
    // 0.05) to 22 (k about 0.045) keeps the stored field and builds nothing.
    if (Near(k, f->k, 0.01f) && Near(inner, f->innerRadius, 0.01f) && Near(outer, f->outerRadius, 0.01f) &&
        Near(offset, f->offset, 0.0001f))
        return;
    f->k = k;
    f->innerRadius = inner;
    f->outerRadius = outer;
    f->offset = offset;
    gm_frontier::Derive(f);
    gm_frontier::MarkAll(f);
}

void GmMapFrontierSetCellSize(GmMapFrontier *f, float size) {
    // The size divides the grid's extent in BuildStrip, so zero, negative and NaN sizes leave the
    // old one in place.
    if (!(size > 0) || gm_frontier::Near(size, f->cellSize, 0.01f))
        return;
    f->cellSize = size;
    gm_frontier::MarkAll(f);
}

void GmMapFrontierSetAlphaRange(GmMapFrontier *f, float low, float high) {
    if (gm_frontier::Near(low, f->alphaLow, 0.01f) && gm_frontier::Near(high, f->alphaHigh, 0.01f))
        return;
    f->alphaLow = low;
    f->alphaHigh = high;
    gm_frontier::MarkAll(f);
}

void GmMapFrontierSetSource(GmMapFrontier *f, uint32_t map, uint32_t side, Vec2 position) {
    for (gm_frontier::Source &s : f->sources) {
        if (s.map != map)
            continue;
        // Compared with the stored position, which a skipped call does not touch, so a run of tiny
        // moves adds up until it passes the tolerance.
        if (s.side == side && gm_frontier::Near(s.at.x, position.x, 0.001f) &&
            gm_frontier::Near(s.at.y, position.y, 0.001f))
            return;
        s.side = side;
        s.at = position;
        gm_frontier::MarkAll(f);
        return;
    }
    f->sources.push_back({map, side, position});
    gm_frontier::MarkAll(f);
}

void GmMapFrontierRemoveSource(GmMapFrontier *f, uint32_t map) {
    const auto it = std::find_if(f->sources.begin(), f->sources.end(),
                                 [&](const gm_frontier::Source &s) { return s.map == map; });
    // An unknown map leaves the sides clean. The layer's update asks for the removal of sideless
    // maps on each run and must not cause a rebuild by that.
    if (it == f->sources.end())
        return;
    f->sources.erase(it);
    gm_frontier::MarkAll(f);
}

uint32_t GmMapFrontierSourceCount(const GmMapFrontier *f) {
    return uint32_t(f->sources.size());
}

void GmMapFrontierSetSideMaterial(GmMapFrontier *f, uint32_t side, HGrMaterial material, float falloff) {
    if (side >= gm_frontier::kSides)
        return;
    gm_frontier::Side &s = f->sides[side];
    if (s.material)
        HandleClose(HandleOf(s.material));
    s.material = material ? HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(material))) : nullptr;
    // Used when a strip is built, not by the material. A falloff of 2 gives 0.5, so the texture
    // runs its length over two band widths; 0 falls back to 1.
    s.uScale = falloff != 0 ? 1.0f / falloff : 1.0f;
    // A model that is already built takes the new material in place, without new geometry.
    if (s.model && s.material)
        GrModelSetMaterial(s.model, 0, s.material);
}

uint32_t GmMapFrontierIsDirty(const GmMapFrontier *f, uint32_t side) {
    return side < gm_frontier::kSides && f->sides[side].dirty ? 1 : 0;
}

float GmMapFrontierField(const GmMapFrontier *f, uint32_t side, Vec2 p, Vec2 *gradient, float *weight) {
    float own = 0, other = 0;
    Vec2 gOwn{0, 0}, gOther{0, 0};
    for (const gm_frontier::Source &s : f->sources) {
        const float dx = p.x - s.at.x, dy = p.y - s.at.y;
        const float d2 = dx * dx + dy * dy;
        // Compares squares to spare the root for distant sources. The linear part reaches 0
        // exactly at the outer radius, so leaving the source out there makes no jump.
        if (!(d2 < f->outerRadiusSquared))
            continue;
        const float d = std::sqrt(d2);
        float g, scale;
        if (d < f->innerRadius) {
            const float q = f->k * d + 1.0f;
            g = 1.0f / q;
            // The falloff's steepness k / q² divided by d, so that multiplying by (dx, dy) gives a
            // vector of that steepness along the line from the source. On the source itself there
            // is no direction, and 0 avoids the division.
            scale = d > 0 ? f->k / (q * q * d) : 0.0f;
        } else {
            g = f->slopeBase - d * f->slope;
            scale = d > 0 ? f->slope / d : 0.0f;
        }
        if (s.side == side) {
            // The vectors summed here point away from the sources, that is towards falling
            // influence. OffsetOf depends on this sign.
            own += g;
            gOwn = {gOwn.x + dx * scale, gOwn.y + dy * scale};
        } else {
            other += g;
            gOther = {gOther.x + dx * scale, gOther.y + dy * scale};
        }
    }
    // OffsetOf uses just the direction. On a zero line with offset 0, own equals other, so both
    // divisors are the same there and do not turn the vector.
    if (gradient)
        *gradient = {gOwn.x / (own + 1) - gOther.x / (other + 1), gOwn.y / (own + 1) - gOther.y / (other + 1)};
    if (weight)
        *weight = other;
    // Each sum is squeezed from 0 upwards into 0 to 1 before the subtraction, so many sources
    // cannot grow without bound: own 1 and other 0.25 give 0.5 - 0.2 = 0.3. Where no source
    // reaches, the result is minus the offset. A positive offset moves the line towards the side's
    // own sources.
    return (1.0f - 1.0f / (own + 1.0f)) - (1.0f - 1.0f / (other + 1.0f)) - f->offset;
}

void GmMapFrontierBuildStrip(const GmMapFrontier *f, uint32_t side, CArray<GmMapFrontierVertex> *vertices,
                             CArray<uint16_t> *indices) {
    using namespace gm_frontier;
    // The bounds below start from the first source, so an empty list has to leave here.
    if (f->sources.empty() || side >= kSides)
        return;
    float x0 = f->sources[0].at.x, y0 = f->sources[0].at.y, x1 = x0, y1 = y0;
    for (const Source &s : f->sources) {
        x0 = std::min(x0, s.at.x);
        y0 = std::min(y0, s.at.y);
        x1 = std::max(x1, s.at.x);
        y1 = std::max(y1, s.at.y);
    }
    // Widening by the outer radius puts the grid's rim where no source reaches. That is what
    // allows row 0 and column 0 to keep value 0 without being evaluated.
    x0 -= f->outerRadius;
    y0 -= f->outerRadius;
    x1 += f->outerRadius;
    y1 += f->outerRadius;
    const double columnsD = std::ceil(double(x1 - x0) / f->cellSize), rowsD = std::ceil(double(y1 - y0) / f->cellSize);
    // Checked in double before the casts, as a negative, NaN or huge count would not convert to
    // uint32_t properly. A single source with outer radius 1000 and cells of 25 makes 80 x 80 =
    // 6400 cells.
    if (!(columnsD >= 0 && rowsD >= 0) || columnsD * rowsD > double(kMaxCells)) {
        LogRateLimited(2, __FILE__, __LINE__, "GmMapFrontier: a grid of %.0f x %.0f cells is too large, no border",
                       columnsD, rowsD);
        return;
    }
    const uint32_t columns = uint32_t(columnsD), rows = uint32_t(rowsD);

    // Marching squares, one row of corners kept from row to row.
    Contour c;
    std::vector<Corner> line(columns + 1);
    // Row 0 gets positions only; its values stay 0, so the first row of cells finds no crossing on
    // its outer edge.
    for (uint32_t i = 0; i <= columns; ++i)
        line[i].at = {x0 + float(i) * f->cellSize, y0};
    for (uint32_t j = 1; j <= rows; ++j) {
        Corner left;  // column 0 of this row: never evaluated, value 0
        left.at = {x0, y0 + float(j) * f->cellSize};
        line[0] = left;
        for (uint32_t i = 1; i <= columns; ++i) {
            Corner here;
            here.at = {x0 + float(i) * f->cellSize, y0 + float(j) * f->cellSize};
            here.value = GmMapFrontierField(f, side, here.at, &here.gradient, &here.weight);
            // At this moment line[i] still holds row j - 1 while line[i - 1] already holds row j.
            // The four crossings of the cell must be read before line[i] is overwritten at the end
            // of the loop.
            const uint32_t a = c.Crossing(line[i], here);      // the column edge at i
            const uint32_t b = c.Crossing(line[i - 1], here);  // the row edge at j
            const uint32_t oldRow = line[i].rowCrossing;       // the row edge at j - 1
            const uint32_t oldColumn = line[i - 1].columnCrossing;  // the column edge at i - 1
            // Two old crossings join each other; one old crossing joins the
            // column edge's new one, else the row edge's; two new ones join
            // each other (taking the column edge's away from an old one: a
            // corner exactly on the line leaves that old end open).
            const bool bothNew = a != kNone && b != kNone;
            // In a cell with crossings on all four edges, this joins the two old ones and the
            // bothNew step below joins the two new ones, so two separate pieces pass through the
            // cell.
            if (oldRow != kNone && oldColumn != kNone) {
                c.Join(oldRow, oldColumn);
            } else if ((oldRow != kNone || oldColumn != kNone) && !bothNew) {
                const uint32_t old = oldRow != kNone ? oldRow : oldColumn;
                if (a != kNone)
                    c.Join(old, a);
                else if (b != kNone)
                    c.Join(old, b);
            }
            if (bothNew)
                c.Join(a, b);
            // One entry covers both new crossings, since they were just joined. As each node is
            // made here, no chain is left without an entry; long chains get many.
            if (a != kNone || b != kNone)
                c.starts.push_back(b != kNone ? b : a);
            here.columnCrossing = a;
            here.rowCrossing = b;
            line[i] = here;
        }
    }
    // Heads are looked up after the whole grid is done, because later joins may still lengthen,
    // reverse or close a chain.
    for (uint32_t &s : c.starts)
        s = c.Head(s);
    // unique drops equal neighbours only, so the sort has to come first; otherwise a chain would
    // be drawn more than once.
    std::sort(c.starts.begin(), c.starts.end());
    c.starts.erase(std::unique(c.starts.begin(), c.starts.end()), c.starts.end());

    // The band along each chain.
    const auto pair = [&](const Node &n, Vec2 offset, float u) {
        const uint32_t colour = uint32_t(Alpha(f, n.weight)) << 24 | 0xFFFFFFu;
        ArrayPush(vertices, GmMapFrontierVertex{n.at.x + offset.x, n.at.y + offset.y, 0, colour, u, 1.0f});
        ArrayPush(vertices, GmMapFrontierVertex{n.at.x, n.at.y, 0, colour, u, 0.0f});
    };
    const float uScale = f->sides[side].uScale;
    for (const uint32_t start : c.starts) {
        // True when the next visible segment cannot share the previous pair of vertices and has to
        // write its own first pair: at a chain's start, after a gap and after a wrap of u.
        bool newPiece = true;
        float u = 0;
        uint32_t at = start;
        while (true) {
            const uint32_t next = c.nodes[at].link[1];
            if (next == kNone)
                break;
            const Node &n1 = c.nodes[at], &n2 = c.nodes[next];
            const Vec2 o1 = OffsetOf(n1), o2 = OffsetOf(n2);
            // Keeps u small over long borders. The shared pair holds the unwrapped u, so a new
            // piece repeats node 1 with the lowered one: 1000.4 becomes 0.4. The branch below
            // serves a negative uScale, where u runs down.
            if (u > kWrap) {
                u -= kWrap;
                newPiece = true;
            } else if (u < -kWrap) {
                u += kWrap;
                newPiece = true;
            }
            const Vec2 mid1{n1.at.x + o1.x / 2, n1.at.y + o1.y / 2}, mid2{n2.at.x + o2.x / 2, n2.at.y + o2.y / 2};
            // The band's width halfway along the segment, from the mean of the two offsets: 32
            // when they agree, about 22.6 when they are at right angles.
            const float across = std::sqrt((o1.x + o2.x) * (o1.x + o2.x) + (o1.y + o2.y) * (o1.y + o2.y)) / 2;
            const float along = std::sqrt((mid2.x - mid1.x) * (mid2.x - mid1.x) + (mid2.y - mid1.y) * (mid2.y - mid1.y));
            // A band without width (both gradients zero) does not advance.
            const float u1 = u;
            // Advances by the segment's centre length measured in band widths: 16 along, 32 across
            // and uScale 0.5 add 0.25. This also runs for invisible segments, so the texture
            // resumes in step after a gap.
            u += across > 0 ? along / across * uScale : 0.0f;
            // One visible end is enough, which lets the band fade out to alpha 0 within a segment
            // instead of stopping short.
            if (Alpha(f, n1.weight) || Alpha(f, n2.weight)) {
                // Four is the most a segment can add. The test runs before anything is written, so
                // a cut strip still has complete triangles; chains not yet drawn are dropped as
                // well.
                if (vertices->count + 4 > kMaxVertices) {
                    LogRateLimited(2, __FILE__, __LINE__, "GmMapFrontier: the border outgrows one geoset, cut");
                    return;
                }
                if (newPiece) {
                    pair(n1, o1, u1);
                    newPiece = false;
                }
                pair(n2, o2, u);
                const uint16_t n = uint16_t(vertices->count);
                // Two triangles over the last two pairs. With four vertices they are 0, 1, 2 and
                // 2, 1, 3; the next segment adds one pair and reuses 2 and 3.
                for (const uint16_t k : {uint16_t(n - 4), uint16_t(n - 3), uint16_t(n - 2), uint16_t(n - 2),
                                         uint16_t(n - 3), uint16_t(n - 1)})
                    ArrayPush(indices, k);
            } else {
                newPiece = true;
            }
            at = next;
            // Tested after the segment is drawn, so a ring gets its closing segment. The start
            // node receives a second pair there, carrying the u reached after the full round.
            if (at == start)
                break;  // a closed chain, round once
        }
    }
}

HGrModel GmMapFrontierGetModel(GmMapFrontier *f, uint32_t side) {
    using namespace gm_frontier;
    if (side >= kSides)
        return nullptr;
    Side &s = f->sides[side];
    if (s.dirty) {
        if (s.model)
            HandleClose(HandleOf(s.model));
        s.model = nullptr;
        // A side without a material still shows its border, in a random colour with the top byte
        // 0x80. The result is kept in the side, so later rebuilds use the same colour.
        if (!s.material)
            s.material = GrBuildColorMaterial((RandomGet() & 0xFFFFFFu) | 0x80000000u, kColourMaterialFlags, 0);
        CArray<GmMapFrontierVertex> vertices;
        CArray<uint16_t> indices;
        GmMapFrontierBuildStrip(f, side, &vertices, &indices);
        if (indices.count && s.material) {
            if (const HGrGeoset g = GrGeosetCreate(vertices.count, kGmMapFrontierVertexFormat, vertices.data,
                                                   indices.count, indices.data, 0)) {
                const HHandle geometry = HandleOf(g);
                s.model = GrModelCreate(1, &geometry, &s.material, nullptr, nullptr);
                HandleClose(geometry);
                if (s.model) {
                    GrTransLoadIdentity(GR_TRANS_MODEL);
                    GrModelSetTransform(s.model, 0);
                }
            }
        }
        // Cleared even when no model came out, so a side without a border is not traced again on
        // each call.
        s.dirty = false;
    }
    return s.model ? HandleAs<HGrModel>(HandleDuplicate(HandleOf(s.model))) : nullptr;
}

HGrMaterial GmMapFrontierMaterial(HGrTexture texture) {
    // A texture that failed to load ends as a null side material, which GetModel then replaces
    // with the colour one.
    if (!texture)
        return nullptr;
    // The band's texture modulated by the vertex colour, whose alpha fades
    // the band where the other side is weak.
    const uint32_t op = gm_frontier::kBandOp, stage = gm_frontier::kBandStage;
    return GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, gm_frontier::kBandMaterialFlags, 0);
}

// ---------------------------------------------------------------------------
// The layer
// ---------------------------------------------------------------------------
namespace gm_frontier {

constexpr uint32_t kTwoSidedContinent = 2;
constexpr uint32_t kSideTexture[kSides] = {265588, 265590};
constexpr uint32_t kTextureFlags = 16;
constexpr uint32_t kNoSide = 4;

// The count bounds the layer's loops. With 0, a layer for another continent loads no textures,
// gets no sources and hands out no models.
uint32_t SidesOf(uint32_t continent) {
    return continent == kTwoSidedContinent ? kSides : 0;
}

}  // namespace gm_frontier

GmMapFrontierLayer *GmMapFrontierLayerCreate(uint32_t continent) {
    using namespace gm_frontier;
    auto *layer = new GmMapFrontierLayer;
    layer->continent = continent;
    layer->frontier = GmMapFrontierCreate();
    for (uint32_t side = 0; side < SidesOf(continent); ++side) {
        const HGrTexture texture = GrTextureCreateFromFile(FileIdName(kSideTexture[side]).name, kTextureFlags);
        const HGrMaterial material = GmMapFrontierMaterial(texture);
        if (texture)
            HandleClose(HandleOf(texture));
        GmMapFrontierSetSideMaterial(layer->frontier, side, material, 2.0f);
        if (material)
            HandleClose(HandleOf(material));
    }
    GmMapFrontierSetField(layer->frontier, 20.0f, 500.0f, 1000.0f, 0.0f);
    GmMapFrontierSetCellSize(layer->frontier, 25.0f);
    // With k 0.05 a lone source has weight 0.17 at about 98 units and 0.18 at about 91, so the
    // band turns from clear to opaque within some 7 units. Weights of several sources add up and
    // carry it further out.
    GmMapFrontierSetAlphaRange(layer->frontier, 0.17f, 0.18f);
    GmMapFrontierLayerUpdate(layer);
    return layer;
}

void GmMapFrontierLayerDestroy(GmMapFrontierLayer *layer) {
    if (!layer)
        return;
    GmMapFrontierDestroy(layer->frontier);
    delete layer;
}

void GmMapFrontierLayerUpdate(GmMapFrontierLayer *layer) {
    using namespace gm_frontier;
    if (!layer || !SidesOf(layer->continent))
        return;
    // The continent's maps are the map table's rows of its world row.
    for (uint32_t map = 0; map < kGmMapNone; ++map) {
        const MissionDef *def = ConstGetMission(map);
        // Either coordinate being 0 rules the map out, a stricter test than in
        // GmMapGetLocationFlags, where both must be 0.
        if (!def || def->world != layer->continent || def->iconX == 0 || def->iconY == 0)
            continue;
        const uint32_t side = GmMapGetLocationSide(map);
        // The test on kSides also turns away any other value that does not index a side. For the
        // rest, y changes sign: an icon at (1200, 800) becomes a source at (1200, -800).
        if (side == kNoSide || side >= kSides)
            GmMapFrontierRemoveSource(layer->frontier, map);
        else
            GmMapFrontierSetSource(layer->frontier, map, side, Vec2{float(def->iconX), -float(def->iconY)});
    }
}

void GmMapFrontierLayerGetModels(GmMapFrontierLayer *layer, CArray<HGrModel> *out) {
    ASSERT(out && out->count == 0);
    if (!layer || !out)
        return;
    // A side without a border is skipped, so a position in out does not tell the side.
    for (uint32_t side = 0; side < gm_frontier::SidesOf(layer->continent); ++side)
        if (const HGrModel model = GmMapFrontierGetModel(layer->frontier, side))
            ArrayPush(out, model);
}

void GmMapFrontierLayerCollect(GmMapFrontierLayer *layer, CArray<HGrModel> *out) {
    if (!layer || !out)
        return;
    GmMapFrontierLayerUpdate(layer);
    // GetModels demands an empty array, while out may already hold models of other origin; hence
    // the detour. The handles pass on to out and are not closed here.
    CArray<HGrModel> models{};
    GmMapFrontierLayerGetModels(layer, &models);
    for (uint32_t k = 0; k < models.count; ++k)
        ArrayPush(out, models[k]);
    ArrayDestroy(&models);
}

GmMapFrontier *GmMapFrontierLayerGetFrontier(GmMapFrontierLayer *layer) {
    return layer ? layer->frontier : nullptr;
}
