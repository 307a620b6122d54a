// Bicubic scaling against stb_image_resize (Catmull-Rom, wrapped edges) and
// Pillow (data/scale_ref.bin, make_scale_ref.py), and the halving path's
// wrap-around, rounding and alpha weighting worked by hand.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"

#if __has_include(<stb/stb_image_resize.h>)
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#include "TestSupport/TestPaths.h"
#define VD_HAVE_STB_RESIZE 1
#endif

namespace {

using Pixels = std::vector<uint8_t>;

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

Pixels Solid(ImgSize size, uint32_t argb) {
    Pixels p(size_t(size.width) * size.height * 4);
    for (size_t i = 0; i < p.size(); i += 4)
        memcpy(&p[i], &argb, 4);
    return p;
}

void Set(Pixels *p, ImgSize size, uint32_t x, uint32_t y, uint32_t argb) {
    memcpy(&(*p)[(size_t(y) * size.width + x) * 4], &argb, 4);
}

uint32_t Get(const Pixels &p, ImgSize size, uint32_t x, uint32_t y) {
    uint32_t v;
    memcpy(&v, &p[(size_t(y) * size.width + x) * 4], 4);
    return v;
}

Pixels Scale(const Pixels &src, ImgSize from, ImgSize to, float sharpness) {
    Pixels out(size_t(to.width) * to.height * 4, 0xCD);
    ImgScale(out.data(), to, src.data(), from, sharpness);
    return out;
}

// RGBA bytes (Pillow, stb) to our B, G, R, A order and back.
Pixels SwapRedBlue(Pixels p) {
    for (size_t i = 0; i < p.size(); i += 4)
        std::swap(p[i], p[i + 2]);
    return p;
}

struct Record {
    ImgSize size;
    Pixels bgra;
};

std::vector<Record> LoadPillowRecords() {
    const std::string s = ReadWholeFile(std::string(VdSourceDir()) + "/tests/Img/data/scale_ref.bin");
    std::vector<Record> out;
    size_t at = 0;
    while (at + 8 <= s.size()) {
        uint32_t w, h;
        memcpy(&w, s.data() + at, 4);
        memcpy(&h, s.data() + at + 4, 4);
        at += 8;
        const size_t n = size_t(w) * h * 4;
        if (s.size() - at < n)
            break;
        out.push_back({{w, h}, SwapRedBlue(Pixels(s.begin() + at, s.begin() + at + n))});
        at += n;
    }
    return out;
}

int MaxDiff(uint32_t a, uint32_t b) {
    int m = 0;
    for (int s = 0; s < 32; s += 8)
        m = std::max(m, std::abs(int(a >> s & 255) - int(b >> s & 255)));
    return m;
}

}  // namespace

TEST(ImgScale, HalvingWrapsAroundTheSourceEdges) {
    // Rows 0..2 at 200, row 3 at 0, sharpness 1 (outer weights -1/8, inner
    // 5/8). Destination row 0 reads rows 3, 0, 1, 2: 200 x 9/8 = 225 (a
    // clamped edge would give 200); row 1 reads rows 1, 2, 3, 0: 200 x 3/8.
    const ImgSize from{4, 4}, to{2, 2};
    Pixels src = Solid(from, Argb(255, 0, 0, 200));
    for (uint32_t x = 0; x < 4; ++x)
        Set(&src, from, x, 3, Argb(255, 0, 0, 0));
    const Pixels out = Scale(src, from, to, 1.0f);
    for (uint32_t x = 0; x < 2; ++x) {
        EXPECT_EQ(Get(out, to, x, 0), Argb(255, 0, 0, 225));
        EXPECT_EQ(Get(out, to, x, 1), Argb(255, 0, 0, 75));
    }
}

TEST(ImgScale, HalvingRoundsAlphaHalfToEvenAndWeighsColourByAlpha) {
    // Sharpness 0 halving of 2 x 2 is the plain average of the four taps.
    struct Case {
        uint32_t a0, a1;  // alphas of the two columns
        uint32_t alpha;
    };
    const Case cases[] = {{0, 1, 0}, {1, 2, 2}, {2, 3, 2}, {3, 4, 4}, {254, 255, 254}, {0, 0, 0}};
    const ImgSize from{2, 2}, to{1, 1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a1);
        Pixels src(16);
        for (uint32_t y = 0; y < 2; ++y) {
            Set(&src, from, 0, y, Argb(c.a0, 100, 0, 0));
            Set(&src, from, 1, y, Argb(c.a1, 0, 0, 100));
        }
        const uint32_t out = Get(Scale(src, from, to, 0.0f), to, 0, 0);
        EXPECT_EQ(out >> 24, c.alpha);
    }
    // Alpha 128 out of 0 and 255 (127.5 rounds to the even 128): colour
    // comes from the opaque taps alone; alpha 0 out: the plain average.
    Pixels src(16);
    for (uint32_t y = 0; y < 2; ++y) {
        Set(&src, from, 0, y, Argb(0, 200, 0, 0));
        Set(&src, from, 1, y, Argb(255, 0, 0, 200));
    }
    EXPECT_EQ(Get(Scale(src, from, to, 0.0f), to, 0, 0), Argb(128, 0, 0, 200));
    for (uint32_t y = 0; y < 2; ++y)
        Set(&src, from, 1, y, Argb(0, 0, 0, 200));
    EXPECT_EQ(Get(Scale(src, from, to, 0.0f), to, 0, 0), Argb(0, 100, 0, 100));
}

TEST(ImgScale, TransparentNeighboursLendNoColour) {
    // Left half transparent red, right half opaque blue: wherever the result
    // is partly transparent its colour is pure blue.
    const ImgSize from{8, 8}, to{13, 11};
    Pixels src = Solid(from, Argb(255, 0, 0, 255));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            Set(&src, from, x, y, Argb(0, 255, 0, 0));
    const Pixels out = Scale(src, from, to, 0.5f);
    int partial = 0;
    for (uint32_t y = 0; y < to.height; ++y) {
        for (uint32_t x = 0; x < to.width; ++x) {
            const uint32_t p = Get(out, to, x, y);
            if ((p >> 24) == 0 || (p >> 24) == 255)
                continue;
            ++partial;
            EXPECT_EQ(p & 0xFFFFFF, 0x0000FFu) << x << "," << y;
        }
    }
    EXPECT_GT(partial, 0);
}

#ifdef VD_HAVE_STB_RESIZE
TEST(ImgScale, UpscalesAsStbCatmullRomWithWrappedEdges) {
    std::mt19937 rng(12);
    struct Case {
        ImgSize from, to;
    };
    const Case cases[] = {{{20, 15}, {47, 33}}, {{7, 5}, {64, 16}}, {{16, 16}, {17, 40}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to.width);
        Pixels rgba(size_t(c.from.width) * c.from.height * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = (i % 4 == 3) ? 255 : uint8_t(rng());
        Pixels theirs(size_t(c.to.width) * c.to.height * 4);
        ASSERT_TRUE(stbir_resize_uint8_generic(rgba.data(), int(c.from.width), int(c.from.height), 0, theirs.data(),
                                               int(c.to.width), int(c.to.height), 0, 4, 3, 0, STBIR_EDGE_WRAP,
                                               STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr));
        const Pixels mine = Scale(SwapRedBlue(rgba), c.from, c.to, 0.5f);
        const Pixels ref = SwapRedBlue(theirs);
        int worst = 0;
        for (uint32_t y = 0; y < c.to.height; ++y)
            for (uint32_t x = 0; x < c.to.width; ++x)
                worst = std::max(worst, MaxDiff(Get(mine, c.to, x, y), Get(ref, c.to, x, y)));
        EXPECT_LE(worst, 2);
    }
}
#endif

TEST(ImgScale, MatchesPillow) {
    const std::vector<Record> r = LoadPillowRecords();
    ASSERT_EQ(r.size(), 4u);
    // Bicubic upscale: pixels whose taps all lie inside the source (Pillow
    // does not wrap).
    {
        const ImgSize from = r[0].size, to = r[1].size;
        const Pixels mine = Scale(r[0].bgra, from, to, 0.5f);
        auto inside = [](uint32_t d, uint32_t dn, uint32_t sn) {
            const float s = (float(d) + 0.5f) * float(sn) / float(dn) - 0.5f;
            const int f = int(std::floor(s));
            return f - 1 >= 0 && f + 2 <= int(sn) - 1;
        };
        int worst = 0, compared = 0;
        for (uint32_t y = 0; y < to.height; ++y) {
            for (uint32_t x = 0; x < to.width; ++x) {
                if (!inside(x, to.width, from.width) || !inside(y, to.height, from.height))
                    continue;
                worst = std::max(worst, MaxDiff(Get(mine, to, x, y), Get(r[1].bgra, to, x, y)));
                ++compared;
            }
        }
        EXPECT_GT(compared, int(to.width * to.height / 2));
        EXPECT_LE(worst, 2);
    }
    // Sharpness 0 halving: the 2 x 2 box average of Pillow's reduce(2).
    {
        const Pixels mine = Scale(r[2].bgra, r[2].size, r[3].size, 0.0f);
        int worst = 0;
        for (uint32_t y = 0; y < r[3].size.height; ++y)
            for (uint32_t x = 0; x < r[3].size.width; ++x)
                worst = std::max(worst, MaxDiff(Get(mine, r[3].size, x, y), Get(r[3].bgra, r[3].size, x, y)));
        EXPECT_LE(worst, 1);
    }
}

TEST(ImgScale, ChoosesTheHalvingPathOnlyForExactPowerOfTwoHalving) {
    // The general path at the same sizes gives the same result as the
    // halving path; sides that are not powers of two never take it.
    std::mt19937 rng(3);
    const ImgSize from{16, 8}, to{8, 4};
    Pixels src(size_t(from.width) * from.height * 4);
    for (auto &b : src)
        b = uint8_t(rng());
    Pixels viaScale = Scale(src, from, to, 1.0f), general(viaScale.size());
    ImgScaleBicubic(general.data(), to, src.data(), from, 1.0f);
    EXPECT_EQ(viaScale, general);
    const ImgSize odd{100, 30}, oddTo{50, 15};
    Pixels big(size_t(odd.width) * odd.height * 4, 0x80), out(size_t(oddTo.width) * oddTo.height * 4);
    ImgScale(out.data(), oddTo, big.data(), odd, 1.0f);
    EXPECT_EQ(Get(out, oddTo, 0, 0), 0x80808080u);
    EXPECT_ASSERTS(ImgScaleHalve(out.data(), oddTo, big.data(), odd, 1.0f));
}
