// Built-in geometry and solid colours: the vertex and index layouts, the
// faces' consistency, and colour blocks that decode to their colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelScene.h"
#include "Engine/Gr/GrTexInt.h"
#include "TestSupport/TestSupport.h"

namespace {

// Checks the geometry and colour builders by reading back what they produce and comparing it with
// written-out tables, counts and formulas. The shape tests mostly pass a geoset handle through
// Read, which turns the stored bytes into plain vectors, and then hand the copy to
// ExpectConsistentFaces where winding matters. The colour test goes the other way round: it
// encodes a colour into a block, decodes that block again, and then looks for the same bytes in
// the finished texture. Objects that are built successfully pass through Keep, while refused
// inputs are tested with EXPECT_ASSERTS.
struct Built {
    std::vector<GrBuildVertex> vertices;
    std::vector<uint16_t> indices;
};

Built Read(HGrGeoset h) {
    const GrGeoset *g = GrGeosetFromHandle(h);
    // The byte copy below reads the store as GrBuildVertex records, which only makes sense when
    // the store has exactly this format.
    EXPECT_EQ(g->store->format, kGrBuildFormat);
    Built b;
    b.vertices.resize(g->vertexCount);
    memcpy(b.vertices.data(), g->store->bytes.data, sizeof(GrBuildVertex) * g->vertexCount);
    b.indices.assign(g->indices.begin(), g->indices.end());
    return b;
}

// Every triangle winds the same way about the normal of its first vertex:
// one face turned inside out would break the culling of the whole shape.
void ExpectConsistentFaces(const Built &b) {
    // Zero means that no triangle has been seen yet. The first triangle decides the sign, so
    // either winding passes as long as the whole shape agrees on it.
    float sign = 0;
    for (size_t t = 0; t + 2 < b.indices.size(); t += 3) {
        const GrBuildVertex &p = b.vertices[b.indices[t]], &q = b.vertices[b.indices[t + 1]],
                            &r = b.vertices[b.indices[t + 2]];
        const float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
        const float vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
        // Cross product of the edges p to q and p to r. Its direction depends on the order of the
        // three indices, so its dot product with the normal at p tells the winding.
        const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        const float dot = cx * p.nx + cy * p.ny + cz * p.nz;
        if (sign == 0)
            sign = dot > 0 ? 1.0f : -1.0f;
        // The comparison is strict, so a triangle without area, whose dot product is 0, fails too.
        EXPECT_GT(sign * dot, 0.0f) << "triangle " << t / 3;
    }
}

class GrBuildTest : public GrModelScene {};

}  // namespace

TEST_F(GrBuildTest, BoxHasTheTablesLayoutAndClosedFaces) {
    const Built b = Read(Keep(GrBuildBox(Vec3{-1, -2, -3}, Vec3{1, 2, 3})));
    ASSERT_EQ(b.vertices.size(), 26u);
    ASSERT_EQ(b.indices.size(), 48u);
    // The first 24 indices are two fans of four triangles, around vertex 0 and around vertex 5.
    // The other 24 are four sides of two triangles, each on four vertices of its own: 5 + 5 + 4 x
    // 4 = 26 vertices.
    const std::vector<uint16_t> want = {0,  2,  1,  0,  3,  2,  0,  4,  3,  0,  1,  4,  5,  6,  7,  5,
                                        7,  8,  5,  8,  9,  5,  9,  6,  10, 11, 12, 12, 11, 13, 14, 15,
                                        16, 16, 15, 17, 18, 19, 20, 20, 19, 21, 22, 23, 24, 24, 23, 25};
    EXPECT_EQ(b.indices, want);
    // Each face's vertices lie on the face its normal names.
    for (const GrBuildVertex &v : b.vertices) {
        if (v.nz != 0) {
            // The box reaches from -3 to 3 in z, so a normal of -1 must go with z = -3. The y and
            // x checks work alike with 2 and 1.
            EXPECT_EQ(v.z, 3 * v.nz);
        }
        if (v.ny != 0) {
            EXPECT_EQ(v.y, 2 * v.ny);
        }
        if (v.nx != 0) {
            EXPECT_EQ(v.x, v.nx);
        }
    }
    EXPECT_EQ(b.vertices[0].u, 0.0f);
    EXPECT_EQ(b.vertices[25].u, 1.0f);
    EXPECT_EQ(b.vertices[25].v, 0.75f);
    ExpectConsistentFaces(b);
    Keep(GrBuildBox(Vec3{1, 1, 1}, Vec3{1, 1, 1}));  // degenerate, no failure
    // Equal corners are accepted above, but a maximum below the minimum on even one axis is
    // refused.
    EXPECT_ASSERTS(GrBuildBox(Vec3{1, 0, 0}, Vec3{0, 0, 0}));
}

TEST_F(GrBuildTest, DiscsAndCylindersHaveTheirCounts) {
    const HGrMaterial m = Keep(GrBuildColorMaterialDefault(0xFFFFFFFF));
    // Two sides are refused here; the same call with three sides succeeds below.
    EXPECT_ASSERTS(GrBuildDisc(Vec3{0, 0, 0}, 2, 1, 1, m));
    const HGrModel disc = Keep(GrBuildDisc(Vec3{1, 2, 3}, 3, 2, 1, m));
    const GrGeoset *g = GrModelFromHandle(disc)->parts[0].geoset;
    ASSERT_TRUE(g);
    EXPECT_EQ(g->vertexCount, 4u);
    // A fan around the centre vertex 0. The last triangle uses ring vertex 1 again to close the
    // circle, which is why three sides need only four vertices.
    EXPECT_EQ(std::vector<uint16_t>(g->indices.begin(), g->indices.end()),
              (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 1, 3}));
    GrBuildVertex ring[4];
    memcpy(ring, g->store->bytes.data, sizeof ring);
    EXPECT_EQ(ring[0].u, 0.5f);
    // Centre x 1 plus radius 2: the ring starts on the positive x side of the centre.
    EXPECT_EQ(ring[1].x, 3.0f);
    EXPECT_EQ(ring[1].u, 1.0f);
    EXPECT_EQ(ring[1].v, 0.5f);

    for (uint32_t sides : {3u, 8u, 17u}) {
        const float z[2] = {-1, 5};
        const Built c = Read(Keep(GrBuildCylinder(Vec2{0, 0}, z, 2, sides)));
        EXPECT_EQ(c.vertices.size(), 4 * sides + 6);
        // Each side costs four triangles, one in each cap and two on the wall. With 3 sides that
        // is 36 indices on 18 vertices.
        EXPECT_EQ(c.indices.size(), 12 * sides);
        for (uint16_t i : c.indices)
            EXPECT_LT(i, c.vertices.size());
        ExpectConsistentFaces(c);
        for (const GrBuildVertex &v : c.vertices) {
            EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-5);
            EXPECT_TRUE(v.z == -1 || v.z == 5);
        }
        // The side pairs: top then bottom at one ring position.
        const GrBuildVertex &top = c.vertices[2 * sides + 4], &bottom = c.vertices[2 * sides + 5];
        EXPECT_EQ(top.x, bottom.x);
        EXPECT_EQ(top.z, 5.0f);
        EXPECT_EQ(bottom.z, -1.0f);
        // The height runs from -1 to 5, so half of it is 3 against a radius of 2. The angle
        // atan2(3, 2) is about 0.983, which puts v near 0.5 + 0.313 = 0.813.
        EXPECT_FLOAT_EQ(top.v - 0.5f, float(std::atan2(3.0, 2.0) / M_PI));
    }
    const float z[2] = {0, 1};
    EXPECT_ASSERTS(GrBuildCylinder(Vec2{0, 0}, z, 1, 2));
}

TEST_F(GrBuildTest, QuadsMapTheirCorners) {
    const Built unit = Read(Keep(GrBuildQuad(RectF{-1, 1, 3, -2}, 1, 7)));
    ASSERT_EQ(unit.vertices.size(), 4u);
    // The corners come as left top, left bottom, right top, right bottom, so the two triangles
    // share the edge between vertices 1 and 2.
    EXPECT_EQ(unit.indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    const float want[4][4] = {{-1, 1, 0, 1}, {-1, -2, 0, 0}, {3, 1, 1, 1}, {3, -2, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(unit.vertices[i].x, want[i][0]);
        EXPECT_EQ(unit.vertices[i].y, want[i][1]);
        EXPECT_EQ(unit.vertices[i].z, 7.0f);
        EXPECT_EQ(unit.vertices[i].u, want[i][2]);
        EXPECT_EQ(unit.vertices[i].v, want[i][3]);
    }
    const Built other = Read(Keep(GrBuildQuad(RectF{0, 0, 1, 1}, 0, 0)));
    // With 0 in place of 1 as the second argument the texture coordinates no longer span 0 to 1:
    // the second corner gets (-1, 1) instead of (0, 0).
    EXPECT_EQ(other.vertices[1].u, -1.0f);
    EXPECT_EQ(other.vertices[1].v, 1.0f);
}

TEST_F(GrBuildTest, ColourBlocksDecodeToTheirColour) {
    struct Case {
        uint32_t color;
        ImgFormat format;
        uint32_t decoded;
    } cases[] = {
        {0xFFFF0000, kImgFmtDxt1, 0xFFFF0000},
        {0xFF00FF00, kImgFmtDxt1, 0xFF00FF00},
        {0x80FFFFFF, kImgFmtDxt5, 0x80FFFFFF},
        {0x00123456, kImgFmtDxt1, 0x00000000},  // fully transparent
    };
    for (const Case &c : cases) {
        // Large enough for both formats: a DXT1 block takes 8 bytes and a DXT5 block 16.
        uint8_t block[16];
        ASSERT_EQ(GrBuildColorBlock(c.color, block), c.format);
        const ImgDxtModes modes = ImgDxtGetModes(c.format);
        uint32_t pixels[16];
        ImgDxtDecodeBlock(pixels, block, modes.alpha == kImgDxtAlphaOpaque ? kImgDxtAlphaNone : modes.alpha,
                          modes.color);
        for (uint32_t p : pixels) {
            // A fully transparent colour does not keep its red, green and blue, so only the alpha
            // of its pixels is compared.
            if (c.decoded >> 24) {
                EXPECT_EQ(p, c.decoded) << std::hex << c.color;
            } else {
                EXPECT_EQ(p >> 24, 0u) << "transparent";
            }
        }
        const HGrTexture t = Keep(GrBuildColorTexture(c.color));
        const CIGrTextureData *d = GrTextureResolve(HandleOf(t))->data;
        EXPECT_EQ(d->format, c.format);
        const auto image = static_cast<ImgImage>(d->image);
        // The first three mip levels must each begin with the very block that was encoded above.
        for (uint32_t level = 0; level < 3; ++level)
            EXPECT_EQ(memcmp(image[level], block, ImgDxtBlockBytes(c.format)), 0) << level;
    }
    Keep(GrBuildColorTextureCube(0xFF0000FF, 0));
    const HGrMaterial opaque = Keep(GrBuildColorMaterialDefault(0xFF0000FF));
    const HGrMaterial half = Keep(GrBuildColorMaterialDefault(0x800000FF));
    uint32_t impl, flags, set, pub, sort;
    GrMaterialGetRenderInfo(GrMaterialResolve(opaque), &impl, &flags, &set, &pub, &sort);
    // Only the alpha differs between the two materials, 0xFF against 0x80, and it changes both the
    // sort value and the flag bit.
    EXPECT_EQ(sort, 2u);
    EXPECT_FALSE(flags & 0x4000000);
    GrMaterialGetRenderInfo(GrMaterialResolve(half), &impl, &flags, &set, &pub, &sort);
    EXPECT_EQ(sort, 11u);
    EXPECT_TRUE(flags & 0x4000000);
}
