// The sight data's build during a map's expansion: the props that block
// sight and the zones' model placements become placed models; each model
// file's hulls (read from its collision stream once) are shared by all its
// placements; the placements are sorted into a two-dimensional k-d tree
// over the map by the world rectangle of their hull vertices; the three
// tables are written in one visiting order of the tree.
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/PropApi.h"
#include "Engine/Map/SightInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Services/MsChunk.h"

namespace {

// A node holds its first five placements whatever their size.
constexpr uint32_t kNodeFill = 5;
// A node's rectangle halves at every level; from this depth on (cells of
// about a unit and a half on a 6144-unit map) placements stay where they
// are, so a rectangle without area (a flat hull) neither splits forever nor
// is copied into every cell it straddles down to the bottom.
constexpr uint32_t kMaxDepth = 24;
// With unit normals the determinant of three planes is the volume their normals span: 1 for
// mutually square planes, near 0 when two are almost parallel or all three share a line direction.
// Below this bound the meeting point would be divided by almost nothing, so the triple is skipped.
constexpr float kParallel = 0.01f;
// Distance by which a computed corner may lie outside a plane and still count as on the hull. The
// three planes that made the corner are tested too, and rounding alone can leave it slightly
// outside them.
constexpr float kOnHull = 0.01f;
constexpr float kSingular = 1e-8f;

struct SightHull {
    uint32_t flags;
    uint32_t first;  // into the model's planes
    uint32_t count;
};

// One entry per distinct model name, ignoring case. The builder owns name and frees it; key is the
// same pointer. The vertices serve only to bound the placements in the map plane and are not
// written to the chunk.
struct SightModel {
    const char16_t *key;  // name, for the look-up
    char16_t *name;
    uint32_t hullSet = 0xFFFFFFFF;  // offset in tag 2 once written
    CArray<SightHull> hulls{8};
    CArray<Plane> planes{32};
    CArray<Vec3> vertices{32};
    CHashLink link;
};

// One placed model. The tree may list the same placement in several nodes, so the builder's list
// owns it and the nodes only point to it. The rect is in world coordinates and the rows map model
// to world; the chunk stores their inverse.
struct SightPlacement {
    uint32_t index = 0xFFFFFFFF;  // in tag 1 once written
    SightModel *model;
    float rect[4];  // min x, min y, max x, max y
    float rows[3][4];
    uint32_t id;
};

// The split axis is not stored: it is x at the root and changes with each level, and the query
// counts it the same way. Children are made in pairs, so testing child[0] alone tells whether a
// node is a leaf.
struct SightNode {
    SightNode *child[2] = {nullptr, nullptr};
    uint32_t offset = 0;
    float split;
    float rect[4];
    CArray<SightPlacement *> list{64};
};

#if VD_TEST_BUILD
SightShapeReader g_shapeReader;
#endif

uint32_t ReadShapes(const char16_t *name, CArray<uint32_t> *kinds, CArray<uint32_t> *counts, CArray<Plane> *planes) {
#if VD_TEST_BUILD
    if (g_shapeReader)
        return g_shapeReader(name, kinds, counts, planes);
#endif
    uint32_t error = 0;
    HFile file = ModelOpenCollision(name, &error);
    // A model whose collision stream does not open ends up without hulls, and SightBuildTables
    // then leaves out its placements.
    if (!file)
        return 0;
    ModelReadCollisionShapes(file, kinds, counts, planes);
    HandleClose(HandleOf(file));
    return 1;
}

// The hulls of a model's shapes. A shape without planes would be a hull no
// point lies outside of; it is dropped here, so every written hull has
// planes.
void ReadHulls(SightModel *m) {
    CArray<uint32_t> kinds(16), counts(16);
    CArray<Plane> planes(64);
    if (!ReadShapes(m->name, &kinds, &counts, &planes))
        return;
    ASSERTMSG(kinds.count == counts.count, "sight shapes: kind and count lists differ");
    uint32_t at = 0;
    for (uint32_t i = 0; i < kinds.count; ++i) {
        const uint32_t n = counts.data[i];
        ASSERT(uint64_t(at) + n <= planes.count);
        if (n) {
            // Only the low four bits are kept, which are the two state flags and the two kinds
            // that the query tests. The first plane is an index rather than a pointer because the
            // plane array may move as it grows.
            ArrayPush(&m->hulls, SightHull{kinds.data[i] & 0xF, m->planes.count, n});
            for (uint32_t p = 0; p < n; ++p)
                ArrayPush(&m->planes, planes.data[at + p]);
        }
        at += n;
    }
}

Vec3 Normal(const Plane &p) {
    return Vec3{p.a, p.b, p.c};
}

// Every corner where three planes of a hull meet and that lies on the hull.
void HullVertices(SightModel *m) {
    // Tries every triple of planes and tests each meeting point against the whole hull, so the
    // work grows with about the fourth power of the plane count. It runs once per model, not per
    // placement. Hulls of fewer than three planes have no corner and add nothing to the rectangle.
    for (const SightHull &h : m->hulls) {
        if (h.count < 3)
            continue;
        const Plane *p = m->planes.data + h.first;
        for (uint32_t i = 0; i < h.count; ++i)
            for (uint32_t j = i + 1; j < h.count; ++j)
                for (uint32_t k = j + 1; k < h.count; ++k) {
                    const Vec3 ni = Normal(p[i]), nj = Normal(p[j]), nk = Normal(p[k]);
                    const Vec3 jk = Vec3Cross(nj, nk), ki = Vec3Cross(nk, ni), ij = Vec3Cross(ni, nj);
                    const float det = Vec3Dot(ni, jk);
                    if (det > -kParallel && det < kParallel)
                        continue;
                    // Solves n.v + d = 0 for the three planes by Cramer's rule. For the planes x =
                    // 1, y = 2 and z = 3 the d values are -1, -2 and -3 and det is 1, so the sum
                    // of the weighted cross products is (1, 2, 3).
                    Vec3 v = Vec3Add(Vec3Add(Vec3MulScalar(jk, -p[i].d), Vec3MulScalar(ki, -p[j].d)),
                                     Vec3MulScalar(ij, -p[k].d));
                    Vec3DivAssign(&v, det);
                    bool inside = true;
                    for (uint32_t q = 0; q < h.count && inside; ++q)
                        inside = Vec3Dot(Normal(p[q]), v) + p[q].d <= kOnHull;
                    // A corner where more than three planes meet is found by several triples and
                    // stored several times. That does no harm, as only the minimum and maximum of
                    // the vertices are taken.
                    if (inside)
                        ArrayPush(&m->vertices, v);
                }
    }
}

// Inverts an affine transform: the 3x3 part through its cofactors, then the translation as minus
// the inverse times the old one. A scale of 2 with an x offset of 10 becomes a scale of 0.5 with
// an offset of -5. The work is in double, as small scales make the determinant tiny.
void Invert(const float m[3][4], float out[3][4]) {
    const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0],
                 h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // Written as a negated comparison so that a determinant that is not a number also takes this
    // branch. The rows are then copied unchanged instead of being divided.
    if (!(det > double(kSingular))) {
        memcpy(out, m, sizeof(float) * 12);
        return;
    }
    const double r[3][3] = {{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
                            {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
                            {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
    for (int row = 0; row < 3; ++row) {
        const double t = -(r[row][0] * m[0][3] + r[row][1] * m[1][3] + r[row][2] * m[2][3]);
        for (int col = 0; col < 3; ++col)
            out[row][col] = float(r[row][col]);
        out[row][3] = float(t);
    }
}

float Area(const float r[4]) {
    return (r[2] - r[0]) * (r[3] - r[1]);
}

// Owns everything the build allocates except the root, which is a member and so is not in nodes.
// Placements and nodes hold plain pointers to each other's objects and free nothing themselves.
struct SightBuilder {
    SightNode root;
    CHashTable<SightModel> table{offsetof(SightModel, link), 64};
    CArray<SightModel *> models{64};
    CArray<SightPlacement *> placements{256};
    CArray<SightNode *> nodes{64};  // every node but the root, for the teardown

    ~SightBuilder() {
        for (uint32_t i = placements.count; i-- > 0;)
            delete placements.data[i];
        for (uint32_t i = nodes.count; i-- > 0;)
            delete nodes.data[i];
        for (uint32_t i = models.count; i-- > 0;) {
            // The link and the key live inside the model, so it has to leave the table before its
            // name and then the model itself are freed.
            HashRemove(&table, models.data[i]);
            MemFree(models.data[i]->name);
            delete models.data[i];
        }
    }
};

// The model is entered in the table whatever ReadHulls finds, so a file without shapes is also
// opened only once. Look-up and insertion must both ignore case, or names that differ only in case
// would get separate hull sets.
SightModel *ModelFor(SightBuilder *b, const char16_t *name) {
    if (SightModel *found = HashFindNoCaseW(&b->table, &SightModel::key, name))
        return found;
    SightModel *m = new SightModel;
    m->name = StrDupW(name);
    m->key = m->name;
    ArrayPush(&b->models, m);
    HashInsert(&b->table, m, StrHashNoCaseW(name));
    ReadHulls(m);
    HullVertices(m);
    return m;
}

void Insert(SightBuilder *b, SightNode *n, uint32_t axis, uint32_t depth, SightPlacement *p);

// Sends a placement to the side or sides of the split it covers. With a split at 100, a range of
// 100 to 120 goes to child 1, 80 to 100 to child 0, and 90 to 110 to both. Rectangles are not
// clipped to the map, so one beyond the edge simply follows the outermost children.
void PassDown(SightBuilder *b, SightNode *n, uint32_t axis, uint32_t depth, SightPlacement *p) {
    const float s = n->split;
    if (p->rect[axis] >= s) {
        Insert(b, n->child[1], axis ^ 1, depth + 1, p);
    } else if (p->rect[axis + 2] <= s) {
        Insert(b, n->child[0], axis ^ 1, depth + 1, p);
    } else {
        Insert(b, n->child[0], axis ^ 1, depth + 1, p);
        Insert(b, n->child[1], axis ^ 1, depth + 1, p);
    }
}

// Turns a leaf into an inner node: each child gets half of the rectangle along axis and is itself
// split at the middle of the other axis.
void Split(SightBuilder *b, SightNode *n, uint32_t axis, uint32_t depth) {
    const uint32_t other = axis ^ 1;
    for (int c = 0; c < 2; ++c) {
        SightNode *child = new SightNode;
        ArrayPush(&b->nodes, child);
        memcpy(child->rect, n->rect, sizeof child->rect);
        if (c == 0)
            child->rect[axis + 2] = n->split;
        else
            child->rect[axis] = n->split;
        child->split = 0.5f * (child->rect[other] + child->rect[other + 2]);
        n->child[c] = child;
    }
    // The list is emptied first because the node keeps using it for later placements that are too
    // large to pass down. PassDown is called rather than Insert, so that the large ones among the
    // first arrivals also move to the children.
    CArray<SightPlacement *> moving = static_cast<CArray<SightPlacement *> &&>(n->list);
    n->list = CArray<SightPlacement *>(64);
    for (SightPlacement *p : moving)
        PassDown(b, n, axis, depth, p);
}

void Insert(SightBuilder *b, SightNode *n, uint32_t axis, uint32_t depth, SightPlacement *p) {
    const bool leaf = !n->child[0];
    // A leaf takes its first placements whatever their size. After that, one larger than a quarter
    // of the node's area stays here, since lower down it would be copied into many cells. In a
    // node of 1000 by 1000, a placement of 600 by 600 stays (360000 against 250000) and one of 400
    // by 400 goes down. A leaf's list can therefore grow beyond kNodeFill without splitting.
    if ((leaf && n->list.count < kNodeFill) || Area(p->rect) > Area(n->rect) / 4.0f || depth >= kMaxDepth) {
        ArrayPush(&n->list, p);
        return;
    }
    if (leaf)
        Split(b, n, axis, depth);
    PassDown(b, n, axis, depth, p);
}

void AppendU32(CArray<uint8_t> *out, uint32_t v) {
    ArrayAppendBytes(out, &v, 4);
}

// Takes an offset rather than a pointer, since appending may move the bytes. The four bytes must
// already have been appended.
void PatchU32(CArray<uint8_t> *out, uint32_t at, uint32_t v) {
    memcpy(out->data + at, &v, 4);
}

// Root, then depth first with child 1's subtree before child 0's.
template <typename Visit>
void Walk(SightNode *n, Visit &&visit) {
    visit(n);
    if (n->child[1])
        Walk(n->child[1], visit);
    if (n->child[0])
        Walk(n->child[0], visit);
}

// Writes the hull count, one offset slot per hull, then each hull as flags, plane count and
// planes. The slots are filled in once each hull's position is known. All offsets count from the
// start of the tag: for a set of two hulls at offset 0, the slots are at 4 and 8 and the first
// hull is at 12.
void WriteHullSet(SightModel *m, CArray<uint8_t> *hulls) {
    ASSERTMSG(m->hulls.count > 0, "sight model without hulls");
    m->hullSet = hulls->count;
    AppendU32(hulls, m->hulls.count);
    const uint32_t slots = hulls->count;
    for (uint32_t i = 0; i < m->hulls.count; ++i)
        AppendU32(hulls, 0);
    for (uint32_t i = 0; i < m->hulls.count; ++i) {
        const SightHull &h = m->hulls.data[i];
        ASSERTMSG(h.count > 0, "sight hull without planes");
        PatchU32(hulls, slots + 4 * i, hulls->count);
        AppendU32(hulls, h.flags);
        AppendU32(hulls, h.count);
        ArrayAppendBytes(hulls, m->planes.data + h.first, h.count * uint32_t(sizeof(Plane)));
    }
}

// The passes run in order of dependence: model records need the hull set offsets, tree nodes need
// the model indices, and the child offsets are known only when every node has been written.
void WriteTables(SightNode *root, CArray<uint8_t> *tree, CArray<uint8_t> *models, CArray<uint8_t> *hulls) {
    Walk(root, [&](SightNode *n) {
        for (SightPlacement *p : n->list)
            if (p->model->hullSet == 0xFFFFFFFF)
                WriteHullSet(p->model, hulls);
    });
    Walk(root, [&](SightNode *n) {
        for (SightPlacement *p : n->list) {
            // A placement that straddles splits is met in several nodes but gets one record. The
            // query's stamps, kept per record, rely on this to test it once.
            if (p->index != 0xFFFFFFFF)
                continue;
            p->index = models->count / kSightModelSize;
            float inverse[3][4];
            Invert(p->rows, inverse);
            // Record layout: hull set offset at 0, the twelve floats of the world-to-model
            // transform at 4, the id at 52. The loader and the query read these same offsets.
            AppendU32(models, p->model->hullSet);
            ArrayAppendBytes(models, inverse, sizeof inverse);
            AppendU32(models, p->id);
        }
    });
    Walk(root, [&](SightNode *n) {
        // The root is visited first and lands at offset 0, so a child offset of 0 can mean no
        // child. A node is 16 bytes plus 4 per index: after a root with three placements the next
        // node starts at 28.
        n->offset = tree->count;
        AppendU32(tree, 0);
        AppendU32(tree, 0);
        ArrayAppendBytes(tree, &n->split, 4);
        AppendU32(tree, n->list.count);
        for (SightPlacement *p : n->list)
            AppendU32(tree, p->index);
    });
    Walk(root, [&](SightNode *n) {
        for (int c = 0; c < 2; ++c)
            PatchU32(tree, n->offset + 4 * c, n->child[c] ? n->child[c]->offset : 0);
    });
}

void WriteTag(uint32_t tag, const CArray<uint8_t> &bytes, CArray<uint8_t> *out) {
    MsChunkWriteTag(kMapFormBloated, tag, bytes.count, nullptr, out);
    ArrayAppendBytes(out, bytes.data, bytes.count);
}

}  // namespace

// Builds the model-to-world rows with the model's x and z columns negated. With forward (0, 1, 0),
// up (0, 0, 1), scale 2 and position (10, 20, 30), the model point (1, 1, 1) lands at (8, 22, 28).
// The two sign changes cancel in the determinant, so a positive scale keeps it positive, as Invert
// requires.
void SightPlacementRows(const SightInput &in, float rows[3][4]) {
    const Vec3 &f = in.forward, &u = in.up, &p = in.position;
    const Vec3 c = Vec3Cross(f, u);
    const float s = in.scale;
    const float r[3][4] = {{-c.x * s, c.y * s, -c.z * s, p.x},
                           {-f.x * s, f.y * s, -f.z * s, p.y},
                           {-u.x * s, u.y * s, -u.z * s, p.z}};
    memcpy(rows, r, sizeof r);
}

void SightCollectPlacements(const PrProps *props, ZnZones *zones, CArray<SightInput> *out) {
    if (props) {
        CArray<PrPlacementExport> exported(256);
        PrExportPlacements(props, &exported);
        for (const PrPlacementExport &e : exported) {
            if (e.flags & kPrFlagNoSight)
                continue;
            ArrayPush(out, SightInput{e.modelName,
                                      {e.position[0], e.position[1], e.position[2]},
                                      {e.forward[0], e.forward[1], e.forward[2]},
                                      {e.up[0], e.up[1], e.up[2]},
                                      e.scale,
                                      e.id});
        }
    }
    // The zones' model instances of levels 1 and up, leaving out models
    // without a collision radius.
    if (zones) {
        CArray<ZnPlacementExport> records(256);
        ZnExportPlacements(zones, 1, 1, &records);
        SightAddZonePlacements(records.data, records.count, out);
    }
}

// Zone placements have no facing of their own, so forward is fixed at +y. They carry no id, so
// SightSetState cannot reach them.
void SightAddZonePlacements(const SightZoneRecord *records, uint32_t count, CArray<SightInput> *out) {
    for (uint32_t i = 0; i < count; ++i) {
        const SightZoneRecord &r = records[i];
        ArrayPush(out, SightInput{r.modelName, r.position, Vec3{0.0f, 1.0f, 0.0f}, r.up, r.scale, kSightNoId});
    }
}

// Placements go into the tree in input order, and since a leaf keeps its first arrivals, a
// different order can give a different tree and different bytes.
void SightBuildTables(const MapRect &rect, const SightInput *inputs, uint32_t count, CArray<uint8_t> *out) {
    SightBuilder b;
    b.root.rect[0] = rect.minX;
    b.root.rect[1] = rect.minY;
    b.root.rect[2] = rect.maxX;
    b.root.rect[3] = rect.maxY;
    b.root.split = 0.5f * (rect.minX + rect.maxX);
    for (uint32_t i = 0; i < count; ++i) {
        const SightInput &in = inputs[i];
        SightModel *m = ModelFor(&b, in.model);
        // Without a corner there is no rectangle to sort by. Skipping here also means that every
        // model reaching WriteHullSet has at least one hull with planes, as its assertions demand.
        if (!m->vertices.count)
            continue;
        SightPlacement *p = new SightPlacement;
        // Handed to the builder at once, so a placement dropped further down for its rectangle is
        // still freed.
        ArrayPush(&b.placements, p);
        p->model = m;
        p->id = in.id;
        SightPlacementRows(in, p->rows);
        for (uint32_t v = 0; v < m->vertices.count; ++v) {
            const Vec3 &q = m->vertices.data[v];
            const float x = p->rows[0][0] * q.x + p->rows[0][1] * q.y + p->rows[0][2] * q.z + p->rows[0][3];
            const float y = p->rows[1][0] * q.x + p->rows[1][1] * q.y + p->rows[1][2] * q.z + p->rows[1][3];
            if (v == 0) {
                p->rect[0] = p->rect[2] = x;
                p->rect[1] = p->rect[3] = y;
            } else {
                p->rect[0] = std::fmin(p->rect[0], x);
                p->rect[1] = std::fmin(p->rect[1], y);
                p->rect[2] = std::fmax(p->rect[2], x);
                p->rect[3] = std::fmax(p->rect[3], y);
            }
        }
        // A placement whose corners are not numbers (a broken transform)
        // can be placed nowhere.
        if (!std::isfinite(p->rect[0]) || !std::isfinite(p->rect[1]) || !std::isfinite(p->rect[2]) ||
            !std::isfinite(p->rect[3]))
            continue;
        Insert(&b, &b.root, 0, 0, p);
    }
    // Separate buffers are needed because the tables are filled in the order hulls, models, tree,
    // but the chunk holds them the other way round, each behind a tag that states its length.
    CArray<uint8_t> tree(4096), models(4096), hulls(4096);
    WriteTables(&b.root, &tree, &models, &hulls);
    WriteTag(kSightTagTree, tree, out);
    WriteTag(kSightTagModels, models, out);
    WriteTag(kSightTagHulls, hulls, out);
}

// All checks come before the first append, so out is untouched when 0 is returned. With no
// placements the chunk is still complete: the tree holds one empty root of 16 bytes and the other
// two tables are empty.
int SightBloat(const MapParams *settings, uint32_t, uint32_t size, const void *data, const PrProps *props,
               ZnZones *zones, MsProgress *, CArray<uint8_t> *out) {
    ASSERT(settings && out);
    ASSERT(data || !size);
    if (size < 8)
        return 0;
    const uint8_t *cursor = static_cast<const uint8_t *>(data);
    const uint8_t *end = cursor + size;
    uint32_t header[2];
    memcpy(header, cursor, sizeof header);
    if (header[0] != kSightMagic || header[1] != kSightVersion)
        return 0;
    cursor += 8;
    if (!MsChunkReadTag(kMapFormStripped, &cursor, end, kMsChunkEndTag, nullptr))
        return 0;
    ArrayAppendBytes(out, header, sizeof header);
    CArray<SightInput> inputs(256);
    SightCollectPlacements(props, zones, &inputs);
    SightBuildTables(settings->rect, inputs.data, inputs.count, out);
    MsChunkWriteTag(kMapFormBloated, kMsChunkEndTag, 0, nullptr, out);
    return 1;
}

#if VD_TEST_BUILD
void SightSetShapeReaderForTest(SightShapeReader reader) {
    g_shapeReader = reader;
}

void SightHullVerticesForTest(const char16_t *model, CArray<Vec3> *vertices) {
    SightModel m;
    // The name is only borrowed: SightModel does not free it, the builder does, and no builder
    // takes part here.
    m.name = const_cast<char16_t *>(model);
    ReadHulls(&m);
    HullVertices(&m);
    for (const Vec3 &v : m.vertices)
        ArrayPush(vertices, v);
}
#endif
