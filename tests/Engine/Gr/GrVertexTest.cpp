// Vertex formats and conversion: strides, packing, texture transforms and
// plane values; every fast converter against the generic routine bit for
// bit, and the generic routine's component rules on hand-built vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Engine/Gr/GrGeoInt.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

// Works the vertex size out from the format bits alone, as an independent check on GrFvfGetStride:
// 12 bytes for the position, 4 for the group word, 12 for each of the four vector bits, 4 for the
// colour and 8 per texture set. For 0x337 that gives 12 + 4 + 36 + 16 = 68.
uint32_t InlineStride(uint32_t f) {
    uint32_t n = 0;
    for (uint32_t bit : {0x4u, 0x10u, 0x20u, 0x40u})
        n += (f & bit) ? 1 : 0;
    uint32_t sets = 0;
    // Counts upward from bit 8 and stops at the first clear bit, so the sets must be contiguous.
    // The formats passed in here leave bit 16 clear, which ends the loop at eight sets at the
    // latest.
    while (f & (0x100u << sets))
        ++sets;
    return ((f & 1) ? 12 : 0) + ((f & 2) ? 4 : 0) + 12 * n + ((f & 8) ? 4 : 0) + 8 * sets;
}

TEST(GrFvf, TableStrideAgreesWithTheInlineRuleForEveryWellFormedFormat) {
    for (uint32_t sets = 0; sets <= 8; ++sets)
        for (uint32_t low = 0; low < 0x80; ++low) {
            // The subtraction yields a run of ones from bit 8 up: sets = 2 gives 1024 - 256 =
            // 0x300, and sets = 0 gives 0. Since low stays under 0x80, bit 7 is never part of the
            // format.
            const uint32_t f = low | (((1u << (sets + 8)) - 256u) & 0xFF00u);
            ASSERT_EQ(GrFvfGetStride(f), InlineStride(f)) << std::hex << f;
            ASSERT_EQ(GrFvfTexSetCount(f), sets) << std::hex << f;
        }
}

TEST(GrFvf, StridesSetCountsAndMadeFormatsOfKnownLayouts) {
    // 0x80 and 0x10001 carry a bit that adds no bytes. 0xFF7F is the largest layout here: 12 + 4 +
    // 4 * 12 + 4 + 8 * 8 = 132.
    const struct {
        uint32_t format, stride;
    } strides[] = {{0, 0}, {0x80, 0}, {0xFF7F, 132}, {0x135, 56}, {0x141, 32}, {0x337, 68}, {0x343, 44},
                   {0x10001, 12}};
    for (const auto &c : strides)
        EXPECT_EQ(GrFvfGetStride(c.format), c.stride) << std::hex << c.format;
    const uint32_t sets[][2] = {{0x101, 1}, {0xF05, 4}, {0xFF01, 8}, {0x5, 0}};
    for (const auto &c : sets)
        EXPECT_EQ(GrFvfTexSetCount(c[0]), c[1]) << std::hex << c[0];
    // A format gets the group word, bit 2, with three groups but not with one or none: 0x307 takes
    // 12 + 4 + 12 + 16 = 44 bytes.
    const struct {
        bool normal;
        uint32_t sets, groups, format, stride;
    } made[] = {{false, 0, 1, 0x1, 12}, {true, 1, 1, 0x105, 32}, {true, 2, 3, 0x307, 44}, {false, 8, 0, 0xFF01, 76}};
    for (const auto &c : made) {
        uint32_t stride = 0;
        EXPECT_EQ(GrFvfMake(c.normal, c.sets, c.groups, &stride), c.format);
        EXPECT_EQ(stride, c.stride);
    }
}

TEST(GrFvf, PackTakesTheMantissaBitsOfTheSinglePrecisionSum) {
    // The first component lands in bits 16 to 23, the third in the low byte. 1 maps to 0xFF, 0 to
    // 0x80 and -1 to 0.
    EXPECT_EQ(GrFvfPack(1, 0, -1), 0x00FF8000u);
    EXPECT_EQ(GrFvfPack(0, 0, 0), 0x00808080u);
    // The floor formula agrees at the ends and the middle.
    for (float c : {-1.0f, 0.0f, 1.0f}) {
        // The factor is slightly below one half so that 1.0 gives about 255.9999, which floors to
        // 255 and still fits a byte. Exactly one half would give 256.
        const uint32_t b = uint32_t(std::floor((double(c) * 0.4999995231628418 + 0.5) * 256.0));
        EXPECT_EQ(GrFvfPack(c, 0, 0) >> 16, b) << c;
    }
}

TEST(GrFvf, PackMatchesTheFloat32ModelOnAMillionComponents) {
    FILE *f = fopen(VdSourcePath("/tests/Engine/Gr/data/fvf_pack.txt").c_str(), "r");
    ASSERT_TRUE(f);
    uint32_t n = 0, stepBits = 0, hash = 0, ends[3] = {};
    // The step is stored as the hexadecimal bits of a float, so no decimal rounding can shift the
    // sampled components away from those the stored hash was made with.
    ASSERT_EQ(fscanf(f, "%u %x %x %u %u %u", &n, &stepBits, &hash, &ends[0], &ends[1], &ends[2]), 6);
    fclose(f);
    float step;
    memcpy(&step, &stepBits, 4);
    uint32_t h = 0x811C9DC5u;
    for (uint32_t i = 0; i < n; ++i) {
        // Each component comes from its index, not from a running sum, so rounding errors do not
        // pile up. Another way of computing c could change single bits and with them the hash.
        const float c = -1.0f + float(i) * step;
        // Xor comes before the multiplication, and each step feeds the next, so one wrong byte or
        // a changed order shows in the final value.
        h = (h ^ (GrFvfPack(c, 0, 0) >> 16)) * 0x01000193u;
    }
    EXPECT_EQ(h, hash);
    EXPECT_EQ(GrFvfPack(-1, 0, 1), (ends[0] << 16) | (ends[1] << 8) | ends[2]);
}

TEST(GrFvf, TextureTransformsByTheirFlags) {
    const uint32_t f = 0x301;  // position, two sets
    // A vertex is seven floats: position in 0 to 2, set 0 in 3 and 4, set 1 in 5 and 6.
    float v[2][7] = {{1, 2, 3, 0.5f, -0.0f, 0.25f, 0.75f}, {4, 5, 6, 1e-30f, 3.0f, 2, 8}};
    float before[2][7];
    memcpy(before, v, sizeof v);
    GrTransform t{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
    GrFvfTransformTexCoords(v, 0, f, 1, 2, &t);
    EXPECT_EQ(memcmp(before, v, sizeof v), 0) << "the identity changes no bit, -0.0 included";

    // With the scaled flag the off-diagonal 7 and 9 must have no effect, so u becomes 2u + 1 and v
    // becomes 3v - 1. The third row must not reach a two-component coordinate either.
    t = {{{2, 7, 0, 1}, {9, 3, 0, -1}, {5, 5, 5, 5}}, GR_TRANSFORM_SCALED};
    GrFvfTransformTexCoords(v, 1, f, 0, 1, &t);  // vertex 1, set 0: scale only
    EXPECT_EQ(v[1][3], 1e-30f * 2 + 1);
    EXPECT_EQ(v[1][4], 3.0f * 3 - 1);
    EXPECT_EQ(v[0][3], 0.5f) << "vertex 0 untouched";

    t.flags = GR_TRANSFORM_ROTATED;
    // Both results need the coordinates as they were before the call: u = 0.5 + 5.25 + 1 = 6.75
    // and v = 2.25 + 2.25 - 1 = 3.5. Feeding the new u into the second row would give 62 instead.
    GrFvfTransformTexCoords(v, 0, f, 1, 1, &t);  // the full 2x2 with the old u, v
    EXPECT_EQ(v[0][5], 0.25f * 2 + 0.75f * 7 + 1);
    EXPECT_EQ(v[0][6], 0.25f * 9 + 0.75f * 3 - 1);

    t = {{{1, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
    GrFvfTransformTexCoords(v, 0, f, 0, 1, &t);  // flags 0: translation only
    EXPECT_EQ(v[0][3], 1.0f);
    // The format has sets 0 and 1, so set 2 is refused by an assertion.
    EXPECT_ASSERTS(GrFvfTransformTexCoords(v, 0, f, 2, 1, &t));
}

TEST(GrFvf, PlaneDistancesUseTheVertexGroupPlaneOrPlaneZero) {
    struct V {
        float p[3];
        uint32_t group;
    } v[3] = {{{1, 2, 3}, 0}, {{1, 2, 3}, 1}, {{-1, 0, 4}, 2}};
    const Plane planes[3] = {{1, 0, 0, 0}, {0, 1, 0, 10}, {0, 0, 2, -1}};
    float out[3];
    // The group word picks the plane: vertex 1 uses plane 1 and gets 2 + 10 = 12, vertex 2 uses
    // plane 2 and gets 2 * 4 - 1 = 7.
    GrFvfComputePlaneDistances(out, v, 0x3, 3, planes);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 12.0f);
    EXPECT_EQ(out[2], 7.0f);
    const float bare[2][3] = {{5, 6, 7}, {-2, 0, 0}};
    GrFvfComputePlaneDistances(out, bare, 0x1, 2, planes);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], -2.0f);
}

// Random vertices of a format: unit-ish vectors, group words 0..3.
std::vector<uint8_t> RandomVertices(std::mt19937 &rng, uint32_t format, uint32_t count) {
    const uint32_t stride = GrFvfGetStride(format);
    std::vector<uint8_t> bytes(size_t(stride) * count);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t *p = bytes.data() + size_t(i) * stride;
        // Fills the whole vertex with floats first; the words that are not floats are overwritten
        // below. Packed vectors keep these arbitrary bits.
        for (uint32_t o = 0; o < stride; o += 4) {
            float x = u(rng);
            memcpy(p + o, &x, 4);
        }
        if (format & GR_FVF_MATRIX_INDEX) {
            // Must stay below the four matrices RandomMatrices makes, since the group indexes that
            // array. The word sits at byte 12, right behind the position.
            const uint32_t group = rng() % 4;
            memcpy(p + 12, &group, 4);
        }
        if (format & GR_FVF_DIFFUSE) {
            const uint32_t color = rng();
            // The colour follows position, group word and normal, so the stride of those three low
            // bits is its offset: 28 when all are present.
            memcpy(p + GrFvfGetStride(format & 7), &color, 4);
        }
    }
    return bytes;
}

std::vector<GrTransform> RandomMatrices(std::mt19937 &rng) {
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    std::vector<GrTransform> m(4);
    for (GrTransform &t : m) {
        for (auto &row : t.m)
            for (float &x : row)
                x = u(rng);
        t.flags = 7;
    }
    return m;
}

TEST(GrFvfConvert, EveryRegisteredConverterMatchesTheGenericRoutineBitForBit) {
    std::mt19937 rng(41);
    uint32_t d, s, t;
    const uint32_t n = GrFvfConverterCountForTest(0, &d, &s, &t);
    ASSERT_EQ(n, 44u);
    for (uint32_t i = 0; i < n; ++i) {
        GrFvfConverterCountForTest(i, &d, &s, &t);
        const uint32_t count = 37;
        const std::vector<uint8_t> src = RandomVertices(rng, s, count);
        const std::vector<GrTransform> m = RandomMatrices(rng);
        const size_t bytes = size_t(GrFvfGetStride(d)) * count;
        // The two buffers start with different fill bytes, so a component that a routine leaves
        // unwritten shows up as a mismatch. The fast one has room for one vertex more, because its
        // output starts at vertex 1.
        std::vector<uint8_t> fast(bytes + GrFvfGetStride(d), 0xCD), generic(bytes, 0xEE);
        ConvertFvf(fast.data(), 1, d, src.data(), s, count, m.data(), t != 0);
        GrFvfConvertGenericForTest(generic.data(), d, src.data(), s, count, m.data(), t != 0);
        EXPECT_EQ(memcmp(fast.data() + GrFvfGetStride(d), generic.data(), bytes), 0)
            << "converter " << i + 1 << std::hex << " 0x" << s << " -> 0x" << d;
        EXPECT_EQ(fast[0], 0xCD) << "vertex 0 before the first one written";
    }
}

struct P3 {
    float x, y, z;
};
// A point takes the translation column through w = 1, a direction skips it through w = 0. Nothing
// is normalised, so a scaling matrix lengthens a normal.
P3 Apply(const GrTransform &t, P3 v, bool point) {
    const float w = point ? 1.0f : 0.0f;
    return {t.m[0][0] * v.x + t.m[0][1] * v.y + t.m[0][2] * v.z + t.m[0][3] * w,
            t.m[1][0] * v.x + t.m[1][1] * v.y + t.m[1][2] * v.z + t.m[1][3] * w,
            t.m[2][0] * v.x + t.m[2][1] * v.y + t.m[2][2] * v.z + t.m[2][3] * w};
}

TEST(GrFvfConvert, DroppingAMatrixIndexTransformsByTheVertexGroup) {
    // 0x107 -> 0x5 without transform reaches converter 25 with the transform on.
    struct Src {
        P3 p;
        uint32_t group;
        P3 n;
        float uv[2];
    } src[2] = {{{1, 2, 3}, 1, {0, 0, 1}, {9, 9}}, {{-1, 0, 2}, 0, {1, 0, 0}, {8, 8}}};
    GrTransform m[2] = {{{{1, 0, 0, 10}, {0, 1, 0, 20}, {0, 0, 1, 30}}, 0},
                        {{{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 2, 3}}, 3}};
    P3 out[2][2];
    // The target has no group word, so the matrices are applied even though the last argument is
    // false. Vertex 0 is in group 1: its position (1, 2, 3) becomes (-1, 3, 9) and its normal (0,
    // 0, 1) becomes (0, 0, 2).
    ConvertFvf(out, 0, 0x5, src, 0x107, 2, m, false);
    const P3 want[2][2] = {{Apply(m[1], src[0].p, true), Apply(m[1], src[0].n, false)},
                           {Apply(m[0], src[1].p, true), Apply(m[0], src[1].n, false)}};
    EXPECT_EQ(memcmp(out, want, sizeof out), 0);
    EXPECT_ASSERTS(ConvertFvf(out, 0, 0x103, src, 0x107, 1, m, true));
}

TEST(GrFvfConvert, GenericComponentRules) {
    // 0x337 (P I N T B sets 0-1) -> 0x343 (P I K sets 0-1), no transform:
    // the index word stays, N T B are packed.
    struct Src {
        P3 p;
        uint32_t group;
        P3 n, t, b;
        float uv[4];
    } s{{1, 2, 3}, 0x00000002, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.1f, 0.2f, 0.3f, 0.4f}};
    struct Dst {
        P3 p;
        uint32_t group;
        uint32_t k[3];
        float uv[4];
    } d;
    static_assert(sizeof(Dst) == 44);
    ConvertFvf(&d, 0, 0x343, &s, 0x337, 1, nullptr, false);
    EXPECT_EQ(d.group, 2u);
    EXPECT_EQ(d.k[0], 0xFF8080u);
    EXPECT_EQ(d.k[1], 0x80FF80u);
    EXPECT_EQ(d.k[2], 0x808000u);
    EXPECT_EQ(memcmp(d.uv, s.uv, 16), 0);

    // 0x101 -> 0x141: no vectors to pack, three zero words; 0x101 -> 0x109:
    // a diffuse colour of 0.
    struct {
        P3 p;
        float uv[2];
    } plain{{4, 5, 6}, {7, 8}};
    struct {
        P3 p;
        uint32_t k[3];
        float uv[2];
    } packed;
    // The fill makes the zeros below meaningful: they must have been written by the conversion.
    memset(&packed, 0xAB, sizeof packed);
    ConvertFvf(&packed, 0, 0x141, &plain, 0x101, 1, nullptr, false);
    EXPECT_EQ(packed.k[0] | packed.k[1] | packed.k[2], 0u);
    EXPECT_EQ(packed.uv[1], 8.0f);
    struct {
        P3 p;
        uint32_t color;
        float uv[2];
    } colored;
    memset(&colored, 0xAB, sizeof colored);
    ConvertFvf(&colored, 0, 0x109, &plain, 0x101, 1, nullptr, false);
    EXPECT_EQ(colored.color, 0u);
    EXPECT_EQ(colored.p.z, 6.0f);

    // A packed basis in a transformed source is copied, not rotated;
    // texture sets are never transformed.
    struct {
        P3 p;
        uint32_t k[3];
        float uv[2];
    } kin{{1, 1, 1}, {1, 2, 3}, {0.5f, 0.5f}}, kout;
    GrTransform m{{{0, -1, 0, 5}, {1, 0, 0, 0}, {0, 0, 1, 0}}, 1};
    // The position turns and moves, x = -1 + 5 = 4, while the packed words and the coordinates
    // come through as they were.
    ConvertFvf(&kout, 0, 0x141, &kin, 0x141, 1, &m, true);
    EXPECT_EQ(kout.k[0], 1u);
    EXPECT_EQ(kout.k[2], 3u);
    EXPECT_EQ(kout.p.x, 4.0f);
    EXPECT_EQ(kout.uv[0], 0.5f);
}

TEST(GrFvfConvert, EqualFormatsCopyAndCountZeroWritesNothing) {
    uint8_t src[3 * 16], dst[3 * 16 + 4];
    for (uint32_t i = 0; i < sizeof src; ++i)
        src[i] = uint8_t(i * 7);
    memset(dst, 0, sizeof dst);
    ConvertFvf(dst, 0, 0x9, src, 0x9, 3, nullptr, false);  // no converter has 0x9
    EXPECT_EQ(memcmp(dst, src, sizeof src), 0);
    memset(dst, 0x5A, sizeof dst);
    ConvertFvf(dst, 0, 0x1, src, 0x5, 0, nullptr, false);  // a registered pair, zero vertices
    // Vertex 2 of this 24-byte format would begin at byte 48, still inside dst, so a stray write
    // would disturb the last four bytes.
    ConvertFvf(dst, 2, 0x109, src, 0x101, 0, nullptr, false);
    for (uint8_t b : dst)
        ASSERT_EQ(b, 0x5A);
}

}  // namespace
