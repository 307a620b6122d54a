// The converters on DXT levels beyond the plain coders: block levels read
// straight into other formats, the DXTA moves, the transcoders (against an
// outside decoder), the block blends and the blends of pixels onto blocks.
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Word(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes out(words.size() * 4);
    std::memcpy(out.data(), std::data(words), out.size());
    return out;
}

// A colour block: endpoints and one 2-bit index per texel (texel 0 first).
Bytes Colour(uint32_t c0, uint32_t c1, std::initializer_list<uint32_t> idx) {
    uint32_t indices = 0, i = 0;
    for (uint32_t v : idx)
        indices |= v << (2 * i++);
    return Words({c0 | c1 << 16, indices});
}

Bytes ColourAll(uint32_t c0, uint32_t c1, uint32_t index) {
    return Words({c0 | c1 << 16, index * 0x55555555u});
}

// An interpolated half with one code for every texel.
Bytes Interp(uint8_t a0, uint8_t a1, uint32_t code) {
    uint64_t codes = 0;
    for (uint32_t i = 0; i < 16; ++i)
        codes |= uint64_t(code) << (3 * i);
    Bytes h = {a0, a1};
    for (uint32_t i = 0; i < 6; ++i)
        h.push_back(uint8_t(codes >> (8 * i)));
    return h;
}

// An explicit half with one nibble for every texel.
Bytes Explicit(uint32_t nibble) {
    return Words({nibble * 0x11111111u, nibble * 0x11111111u});
}

Bytes Cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One level of `size`, packed pitches, through the blit; the path is
// checked when given.
Bytes Blit(ImgFormat d, ImgFormat s, uint32_t flags, Bytes dst, const Bytes &src, ImgSize size,
          uint32_t expectedPath = 0) {
    uint8_t *dl[1] = {dst.data()};
    const uint8_t *sl[1] = {src.data()};
    uint32_t path = 0;
    ImgBltConvert(dl, nullptr, d, nullptr, sl, nullptr, s, nullptr, size, 1, flags, &path);
    if (expectedPath) {
        EXPECT_EQ(path, expectedPath) << d << " from " << s << " flags " << flags;
    }
    return dst;
}

// The 16 decoded texels of one block.
std::vector<uint32_t> Decode(ImgFormat f, const Bytes &block) {
    const ImgDxtModes m = ImgDxtGetModes(f);
    std::vector<uint32_t> px(16);
    ImgDxtDecodeBlock(px.data(), block.data(), m.alpha, m.color);
    return px;
}

uint32_t Bpp(ImgFormat f) {
    return ImgFmtGetBitsPerPixel(f);
}

Bytes RandomBytes(size_t n, std::mt19937 &rng) {
    Bytes v(n);
    for (uint8_t &b : v)
        b = uint8_t(rng());
    return v;
}

// Random blocks of a kind: random colour halves in both modes (16-byte
// blocks too), random alpha halves with uniform ones mixed in.
Bytes RandomBlocks(ImgFormat f, uint32_t count, std::mt19937 &rng) {
    Bytes out;
    for (uint32_t n = 0; n < count; ++n) {
        Bytes block = RandomBytes(ImgDxtBlockBytes(f), rng);
        if (f != kImgFmtDxtA && rng() % 4 == 0) {
            uint8_t *colour = &block[block.size() - 8];
            colour[0] = colour[2];
            colour[1] = colour[3];  // equal endpoints
        }
        if (block.size() == 16 && rng() % 4 == 0)
            std::memset(block.data(), rng() % 2 ? 0xFF : 0, 8);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

bool Near(uint32_t a, uint32_t b, uint32_t tolerance) {
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
        if (d < -int32_t(tolerance) || d > int32_t(tolerance))
            return false;
    }
    return true;
}

}  // namespace

TEST(ImgDxtConvert, DirectBodiesEqualThePathThroughArgb) {
    // Random blocks over a 13x9 area (partial blocks at two edges) in
    // destinations with wider pitches and marked bytes: the direct body and
    // the two steps through ARGB 8888 must leave identical buffers.
    const struct {
        ImgFormat d, s;
    } pairs[] = {{kImgFmtRgb565, kImgFmtDxt1},   {kImgFmtL8, kImgFmtDxt1},      {kImgFmtA8, kImgFmtDxt1},
                 {kImgFmtArgb1555, kImgFmtDxt1}, {kImgFmtArgb4444, kImgFmtDxt2}, {kImgFmtArgb4444, kImgFmtDxt3},
                 {kImgFmtArgb4444, kImgFmtDxt4}, {kImgFmtArgb4444, kImgFmtDxt5}, {kImgFmtRgb565, kImgFmtDxtL},
                 {kImgFmtArgb4444, kImgFmtDxtA}};
    std::mt19937 rng(21);
    const ImgSize size{13, 9};
    for (const auto &p : pairs) {
        const uint32_t across = 4, down = 3, srcPitch = across * ImgDxtBlockBytes(p.s);
        const Bytes src = RandomBlocks(p.s, across * down, rng);
        const uint32_t dstPitch = size.width * Bpp(p.d) / 8 + 3;
        Bytes direct(size_t(dstPitch) * size.height, 0xEE), twoStep = direct;
        uint8_t *dl[1] = {direct.data()};
        const uint8_t *sl[1] = {src.data()};
        uint32_t path = 0;
        ImgBltConvert(dl, nullptr, p.d, &dstPitch, sl, nullptr, p.s, &srcPitch, size, 1, 0, &path);
        EXPECT_EQ(path, 1u);
        Bytes argb(size_t(size.width) * size.height * 4);
        uint8_t *al[1] = {argb.data()};
        const uint8_t *asl[1] = {argb.data()};
        uint8_t *tl[1] = {twoStep.data()};
        ImgBltConvert(al, nullptr, kImgFmtArgb8888, nullptr, sl, nullptr, p.s, &srcPitch, size, 1, 0, nullptr);
        ImgBltConvert(tl, nullptr, p.d, &dstPitch, asl, nullptr, kImgFmtArgb8888, nullptr, size, 1, 0, nullptr);
        EXPECT_EQ(direct, twoStep) << p.d << " from " << p.s;
    }
}

TEST(ImgDxtConvert, DxtaMovesIntoSixteenByteBlocks) {
    const Bytes dxta = Cat(Interp(200, 10, 0), {}), other = Cat(Interp(9, 8, 0), {});
    const Bytes colour = ColourAll(0x1234, 0x0042, 2);
    const Bytes src = Cat(dxta, other);
    const Bytes dst = Cat(Cat(Explicit(3), colour), Cat(Explicit(3), colour));
    // DXT5 from DXTA: the alpha plane under white; preserve rgb keeps colour.
    EXPECT_EQ(Blit(kImgFmtDxt5, kImgFmtDxtA, 0, Bytes(32), src, {8, 4}, 1),
              Cat(Cat(dxta, Words({0xFFFEFFFF, 0})), Cat(other, Words({0xFFFEFFFF, 0}))));
    EXPECT_EQ(Blit(kImgFmtDxt5, kImgFmtDxtA, IMG_BLT_PRESERVE_RGB, dst, src, {8, 4}, 1),
              Cat(Cat(dxta, colour), Cat(other, colour)));
    // DXT3: each alpha quantised to a nibble (200 -> 12, 9 -> 1), colour kept.
    EXPECT_EQ(Blit(kImgFmtDxt3, kImgFmtDxtA, IMG_BLT_PRESERVE_RGB, dst, src, {8, 4}, 1),
              Cat(Cat(Explicit(12), colour), Cat(Explicit(1), colour)));
    // The decoded DXT5 is white under exactly the DXTA alphas.
    const auto px = Decode(kImgFmtDxt5, Blit(kImgFmtDxt5, kImgFmtDxtA, 0, Bytes(16), dxta, {4, 4}));
    for (uint32_t p : px)
        EXPECT_EQ(p, 0xC8FFFFFFu);
    // A 4444 pixel of alpha 0 is transparent white; a 3x3 DXT1 level into
    // L 8 writes its 3x3 area only.
    EXPECT_EQ(Blit(kImgFmtArgb4444, kImgFmtDxtA, 0, Bytes(2), Interp(0, 0, 0), {1, 1}), (Bytes{0xFF, 0x0F}));
    Bytes grey(16, 0xEE);
    uint8_t *gl[1] = {grey.data()};
    const Bytes block = ColourAll(0xFFFF, 0x0000, 0);
    const uint8_t *bl[1] = {block.data()};
    const uint32_t pitch = 4;
    ImgBltConvert(gl, nullptr, kImgFmtL8, &pitch, bl, nullptr, kImgFmtDxt1, nullptr, {3, 3}, 1, 0, nullptr);
    EXPECT_EQ(grey, (Bytes{255, 255, 255, 0xEE, 255, 255, 255, 0xEE, 255, 255, 255, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(ImgDxtConvert, TranscodersRebuildOnlyTheAlpha) {
    const Bytes four = ColourAll(0xF800, 0x001F, 1), three = Colour(0x001F, 0xF800, {3, 0, 0, 3});
    const Bytes allThree = ColourAll(0x001F, 0xF800, 3), equal = Colour(0x4444, 0x4444, {3, 2, 1, 0});
    const struct {
        ImgFormat d, s;
        Bytes src, expected;
    } rows[] = {
        // DXT1 to DXT3: nibble 0 exactly at index 3 of three-colour blocks.
        {kImgFmtDxt3, kImgFmtDxt1, four, Cat(Words({0xFFFFFFFF, 0xFFFFFFFF}), four)},
        {kImgFmtDxt3, kImgFmtDxt1, three, Cat(Words({0xFFFF0FF0, 0xFFFFFFFF}), three)},
        {kImgFmtDxt3, kImgFmtDxt1, allThree, Cat(Words({0, 0}), allThree)},
        {kImgFmtDxt3, kImgFmtDxt1, equal, Cat(Words({0xFFFFFFF0, 0xFFFFFFFF}), equal)},
        // DXT1 to DXT5: four-colour blocks get the all-255 half.
        {kImgFmtDxt5, kImgFmtDxt1, four, Cat(Bytes(8, 0xFF), four)},
        // DXT5 to DXT3: a0 255, a1 0, every index 1 is all 0.
        {kImgFmtDxt3, kImgFmtDxt5, Cat(Interp(255, 0, 1), four), Cat(Words({0, 0}), four)},
        {kImgFmtDxt3, kImgFmtDxt5, Cat(Interp(128, 8, 0), four), Cat(Explicit(8), four)},
        {kImgFmtDxt3, kImgFmtDxt5, Cat(Interp(128, 8, 1), four), Cat(Explicit(0), four)},
        {kImgFmtDxt3, kImgFmtDxt5, Cat(Interp(9, 8, 0), four), Cat(Explicit(1), four)},
        // DXT3 to DXT1: uniform blocks bypass the encoder.
        {kImgFmtDxt1, kImgFmtDxt3, Cat(Explicit(15), three), three},
        {kImgFmtDxt1, kImgFmtDxt3, Cat(Explicit(0), four), ColourAll(0xF800, 0xF800, 3)},
        // DXTL to DXT1: uniform luminance.
        {kImgFmtDxt1, kImgFmtDxtL, Cat(Interp(0, 7, 0), four), Bytes{1, 0, 0, 0, 0x55, 0x55, 0x55, 0x55}},
        {kImgFmtDxt1, kImgFmtDxtL, Cat(Interp(200, 0, 1), four), Bytes{1, 0, 0, 0, 0x55, 0x55, 0x55, 0x55}},
        {kImgFmtDxt1, kImgFmtDxtL, Cat(Interp(255, 3, 0), three), three},
        {kImgFmtDxt1, kImgFmtDxtL, Cat(Interp(5, 9, 7), four), four},
    };
    for (const auto &r : rows) {
        const Bytes out = Blit(r.d, r.s, 0, Bytes(ImgDxtBlockBytes(r.d), 0xEE), r.src, {4, 4}, 1);
        EXPECT_EQ(out, r.expected) << r.d << " from " << r.s;
    }
    // Three-colour into DXT5: alpha 0 exactly at the index-3 texels.
    const auto px = Decode(kImgFmtDxt5, Blit(kImgFmtDxt5, kImgFmtDxt1, 0, Bytes(16), three, {4, 4}));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(px[i] >> 24, i == 0 || i == 3 ? 0u : 255u) << i;
    // DXT3 to DXT1 of mixed alpha: half transparent keeps its transparency,
    // all nibbles 7 (alpha 119) become transparent everywhere.
    const Bytes half = Cat(Words({0xFFFF0000, 0xFFFF0000}), four);
    const auto hp = Decode(kImgFmtDxt1, Blit(kImgFmtDxt1, kImgFmtDxt3, 0, Bytes(8), half, {4, 4}));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(hp[i] >> 24, (i % 8) < 4 ? 0u : 255u) << i;
    for (uint32_t p : Decode(kImgFmtDxt1, Blit(kImgFmtDxt1, kImgFmtDxt3, 0, Bytes(8), Cat(Explicit(7), four), {4, 4})))
        EXPECT_EQ(p >> 24, 0u);
}

TEST(ImgDxtConvert, AlphaMergeAndAlphaHalfCopy) {
    const Bytes opaque = Colour(0xF800, 0x001F, {1, 2, 3}), clear = ColourAll(0x0000, 0x0001, 3);
    const Bytes dFour = ColourAll(0xF800, 0x001F, 2), dThree = Colour(0x0400, 0x8000, {3, 1, 3, 0});
    const Bytes holes = Colour(0x0001, 0x0002, {3, 0, 0, 0, 0, 3});
    const struct {
        Bytes s, d, expected;
    } rows[] = {
        {opaque, dFour, dFour},                                  // both four-colour: untouched
        {clear, ColourAll(0x0002, 0x0005, 3), ColourAll(0x0002, 0x0005, 3)},  // both all transparent
        {clear, dFour, Words({0x001F | 0xF800u << 16, 0xFFFFFFFF})},
        {opaque, dThree, Words({0x0400 | 0x8000u << 16, 0})},     // opaque in its smaller colour
        {holes, dFour, Words({0x001F | 0xF800u << 16, 3u | 3u << 10})},
    };
    for (const auto &r : rows)
        EXPECT_EQ(Blit(kImgFmtDxt1, kImgFmtDxt1, IMG_BLT_PRESERVE_RGB, r.d, r.s, {4, 4}, 1), r.expected);

    // The alpha-half copy of DXT3 and DXT5 leaves bytes 8-15 of a 6x6 level
    // (2x2 blocks) alone.
    std::mt19937 rng(4);
    for (ImgFormat f : {kImgFmtDxt3, kImgFmtDxt5}) {
        const Bytes src = RandomBytes(64, rng), dst = RandomBytes(64, rng);
        Bytes expected = dst;
        for (uint32_t b = 0; b < 4; ++b)
            std::memcpy(&expected[16 * b], &src[16 * b], 8);
        EXPECT_EQ(Blit(f, f, IMG_BLT_PRESERVE_RGB, dst, src, {6, 6}, 1), expected);
    }
}

TEST(ImgDxtConvert, TranscodersAgreeWithAnOutsideDecoder) {
    // data/transcode_ref.zlib (make_transcode_ref.sh): libsquish's decoding
    // of random DXT1 and DXT5 blocks. Its colour thirds and alpha sevenths
    // truncate where ours round, so values agree within 1 (a nibble within
    // one step); index 3 of a three-colour DXT1 block is its transparent
    // black.
    const std::string packed =
        ReadWholeFile(std::string(VdSourceDir()) + "/tests/Img/data/transcode_ref.zlib");
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> ref(1 << 17);
    uLongf refSize = uLongf(ref.size());
    ASSERT_EQ(uncompress(ref.data(), &refSize, reinterpret_cast<const Bytef *>(packed.data()), uLong(packed.size())),
              Z_OK);
    auto near = [](uint32_t a, uint32_t b, uint32_t shift, uint32_t tolerance) {
        const int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
        return d >= -int32_t(tolerance) && d <= int32_t(tolerance);
    };
    uint32_t records = 0, threeColour = 0;
    for (size_t pos = 0; pos < refSize; ++records) {
        const uint32_t kind = ref[pos];
        const size_t bytes = kind == 1 ? 8 : 16;
        ASSERT_LE(pos + 1 + bytes + 64, refSize);
        const Bytes block(ref.begin() + pos + 1, ref.begin() + pos + 1 + bytes);
        const uint8_t *rgba = &ref[pos + 1 + bytes];
        pos += 1 + bytes + 64;
        auto theirs = [&](uint32_t i) {
            return uint32_t(rgba[4 * i + 3]) << 24 | rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
        };
        if (kind == 1) {
            const bool four = Word(block.data()) % 65536 > Word(block.data()) / 65536;
            threeColour += !four;
            for (ImgFormat to : {kImgFmtDxt3, kImgFmtDxt5}) {
                const auto px = Decode(to, Blit(to, kImgFmtDxt1, 0, Bytes(16), block, {4, 4}));
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t t = theirs(i);
                    ASSERT_EQ(px[i] >> 24, t >> 24) << "record " << records << " texel " << i;
                    if (four) {
                        for (uint32_t shift : {0u, 8u, 16u})
                            ASSERT_TRUE(near(px[i], t, shift, 1)) << "record " << records << " texel " << i;
                    }
                }
            }
        } else {
            const auto px = Decode(kImgFmtDxt3, Blit(kImgFmtDxt3, kImgFmtDxt5, 0, Bytes(16), block, {4, 4}));
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t t = theirs(i);
                const uint32_t nibble = (15 * (t >> 24) + 128) / 255;
                const int32_t step = int32_t(px[i] >> 24) / 17 - int32_t(nibble);
                ASSERT_TRUE(step >= -1 && step <= 1) << "record " << records << " texel " << i;
                for (uint32_t shift : {0u, 8u, 16u})
                    ASSERT_TRUE(near(px[i], t, shift, 1)) << "record " << records << " texel " << i;
            }
        }
    }
    EXPECT_EQ(records, 1024u);
    EXPECT_GT(threeColour, 100u);
}

TEST(ImgDxtBlend, UniformSourceBlocksAreClassifiedFromTheirRawWords) {
    enum Action { kWhole, kColourHalf, kAlphaHalf, kColourBlock };
    const struct {
        ImgFormat d, s;
        uint32_t flags;
        Action opaque;
    } rows[] = {
        {kImgFmtDxt1, kImgFmtDxt1, 1, kWhole},      {kImgFmtDxt2, kImgFmtDxt2, 1, kWhole},
        {kImgFmtDxt2, kImgFmtDxt2, 3, kColourHalf}, {kImgFmtDxt3, kImgFmtDxt3, 1, kWhole},
        {kImgFmtDxt3, kImgFmtDxt3, 3, kColourHalf}, {kImgFmtDxt4, kImgFmtDxt4, 1, kWhole},
        {kImgFmtDxt4, kImgFmtDxt4, 3, kColourHalf}, {kImgFmtDxt5, kImgFmtDxt5, 1, kWhole},
        {kImgFmtDxt5, kImgFmtDxt5, 3, kColourHalf}, {kImgFmtDxt5, kImgFmtDxt5, 5, kAlphaHalf},
        {kImgFmtDxt3, kImgFmtDxt2, 1, kWhole},      {kImgFmtDxt3, kImgFmtDxt2, 3, kColourHalf},
        {kImgFmtDxt1, kImgFmtDxt2, 1, kColourBlock}, {kImgFmtDxt1, kImgFmtDxt3, 1, kColourBlock},
        {kImgFmtDxt1, kImgFmtDxt5, 3, kColourBlock},
    };
    // Every raw form of a uniform half; a c0 <= c1 colour block is copied as
    // it stands.
    const Bytes colours[] = {ColourAll(0xF800, 0x001F, 2), Colour(0x0010, 0x8000, {3, 1, 0, 3})};
    const std::vector<Bytes> opaqueHalves[3] = {
        {},
        {Explicit(15)},
        {Interp(255, 17, 0), Interp(3, 200, 7), Interp(9, 9, 7)},
    };
    const std::vector<Bytes> clearHalves[3] = {
        {},
        {Explicit(0)},
        {Interp(77, 0, 1), Interp(0, 55, 0), Interp(0, 0, 0)},
    };
    std::mt19937 rng(9);
    for (const auto &r : rows) {
        const uint32_t kind = r.s == kImgFmtDxt1 ? 0 : r.s <= kImgFmtDxt3 ? 1 : 2;
        std::vector<Bytes> opaque, clear;
        if (kind == 0) {
            opaque = {ColourAll(0xF800, 0x001F, 3), Colour(0x8000, 0x7FFF, {1, 2})};
            clear = {ColourAll(0x0010, 0x8000, 3), ColourAll(0x1234, 0x1234, 3)};
        } else {
            for (const Bytes &c : colours) {
                for (const Bytes &h : opaqueHalves[kind])
                    opaque.push_back(Cat(h, c));
                for (const Bytes &h : clearHalves[kind])
                    clear.push_back(Cat(h, c));
            }
        }
        for (uint32_t n = 0; n < 4; ++n) {
            // Destinations in four-colour mode (the DXT1 <- DXT5 row copies
            // only over those).
            Bytes dst = RandomBytes(ImgDxtBlockBytes(r.d), rng);
            uint8_t *dc = &dst[dst.size() - 8];
            if (dc[1] < dc[3] || (dc[1] == dc[3] && dc[0] <= dc[2]))
                std::swap(dc[1], dc[3]);
            dc[1] |= 0x80;
            dc[3] &= 0x7F;
            for (const Bytes &src : clear)
                EXPECT_EQ(Blit(r.d, r.s, r.flags, dst, src, {4, 4}, 1), dst) << r.d << " " << r.s << " " << r.flags;
            for (const Bytes &src : opaque) {
                Bytes expected = dst;
                switch (r.opaque) {
                case kWhole:
                    expected = src;
                    break;
                case kColourHalf:
                    std::memcpy(&expected[8], &src[8], 8);
                    break;
                case kAlphaHalf:
                    std::memcpy(&expected[0], &src[0], 8);
                    break;
                case kColourBlock:
                    expected.assign(src.end() - 8, src.end());
                    break;
                }
                EXPECT_EQ(Blit(r.d, r.s, r.flags, dst, src, {4, 4}, 1), expected)
                    << r.d << " " << r.s << " " << r.flags;
            }
        }
    }
    // A half that decodes to 255 everywhere without a uniform form is mixed:
    // it is decoded and encoded again rather than copied.
    const Bytes mixed = Cat(Interp(255, 255, 1), ColourAll(0xF800, 0x001F, 0));
    const Bytes out = Blit(kImgFmtDxt5, kImgFmtDxt5, IMG_BLT_BLEND, Cat(Interp(0, 0, 0), ColourAll(0xF800, 0x001F, 0)),
                           mixed, {4, 4}, 1);
    EXPECT_NE(Bytes(out.begin(), out.begin() + 8), Bytes(mixed.begin(), mixed.begin() + 8));
    for (uint32_t p : Decode(kImgFmtDxt5, out))
        EXPECT_EQ(p, 0xFFFF0000u);
}

TEST(ImgDxtBlend, MixedBlocksBlendTexelByTexel) {
    // DXT1 onto DXT1: a texel is taken by its one-bit transparency.
    const Bytes blueWithHole = Colour(0x001F, 0x07E0, {3});
    const Bytes red = ColourAll(0xF800, 0x0000, 0);
    auto px = Decode(kImgFmtDxt1, Blit(kImgFmtDxt1, kImgFmtDxt1, 1, red, blueWithHole, {4, 4}, 1));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(px[i], i == 0 ? 0xFFFF0000u : 0xFF0000FFu) << i;
    // Keeping alpha: a four-colour block of index 3 is opaque colour c3; the
    // destination's transparent texels stay transparent.
    const Bytes holes = Colour(0x0000, 0xFFFF, {3, 3});
    px = Decode(kImgFmtDxt1, Blit(kImgFmtDxt1, kImgFmtDxt1, 3, holes, ColourAll(0xF800, 0x001F, 3), {4, 4}, 1));
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(px[i] >> 24, i < 2 ? 0u : 255u) << i;
        if (i >= 2) {
            EXPECT_TRUE(Near(px[i], 0xFF5500AA, 8)) << std::hex << px[i];
        }
    }
    // DXT3: nibble 8 over 15 keeps 15, over 2 gives 8; colour 8/15 source.
    const Bytes half = Cat(Explicit(8), red), blue = ColourAll(0x001F, 0x0000, 0);
    const Bytes out = Blit(kImgFmtDxt3, kImgFmtDxt3, 1, Cat(Words({0xFFFFFFFF, 0x22222222}), blue), half, {4, 4}, 1);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), Words({0xFFFFFFFF, 0x88888888}));
    px = Decode(kImgFmtDxt3, out);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(Near(px[i] & 0xFFFFFF, 0x880077, 8)) << std::hex << px[i];
    // DXT2: a destination texel of alpha 17 and stored red 8 is straight red
    // 120; under a source of level 0 it stays 120 and is stored as 8 again
    // (without the return to straight colour it would be stored as 0).
    const Bytes dst2 = Cat(Explicit(1), ColourAll(0x0800, 0x0000, 0));
    const Bytes src2 = Cat(Words({0x1, 0}), ColourAll(0x0000, 0x0000, 0));
    const Bytes out2 = Blit(kImgFmtDxt2, kImgFmtDxt2, 1, dst2, src2, {4, 4}, 1);
    std::vector<uint32_t> stored(16);
    ImgDxtDecodeBlock(stored.data(), out2.data(), kImgDxtAlphaExplicit, kImgDxtColorPlain);
    for (uint32_t i = 1; i < 16; ++i) {
        EXPECT_EQ(stored[i] >> 24, 17u) << i;
        EXPECT_GE((stored[i] >> 16) & 0xFF, 6u) << i;
    }
    // DXT5 keeping colour: the larger alpha, the destination's colours.
    Bytes a = Interp(200, 50, 0);
    for (uint32_t i = 8; i < 16; ++i)  // texels 8-15 code 1 (alpha 50)
        a[2 + (3 * i) / 8] |= uint8_t(1u << ((3 * i) % 8));
    const Bytes dst5 = Cat(Interp(100, 100, 0), blue);
    px = Decode(kImgFmtDxt5, Blit(kImgFmtDxt5, kImgFmtDxt5, 5, dst5, Cat(a, red), {4, 4}, 1));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(px[i], (i < 8 ? 200u : 100u) << 24 | 0x0000FF) << i;
    // DXT1 from DXT5 keeping alpha: an opaque source over a three-colour
    // destination goes the mixed way, so the holes stay.
    px = Decode(kImgFmtDxt1, Blit(kImgFmtDxt1, kImgFmtDxt5, 3, holes, Cat(Interp(255, 0, 0), red), {4, 4}, 1));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(px[i], i < 2 ? px[i] & 0xFFFFFF : 0xFFFF0000u) << i;
    // DXT1 from DXT2: nibble 7 over a hole stays a hole, nibble 8 fills it.
    const Bytes s72 = Cat(Words({0x87, 0}), red);
    px = Decode(kImgFmtDxt1, Blit(kImgFmtDxt1, kImgFmtDxt2, 1, ColourAll(0x0000, 0x0001, 3), s72, {4, 4}, 1));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(px[i] >> 24, i == 1 ? 255u : 0u) << i;
}

TEST(ImgDxtBlend, PixelsOntoBlocksBlendOnlyInsideTheArea) {
    // A 6x6 opaque red area onto an 8x8 blue DXT1 level: the blocks of the
    // second row and column take red in their first two rows or columns.
    const Bytes blue = ColourAll(0x001F, 0x0000, 0);
    Bytes level;
    for (uint32_t b = 0; b < 4; ++b)
        level = Cat(level, blue);
    std::vector<uint32_t> redPixels(36, 0xFFFF0000);
    Bytes src(36 * 4);
    std::memcpy(src.data(), redPixels.data(), src.size());
    uint8_t *dl[1] = {level.data()};
    const uint8_t *sl[1] = {src.data()};
    const uint32_t dstPitch = 16, srcPitch = 24;
    ImgBltConvert(dl, nullptr, kImgFmtDxt1, &dstPitch, sl, nullptr, kImgFmtArgb8888, &srcPitch, {6, 6}, 1,
                  IMG_BLT_BLEND, nullptr);
    for (uint32_t b = 0; b < 4; ++b) {
        const auto px = Decode(kImgFmtDxt1, Bytes(level.begin() + 8 * b, level.begin() + 8 * b + 8));
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t x = (b % 2) * 4 + i % 4, y = (b / 2) * 4 + i / 4;
            EXPECT_EQ(px[i], x < 6 && y < 6 ? 0xFFFF0000u : 0xFF0000FFu) << "block " << b << " texel " << i;
        }
    }
    // Keeping alpha: an opaque source over a hole leaves the hole.
    Bytes red4(64);
    std::vector<uint32_t> r16(16, 0xFFFF0000);
    std::memcpy(red4.data(), r16.data(), 64);
    auto px = Decode(kImgFmtDxt1,
                     Blit(kImgFmtDxt1, kImgFmtArgb8888, 3, Colour(0x001F, 0x07E0, {3}), red4, {4, 4}, 1));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(px[i], i == 0 ? px[i] & 0xFFFFFF : 0xFFFF0000u) << i;
    // DXTA: the larger alpha, the source colour playing no part.
    std::vector<uint32_t> alphas(16);
    for (uint32_t i = 0; i < 16; ++i)
        alphas[i] = (i % 2 ? 200u : 0u) << 24 | (i * 0x0A0B0C);
    Bytes asrc(64);
    std::memcpy(asrc.data(), alphas.data(), 64);
    Bytes solid(8);
    ImgDxtEncodeSolidAlpha(solid.data(), 100);
    px = Decode(kImgFmtDxtA, Blit(kImgFmtDxtA, kImgFmtArgb8888, 1, solid, asrc, {4, 4}, 1));
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(px[i] >> 24, i % 2 ? 200u : 100u) << i;
    // DXTA keeping alpha: the block compressed again from its own values.
    std::mt19937 rng(17);
    const Bytes anyA = RandomBytes(8, rng);
    std::vector<uint32_t> own = Decode(kImgFmtDxtA, anyA);
    uint32_t words[4];
    ASSERT_EQ(ImgDxtEncodeBlock(words, own.data(), kImgDxtAlphaInterp, kImgDxtColorNone), 2u);
    EXPECT_EQ(Blit(kImgFmtDxtA, kImgFmtArgb8888, 3, anyA, asrc, {4, 4}, 1), Words({words[0], words[1]}));
    // DXTL texels are opaque: blending with or without keeping alpha agree.
    for (uint32_t n = 0; n < 8; ++n) {
        const Bytes dst = RandomBytes(32, rng), pixels = RandomBytes(8 * 4 * 4, rng);
        EXPECT_EQ(Blit(kImgFmtDxtL, kImgFmtArgb8888, 1, dst, pixels, {8, 4}, 1),
                  Blit(kImgFmtDxtL, kImgFmtArgb8888, 3, dst, pixels, {8, 4}, 1));
    }
}

TEST(ImgDxtBlend, Argb4444IntoDxt5) {
    // A 2x2 area: columns 2 and 3 repeat each row's second texel, rows 2 and
    // 3 the last texel gathered.
    const uint16_t p[4] = {0xF800, 0x80F0, 0x400F, 0xFFFF};
    Bytes src(8);
    std::memcpy(src.data(), p, 8);
    auto widen = [](uint32_t v) {
        return ((v >> 12) & 15) * 0x11000000u | ((v >> 8) & 15) * 0x110000u | ((v >> 4) & 15) * 0x1100u |
               (v & 15) * 0x11u;
    };
    uint32_t texels[16];
    const uint32_t order[16] = {0, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = widen(p[order[i]]);
    uint32_t words[4];
    ASSERT_EQ(ImgDxtEncodeBlock(words, texels, kImgDxtAlphaInterp, kImgDxtColorPlain), 4u);
    EXPECT_EQ(Blit(kImgFmtDxt5, kImgFmtArgb4444, 0, Bytes(16), src, {2, 2}, 1),
              Words({words[0], words[1], words[2], words[3]}));

    // Blending 4444 pixels is blending their ARGB 8888 widening.
    std::mt19937 rng(2);
    const ImgSize size{7, 5};
    const Bytes pixels = RandomBytes(7 * 5 * 2, rng), dst = RandomBlocks(kImgFmtDxt5, 4, rng);
    Bytes argb(7 * 5 * 4);
    uint8_t *al[1] = {argb.data()};
    const uint8_t *pl[1] = {pixels.data()};
    ImgBltConvert(al, nullptr, kImgFmtArgb8888, nullptr, pl, nullptr, kImgFmtArgb4444, nullptr, size, 1, 0, nullptr);
    EXPECT_EQ(Blit(kImgFmtDxt5, kImgFmtArgb4444, 1, dst, pixels, size, 1),
              Blit(kImgFmtDxt5, kImgFmtArgb8888, 1, dst, argb, size, 1));
}
