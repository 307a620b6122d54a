// Diagnostic views for content checking: the two diagnostic material modes
// (texture mip levels recoloured, parts coloured by the mesh's part count)
// and the overlay model that shows data otherwise invisible (collision
// shapes, path walls and markers, vertex normals, bone weights, extents,
// lights and sound events).
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// The recolouring of the mip levels: the two block colours of level 1, of
// level 2 and of every deeper level, the first the larger.
constexpr uint16_t kMipColours[3][2] = {{0xF800, 0xF000}, {0x07E0, 0x07D0}, {0x001F, 0x001E}};
constexpr uint32_t kPartCountOp = 7;
constexpr uint32_t kPartCountStageFlags = 0x1A;
constexpr uint32_t kMipStageFlag = 0x10000;

bool DiagPowerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}

HGrMaterial NewReference(HGrMaterial m) {
    return m ? HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(m))) : nullptr;
}

// The block colour pair of one block: DXT1 keeps the block's mode by the
// order of the two (four colours when the first is the larger).
void RecolourBlock(uint8_t *colours, const uint16_t *pair, bool dxt1) {
    const bool fourColour = LeU16(colours) > LeU16(colours + 2);
    const uint16_t first = (!dxt1 || fourColour) ? pair[0] : pair[1];
    const uint16_t second = (!dxt1 || fourColour) ? pair[1] : pair[0];
    colours[0] = uint8_t(first);
    colours[1] = uint8_t(first >> 8);
    colours[2] = uint8_t(second);
    colours[3] = uint8_t(second >> 8);
}

HGrTexture LoadMipTexture(const MdlMeshRecord *mesh, const char16_t *textureName) {
    std::u16string name;
    if (!MdlResolveTextureName(mesh->name.c_str(), textureName, &name))
        name = textureName;
    const std::u16string shown = MdlDisplayName(name.c_str());
    ImgImage image = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize size{0, 0};
    uint32_t levels = 0;
    if (!GrImageReadFile(name.c_str(), &image, nullptr, &format, &size, &levels) || !image) {
        LogPrintf(2, "MdlTex: can't load texture '%S'", shown.c_str());
        return nullptr;
    }
    // The texture needs sides of at least one block besides powers of two.
    if (!DiagPowerOfTwo(size.width) || !DiagPowerOfTwo(size.height) || size.width < 4 || size.height < 4 || !levels) {
        LogPrintf(2, "MdlTex: Invalid texture dimensions for '%S'", shown.c_str());
        GrImageDestroy(image);
        return nullptr;
    }
    if (!MdlRecolourMipLevels(image, format, size, levels)) {
        GrImageDestroy(image);
        return nullptr;
    }
    return GrTextureCreate(image, format, size, levels, GR_TEX_TAKE_IMAGE);
}

HGrMaterial MipMaterial(MdlMeshRecord *mesh, uint32_t index, uint32_t buildFlags) {
    const MdlMaterial &m = mesh->materials[index];
    HGrTexture textures[15];
    uint32_t ops[15], flags[15];
    int32_t slots[15], values[15];
    uint32_t n = 0;
    for (uint32_t i = 0; i < std::min<uint32_t>(m.stageCount, 15); ++i) {
        const uint32_t at = m.firstStage + i;
        if (at >= mesh->stages.size())
            break;
        const MdlStage &s = mesh->stages[at];
        const uint32_t name = s.nameIndex & 0x7F;
        textures[n] = name < mesh->textureNames.names.size() ? MdlMipLevelTexture(mesh, name)
                                                             : MdlBuiltinTexture(kMdlTexMissingName);
        ops[n] = s.op;
        flags[n] = s.flags | kMipStageFlag;
        slots[n] = s.slot;
        values[n] = MdlStageValue(mesh, at);
        ++n;
    }
    if (n == 0)
        return NewReference(MdlWhiteMaterial());
    return MdlMaterialStep(n, textures, ops, flags, slots, values, buildFlags | m.blend, m.sortOrder);
}

HGrMaterial PartCountMaterial(uint32_t buildFlags, uint32_t sortOrder) {
    HGrTexture white = MdlBuiltinTexture(kMdlTexWhite);
    const uint32_t op = kPartCountOp;
    uint32_t stageFlags = kPartCountStageFlags;
    const int32_t slot = 0, value = 0;
    return MdlMaterialStep(1, &white, &op, &stageFlags, &slot, &value, buildFlags, sortOrder);
}

uint32_t PartCount(const MdlMeshRecord *m) {
    return uint32_t(m->geosets.size()) + m->cloudCount + uint32_t(m->clothRecords.size()) + m->lightningCount +
           m->streakCount;
}

}  // namespace

bool MdlRecolourMipLevels(ImgImage image, ImgFormat format, ImgSize size, uint32_t levels) {
    uint32_t blockBytes = 0;
    if (format == kImgFmtDxt1)
        blockBytes = 8;
    else if (format == kImgFmtDxt3 || format == kImgFmtDxt5)
        blockBytes = 16;
    else
        return false;
    const bool dxt1 = format == kImgFmtDxt1;
    uint32_t w = size.width, h = size.height;
    for (uint32_t level = 1; level < levels; ++level) {
        if (w / 2 < 2 || h / 2 < 2)
            break;
        w /= 2;
        h /= 2;
        const uint16_t *pair = kMipColours[std::min<uint32_t>(level, 3) - 1];
        const uint64_t blocks = uint64_t(std::max(1u, w / 4)) * std::max(1u, h / 4);
        uint8_t *p = image[level];
        for (uint64_t b = 0; b < blocks; ++b)
            RecolourBlock(p + b * blockBytes + (blockBytes - 8), pair, dxt1);
    }
    return true;
}

HGrTexture MdlMipLevelTexture(MdlMeshRecord *mesh, uint32_t index) {
    const size_t names = mesh->textureNames.names.size();
    ASSERTMSG(index < names, "mip-level texture outside the name list");
    if (index >= names)
        return MdlBuiltinTexture(kMdlTexWhite);
    if (mesh->mipTextures.size() < names)
        mesh->mipTextures.resize(names, nullptr);
    HGrTexture &t = mesh->mipTextures[index];
    if (!t) {
        t = LoadMipTexture(mesh, mesh->textureNames.names[index]);
        // A texture that cannot be shown by its levels shows white; the
        // record keeps its own handle so that the name is read once.
        if (!t)
            t = GrTextureDuplicate(MdlBuiltinTexture(kMdlTexWhite));
    }
    return t;
}

void MdlDiagFreeMesh(MdlMeshRecord *mesh) {
    for (HGrTexture &t : mesh->mipTextures) {
        if (t)
            HandleClose(HandleOf(t));
    }
    mesh->mipTextures.clear();
    mesh->hullKinds.clear();
    mesh->wallColours.clear();
    mesh->markerColours.clear();
    mesh->hullsRead = mesh->pathRead = 0;
    for (std::vector<HGrGeoset> *list :
         {&mesh->normalLines, &mesh->boneWeights, &mesh->hulls, &mesh->walls, &mesh->markers}) {
        for (HGrGeoset g : *list) {
            if (g)
                HandleClose(HandleOf(g));
        }
        list->clear();
    }
}

uint32_t MdlPartCountColour(uint32_t n) {
    uint32_t r, g, b;
    if (n <= 5) {
        r = b = 255 - 51 * n;
        g = 255;
    } else if (n <= 10) {
        r = 51 * (n - 5);
        g = 255;
        b = 0;
    } else if (n < 15) {
        r = 255;
        g = 255 - 51 * (n - 10);
        b = 0;
    } else {
        r = 255;
        g = b = 0;
    }
    return 0xFF000000u | r << 16 | g << 8 | b;
}

HGrMaterial MdlDiagMaterialBuild(MdlMeshRecord *mesh, uint32_t index, int32_t key, uint32_t buildFlags) {
    const uint32_t plain = uint32_t(mesh->materials.size());
    if (key == kMdlSetKeyPartCount)
        return PartCountMaterial(buildFlags, index < plain ? mesh->materials[index].sortOrder : 0);
    if (index < plain)
        return MipMaterial(mesh, index, buildFlags);
    // Shader materials name their textures through their material files:
    // they show plain white in the mip-level mode.
    return NewReference(MdlWhiteMaterial());
}

uint32_t MdlSetMaterialMode(MdlInstance *I, uint32_t mode) {
    if (mode > 2)
        return 0;
    const uint32_t previous = I->materialMode;
    I->materialMode = mode;
    if (previous == 2 && mode != 2) {
        // The part colouring belongs to mode 2 unless the new set asks for
        // it again; the next update gives the parts their own colours back.
        I->flags &= ~kMdlInstPartColouring;
        I->flags |= kMdlInstDirty | kMdlInstRecolour;
    }
    if (mode == 1 && I->opaque) {
        // Every name of the list is read, also those no stage names now.
        for (uint32_t n = 0; n < I->mesh->textureNames.names.size(); ++n)
            MdlMipLevelTexture(I->mesh, n);
    }
    if (I->opaque)
        MdlMaterialSetAcquire(I->mesh, MdlOpaqueKey(I), I->slots, MdlTransformSlot(I), &I->opaque, &I->flags);
    if (mode == 2) {
        const uint32_t colour = MdlPartCountColour(PartCount(I->mesh));
        I->constants[0][0] = float((colour >> 16) & 0xFF) / 255.0f;
        I->constants[0][1] = float((colour >> 8) & 0xFF) / 255.0f;
        I->constants[0][2] = float(colour & 0xFF) / 255.0f;
        I->flags |= kMdlInstPartColouring;
        MdlSetPartColour(I, colour);
    }
    MdlHandSetsToModel(I);
    return 1;
}

uint32_t ModelSetMaterialMode(HModel model, uint32_t mode) {
    return MdlSetMaterialMode(MdlInstanceOf(model), mode);
}

int32_t MdlOpaqueKey(const MdlInstance *I) {
    switch (I->materialMode) {
    case 1:
        return kMdlSetKeyMipLevels;
    case 2:
        return kMdlSetKeyPartCount;
    default:
        return int32_t(I->effectKey);
    }
}

// ---------------------------------------------------------------------------
// Overlay models.
// ---------------------------------------------------------------------------
namespace {

constexpr uint32_t kCylinderSides = 30;
constexpr float kLightAltitude = 5000.0f;
constexpr float kLightRadius = 100.0f;
constexpr float kSoundBoxReach = 5.0f;
constexpr float kSoundHeight = 50.0f;
constexpr float kSoundDefaultRadius = 1080.0f;
// The largest coordinate the loader lets a geoset's positions have.
constexpr float kMaxCoordinate = 1.0e18f;

constexpr uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return a << 24 | r << 16 | g << 8 | b;
}

// The parts of an overlay model being built: each entry holds one reference
// of its own, dropped once the model holds its own.
struct OverlayParts {
    std::vector<HHandle> geometry;
    std::vector<HGrMaterial> materials;

    void Add(HGrGeoset geoset, uint32_t colour, uint32_t materialFlags) {
        ASSERTMSG(geoset, "overlay geometry could not be built");
        if (!geoset)
            return;
        geometry.push_back(HandleOf(geoset));
        materials.push_back(GrBuildColorMaterial(colour, materialFlags, 0));
    }
    // A closed vertical cylinder around (x, y) from altitude low to high
    // (altitude is -z).
    void Cylinder(float x, float y, float low, float high, float radius, uint32_t colour, uint32_t materialFlags) {
        const float z[2] = {-low, -high};
        Add(GrBuildCylinder(Vec2{x, y}, z, radius, kCylinderSides), colour, materialFlags);
    }
    HGrModel Finish() {
        HGrModel model = nullptr;
        if (!geometry.empty())
            model = GrModelCreate(uint32_t(geometry.size()), geometry.data(), materials.data(), nullptr, nullptr);
        for (HHandle g : geometry)
            HandleClose(g);
        for (HGrMaterial m : materials) {
            if (m)
                HandleClose(HandleOf(m));
        }
        geometry.clear();
        materials.clear();
        return model;
    }
};

bool InRange(float v) {
    return std::fabs(v) <= kMaxCoordinate;  // false for a value that is no number
}

// Kinds 7 and 8: extent triple {radius, top, bottom} as a cylinder; nothing
// for values from the file beyond the coordinate range.
HGrModel ExtentOverlay(const MdlSkelRecord *s, uint32_t which) {
    const float radius = s->extents[which][0], top = s->extents[which][1], bottom = s->extents[which][2];
    if (!InRange(radius) || !InRange(top) || !InRange(bottom))
        return nullptr;
    float low, high;
    if (top > 0.0f && bottom > 0.0f) {
        low = bottom;
        high = top;
    } else if (bottom <= 0.0f) {
        low = 0.0f;
        high = top;
    } else {
        low = top;
        high = 0.0f;
    }
    OverlayParts parts;
    parts.Cylinder(0.0f, 0.0f, low, high, radius, Argb(128, 128, 128, 128), 0);
    return parts.Finish();
}

HGrModel LightOverlay(const MdlMeshRecord *m) {
    if (!m->lights)
        return nullptr;
    OverlayParts parts;
    parts.Cylinder(0.0f, 0.0f, -kLightAltitude, kLightAltitude, kLightRadius, Argb(0, 255, 255, 168), 0x100);
    return parts.Finish();
}

// Kind 10: a box and a reach cylinder per sound event.
HGrModel SoundOverlay(const MdlSkelRecord *s) {
    OverlayParts parts;
    for (uint32_t e = 0; s->sounds && e < s->soundCount; ++e) {
        const uint8_t *rec = s->sounds + 4 * uint64_t(s->soundCount) + 18 * uint64_t(e);
        const Vec3 p{float(int16_t(LeU16(rec + 12))), float(int16_t(LeU16(rec + 14))),
                     float(int16_t(LeU16(rec + 16)))};
        const uint32_t distance = LeU32(rec + 8);
        const Vec3 reach{kSoundBoxReach, kSoundBoxReach, kSoundBoxReach};
        parts.Add(GrBuildBox(Vec3Sub(p, reach), Vec3Add(p, reach)), Argb(255, 0, 0, 168), 0x180);
        parts.Cylinder(p.x, p.y, -p.z, -p.z + kSoundHeight, distance ? float(distance) : kSoundDefaultRadius,
                       Argb(0, 255, 0, 127), 0x140);
    }
    return parts.Finish();
}

// Kinds 5 and 6 draw over the mesh's geoset parts with the same blend
// groups, so that the skeleton walk places them as it places the parts.
// Each vertex of a part gives its pieces in the part's vertex order, which
// keeps the vertices sorted by group.
struct MirrorVertex {
    Vec3 position;
    uint32_t group;   // the matrix index word (present when the part has one)
    uint32_t colour;  // ARGB (bone-weight geometry only)
};

// The offset of a component in a vertex: the components before it.
uint32_t OffsetOf(GrFvf format, uint32_t bit) {
    return GrFvfStrideOf(format & (bit - 1));
}

// indices: empty for one triangle per three vertices in order.
HGrGeoset MirrorGeoset(const MdlGeosetView &g, bool coloured, std::vector<MirrorVertex> vertices,
                       std::vector<uint16_t> indices = {}) {
    const bool grouped = (g.format & GR_FVF_MATRIX_INDEX) != 0;
    // A normal (straight up) too: the core's geosets carry one.
    GrFvf format = GR_FVF_POSITION | GR_FVF_NORMAL;
    if (grouped)
        format |= GR_FVF_MATRIX_INDEX;
    if (coloured)
        format |= GR_FVF_DIFFUSE;
    if (vertices.empty()) {
        // A part without anything to show keeps its place with one empty
        // triangle on its first vertex.
        const uint32_t group = grouped && g.vertexCount ? LeU32(g.vertices + 12) : 0;
        const Vec3 at = g.vertexCount ? MdlReadVec3(g.vertices) : Vec3{};
        vertices.assign(3, MirrorVertex{at, group, 0});
        indices.clear();
    }
    if (indices.empty()) {
        for (size_t i = 0; i < vertices.size(); ++i)
            indices.push_back(uint16_t(i));
    }
    const uint32_t stride = GrFvfStrideOf(format);
    std::vector<uint8_t> bytes(vertices.size() * stride);
    for (size_t i = 0; i < vertices.size(); ++i) {
        uint8_t *out = bytes.data() + i * stride;
        memcpy(out, &vertices[i].position, 12);
        uint32_t at = 12;
        if (grouped) {
            memcpy(out + at, &vertices[i].group, 4);
            at += 4;
        }
        const Vec3 up{0.0f, 0.0f, -1.0f};
        memcpy(out + at, &up, 12);
        at += 12;
        if (coloured)
            memcpy(out + at, &vertices[i].colour, 4);
    }
    std::vector<uint32_t> groups(g.groupCount), bones(g.boneEntryCount);
    memcpy(groups.data(), g.groupBones, groups.size() * 4);
    memcpy(bones.data(), g.boneIndices, bones.size() * 4);
    return GrGeosetCreateEx(uint32_t(vertices.size()), format, bytes.data(), uint32_t(indices.size()), indices.data(),
                            g.groupCount, groups.data(), g.boneEntryCount, bones.data(), 0);
}

// Kind 5: each normal (and second and third vector) as a thin sliver from
// the vertex, kMdlNormalLineLength long. Lines past the 16-bit index range
// of a part are left out.
HGrGeoset NormalLines(const MdlGeosetView &g) {
    std::vector<MirrorVertex> out;
    const bool grouped = (g.format & GR_FVF_MATRIX_INDEX) != 0;
    for (uint32_t v = 0; v < g.vertexCount; ++v) {
        const uint8_t *p = g.vertices + uint64_t(v) * g.vertexSize;
        const Vec3 at = MdlReadVec3(p);
        const uint32_t group = grouped ? LeU32(p + 12) : 0;
        for (uint32_t bit : {uint32_t(GR_FVF_NORMAL), uint32_t(GR_FVF_TANGENT), uint32_t(GR_FVF_BINORMAL)}) {
            if (!(g.format & bit) || out.size() + 3 > 0xFFFF)
                continue;
            const Vec3 d = MdlReadVec3(p + OffsetOf(g.format, bit));
            const Vec3 end{at.x + kMdlNormalLineLength * d.x, at.y + kMdlNormalLineLength * d.y,
                           at.z + kMdlNormalLineLength * d.z};
            // The vectors come from the file: a line whose end leaves the
            // coordinate range the loader allows positions (or is no number)
            // is not shown.
            if (!InRange(end.x) || !InRange(end.y) || !InRange(end.z))
                continue;
            // The sliver's width lies across the line in the ground plane,
            // or along x for an upright line.
            const float across = std::hypot(d.x, d.y);
            const Vec3 side = across > 1e-6f ? Vec3{-d.y / across * 0.3f, d.x / across * 0.3f, 0.0f}
                                             : Vec3{0.3f, 0.0f, 0.0f};
            out.push_back({at, group, 0});
            out.push_back({end, group, 0});
            out.push_back({Vec3Add(end, side), group, 0});
        }
    }
    return MirrorGeoset(g, false, std::move(out));
}

// Kind 6: the part's own vertices and triangles, each vertex coloured by
// the bones that blend it: green for one bone, yellow for two, orange for
// three, red for more.
HGrGeoset BoneWeights(const MdlGeosetView &g) {
    static constexpr uint32_t kByBones[4] = {0xFF00FF00u, 0xFFFFFF00u, 0xFFFF8000u, 0xFFFF0000u};
    std::vector<MirrorVertex> out;
    const bool grouped = (g.format & GR_FVF_MATRIX_INDEX) != 0;
    for (uint32_t v = 0; v < g.vertexCount; ++v) {
        const uint8_t *p = g.vertices + uint64_t(v) * g.vertexSize;
        const uint32_t group = grouped ? LeU32(p + 12) : 0;
        const uint32_t index = group & 0xFF;
        const uint32_t bones = index < g.groupCount ? LeU32(g.groupBones + 4 * uint64_t(index)) : 1;
        out.push_back({MdlReadVec3(p), group, kByBones[std::min<uint32_t>(std::max<uint32_t>(bones, 1), 4) - 1]});
    }
    std::vector<uint16_t> indices(g.indexCount[0]);
    if (indices.empty())
        out.clear();  // no triangles to colour
    else
        memcpy(indices.data(), g.indices[0], indices.size() * 2);
    return MirrorGeoset(g, true, std::move(out), std::move(indices));
}

HGrModel MirrorOverlay(MdlMeshRecord *m, uint32_t kind) {
    std::vector<HGrGeoset> &cache = kind == 5 ? m->normalLines : m->boneWeights;
    // The mirrors carry the geosets' blend groups and bones to the graphics
    // core, which trusts only what the instance build's check lets through.
    if (cache.empty() && !std::all_of(m->geosets.begin(), m->geosets.end(), MdlGeosetDataFits)) {
        LogRateLimited(2, __FILE__, __LINE__, "Model: no overlay %u for '%S': its geosets do not fit", kind,
                       MdlDisplayName(m->name.c_str()).c_str());
        return nullptr;
    }
    if (cache.empty()) {
        for (const MdlGeosetView &g : m->geosets)
            cache.push_back(kind == 5 ? NormalLines(g) : BoneWeights(g));
    }
    OverlayParts parts;
    for (HGrGeoset g : cache)
        parts.Add(HandleAs<HGrGeoset>(HandleDuplicate(HandleOf(g))), kind == 5 ? Argb(255, 255, 0, 255)
                                                                               : Argb(255, 255, 255, 255), 0);
    return parts.Finish();
}

// ---------------------------------------------------------------------------
// Kind 1: the collision shapes, each the intersection of the half-spaces
// behind its planes. Clipped in double precision: the polygons start 100000
// units wide.
// ---------------------------------------------------------------------------
struct Point3 {
    double x, y, z;
};
constexpr double kHalfWidth = 50000.0;
constexpr double kInFront = 1e-8;

double Side(const Plane &p, const Point3 &q) {
    return double(p.a) * q.x + double(p.b) * q.y + double(p.c) * q.z + double(p.d);
}

// The square of the plane around its point nearest the origin; empty for a
// plane without a normal.
std::vector<Point3> PlaneSquare(const Plane &p) {
    const double a = p.a, b = p.b, c = p.c;
    const double length2 = a * a + b * b + c * c;
    if (!(length2 > 0.0) || !std::isfinite(length2) || !std::isfinite(double(p.d)))
        return {};
    const double length = std::sqrt(length2);
    const double nx = a / length, ny = b / length, nz = c / length;
    const Point3 centre{-double(p.d) * a / length2, -double(p.d) * b / length2, -double(p.d) * c / length2};
    // The reference axis is z unless the normal nearly is z; then x.
    const Point3 ref = std::fabs(nz) > 0.95 ? Point3{1, 0, 0} : Point3{0, 0, 1};
    // u = ref x n, v = n x u: both in the plane.
    Point3 u{ref.y * nz - ref.z * ny, ref.z * nx - ref.x * nz, ref.x * ny - ref.y * nx};
    const double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    u = {u.x / ul, u.y / ul, u.z / ul};
    const Point3 v{ny * u.z - nz * u.y, nz * u.x - nx * u.z, nx * u.y - ny * u.x};
    std::vector<Point3> square;
    for (const auto &[su, sv] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
        square.push_back({centre.x + kHalfWidth * (su * u.x + sv * v.x), centre.y + kHalfWidth * (su * u.y + sv * v.y),
                          centre.z + kHalfWidth * (su * u.z + sv * v.z)});
    }
    return square;
}

// Keeps the part of the polygon that is not in front of the plane.
std::vector<Point3> Clip(const std::vector<Point3> &polygon, const Plane &p) {
    std::vector<Point3> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point3 &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        const double da = Side(p, a), db = Side(p, b);
        const bool aIn = da < kInFront, bIn = db < kInFront;
        if (aIn)
            out.push_back(a);
        if (aIn != bIn) {
            const double t = da / (da - db);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
        }
    }
    return out;
}

// One shape's faces as triangle fans in one geoset; null when no face is
// left.
HGrGeoset HullGeoset(const Plane *planes, uint32_t count) {
    std::vector<GrBuildVertex> vertices;
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<Point3> face = PlaneSquare(planes[i]);
        for (uint32_t j = 0; j < count && face.size() >= 3; ++j) {
            if (j != i)
                face = Clip(face, planes[j]);
        }
        // A face far out (planes from the file far from the origin) is
        // beyond what the core's bounds take.
        const bool far = std::any_of(face.begin(), face.end(), [](const Point3 &q) {
            return !(std::fabs(q.x) <= kMaxCoordinate && std::fabs(q.y) <= kMaxCoordinate &&
                     std::fabs(q.z) <= kMaxCoordinate);
        });
        if (far || face.size() < 3 || vertices.size() + face.size() > 0xFFFF)
            continue;
        const uint32_t base = uint32_t(vertices.size());
        const float length = std::sqrt(planes[i].a * planes[i].a + planes[i].b * planes[i].b + planes[i].c * planes[i].c);
        for (const Point3 &q : face) {
            vertices.push_back({float(q.x), float(q.y), float(q.z), planes[i].a / length, planes[i].b / length,
                                planes[i].c / length, 0.0f, 0.0f});
        }
        for (uint32_t k = 1; k + 1 < face.size(); ++k) {
            indices.push_back(uint16_t(base));
            indices.push_back(uint16_t(base + k));
            indices.push_back(uint16_t(base + k + 1));
        }
    }
    if (indices.empty())
        return nullptr;
    return GrGeosetCreate(uint32_t(vertices.size()), kGrBuildFormat, vertices.data(), uint32_t(indices.size()),
                          indices.data(), 0);
}

// The colour of a shape by its kind's flags, tested in this order.
uint32_t HullColour(uint32_t kind) {
    const uint32_t alpha = kind ? 96 : 255;
    if (kind & 1)
        return Argb(0, 255, 0, alpha);
    if (kind & 2)
        return Argb(0, 0, 255, alpha);
    if (kind == 12)
        return Argb(207, 96, 96, alpha);
    if (kind & 4)
        return Argb(255, 255, 0, alpha);
    if (kind & 8)
        return Argb(0, 255, 255, alpha);
    return Argb(0, 0, 0, alpha);
}

void ReadHulls(MdlMeshRecord *m, FileName name) {
    if (m->hullsRead)
        return;
    m->hullsRead = 1;
    HFile file = ModelOpenCollision(name, nullptr);
    if (!file)
        return;
    CArray<uint32_t> kinds, counts;
    CArray<Plane> planes;
    ModelReadCollisionShapes(file, &kinds, &counts, &planes);
    HandleClose(HandleOf(file));
    uint64_t first = 0;
    for (uint32_t s = 0; s < kinds.count && s < counts.count; ++s) {
        const uint32_t n = counts.data[s];
        if (first + n > planes.count)
            break;
        if (HGrGeoset g = HullGeoset(planes.data + first, n)) {
            m->hulls.push_back(g);
            m->hullKinds.push_back(kinds.data[s]);
        }
        first += n;
    }
    ArrayDestroy(&kinds);
    ArrayDestroy(&counts);
    ArrayDestroy(&planes);
}

void AddHulls(OverlayParts *parts, const MdlMeshRecord *m, const uint32_t *colour) {
    for (size_t s = 0; s < m->hulls.size(); ++s)
        parts->Add(HandleAs<HGrGeoset>(HandleDuplicate(HandleOf(m->hulls[s]))),
                   colour ? *colour : HullColour(m->hullKinds[s]), 0);
}

// ---------------------------------------------------------------------------
// Kinds 2 to 4: the path shape's points. Consecutive points of a polyline
// (a point with flag 0x2 ends one) make a wall; a polyline of one point is
// a single point. Ground points (plane byte 0) stand from 100 units below to
// 100 above, points of a prop's surface from 25 units below up to them.
// ---------------------------------------------------------------------------
constexpr uint8_t kPathEndsLine = 0x2;
constexpr float kGroundReach = 100.0f;
constexpr float kSurfaceDepth = 25.0f;
constexpr float kMarkerHalf = 20.0f;
constexpr uint32_t kGroundColour = Argb(0, 0, 255, 96), kSurfaceColour = Argb(0, 255, 0, 96);

bool PointFits(const ModelPathPoint &p) {
    return InRange(p.x) && InRange(p.y) && InRange(p.z);
}

// A vertical quad (both faces) through a and b from z0 to z1.
HGrGeoset Wall(const ModelPathPoint &a, const ModelPathPoint &b, float z0, float z1) {
    const GrBuildVertex v[4] = {{a.x, a.y, a.z + z0, 0, 0, 0, 0, 0}, {b.x, b.y, b.z + z0, 0, 0, 0, 1, 0},
                                {b.x, b.y, b.z + z1, 0, 0, 0, 1, 1}, {a.x, a.y, a.z + z1, 0, 0, 0, 0, 1}};
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    return GrGeosetCreate(4, kGrBuildFormat, v, 12, indices, 0);
}

// A box around the segment from a to b, thickness wide, from z0 to z1.
HGrGeoset ThickWall(const ModelPathPoint &a, const ModelPathPoint &b, float thickness, float z0, float z1) {
    const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    const float sx = length > 0.0f ? -dy / length * thickness * 0.5f : thickness * 0.5f;
    const float sy = length > 0.0f ? dx / length * thickness * 0.5f : 0.0f;
    GrBuildVertex v[8];
    const ModelPathPoint *ends[2] = {&a, &b};
    for (uint32_t k = 0; k < 8; ++k) {
        const ModelPathPoint &e = *ends[(k >> 1) & 1];
        const float side = (k & 1) ? 1.0f : -1.0f;
        v[k] = {e.x + side * sx, e.y + side * sy, e.z + ((k & 4) ? z1 : z0), 0, 0, 0, 0, 0};
    }
    // The six faces of the box, as quads of corner numbers.
    static constexpr uint16_t kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                              {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    uint16_t indices[72];
    uint32_t n = 0;
    for (const auto &f : kFaces) {
        const uint16_t tri[6] = {f[0], f[1], f[2], f[0], f[2], f[3]};
        for (uint16_t i : tri)
            indices[n++] = i;
        for (uint32_t k = 0; k < 6; k += 3) {  // the inner faces too
            indices[n++] = tri[k];
            indices[n++] = tri[k + 2];
            indices[n++] = tri[k + 1];
        }
    }
    return GrGeosetCreate(8, kGrBuildFormat, v, n, indices, 0);
}

void ReadPath(MdlMeshRecord *m, FileName name) {
    if (m->pathRead)
        return;
    m->pathRead = 1;
    HFile file = ModelOpenCollision(name, nullptr);
    if (!file)
        return;
    CArray<ModelPathPoint> points;
    ModelReadCollisionInfo(file, nullptr, nullptr, &points, nullptr);
    HandleClose(HandleOf(file));
    for (uint32_t i = 0; i < points.count; ++i) {
        const ModelPathPoint &a = points.data[i];
        const bool starts = i == 0 || (points.data[i - 1].flags & kPathEndsLine);
        const bool ends = (a.flags & kPathEndsLine) || i + 1 == points.count;
        if (!PointFits(a))
            continue;
        if (starts && ends) {
            const Vec3 c{a.x, a.y, a.z};
            const Vec3 h{kMarkerHalf, kMarkerHalf, 0.5f};
            m->markers.push_back(GrBuildBox(Vec3Sub(c, h), Vec3Add(c, h)));
            m->markerColours.push_back(Argb(255, 255, 255, 255));
            continue;
        }
        if (ends || !PointFits(points.data[i + 1]))
            continue;
        const ModelPathPoint &b = points.data[i + 1];
        const bool ground = a.plane == 0;
        const float z0 = ground ? kGroundReach : kSurfaceDepth, z1 = ground ? -kGroundReach : 0.0f;
        m->walls.push_back(Wall(a, b, z0, z1));
        m->wallColours.push_back(ground ? kGroundColour : kSurfaceColour);
        m->markers.push_back(ThickWall(a, b, ground ? 5.0f : 10.0f, z0, z1));
        m->markerColours.push_back(ground ? Argb(0, 0, 255, 255) : Argb(0, 255, 0, 255));
    }
    ArrayDestroy(&points);
}

void AddCached(OverlayParts *parts, const std::vector<HGrGeoset> &geosets, const std::vector<uint32_t> &colours,
               const uint32_t *colour) {
    for (size_t i = 0; i < geosets.size(); ++i)
        parts->Add(HandleAs<HGrGeoset>(HandleDuplicate(HandleOf(geosets[i]))), colour ? *colour : colours[i], 0);
}

// The mesh's own geoset parts (level 1) in one colour.
void AddMeshParts(OverlayParts *parts, const MdlMeshRecord *m, uint32_t colour) {
    for (size_t p = 0; 3 * p < m->built.size(); ++p)
        parts->Add(HandleAs<HGrGeoset>(HandleDuplicate(HandleOf(m->built[3 * p]))), colour, 0);
}

HGrModel PathOverlay(MdlInstance *I, uint32_t kind) {
    MdlMeshRecord *m = I->mesh;
    ReadPath(m, I->skeleton->name.c_str());
    OverlayParts parts;
    if (kind == 2) {
        AddMeshParts(&parts, m, Argb(255, 0, 0, 96));
        AddCached(&parts, m->walls, m->wallColours, nullptr);
    } else if (kind == 3) {
        ReadHulls(m, I->skeleton->name.c_str());
        const uint32_t white = Argb(255, 255, 255, 255);
        AddMeshParts(&parts, m, white);
        AddCached(&parts, m->walls, m->wallColours, &white);
        AddCached(&parts, m->hulls, m->hullKinds, &white);
    } else {
        AddCached(&parts, m->markers, m->markerColours, nullptr);
    }
    return parts.Finish();
}

HGrModel BuildOverlay(MdlInstance *I, uint32_t kind) {
    switch (kind) {
    case 1: {
        ReadHulls(I->mesh, I->skeleton->name.c_str());
        OverlayParts parts;
        AddHulls(&parts, I->mesh, nullptr);
        return parts.Finish();
    }
    case 2:
    case 3:
    case 4:
        return PathOverlay(I, kind);
    case 5:
    case 6:
        return MirrorOverlay(I->mesh, kind);
    case 7:
    case 8:
        return ExtentOverlay(I->skeleton, kind - 7);
    case 9:
        return LightOverlay(I->mesh);
    case 10:
        return SoundOverlay(I->skeleton);
    default:
        return nullptr;
    }
}

}  // namespace

void MdlSetOverlayKind(MdlInstance *I, uint32_t kind) {
    ASSERTMSG(kind <= 10, "overlay kind above 10");
    if (I->secondary) {
        HandleClose(HandleOf(I->secondary));
        I->secondary = nullptr;
    }
    I->flags &= ~kMdlInstOverlayMirrors;
    I->overlayKind = kind;
    if (kind == 0 || kind > 10)
        return;
    HGrModel model = BuildOverlay(I, kind);
    ASSERTMSG(!I->secondary, "the instance still has an overlay model");
    I->secondary = model;
    if (!model)
        return;
    GrModelSetUserValue(model, FileIdFromName(I->skeleton->name.c_str()) | kMdlOverlayUserValue);
    if (kind == 5 || kind == 6)
        I->flags |= kMdlInstOverlayMirrors;
    I->flags |= kMdlInstDirty;
}

void ModelSetOverlayMode(HModel model, uint32_t kind) {
    MdlSetOverlayKind(MdlInstanceOf(model), kind);
}

void ModelRefreshOverlay(HModel model) {
    MdlInstance *I = MdlInstanceOf(model);
    MdlSetOverlayKind(I, I->overlayKind);
}
