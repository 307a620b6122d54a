// The built-in stand-in of the outside path-finding library: "tok" text
// meshes of triangles over whole-unit vertices with heights, queried for the
// nearest position, the height, a shortest path (A* over the triangles'
// adjacency pulled tight by a funnel) and the first boundary edge a straight
// movement meets. The agent is a point.
//
// Mesh files are outside input: every count is bounded by the buffer, every
// index and coordinate is checked, and a bad mesh is reported to the error
// handler and refused.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <queue>
#include <unordered_set>
#include <vector>

#include "Platform/PlatPathEngine.h"

// Hands out an interface object that turns text into linked triangles and answers queries on them.
// Parse fills a mesh once, and the queries then only read its geometry. PositionNear supplies the
// cell from which HeightAt, FindShortestPath and FirstCollision start; without a valid cell they
// answer 0 or null. The searches walk the neighbour links that Parse builds and depend on the
// vertex order it sets. PeBuiltin owns what it hands out: paths and collisions can be given back
// singly through Release, while shapes and meshes last until DeleteAllObjects or Destroy.
IPlatPeInterface *PlatPeBuiltinCreate(IPlatPeErrorHandler *handler);

namespace {

// Coordinates and heights stay within this magnitude, so every cross
// product of two coordinate differences is exact in 64 bits and in a double.
constexpr int64_t kPeMaxCoord = 1 << 24;

// Only x and y take part in the geometric tests; z is the height that HeightAt interpolates.
struct PeVertex {
    int32_t x, y, z;
};

// Vertices in counter-clockwise order; neighbour[i] lies across the edge
// from vertex i to vertex i + 1 (-1: a boundary edge). The inside lies to the
// left of every edge.
struct PeTriangle {
    int32_t v[3];
    int32_t neighbour[3];
};

// Positive when b turns counter-clockwise from a, negative when clockwise, zero when they are
// parallel. With a along an edge and b from the edge's start to a point, positive means the point
// lies left, on the inside: edge (10, 0) and offset (3, 4) give 10 * 4 - 0 * 3 = 40.
int64_t PeCross(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return ax * by - ay * bx;
}

// A bounded reader of whitespace-separated words.
struct PeTokReader {
    const char *p;
    const char *end;

    void SkipSpace() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }
    // Matches one whole word and steps past it. After a failure, here or in Integer, the position
    // may already have moved; Parse gives up at the first failure, so nothing is put back.
    bool Word(const char *expected) {
        SkipSpace();
        const size_t n = std::strlen(expected);
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, expected, n) != 0)
            return false;
        p += n;
        // Refuses a longer word that merely begins with the expected one, such as "tok1" for
        // "tok".
        return p == end || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
    }
    bool Integer(int64_t limit, int64_t *out) {
        SkipSpace();
        bool negative = false;
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            return false;
        int64_t value = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            // Checked after each digit, so a long row of digits is refused before value can
            // overflow. With limit 1000, 10005 fails at its fifth digit. The limit applies to the
            // magnitude, before the sign.
            if (value > limit)
                return false;
            ++p;
        }
        // The digits must end the word: 12a and 1.5 are refused, not read as 12 and 1.
        if (p < end && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
        *out = negative ? -value : value;
        return true;
    }
};

class PeBuiltin;

class PeShape final : public IPlatPeShape {
  public:
    std::vector<int32_t> coords;
};

class PePath final : public IPlatPePath {
  public:
    explicit PePath(PeBuiltin *owner) : owner_(owner) {}
    uint32_t Size() const override { return static_cast<uint32_t>(positions.size()); }
    const PlatPePosition *Positions() const override { return positions.data(); }
    void Release() override;
    std::vector<PlatPePosition> positions;

  private:
    PeBuiltin *owner_;
};

class PeCollision final : public IPlatPeCollision {
  public:
    explicit PeCollision(PeBuiltin *owner) : owner_(owner) {}
    // The size is taken from line, because coords is really a pointer here and its sizeof would
    // not cover the four numbers.
    void CollidingLine(int32_t coords[4]) const override { std::memcpy(coords, line, sizeof line); }
    void Release() override;
    int32_t line[4] = {};

  private:
    PeBuiltin *owner_;
};

class PeMesh final : public IPlatPeMesh {
  public:
    explicit PeMesh(PeBuiltin *owner) : owner_(owner) {}
    bool Parse(const char *data, uint32_t size, const char **fault);

    void PrepareCollision(const IPlatPeShape *, const char *const *) override { collisionReady_ = true; }
    void PreparePathfind(const IPlatPeShape *, const char *const *) override { pathfindReady_ = true; }
    PlatPePosition PositionNear(int32_t x, int32_t y, int32_t range) const override;
    float HeightAt(const PlatPePosition &position) const override;
    IPlatPePath *FindShortestPath(const IPlatPeShape *shape, void *context, const PlatPePosition &start,
                                  const PlatPePosition &goal) override;
    IPlatPePath *SmoothPath(const IPlatPeShape *shape, const IPlatPePath *path, void *, void *, void *, int32_t,
                            float, float) override;
    IPlatPeCollision *FirstCollision(const IPlatPeShape *shape, void *context, const PlatPePosition &from, int32_t x,
                                     int32_t y, int32_t *cellReached) const override;

  private:
    bool Contains(int32_t t, int64_t x, int64_t y) const;
    int32_t Locate(int64_t x, int64_t y) const;
    double DistanceSq(int32_t t, double x, double y, double *nearX, double *nearY) const;
    // The remainder lets callers write V(t, i + 1) for the end of edge i: for i = 2 it wraps to
    // vertex 0.
    const PeVertex &V(int32_t t, int32_t i) const { return vertices_[triangles_[t].v[i % 3]]; }

    PeBuiltin *owner_;
    std::vector<PeVertex> vertices_;
    std::vector<PeTriangle> triangles_;
    bool collisionReady_ = false;
    bool pathfindReady_ = false;
};

class PeBuiltin final : public IPlatPeInterface {
  public:
    explicit PeBuiltin(IPlatPeErrorHandler *handler) : handler_(handler) {}
    IPlatPeShape *NewShape(uint32_t count, const int32_t *coords) override;
    IPlatPeMesh *LoadMesh(const char *format, const void *data, uint32_t size, const char *const *options) override;
    void DeleteAllObjects() override;
    void Destroy() override {
        // The destructor does not free the tracked objects, so they must go before it runs.
        DeleteAllObjects();
        delete this;
    }

    PePath *NewPath() {
        auto *path = new PePath(this);
        paths_.insert(path);
        return path;
    }
    PeCollision *NewCollision() {
        auto *collision = new PeCollision(this);
        collisions_.insert(collision);
        return collision;
    }
    // The set entry goes together with the object; a pointer left behind would be deleted a second
    // time by DeleteAllObjects.
    void Forget(PePath *path) {
        paths_.erase(path);
        delete path;
    }
    void Forget(PeCollision *collision) {
        collisions_.erase(collision);
        delete collision;
    }

  private:
    // Private, so outside code cannot delete an instance or put one on the stack: Destroy is the
    // way to end it.
    ~PeBuiltin() = default;
    void Report(const char16_t *type, const char16_t *description) {
        if (handler_)
            handler_->Handle(type, description, nullptr);
    }

    IPlatPeErrorHandler *handler_;
    // The objects made here and still alive. A pointer stays in its set until Forget or
    // DeleteAllObjects removes it.
    std::unordered_set<PeShape *> shapes_;
    std::unordered_set<PeMesh *> meshes_;
    std::unordered_set<PePath *> paths_;
    std::unordered_set<PeCollision *> collisions_;
};

// The path is deleted inside this call, so neither it nor the pointer from Positions may be used
// afterwards.
void PePath::Release() {
    owner_->Forget(this);
}

void PeCollision::Release() {
    owner_->Forget(this);
}

// "tok 1", "vertices" n, n x (x y z), "triangles" m, m x (a b c).
bool PeMesh::Parse(const char *data, uint32_t size, const char **fault) {
    // The text needs no terminating zero, since the reader stops at data + size.
    PeTokReader in{data, data + size};
    int64_t version = 0, count = 0;
    if (!in.Word("tok") || !in.Integer(1000, &version) || version != 1) {
        *fault = "not a tok mesh of version 1";
        return false;
    }
    // Every record takes at least two bytes a number: counts beyond that
    // cannot fit the buffer, so nothing is reserved for them.
    if (!in.Word("vertices") || !in.Integer(size / 6, &count)) {
        *fault = "bad vertex count";
        return false;
    }
    vertices_.resize(static_cast<size_t>(count));
    for (PeVertex &v : vertices_) {
        int64_t c[3];
        for (int64_t &value : c) {
            if (!in.Integer(kPeMaxCoord, &value)) {
                *fault = "bad vertex";
                return false;
            }
        }
        v = PeVertex{static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2])};
    }
    if (!in.Word("triangles") || !in.Integer(size / 6, &count)) {
        *fault = "bad triangle count";
        return false;
    }
    triangles_.resize(static_cast<size_t>(count));
    for (PeTriangle &t : triangles_) {
        for (int32_t &index : t.v) {
            int64_t value = 0;
            // With no vertices the limit is -1, so even index 0 is refused and the look-ups below
            // stay in range.
            if (!in.Integer(static_cast<int64_t>(vertices_.size()) - 1, &value) || value < 0) {
                *fault = "bad triangle vertex index";
                return false;
            }
            index = static_cast<int32_t>(value);
        }
        const PeVertex &a = vertices_[t.v[0]], &b = vertices_[t.v[1]], &c = vertices_[t.v[2]];
        // Twice the signed area. Corners (0, 0), (0, 10), (10, 0) give 0 * 0 - 10 * 10 = -100,
        // which is clockwise, so the last two are swapped. Refusing zero also keeps HeightAt from
        // dividing by zero and DistanceSq from meeting an edge without length.
        const int64_t area = PeCross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
        if (area == 0) {
            *fault = "degenerate triangle";
            return false;
        }
        if (area < 0)
            std::swap(t.v[1], t.v[2]);
        // Links are set only after all triangles are read; an edge that finds no partner keeps -1
        // and so remains a wall.
        t.neighbour[0] = t.neighbour[1] = t.neighbour[2] = -1;
    }
    in.SkipSpace();
    if (in.p != in.end) {
        *fault = "text after the triangles";
        return false;
    }
    // Adjacency: an edge joins at most two triangles, run in opposite senses.
    struct EdgeRef {
        uint64_t key;
        int32_t triangle;
        int32_t edge;
    };
    std::vector<EdgeRef> edges;
    edges.reserve(triangles_.size() * 3);
    for (size_t t = 0; t < triangles_.size(); ++t) {
        for (int32_t i = 0; i < 3; ++i) {
            const uint32_t a = static_cast<uint32_t>(triangles_[t].v[i]);
            const uint32_t b = static_cast<uint32_t>(triangles_[t].v[(i + 1) % 3]);
            // The smaller index goes in the high half, so both senses of an edge share one key: 3
            // to 7 and 7 to 3 both become (3, 7). Sorting then puts the triangles that share an
            // edge side by side.
            edges.push_back({(static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b), static_cast<int32_t>(t), i});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const EdgeRef &l, const EdgeRef &r) { return l.key < r.key; });
    for (size_t i = 0; i < edges.size();) {
        size_t j = i + 1;
        while (j < edges.size() && edges[j].key == edges[i].key)
            ++j;
        if (j - i > 2) {
            *fault = "edge shared by more than two triangles";
            return false;
        }
        if (j - i == 2) {
            const EdgeRef &l = edges[i], &r = edges[i + 1];
            // With all triangles counter-clockwise, neighbours run their common edge in opposite
            // senses. The same first vertex means the same sense, so both would lie on the same
            // side of the edge.
            if (triangles_[l.triangle].v[l.edge] == triangles_[r.triangle].v[r.edge]) {
                *fault = "overlapping triangles";
                return false;
            }
            triangles_[l.triangle].neighbour[l.edge] = r.triangle;
            triangles_[r.triangle].neighbour[r.edge] = l.triangle;
        }
        i = j;
    }
    return true;
}

// Points on an edge or a corner count as inside, so a point on a shared edge is contained in both
// triangles.
bool PeMesh::Contains(int32_t t, int64_t x, int64_t y) const {
    for (int32_t i = 0; i < 3; ++i) {
        const PeVertex &a = V(t, i), &b = V(t, i + 1);
        if (PeCross(b.x - a.x, b.y - a.y, x - a.x, y - a.y) < 0)
            return false;
    }
    return true;
}

// Tries the triangles in file order, so where several contain the point the lowest index is the
// answer.
int32_t PeMesh::Locate(int64_t x, int64_t y) const {
    for (size_t t = 0; t < triangles_.size(); ++t)
        if (Contains(static_cast<int32_t>(t), x, y))
            return static_cast<int32_t>(t);
    return -1;
}

// Squared distance from the point to the triangle's outline, with the nearest outline point. An
// inner point would get its distance to an edge, not 0, which is why PositionNear calls Locate
// first.
double PeMesh::DistanceSq(int32_t t, double x, double y, double *nearX, double *nearY) const {
    double best = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < 3; ++i) {
        const PeVertex &a = V(t, i), &b = V(t, i + 1);
        const double dx = b.x - a.x, dy = b.y - a.y;
        // Projects the point onto the edge as a fraction of its length; clamping keeps the result
        // between the end points. For the edge (0, 0) to (10, 0), the point (14, 3) gives 1.4,
        // clamped to 1, so the nearest place is (10, 0).
        double f = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
        f = std::clamp(f, 0.0, 1.0);
        const double px = a.x + f * dx, py = a.y + f * dy;
        const double d = (px - x) * (px - x) + (py - y) * (py - y);
        if (d < best) {
            best = d;
            *nearX = px;
            *nearY = py;
        }
    }
    return best;
}

// A point on the mesh is returned unchanged whatever the range. Otherwise the nearest outline
// point is taken and rounded to whole units, and the cell is checked again after the rounding.
PlatPePosition PeMesh::PositionNear(int32_t x, int32_t y, int32_t range) const {
    const int32_t inside = Locate(x, y);
    if (inside >= 0)
        return {x, y, inside};
    int32_t best = -1;
    double bestDist = std::numeric_limits<double>::infinity(), nearX = 0, nearY = 0;
    for (size_t t = 0; t < triangles_.size(); ++t) {
        double px = 0, py = 0;
        const double d = DistanceSq(static_cast<int32_t>(t), x, y, &px, &py);
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int32_t>(t);
            nearX = px;
            nearY = py;
        }
    }
    // A distance equal to range is still accepted. A mesh without triangles leaves best at -1 and
    // ends here too, with the caller's coordinates and cell -1.
    if (best < 0 || bestDist > static_cast<double>(range) * range)
        return {x, y, -1};
    const int32_t rx = static_cast<int32_t>(std::lround(nearX)), ry = static_cast<int32_t>(std::lround(nearY));
    if (Contains(best, rx, ry))
        return {rx, ry, best};
    // The rounded point may have slipped over an edge into another triangle, so the cell must
    // follow it.
    const int32_t other = Locate(rx, ry);
    if (other >= 0)
        return {rx, ry, other};
    // Rounding left every triangle: the nearest corner of the triangle found
    // lies on the mesh.
    int32_t corner = 0;
    double cornerDist = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < 3; ++i) {
        const double d = (V(best, i).x - nearX) * (V(best, i).x - nearX) + (V(best, i).y - nearY) * (V(best, i).y - nearY);
        if (d < cornerDist) {
            cornerDist = d;
            corner = i;
        }
    }
    return {V(best, corner).x, V(best, corner).y, best};
}

// Interpolates the plane through the cell's three corners. It does not check that the position
// lies inside the cell; a point outside is extrapolated on the same plane.
float PeMesh::HeightAt(const PlatPePosition &position) const {
    if (position.cell < 0 || static_cast<size_t>(position.cell) >= triangles_.size())
        return 0.0f;
    const PeVertex &a = V(position.cell, 0), &b = V(position.cell, 1), &c = V(position.cell, 2);
    const double area = static_cast<double>(PeCross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y));
    // The weights of b and c are area shares; a has the rest. With a (0, 0, 0), b (10, 0, 10), c
    // (0, 10, 20) and position (5, 0), area is 100, wb is 50 / 100 = 0.5 and wc is 0, so the
    // height is 5.
    const double wb = static_cast<double>(PeCross(position.x - a.x, position.y - a.y, c.x - a.x, c.y - a.y)) / area;
    const double wc = static_cast<double>(PeCross(b.x - a.x, b.y - a.y, position.x - a.x, position.y - a.y)) / area;
    return static_cast<float>(a.z + wb * (b.z - a.z) + wc * (c.z - a.z));
}

// Works in three stages: a search picks a chain of triangles, the chain becomes a list of portals,
// and a funnel pulls the line tight through them. The funnel straightens only within the chosen
// chain. The result belongs to the interface and is freed by Release or with everything else.
IPlatPePath *PeMesh::FindShortestPath(const IPlatPeShape *, void *, const PlatPePosition &start,
                                      const PlatPePosition &goal) {
    const int32_t n = static_cast<int32_t>(triangles_.size());
    if (start.cell < 0 || start.cell >= n || goal.cell < 0 || goal.cell >= n)
        return nullptr;
    // A* over triangles; a triangle is entered at the middle of the edge
    // crossed.
    struct Node {
        double g = std::numeric_limits<double>::infinity();
        double x = 0, y = 0;
        int32_t parent = -1;
        bool closed = false;
    };
    std::vector<Node> nodes(static_cast<size_t>(n));
    using Entry = std::pair<double, int32_t>;
    // The greater-than comparison puts the smallest estimate on top; equal estimates go to the
    // lower triangle index.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const auto h = [&](double x, double y) { return std::hypot(goal.x - x, goal.y - y); };
    nodes[start.cell].g = 0;
    nodes[start.cell].x = start.x;
    nodes[start.cell].y = start.y;
    open.push({h(start.x, start.y), start.cell});
    while (!open.empty()) {
        const int32_t t = open.top().second;
        open.pop();
        // A triangle is pushed again each time a cheaper way in is found, and its older entries
        // stay in the queue. They surface later and are dropped here.
        if (nodes[t].closed)
            continue;
        nodes[t].closed = true;
        if (t == goal.cell)
            break;
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t m = triangles_[t].neighbour[i];
            if (m < 0 || nodes[m].closed)
                continue;
            const double mx = (V(t, i).x + V(t, i + 1).x) * 0.5, my = (V(t, i).y + V(t, i + 1).y) * 0.5;
            const double g = nodes[t].g + std::hypot(mx - nodes[t].x, my - nodes[t].y);
            // The entry point is stored with the cost, because the next step's distance is
            // measured from where this triangle was entered.
            if (g < nodes[m].g) {
                nodes[m] = Node{g, mx, my, t, false};
                open.push({g + h(mx, my), m});
            }
        }
    }
    if (!nodes[goal.cell].closed)
        return nullptr;
    // The portals from start to goal: left and right ends as seen walking
    // across each shared edge, and the cell entered.
    struct Portal {
        int64_t lx, ly, rx, ry;
        int32_t cell;
    };
    std::vector<int32_t> chain;
    // The start has parent -1, which ends the walk back. When start and goal share a cell the
    // chain has one triangle and the portal list holds just the two points.
    for (int32_t t = goal.cell; t >= 0; t = nodes[t].parent)
        chain.push_back(t);
    std::reverse(chain.begin(), chain.end());
    std::vector<Portal> portals;
    portals.push_back({start.x, start.y, start.x, start.y, start.cell});
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
        const int32_t t = chain[k];
        for (int32_t i = 0; i < 3; ++i) {
            if (triangles_[t].neighbour[i] == chain[k + 1]) {
                // The inside of t lies left of the edge: walking out of t the
                // edge's end is on the left, its start on the right.
                portals.push_back({V(t, i + 1).x, V(t, i + 1).y, V(t, i).x, V(t, i).y, chain[k + 1]});
                break;
            }
        }
    }
    // The goal closes the list as a portal of no width, so both funnel sides are tested against it
    // like any other portal.
    portals.push_back({goal.x, goal.y, goal.x, goal.y, goal.cell});

    PePath *path = owner_->NewPath();
    const auto emit = [&](int64_t x, int64_t y, int32_t cell) {
        // Consecutive portals often share a corner, so the same point can come up twice in a row;
        // the repeat is dropped.
        if (!path->positions.empty() && path->positions.back().x == x && path->positions.back().y == y)
            return;
        path->positions.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y), cell});
    };
    emit(start.x, start.y, start.cell);
    // The funnel runs from the apex (ax, ay) to a left and a right point. left and right remember
    // the portals those points came from, so that the scan can resume there when one becomes the
    // apex.
    int64_t ax = start.x, ay = start.y, lx = ax, ly = ay, rx = ax, ry = ay;
    size_t apex = 0, left = 0, right = 0;
    // Every restart moves the apex forward or collapses the funnel onto it.
    size_t guard = portals.size() * 4 + 16;
    for (size_t i = 1; i < portals.size() && guard > 0; ++i, --guard) {
        const Portal &p = portals[i];
        // The right side moves only if that narrows the funnel. From apex (0, 0) with right (4,
        // -2) and left (4, 2), a new right (6, -1) gives 8, so it narrows; against the left it
        // gives -16, so it has not crossed and is taken.
        if (PeCross(rx - ax, ry - ay, p.rx - ax, p.ry - ay) >= 0) {
            if ((ax == rx && ay == ry) || PeCross(lx - ax, ly - ay, p.rx - ax, p.ry - ay) < 0) {
                rx = p.rx, ry = p.ry, right = i;
            } else {
                // The new right point has passed the left side, so the path must bend at the left
                // point. With the numbers above, a new right (6, 5) gives 4 * 5 - 2 * 6 = 8
                // against the left, and (4, 2) becomes the apex.
                ax = lx, ay = ly, apex = left;
                emit(ax, ay, portals[apex].cell);
                rx = lx = ax, ry = ly = ay, right = left = apex;
                // The loop's increment then goes on with the portal after the new apex, reading
                // again those already passed.
                i = apex;
                continue;
            }
        }
        // The mirror image of the right side, with the signs reversed.
        if (PeCross(lx - ax, ly - ay, p.lx - ax, p.ly - ay) <= 0) {
            if ((ax == lx && ay == ly) || PeCross(rx - ax, ry - ay, p.lx - ax, p.ly - ay) > 0) {
                lx = p.lx, ly = p.ly, left = i;
            } else {
                ax = rx, ay = ry, apex = right;
                emit(ax, ay, portals[apex].cell);
                rx = lx = ax, ry = ly = ay, right = left = apex;
                i = apex;
                continue;
            }
        }
    }
    emit(goal.x, goal.y, goal.cell);
    // Callers get at least two positions, a start and an end, even when nothing has to be walked.
    if (path->positions.size() == 1)  // start and goal at one place
        path->positions.push_back(path->positions[0]);
    return path;
}

IPlatPePath *PeMesh::SmoothPath(const IPlatPeShape *, const IPlatPePath *path, void *, void *, void *, int32_t, float,
                                float) {
    // A funnelled path has no corner left to cut: the copy is the smoothed
    // path.
    if (!path)
        return nullptr;
    PePath *copy = owner_->NewPath();
    // The positions are copied, so the two paths can be released in either order.
    copy->positions.assign(path->Positions(), path->Positions() + path->Size());
    return copy;
}

// Walks from triangle to triangle towards (x, y) until one contains it or an edge has no
// neighbour. Null alone does not mean the way is free: a bad start cell also gives null, but
// leaves *cellReached at -1.
IPlatPeCollision *PeMesh::FirstCollision(const IPlatPeShape *, void *, const PlatPePosition &from, int32_t x,
                                         int32_t y, int32_t *cellReached) const {
    const int32_t n = static_cast<int32_t>(triangles_.size());
    if (cellReached)
        *cellReached = -1;
    if (from.cell < 0 || from.cell >= n)
        return nullptr;
    int32_t t = from.cell, entry = -1, lastEdge = 0;
    // A straight movement crosses every triangle at most once.
    for (int32_t step = 0; step <= n + 8; ++step) {
        // Edges count as inside, so a movement that ends exactly on a boundary edge arrives
        // without a collision.
        if (Contains(t, x, y)) {
            if (cellReached)
                *cellReached = t;
            return nullptr;
        }
        // The exit: the first edge whose half-plane the movement leaves.
        int32_t exit = -1;
        double exitAt = std::numeric_limits<double>::infinity();
        for (int32_t i = 0; i < 3; ++i) {
            // The movement came in through this edge; taking it again would send the walk back to
            // the previous triangle.
            if (i == entry)
                continue;
            const PeVertex &a = V(t, i), &b = V(t, i + 1);
            const int64_t ex = b.x - a.x, ey = b.y - a.y;
            // Not negative means the target lies on the inner side of this edge, so the movement
            // has no need to leave through it.
            const int64_t to = PeCross(ex, ey, x - a.x, y - a.y);
            if (to >= 0)
                continue;
            const int64_t at = PeCross(ex, ey, from.x - a.x, from.y - a.y);
            // The fraction of the whole movement at which the edge's line is crossed: at 30 and to
            // -10 give 30 / 40 = 0.75. It is measured from the original start, and the smallest
            // fraction is the exit. A start on or beyond the line counts as 0, which also keeps
            // the fraction from going negative.
            const double s = at <= 0 ? 0.0 : static_cast<double>(at) / static_cast<double>(at - to);
            if (s < exitAt) {
                exitAt = s;
                exit = i;
            }
        }
        if (exit < 0)
            exit = entry >= 0 ? entry : 0;  // only through the way it came in: a vertex graze
        lastEdge = exit;
        const int32_t next = triangles_[t].neighbour[exit];
        if (next < 0)
            break;
        // Finds which edge of the next triangle leads back here, as the two triangles number their
        // shared edge independently.
        entry = -1;
        for (int32_t i = 0; i < 3; ++i)
            if (triangles_[next].neighbour[i] == t)
                entry = i;
        t = next;
    }
    PeCollision *collision = owner_->NewCollision();
    // The edge is reported in the triangle's own order, so its walkable side is on the left as
    // CollidingLine promises.
    const PeVertex &a = V(t, lastEdge), &b = V(t, lastEdge + 1);
    collision->line[0] = a.x;
    collision->line[1] = a.y;
    collision->line[2] = b.x;
    collision->line[3] = b.y;
    return collision;
}

IPlatPeShape *PeBuiltin::NewShape(uint32_t count, const int32_t *coords) {
    if (count < 3 || !coords)
        return nullptr;
    auto *shape = new PeShape;
    // The count is widened before doubling, so a large count does not wrap in 32 bits. The
    // caller's array is copied and need not outlive the call.
    shape->coords.assign(coords, coords + 2 * static_cast<size_t>(count));
    shapes_.insert(shape);
    return shape;
}

IPlatPeMesh *PeBuiltin::LoadMesh(const char *format, const void *data, uint32_t size, const char *const *) {
    if (!format || std::strcmp(format, "tok") != 0) {
        Report(u"NonFatal", u"unknown mesh format");
        return nullptr;
    }
    if (!data || size == 0) {
        Report(u"NonFatal", u"empty mesh buffer");
        return nullptr;
    }
    auto *mesh = new PeMesh(this);
    const char *fault = nullptr;
    if (!mesh->Parse(static_cast<const char *>(data), size, &fault)) {
        // The mesh is not in meshes_ yet, so it is deleted directly. fault points to a string
        // literal and stays valid afterwards.
        delete mesh;
        char16_t text[96] = u"bad tok mesh: ";
        // 14 is the length of the prefix, so the reason is appended right after it. The loop stops
        // one short of the array's end to leave room for the closing zero.
        size_t at = 14;
        for (const char *c = fault; *c && at + 1 < sizeof text / sizeof text[0]; ++c)
            text[at++] = static_cast<char16_t>(*c);
        text[at] = 0;
        Report(u"NonFatal", text);
        return nullptr;
    }
    meshes_.insert(mesh);
    return mesh;
}

// Deletes directly rather than through Release, which would erase from the set being walked. All
// pointers handed out earlier are dead afterwards, but the interface itself can go on making
// objects.
void PeBuiltin::DeleteAllObjects() {
    for (PeShape *s : shapes_)
        delete s;
    for (PeMesh *m : meshes_)
        delete m;
    for (PePath *p : paths_)
        delete p;
    for (PeCollision *c : collisions_)
        delete c;
    shapes_.clear();
    meshes_.clear();
    paths_.clear();
    collisions_.clear();
}

}  // namespace

IPlatPeInterface *PlatPeBuiltinCreate(IPlatPeErrorHandler *handler) {
    return new PeBuiltin(handler);
}
