// Built-in geometry, colour textures and colour materials.
#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrPriv.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kInvPi = 0.31830987f;

// Sizes and byte layout come from the vectors, so the attributes must stay in the order
// kGrBuildFormat lays down: position, normal, texture coordinates.
HGrGeoset MakeGeoset(const std::vector<GrBuildVertex> &v, const std::vector<uint16_t> &i) {
    return GrGeosetCreate(uint32_t(v.size()), kGrBuildFormat, v.data(), uint32_t(i.size()), i.data(), 0);
}

// Takes over the caller's reference to the geoset and returns a one-part model. A null geoset
// passes through as a null model, which lets callers nest the geoset's creation in the call. The
// material is handed on unchecked.
HGrModel ModelOver(HGrGeoset geoset, HGrMaterial material) {
    if (!geoset)
        return nullptr;
    const HHandle g = HandleOf(geoset);
    HGrModel m = GrModelCreate(1, &g, &material, nullptr, nullptr);
    // Runs even when the model came back null, so a failed creation does not leave the geoset
    // open.
    HandleClose(g);  // the model keeps the geoset
    return m;
}

}  // namespace

HGrGeoset GrBuildBox(const Vec3 &n, const Vec3 &x) {
    // Equal bounds pass, so a box may be flat along an axis.
    if (x.x < n.x || x.y < n.y || x.z < n.z) {
        ASSERTMSG(false, "GrBuildBox: max below min");
        return nullptr;
    }
    const Vec3 c{(n.x + x.x) / 2, (n.y + x.y) / 2, (n.z + x.z) / 2};
    // Corners are repeated for each face because normals and texture coordinates differ. Around
    // the four sides u advances a quarter per face while v runs from 0.25 at the bottom to 0.75 at
    // the top. The corner at minimum x and y therefore has u 0 on the first side and 1 on the
    // last. The caps fan out from their centre vertices, 0 and 5.
    std::vector<GrBuildVertex> v = {
        {c.x, c.y, n.z, 0, 0, -1, 0, 0},
        {n.x, n.y, n.z, 0, 0, -1, 0, 0.25f},
        {x.x, n.y, n.z, 0, 0, -1, 0.25f, 0.25f},
        {x.x, x.y, n.z, 0, 0, -1, 0.5f, 0.25f},
        {n.x, x.y, n.z, 0, 0, -1, 0.75f, 0.25f},
        {c.x, c.y, x.z, 0, 0, 1, 0, 1},
        {n.x, n.y, x.z, 0, 0, 1, 0, 0.75f},
        {x.x, n.y, x.z, 0, 0, 1, 0.25f, 0.75f},
        {x.x, x.y, x.z, 0, 0, 1, 0.5f, 0.75f},
        {n.x, x.y, x.z, 0, 0, 1, 0.75f, 0.75f},
        {n.x, n.y, n.z, 0, -1, 0, 0, 0.25f},
        {x.x, n.y, n.z, 0, -1, 0, 0.25f, 0.25f},
        {n.x, n.y, x.z, 0, -1, 0, 0, 0.75f},
        {x.x, n.y, x.z, 0, -1, 0, 0.25f, 0.75f},
        {x.x, n.y, n.z, 1, 0, 0, 0.25f, 0.25f},
        {x.x, x.y, n.z, 1, 0, 0, 0.5f, 0.25f},
        {x.x, n.y, x.z, 1, 0, 0, 0.25f, 0.75f},
        {x.x, x.y, x.z, 1, 0, 0, 0.5f, 0.75f},
        {x.x, x.y, n.z, 0, 1, 0, 0.5f, 0.25f},
        {n.x, x.y, n.z, 0, 1, 0, 0.75f, 0.25f},
        {x.x, x.y, x.z, 0, 1, 0, 0.5f, 0.75f},
        {n.x, x.y, x.z, 0, 1, 0, 0.75f, 0.75f},
        {n.x, x.y, n.z, -1, 0, 0, 0.75f, 0.25f},
        {n.x, n.y, n.z, -1, 0, 0, 1, 0.25f},
        {n.x, x.y, x.z, -1, 0, 0, 0.75f, 0.75f},
        {n.x, n.y, x.z, -1, 0, 0, 1, 0.75f},
    };
    // Four triangles for each cap, then two for each side: 16 in all. Each triangle's winding
    // gives, by the right-hand rule, the normal stored in its vertices; reordering either table
    // alone breaks that.
    const std::vector<uint16_t> i = {0,  2,  1,  0,  3,  2,  0,  4,  3,  0,  1,  4,  5,  6,  7,  5,
                                     7,  8,  5,  8,  9,  5,  9,  6,  10, 11, 12, 12, 11, 13, 14, 15,
                                     16, 16, 15, 17, 18, 19, 20, 20, 19, 21, 22, 23, 24, 24, 23, 25};
    return MakeGeoset(v, i);
}

HGrModel GrBuildDisc(const Vec3 &c, uint32_t sides, float radius, uint32_t mapping, HGrMaterial material) {
    if (sides < 3) {
        ASSERTMSG(false, "GrBuildDisc: fewer than 3 sides");
        return nullptr;
    }
    std::vector<GrBuildVertex> v;
    // Vertex 0 is the hub of the fan, with the texture centre of the chosen mapping.
    v.push_back(mapping == 1 ? GrBuildVertex{c.x, c.y, c.z, 0, 0, -1, 0.5f, 0.5f}
                             : GrBuildVertex{c.x, c.y, c.z, 0, 0, -1, 0, 0});
    for (uint32_t k = 1; k <= sides; ++k) {
        // Rim vertex 1 sits at angle 0. With 4 sides, vertex 2 is at a quarter turn, where ca is
        // about 0 and sa about 1.
        const float a = float(k - 1) * kTwoPi / float(sides);
        const float ca = float(std::cos(double(a))), sa = float(std::sin(double(a)));
        GrBuildVertex r{c.x + radius * ca, c.y + radius * sa, c.z, 0, 0, -1, ca, sa};
        // v is flipped so that +y is the top of the texture: the quarter-turn vertex gets about
        // (0.5, 0).
        if (mapping == 1) {
            r.u = (ca + 1) / 2;
            r.v = 0.5f - sa / 2;
        }
        v.push_back(r);
    }
    std::vector<uint16_t> i;
    for (uint32_t k = 1; k <= sides; ++k) {
        i.push_back(0);
        // The modulo closes the fan: with 3 sides the last triangle is 0, 1, 3. Naming the later
        // rim vertex first turns the face towards -z, as the normals say.
        i.push_back(uint16_t(k % sides + 1));
        i.push_back(uint16_t(k));
    }
    GrBuildIndexArgs args{uint32_t(i.size()), i.data(), material};
    // The material is checked there, so a disc without a valid one yields null.
    return GrBuildModelFromVertices(uint32_t(v.size()), v.data(), args);
}

HGrGeoset GrBuildCylinder(const Vec2 &c, const float *zRange, float r, uint32_t s) {
    if (s < 3) {
        ASSERTMSG(false, "GrBuildCylinder: fewer than 3 sides");
        return nullptr;
    }
    const float b = zRange[0], t = zRange[1];
    // Half the angle range a rim spans above the middle, as a fraction of pi: the rims' v lies w
    // above and below 0.5. A height of 2 with radius 1 gives atan2(1, 1) / pi = 0.25, so v is 0.75
    // and 0.25.
    const float w = float(std::atan2(double(std::fabs(t - b) / 2), double(r))) * kInvPi;
    std::vector<GrBuildVertex> v;
    auto ring = [&](uint32_t k, float *ca, float *sa) {
        const float a = float(k) * kTwoPi / float(s);
        *ca = float(std::cos(double(a)));
        *sa = float(std::sin(double(a)));
    };
    v.push_back({c.x, c.y, t, 0, 0, 1, 0.5f, 1});
    // One more vertex than sides: the last repeats the first position with u 1 instead of 0, so
    // the texture does not run backwards across the closing side. Taking k % s makes both
    // positions exactly equal.
    for (uint32_t k = 0; k <= s; ++k) {
        float ca, sa;
        ring(k % s, &ca, &sa);
        v.push_back({c.x + r * ca, c.y + r * sa, t, 0, 0, 1, float(k) / float(s), 0.5f + w});
    }
    v.push_back({c.x, c.y, b, 0, 0, -1, 0.5f, 0});
    for (uint32_t k = 0; k <= s; ++k) {
        float ca, sa;
        ring(k % s, &ca, &sa);
        v.push_back({c.x + r * ca, c.y + r * sa, b, 0, 0, -1, float(k) / float(s), 0.5f - w});
    }
    // The rims again, now with outward normals, as top and bottom pairs.
    for (uint32_t k = 0; k <= s; ++k) {
        float ca, sa;
        ring(k % s, &ca, &sa);
        v.push_back({c.x + r * ca, c.y + r * sa, t, ca, sa, 0, float(k) / float(s), 0.5f + w});
        v.push_back({c.x + r * ca, c.y + r * sa, b, ca, sa, 0, float(k) / float(s), 0.5f - w});
    }
    std::vector<uint16_t> i;
    auto tri = [&i](uint32_t a, uint32_t b2, uint32_t c2) {
        i.push_back(uint16_t(a));
        i.push_back(uint16_t(b2));
        i.push_back(uint16_t(c2));
    };
    // Vertex layout: top centre 0, top rim from 1, bottom centre s + 2, bottom rim from s + 3,
    // side pairs from 2 * s + 4. With 8 sides these start at 0, 1, 10, 11 and 20, for 38 vertices.
    for (uint32_t k = 0; k < s; ++k)
        tri(0, k + 1, k + 2);
    // Rim order is reversed against the top cap so that this one faces down.
    for (uint32_t k = 0; k < s; ++k)
        tri(s + 2, s + 4 + k, s + 3 + k);
    for (uint32_t k = 0; k < s; ++k) {
        const uint32_t p = 2 * s + 4 + 2 * k;
        tri(p, p + 1, p + 2);
        tri(p + 2, p + 1, p + 3);
    }
    return MakeGeoset(v, i);
}

HGrModel GrBuildCylinderModel(const Vec2 &center, const float *zRange, float radius, uint32_t sides,
                              HGrMaterial material) {
    return ModelOver(GrBuildCylinder(center, zRange, radius, sides), material);
}

HGrGeoset GrBuildQuad(const RectF &q, uint32_t mapping, float z) {
    // The mappings run v in opposite directions: 1 at the top edge and 0 at the bottom for mapping
    // 1, otherwise -1 at the top and 1 at the bottom.
    const bool unit = mapping == 1;
    const std::vector<GrBuildVertex> v = {
        {q.left, q.top, z, 0, 0, -1, unit ? 0.0f : -1.0f, unit ? 1.0f : -1.0f},
        {q.left, q.bottom, z, 0, 0, -1, unit ? 0.0f : -1.0f, unit ? 0.0f : 1.0f},
        {q.right, q.top, z, 0, 0, -1, unit ? 1.0f : 1.0f, unit ? 1.0f : -1.0f},
        {q.right, q.bottom, z, 0, 0, -1, unit ? 1.0f : 1.0f, unit ? 0.0f : 1.0f},
    };
    // The winding matches the -z normal when top is less than bottom.
    return MakeGeoset(v, {0, 1, 2, 2, 1, 3});
}

HGrModel GrBuildQuadModel(const RectF &rect, uint32_t mapping, const GrBuildQuadArgs &args) {
    return ModelOver(GrBuildQuad(rect, mapping, args.z), args.material);
}

HGrModel GrBuildModelFromVertices(uint32_t vertexCount, const GrBuildVertex *vertices, const GrBuildIndexArgs &args) {
    // Tested before the geoset is created, so this failure has nothing to release.
    if (!args.material || !GrMaterialResolve(args.material)) {
        ASSERTMSG(false, "GrBuildModelFromVertices: no material");
        return nullptr;
    }
    return ModelOver(GrGeosetCreate(vertexCount, kGrBuildFormat, vertices, args.indexCount, args.indices, 0),
                     args.material);
}

// The block needs room for 16 bytes whatever the colour, unless the caller knows its alpha is 0 or
// 255.
ImgFormat GrBuildColorBlock(uint32_t color, uint8_t *block) {
    const uint32_t alpha = color >> 24;
    if (alpha == 255) {
        ImgDxtEncodeSolidColor(block, color, false);
        return kImgFmtDxt1;
    }
    if (alpha == 0) {
        // Equal endpoints select DXT1's three-colour mode, where index 3 is transparent black; the
        // colour's RGB is dropped.
        memset(block, 0xFF, 8);
        return kImgFmtDxt1;
    }
    // A DXT5 block holds its 8 alpha bytes first, then the 8 colour bytes.
    ImgDxtEncodeSolidAlpha(block, alpha);
    ImgDxtEncodeSolidColor(block + 8, color, false);
    return kImgFmtDxt5;
}

namespace {

#if VD_TEST_BUILD
// Read by ColorLevels only, so cube textures stay compressed whatever its value.
bool g_uncompressedColor = false;
#endif

// Three levels (4x4, 2x2, 1x1), each one block.
ImgImage ColorLevels(uint32_t color, ImgFormat *format) {
#if VD_TEST_BUILD
    if (g_uncompressedColor) {
        *format = kImgFmtArgb8888;
        ImgImage image = ImgCreate(*format, ImgSize{4, 4}, 3, nullptr);
        for (uint32_t level = 0, side = 4; level < 3; ++level, side /= 2)
            for (uint32_t i = 0; i < side * side; ++i)
                memcpy(image[level] + 4 * i, &color, 4);
        return image;
    }
#endif
    uint8_t block[16];
    *format = GrBuildColorBlock(color, block);
    // The 2x2 and 1x1 levels still occupy a whole block, so the same byte count serves every
    // level.
    const uint32_t bytes = *format == kImgFmtDxt1 ? 8 : 16;
    ImgImage image = ImgCreate(*format, ImgSize{4, 4}, 3, nullptr);
    for (uint32_t level = 0; level < 3; ++level)
        memcpy(image[level], block, bytes);
    return image;
}

}  // namespace

HGrTexture GrBuildColorTextureFlags(uint32_t color, uint32_t textureFlags) {
    ImgFormat format;
    ImgImage image = ColorLevels(color, &format);
    // The flag is added whatever the caller passes, and the image is not freed here.
    return GrTextureCreate(image, format, ImgSize{4, 4}, 3, textureFlags | GR_TEX_TAKE_IMAGE);
}

#if VD_TEST_BUILD
void GrBuildSetColorTexturesUncompressedForTest(bool uncompressed) {
    g_uncompressedColor = uncompressed;
}
#endif

HGrTexture GrBuildColorTexture(uint32_t color) {
    return GrBuildColorTextureFlags(color, 0);
}

HGrTextureCube GrBuildColorTextureCube(uint32_t color, uint32_t textureFlags) {
    uint8_t block[16];
    const ImgFormat format = GrBuildColorBlock(color, block);
    const uint32_t bytes = format == kImgFmtDxt1 ? 8 : 16;
    ImgCubeImage cube = ImgCreateCube(format, ImgSize{4, 4}, 3);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 3; ++level)
            memcpy(cube[face][level], block, bytes);
    return GrTextureCubeCreate(cube, format, ImgSize{4, 4}, 3, textureFlags | GR_TEX_TAKE_IMAGE);
}

HGrMaterial GrBuildColorMaterial(uint32_t color, uint32_t publicFlags, uint32_t textureFlags) {
    HGrTexture texture = GrBuildColorTextureFlags(color, textureFlags);
    if (!texture)
        return nullptr;
    // Opaque follows the same alpha 255 test as the block's format; alpha 0 takes op 7 too.
    const uint32_t op = (color >> 24) == 255 ? 0 : 7;
    HGrMaterial m = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, publicFlags, 0);
    // Closed whether or not the material was created, so a failure leaves no texture reference
    // behind.
    HandleClose(HandleOf(texture));  // the material keeps the texture
    return m;
}

HGrMaterial GrBuildColorMaterialDefault(uint32_t color) {
    return GrBuildColorMaterial(color, 0, 0);
}
