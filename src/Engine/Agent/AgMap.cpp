// The agent map: a coarse grid of 2048-unit cells over the world bounds in
// which every placed agent is registered in the cells its circle touches, so
// that neighbour searches look at a few cells instead of every agent.
#include <cmath>
#include <limits>

#include "Engine/Agent/AgInt.h"

// The grid is half-open: maxX and maxY lie one past the last cell. Resizing keeps the bits in the
// arrays that remain, so agents must be out of the old cells first, as AgSetWorldRect does;
// otherwise their bits would turn up under other coordinates.
void AgMapResize(AgMap *map, const AgCellRect &grid) {
    ASSERTMSG(grid.minX <= grid.maxX && grid.minY <= grid.maxY, "agent map grid inside out");
    map->grid = grid;
    const size_t count = size_t(grid.maxX - grid.minX) * size_t(grid.maxY - grid.minY);
    for (std::vector<CBitArray> &cells : map->layers)
        cells.resize(count);
}

namespace {

// Saturates a cell index into the signed-byte range of the rectangles.
int8_t CellIndex(int32_t cell) {
    return static_cast<int8_t>(cell < -128 ? -128 : cell > 127 ? 127 : cell);
}

// Row by row from the grid's lower corner: in a grid of -1..3 by -1..3, four cells wide, cell (0,
// 1) is at 2 * 4 + 1 = 9.
size_t CellOffset(const AgCellRect &grid, int32_t cx, int32_t cy) {
    return size_t(cy - grid.minY) * size_t(grid.maxX - grid.minX) + size_t(cx - grid.minX);
}

void CheckInGrid(const AgCellRect &grid, const AgCellRect &r) {
    ASSERTMSG(r.minX >= grid.minX && r.maxX <= grid.maxX && r.minY >= grid.minY && r.maxY <= grid.maxY,
              "agent cell rectangle outside the map grid");
}

void SetBits(AgMap *map, uint32_t layer, const AgCellRect &r, uint32_t agentId, uint32_t value) {
    // Tested before the grid check, so an empty rectangle may lie anywhere.
    if (r.minX >= r.maxX || r.minY >= r.maxY)
        return;  // covers no cell
    CheckInGrid(map->grid, r);
    for (int32_t cy = r.minY; cy < r.maxY; ++cy)
        for (int32_t cx = r.minX; cx < r.maxX; ++cx)
            BitArraySetBits(&map->layers[layer][CellOffset(map->grid, cx, cy)], agentId, 1, value);
}

int8_t Clamp(int8_t v, int8_t lo, int8_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Open ground: what the agents see when no map hands in its queries.
float OpenDistance(const AgentPosition &from, const AgentPosition &to, float limit, uint32_t) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // A longer distance is cut to limit + 1, which still compares as out of reach: with limit 100,
    // a distance of 250 gives 101.
    return d > limit + 1.0f ? limit + 1.0f : d;
}

void OpenWalk(const AgentPosition &from, const Vec2 &vector, uint32_t, uint32_t maxPoints, uint32_t *count,
              AgentPosition *points) {
    *count = 0;
    if (maxPoints == 0)
        return;
    points[0] = {from.x + vector.x, from.y + vector.y, from.plane, 0};
    *count = 1;
}

void OpenFind(const AgentPosition &, const AgentPosition &to, float, uint32_t maxPoints, uint32_t *count,
              AgentPosition *points) {
    *count = 0;
    if (maxPoints == 0)
        return;
    points[0] = {to.x, to.y, to.plane, 0};
    *count = 1;
}

float OpenQuery(const AgentPosition &, const Vec2 &, float, const float *, Vec2 *hitPoint, float *hitDistance) {
    *hitPoint = {kAgNoCoord, kAgNoCoord};
    *hitDistance = kAgNoCoord;
    return std::numeric_limits<float>::max();
}

uint32_t OpenPoint(const AgentPosition &) {
    return 1;
}

constexpr AgPathQueries kOpenGround = {OpenDistance, OpenWalk, OpenFind, OpenQuery, OpenPoint, OpenPoint};
const AgPathQueries *g_pathQueries = &kOpenGround;

}  // namespace

// Keeps the pointer, not a copy, so the table must outlive its use. Null goes back to open ground,
// so AgPath always has a table to return.
void AgSetPathQueries(const AgPathQueries *queries) {
    g_pathQueries = queries ? queries : &kOpenGround;
}

const AgPathQueries &AgPath() {
    return *g_pathQueries;
}

void AgSetWorldRect(const float rect[4]) {
    AgContext *context = AgGetContext();
    const float grow = 1024.0f;
    context->bounds = {rect[0] - grow, rect[1] - grow, rect[2] + grow, rect[3] + grow};
    const AgWorldRect &b = context->bounds;
    // The limits are -128 and 127 cells of 2048 units. A maximum below 260096 falls in cell 126 at
    // most, so the exclusive edge still fits a signed byte.
    ASSERTMSG(b.minX >= -262144.0f && b.minY >= -262144.0f && b.maxX < 260096.0f && b.maxY < 260096.0f &&
                  b.minX <= b.maxX && b.minY <= b.maxY,
              "world bounds beyond the agent map's cell range");
    const AgCellRect grid = {CellIndex(MathFloorToInt(b.minX / kAgCellSize)),
                             CellIndex(MathFloorToInt(b.minY / kAgCellSize)),
                             CellIndex(MathFloorToInt(b.maxX / kAgCellSize) + 1),
                             CellIndex(MathFloorToInt(b.maxY / kAgCellSize) + 1)};
    // Agents already placed are taken out of the old grid's cells and
    // registered again in the new one, whose rows are numbered afresh.
    for (AgentSet &set : context->sets) {
        // Moving to an empty rectangle only clears bits. Cell offsets depend on the grid's width,
        // so this must happen before the resize.
        for (CAgent *agent : set.agents)
            if (agent)
                for (uint32_t layer = 0; layer < kAgMapLayers; ++layer)
                    AgMapMove(&set.map, layer, agent->Id(), &agent->cells[layer], {});
        AgMapResize(&set.map, grid);
        for (CAgent *agent : set.agents) {
            if (!agent)
                continue;
            // Empty and inside the new grid, so the next AgMapMove has nothing to clear. Unplaced
            // agents need it too, hence before the flag test.
            for (AgCellRect &cells : agent->cells)
                cells = {grid.minX, grid.minY, grid.minX, grid.minY};
            if (!(agent->flags & kAgFlagPlaced))
                continue;
            const uint32_t now = CAgentNow(agent);
            CAgentUpdateCells(agent, now, CAgentPositionAt(agent, now));
            CAgentReschedule(agent, now);
        }
    }
}

// Covers the circle's bounding square, maxima exclusive. Ceil minus one makes an edge exactly on a
// cell border count for both cells: x 2048 with radius 0 gives 0..2, while x 3000 with radius 100
// gives 1..2.
AgCellRect AgMapCellRectOf(const AgentPosition &p, float r) {
    return {CellIndex(MathCeilToInt((p.x - r) / kAgCellSize) - 1), CellIndex(MathCeilToInt((p.y - r) / kAgCellSize) - 1),
            CellIndex(MathFloorToInt((p.x + r) / kAgCellSize) + 1),
            CellIndex(MathFloorToInt((p.y + r) / kAgCellSize) + 1)};
}

// A rectangle wholly outside collapses to an empty one on the grid's edge: 5..7 in a grid ending
// at 3 becomes 3..3.
AgCellRect AgMapClampRect(const AgMap *map, AgCellRect r) {
    ASSERTMSG(r.minX <= r.maxX && r.minY <= r.maxY, "agent cell rectangle inside out");
    const AgCellRect &g = map->grid;
    r = {Clamp(r.minX, g.minX, g.maxX), Clamp(r.minY, g.minY, g.maxY), Clamp(r.maxX, g.minX, g.maxX),
         Clamp(r.maxY, g.minY, g.maxY)};
    ASSERTMSG(r.minX <= r.maxX && r.minY <= r.maxY, "agent cell rectangle inside out");
    return r;
}

// The stored rectangle must be the one last registered for this agent and layer under the current
// grid, or old bits stay behind. Returns 1 only if the clamped rectangle changed.
uint32_t AgMapMove(AgMap *map, uint32_t layer, uint32_t agentId, AgCellRect *stored, AgCellRect rect) {
    ASSERT(layer < kAgMapLayers);
    rect = AgMapClampRect(map, rect);
    if (rect == *stored)
        return 0;
    // Clear before set: the rectangles may overlap, and the other order would wipes the shared
    // cells.
    SetBits(map, layer, *stored, agentId, 0);
    SetBits(map, layer, rect, agentId, 1);
    *stored = rect;
    return 1;
}

// Yields candidates by agent id, each once however many cells it touches; being in a cell does not
// prove it is within range.
void AgMapQueryRect(const AgMap *map, CBitArray *result, uint32_t layer, AgCellRect rect) {
    ASSERT(layer < kAgMapLayers);
    rect = AgMapClampRect(map, rect);
    ArrayTruncate(result, 0);
    for (int32_t cy = rect.minY; cy < rect.maxY; ++cy)
        for (int32_t cx = rect.minX; cx < rect.maxX; ++cx)
            BitArrayOr(result, &map->layers[layer][CellOffset(map->grid, cx, cy)]);
}

// Tests the grid's whole cells, not the tighter world bounds, with all four edges inside. NaN
// gives 0.
uint32_t AgMapContains(const AgMap *map, float x, float y) {
    const AgCellRect &g = map->grid;
    return x >= g.minX * kAgCellSize && x <= g.maxX * kAgCellSize && y >= g.minY * kAgCellSize &&
           y <= g.maxY * kAgCellSize;
}

float AgTypeContactGap(uint32_t type) {
    return type <= kAgTypeLast ? AgGetContext()->types[type].contactGap : 0.0f;
}

// Members of one group use twice the smaller group radius, unless one follows the other. With
// collision radii 12 and a gap of 56, other agents of one type give 80 squared, 6400.
float AgContactDistanceSq(const CAgent *a, const CAgent *b) {
    float d;
    if (a->type != b->type) {
        d = a->collisionRadius + b->collisionRadius;
    } else if (a->groupId != 0 && a->groupId == b->groupId && a->followedId != b->Id() && b->followedId != a->Id()) {
        d = 2.0f * (a->groupRadius < b->groupRadius ? a->groupRadius : b->groupRadius);
    } else {
        d = a->collisionRadius + b->collisionRadius + AgTypeContactGap(a->type);
    }
    return d * d;
}

// Earliest root of s*t*t + 2*k*t + (d - c) = 0, where d and c are squared distances, s the squared
// relative speed and k the dot product of offset and relative velocity. With d 100, s 4, k -20 and
// c 36, disc is 144 and t is 2.
float AgTimeToContact(float d, float s, float k, float c) {
    if (s != 0.0f)
        ASSERTMSG(d - c >= 0.0f, "time to contact asked of agents already touching");
    const float disc = k * k - s * (d - c);
    // Without relative motion s and k are both 0, so this also keeps the division from being
    // reached. A grazing pass, disc 0, counts as no contact.
    if (disc > 0.0f) {
        const float t = (-k - std::sqrt(disc)) / s;
        if (t >= 0.0f)
            return t;
    }
    return kAgNoCoord;
}
