// Text geometry: the band window and sizes, band rendering with its lines,
// colour tables against a Python model (make_fnt_color_ref.py), the
// converters, and lines built into pages of the shared sheets with their
// quads.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "FntTestSupport.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

using namespace fnt_test;

constexpr FntRectF kNoClip{-1e6f, -1e6f, 1e6f, 1e6f};

class GrText : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFiles();
        GrFontSetFileOpsForTest(&kFakeFiles);
        // A 16x16 cell: '0' a 10-wide full-height block (no profile, so
        // digits sit 10 apart), '_' a bar on the last row, 'a' a 4x8 block
        // at row 8.
        g_files[u"d.fnt"] = Block({Solid(0, 10, 16)});
        g_files[u"u.fnt"] = Block({Solid(15, 6, 1)});
        g_files[u"a.fnt"] = Block({Solid(8, 4, 8)});
        font = GrFontCreate(0, {16, 16});
        GrFontAddRange(font, '0', '1', u"d.fnt");
        GrFontAddRange(font, '_', '`', u"u.fnt");
        GrFontAddRange(font, 'a', 'b', u"a.fnt");
        f = GrFontResolve(font);
    }
    void TearDown() override {
        HandleClose(HandleOf(font));
        EXPECT_EQ(GrFontPagesCount(), 0u);
        EXPECT_EQ(FntColorTableCountForTest(), 0u);
        GrFontSetFileOpsForTest(nullptr);
        ResetFiles();
        GrIdResetForTest();
    }
    static std::u16string Digits(uint32_t n) { return std::u16string(n, u'0'); }
    // Renders band 0 of an unclipped line and returns level 0 (pitch W).
    std::vector<uint8_t> RenderBand(const std::u16string &text, uint32_t flags, FntBand *band) {
        const GrFontPixels size = GrFontMeasurePixels(f, text.data(), text.data() + text.size(), ~0u, flags, nullptr);
        uint32_t window[4];
        FntBandWindow(size.width, size.height, 16.0f, 0, 0, kNoClip, window);
        FntBandSetup(band, window);
        FntBandRestart restart{0, {}};
        restart.layout.Begin(f, flags);
        uint32_t top = ~0u, bottom = 0;
        EXPECT_EQ(FntBandRender(band, text.data(), text.data() + text.size(), 0, &restart, flags, &top, &bottom), 1u);
        return std::vector<uint8_t>(band->buffer.data, band->buffer.data + band->width * band->height);
    }
    HGrFont font = nullptr;
    CIGrFont *f = nullptr;
};

TEST_F(GrText, AHundredPixelLineIsOneBandOnOnePage) {
    uint32_t window[4];
    FntBandWindow(100, 16, 16.0f, 0, 0, kNoClip, window);
    EXPECT_EQ(std::vector<uint32_t>(window, window + 4), (std::vector<uint32_t>{0, 0, 100, 16}));
    FntBand band;
    FntBandSetup(&band, window);
    EXPECT_EQ(band.width, 128u);  // vw 102
    EXPECT_EQ(band.height, 32u);  // vh 17
    EXPECT_EQ(band.levelCount, 8u);
    int32_t left, end;
    uint32_t reported;
    ASSERT_EQ(FntBandSpan(&band, 0, &left, &end, &reported), 1u);
    EXPECT_EQ(left, -1);
    EXPECT_EQ(end, 101);
    EXPECT_EQ(reported, 128u);
    EXPECT_EQ(FntBandSpan(&band, 1, &left, &end, &reported), 0u);

    const std::u16string text = Digits(10);
    FntText t;
    const float at[3] = {0, 0, 0.5f};
    FntTextBuild(f, text.data(), uint32_t(text.size()), 16.0f, at, kNoClip, 0xFFFFFFFFu, 0, &t);
    EXPECT_EQ(t.bandCount, 1u);
    ASSERT_EQ(t.pages.count, 1u);
    const FntTextPage &p = t.pages.data[0];
    EXPECT_EQ(p.size.width, 128u);
    EXPECT_EQ(p.size.height, 32u);
    // One band drawn: ink rows 0..16, plus 4, cut to a multiple of 4.
    EXPECT_EQ(p.rect.right - p.rect.left, 128u);
    EXPECT_EQ(p.rect.bottom - p.rect.top, 20u);
    ASSERT_EQ(t.vertices.count, 4u);
    ASSERT_EQ(t.indices.count, 6u);
    const FntTextVertex &v0 = t.vertices.data[0], &v3 = t.vertices.data[3];
    EXPECT_EQ(v0.x, 0.0f);
    EXPECT_EQ(v0.y, 16.0f);
    EXPECT_EQ(v0.z, 0.5f);
    EXPECT_EQ(v3.x, 101.0f);  // band 102 columns wide, the last one shared
    EXPECT_EQ(v3.y, 0.0f);
    EXPECT_FLOAT_EQ(v0.u, float(p.rect.left) / 256 + 1.0f / 512);
    EXPECT_FLOAT_EQ(v3.u, float(p.rect.left + 102) / 256 - 1.0f / 512);
    EXPECT_FLOAT_EQ(v0.v, float(p.rect.top) / 256 + 1.0f / 512);
    EXPECT_FLOAT_EQ(v3.v, float(p.rect.top + 16) / 256 + 1.0f / 512);
}

TEST_F(GrText, ASixHundredPixelLineIsThreeOverlappingBands) {
    uint32_t window[4] = {0, 0, 600, 16};
    FntBand band;
    FntBandSetup(&band, window);
    EXPECT_EQ(band.width, 256u);
    const int32_t starts[3] = {-1, 254, 509};
    for (uint32_t i = 0; i < 3; ++i) {
        int32_t left, end;
        uint32_t reported;
        ASSERT_EQ(FntBandSpan(&band, i, &left, &end, &reported), 1u);
        EXPECT_EQ(left, starts[i]);
        EXPECT_EQ(end, i < 2 ? left + 256 : 601);
        EXPECT_EQ(reported, i < 2 ? 256u : 128u);
    }
    const std::u16string text = Digits(60);
    FntText t;
    const float at[3] = {10, 20, 0};
    FntTextBuild(f, text.data(), uint32_t(text.size()), 32.0f, at, kNoClip, 0xFFFFFFFFu, 0, &t);
    EXPECT_EQ(t.bandCount, 3u);
    ASSERT_EQ(t.pages.count, 1u);
    EXPECT_EQ(t.pages.data[0].size.width, 256u);
    EXPECT_EQ(t.pages.data[0].size.height, 128u);  // three 32-row bands, raised to a power of two
    ASSERT_EQ(t.vertices.count, 12u);
    // Twice the size: quads 2 x 255 wide, meeting on the shared column.
    EXPECT_EQ(t.vertices.data[0].x, 10.0f);
    EXPECT_EQ(t.vertices.data[1].x, 520.0f);
    EXPECT_EQ(t.vertices.data[4].x, 520.0f);
    EXPECT_EQ(t.vertices.data[8].x, 1030.0f);
    EXPECT_EQ(t.vertices.data[11].x, 1030.0f + 2 * 91);
    EXPECT_EQ(t.indices.data[6], 4u);  // indices count on within the page
    // Band i sits at page row 32 i.
    EXPECT_FLOAT_EQ(t.vertices.data[8].v, float(t.pages.data[0].rect.top + 64) / 256 + 1.0f / 512);
}

TEST_F(GrText, LongLinesFillWholePagesBeforeTheLast) {
    // 260 digits: 2,600 pixels, vw 2,602, eleven 32-row bands: eight on a
    // full page, three on a 256x128 one.
    const std::u16string text = Digits(260);
    FntText t;
    const float at[3] = {0, 0, 0};
    FntTextBuild(f, text.data(), uint32_t(text.size()), 16.0f, at, kNoClip, 0xFFFFFFFFu, 0, &t);
    EXPECT_EQ(t.bandCount, 11u);
    ASSERT_EQ(t.pages.count, 2u);
    EXPECT_EQ(t.pages.data[0].size.width, 256u);
    EXPECT_EQ(t.pages.data[0].size.height, 256u);
    EXPECT_EQ(t.pages.data[1].size.width, 256u);
    EXPECT_EQ(t.pages.data[1].size.height, 128u);
    EXPECT_EQ(t.pages.data[0].firstVertex, 0u);
    EXPECT_EQ(t.pages.data[0].vertexCount, 32u);
    EXPECT_EQ(t.pages.data[1].firstVertex, 32u);
    EXPECT_EQ(t.pages.data[1].vertexCount, 12u);
    EXPECT_EQ(t.indices.data[48], 0u);  // the second page's quads count from 0
    EXPECT_FLOAT_EQ(t.vertices.data[32].v, float(t.pages.data[1].rect.top) / 256 + 1.0f / 512);
    EXPECT_EQ(GrFontPagesCount(), 2u);  // the full page took a sheet of its own
    // The quads run on without gaps: 255 pixels a band.
    for (uint32_t i = 1; i < 11; ++i)
        EXPECT_EQ(t.vertices.data[4 * i].x, t.vertices.data[4 * i - 3].x) << i;
    EXPECT_EQ(t.vertices.data[4 * 10].x, 2550.0f);
}

TEST_F(GrText, ALineLeftOfTheClipDrawsNothing) {
    const std::u16string text = Digits(5);
    FntText t;
    const float at[3] = {0, 0, 0};
    FntTextBuild(f, text.data(), uint32_t(text.size()), 16.0f, at, {1000, 0, 2000, 100}, 0xFFFFFFFFu, 0, &t);
    EXPECT_EQ(std::vector<uint32_t>(t.window, t.window + 4), (std::vector<uint32_t>{0, 0, 0, 0}));
    ASSERT_EQ(t.vertices.count, 4u);
    EXPECT_EQ(t.vertices.data[0].y, t.vertices.data[2].y);  // zero height
}

TEST_F(GrText, ClippingCutsTheWindowInTextPixels) {
    uint32_t w[4];
    // 100 x 16 text drawn 32 high at (0, 0): 200 output units wide.
    FntBandWindow(100, 16, 32.0f, 0, 0, {50, 8, 150, 24}, w);
    EXPECT_EQ(std::vector<uint32_t>(w, w + 4), (std::vector<uint32_t>{25, 4, 75, 12}));
    FntBandWindow(100, 16, 32.0f, 0, 0, {0, 40, 200, 80}, w);  // above the line
    EXPECT_EQ(w[2], 0u);
    FntBandWindow(0, 16, 32.0f, 0, 0, kNoClip, w);
    EXPECT_EQ(w[2], 0u);
}

TEST_F(GrText, BandsKeepInkInsideTheLineAndDrawTheirLines) {
    FntBand band;
    std::vector<uint8_t> px = RenderBand(u"00", 0, &band);
    // Glyphs at text columns 0..19 land at band columns 1..20.
    const uint32_t W = band.width;
    for (uint32_t y = 0; y < band.height; ++y) {
        for (uint32_t x = 0; x < W; ++x)
            ASSERT_EQ(px[y * W + x], (y < 16 && x >= 1 && x <= 20) ? 255 : 0) << x << "," << y;
    }
    px = RenderBand(u"aa", GR_TEXT_UNDERLINE | GR_TEXT_STRIKE, &band);
    EXPECT_EQ(px[15 * band.width + 0], 255);  // underline from column 0
    EXPECT_EQ(px[8 * band.width + 0], 255);   // strike at (16 - 0) / 2
    EXPECT_EQ(px[7 * band.width + 0], 0);
    // A marked character gets its own line on the last row.
    px = RenderBand(u"0_a", GR_TEXT_HOTKEY, &band);
    uint32_t a = 0;
    while (a < band.width && (a < 12 || px[14 * band.width + a] != 255))
        ++a;  // the first column of 'a' ink past the digit
    ASSERT_LT(a, band.width);
    EXPECT_EQ(px[15 * band.width + a], 255);
    EXPECT_EQ(px[15 * band.width + a + 3], 255);
    EXPECT_EQ(px[15 * band.width + a + 4], 0);
    EXPECT_EQ(px[15 * band.width + 5], 255);  // the digit's own bottom row
}

// A glyph whose columns differ, cut by band edges: every band holds the
// columns of the text pixels it covers, also after the glyph was drawn once.
TEST_F(GrText, BandsCutThroughGlyphsAtTheirOwnColumns) {
    const std::vector<std::string> rows = {"#+..##+.+#", "+#+..#.#.+"};
    std::vector<std::string> glyph;
    for (int i = 0; i < 16; ++i)
        glyph.push_back(rows[i % 2]);
    g_files[u"p.fnt"] = Block({Glyph(0, glyph)});
    GrFontAddRange(font, '2', '3', u"p.fnt");
    const std::u16string text(60, u'2');
    uint32_t window[4] = {0, 0, 600, 16};
    FntBand band;
    FntBandSetup(&band, window);
    for (int pass = 0; pass < 2; ++pass) {
        FntBandRestart restart{0, {}};
        restart.layout.Begin(f, 0);
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t top = ~0u, bottom = 0;
            ASSERT_EQ(FntBandRender(&band, text.data(), text.data() + text.size(), i, &restart, 0, &top, &bottom), 1u);
            int32_t left, end;
            uint32_t reported;
            ASSERT_EQ(FntBandSpan(&band, i, &left, &end, &reported), 1u);
            for (uint32_t y = 0; y < 16; ++y) {
                for (int32_t x = left; x < end; ++x) {
                    const char c = x >= 0 && x < 600 ? rows[y % 2][size_t(x % 10)] : '.';
                    const uint8_t want = c == '#' ? 255 : c == '+' ? 102 : 0;
                    ASSERT_EQ(band.buffer.data[y * band.pitch + uint32_t(x - left)], want)
                        << "pass " << pass << ", band " << i << ", text column " << x << ", row " << y;
                }
            }
        }
    }
}

TEST_F(GrText, ColourTablesFollowTheRampAndShadowFormulasExactly) {
    std::ifstream in(VdSourcePath("/tests/Engine/Gr/data/fnt_color_ref.txt"));
    ASSERT_TRUE(in.good());
    std::string line;
    uint32_t keys = 0;
    while (std::getline(in, line)) {
        std::istringstream k(line.substr(2));
        uint32_t color, lo, op, cf, br;
        k >> color >> lo >> op >> cf >> br;
        FntColorTable t{};
        t.key = {kImgFmtArgb8888, color, uint8_t(lo), uint8_t(op), uint8_t(cf), uint8_t(br)};
        FntColorTableBuild(&t);
        for (uint32_t r = 0; r < 17; ++r) {
            ASSERT_TRUE(std::getline(in, line));
            std::istringstream row(line.substr(2));
            for (uint32_t n = 0; n < 256; ++n) {
                uint32_t want = 0;
                row >> std::hex >> want;
                ASSERT_EQ(t.rows[r][n], want) << "key " << keys << " row " << r << " entry " << n;
            }
        }
        ++keys;
    }
    EXPECT_EQ(keys, 5u);
    // ARGB 4444 entries are the image library's conversion of those.
    FntColorTable t{}, t4{};
    t.key = {kImgFmtArgb8888, 0xC0204080u, 10, 100, 180, 240};
    t4.key = t.key;
    t4.key.format = kImgFmtArgb4444;
    FntColorTableBuild(&t);
    FntColorTableBuild(&t4);
    for (uint32_t n : {0u, 99u, 200u, 255u}) {
        uint16_t want = 0;
        uint8_t *dst[1] = {reinterpret_cast<uint8_t *>(&want)};
        const uint8_t *src[1] = {reinterpret_cast<const uint8_t *>(&t.rows[5][n])};
        ImgBltConvert(dst, nullptr, kImgFmtArgb4444, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, {1, 1}, 1, 0,
                      nullptr);
        EXPECT_EQ(t4.rows[5][n], want) << n;
    }
}

TEST_F(GrText, ColourTablesAgeOutAfterSixThousandFrames) {
    const FntColorKey key{kImgFmtArgb4444, 0xFFFFFFFFu, 0, 255, 255, 255};
    FntColorTableGet(key);
    EXPECT_EQ(FntColorTableCountForTest(), 1u);
    for (int i = 0; i < 6000; ++i)
        FntColorTableAge(0);
    EXPECT_EQ(FntColorTableCountForTest(), 1u);
    FntColorTableGet(key);  // used: young again
    for (int i = 0; i < 6000; ++i)
        FntColorTableAge(0);
    EXPECT_EQ(FntColorTableCountForTest(), 1u);
    FntColorTableAge(0);  // 6,001 frame ends without use
    EXPECT_EQ(FntColorTableCountForTest(), 0u);
    const FntColorTable *again = FntColorTableGet(key);
    EXPECT_EQ(FntColorTableCountForTest(), 1u);
    EXPECT_EQ(again->age, 0u);
    FntColorTableAge(1);
    EXPECT_EQ(FntColorTableCountForTest(), 0u);
}

TEST_F(GrText, EveryEffectHasATwoByteConverterAndCombinationsFallBack) {
    for (uint32_t effect : {0x0u, 0x1u, 0x4u, 0x8u, 0x10u, 0x20u, 0x40u})
        EXPECT_NE(FntConverterFind(2, effect), nullptr) << effect;
    for (uint32_t bytes : {1u, 4u})
        for (uint32_t effect : {0x0u, 0x4u, 0x10u})
            EXPECT_NE(FntConverterFind(bytes, effect), nullptr) << bytes << " " << effect;
    EXPECT_EQ(FntConverterFind(2, 0x14), nullptr);

    FntColorTable t{};
    for (uint32_t r = 0; r < 17; ++r)
        for (uint32_t n = 0; n < 256; ++n)
            t.rows[r][n] = r << 8 | n;  // row and level readable from the entry
    // 3x2 images with one lit pixel at (1, 0) or at (1, 1).
    const uint8_t src[6] = {0, 200, 0, 0, 0, 0};
    const uint8_t low[6] = {0, 0, 0, 0, 200, 0};
    auto run = [&](uint32_t effects, const uint8_t *image = nullptr) {
        const uint8_t *levels[1] = {image ? image : src};
        std::vector<uint16_t> out(4 * 2, 0xEEEE);
        uint8_t *dst[1] = {reinterpret_cast<uint8_t *>(out.data())};
        FontConvert(dst, {0, 0}, 4, levels, {3, 2}, 1, effects, &t, 2);
        return out;
    };
    std::vector<uint16_t> o = run(0);
    EXPECT_EQ(o[1], 200);
    EXPECT_EQ(o[3], 0xEEEE);  // the pitch's spare column is untouched
    o = run(GR_TEXT_INVERSE);
    EXPECT_EQ(o[1], 55);
    EXPECT_EQ(o[0], 255);
    o = run(GR_TEXT_BOLD);
    EXPECT_EQ(o[2], 200);  // the left neighbour's level
    o = run(GR_TEXT_SHADOW);
    EXPECT_EQ(o[4 + 2], (200 / 16 + 1) << 8 | 0);  // below right of the lit pixel: its shadow
    o = run(GR_TEXT_SHADOW_UP, low);
    EXPECT_EQ(o[0], (200 / 16 + 1) << 8 | 0);  // above left of the lit pixel
    EXPECT_EQ(o[2], 0);
    o = run(GR_TEXT_GLOW);
    EXPECT_EQ(o[4 + 0], (200 / 32 + 1) << 8 | 0);
    EXPECT_EQ(o[1], (200 / 32 + 1) << 8 | 200);
    o = run(GR_TEXT_SOFT_GLOW);
    EXPECT_EQ(o[4 + 2], (200 / 192 + 1) << 8 | 0);
    // The hotkey, strike and underline bits are no effects.
    o = run(GR_TEXT_HOTKEY | GR_TEXT_STRIKE | GR_TEXT_UNDERLINE);
    EXPECT_EQ(o[1], 200);
    LogCapture log;
    o = run(GR_TEXT_INVERSE | GR_TEXT_SHADOW);
    EXPECT_EQ(log.Take(), "FontConvert(): No converter available for effects 0x14\n");
    EXPECT_EQ(o[1], 200);
}

// Plain conversion in rows of blank and inked groups of eight and a tail:
// every texel is its level's entry, for each pixel size, and the pitch's
// spare texels stay as they were.
TEST_F(GrText, PlainConversionGivesEveryTexelItsLevelsEntry) {
    FntColorTable t{};
    for (uint32_t n = 0; n < 256; ++n)
        t.rows[0][n] = 0x5A000000u | (n * 0x0101u + 3);  // level readable, not 0 for level 0
    const uint32_t w = 29, h = 3, pitch = 32;
    std::vector<uint8_t> src(w * h, 0);
    for (uint32_t i = 8; i < w * h; i += 3)
        src[i] = uint8_t(i * 37);  // a blank first group in the first row
    for (uint32_t bytes : {1u, 2u, 4u}) {
        std::vector<uint8_t> out(pitch * h * bytes, 0xEE);
        uint8_t *dst[1] = {out.data()};
        const uint8_t *levels[1] = {src.data()};
        FontConvert(dst, {0, 0}, pitch, levels, {w, h}, 1, 0, &t, bytes);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < pitch; ++x) {
                uint32_t got = 0, want = x < w ? t.rows[0][src[y * w + x]] : 0xEEEEEEEEu;
                memcpy(&got, out.data() + (y * pitch + x) * bytes, bytes);
                want &= bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
                ASSERT_EQ(got, want) << bytes << " bytes, texel " << x << "," << y;
            }
        }
    }
}

// A band's shadow (both directions) or bold converted in place around its
// ink gives the texels the whole-band converter gives: ink touching each edge
// and corner of the band, none, long blank runs, and a written size that
// cuts through the ink; texels past the written size stay as they were.
TEST_F(GrText, ShadowedBandsMatchTheWholeBandConverter) {
    FntColorTable t{};
    for (uint32_t r = 0; r < 17; ++r)
        for (uint32_t n = 0; n < 256; ++n)
            t.rows[r][n] = 0x5A000000u | ((r << 8 | n) + 1);  // row and level readable, level 0's entry not 0
    struct Case {
        ImgSize size;
        ImgRect ink;
        ImgSize out;
    };
    const Case cases[] = {
        {{32, 16}, {0, 0, 32, 16}, {32, 16}},     // ink on every edge
        {{64, 16}, {5, 3, 40, 12}, {64, 16}},     // inside, with blank runs
        {{64, 16}, {0, 0, 1, 1}, {64, 16}},       // one texel in a corner
        {{64, 16}, {63, 15, 64, 16}, {64, 16}},   // and in the other
        {{64, 16}, {0, 15, 64, 16}, {64, 16}},    // the last row
        {{64, 16}, {10, 2, 30, 14}, {20, 9}},     // written only partly
        {{128, 16}, {3, 0, 125, 16}, {100, 16}},  // long runs, written narrower
        {{16, 4}, {0, 0, 0, 0}, {16, 4}},         // no ink
        {{4, 4}, {0, 0, 4, 4}, {4, 4}},           // narrower than a run
    };
    const uint32_t pitch = 136;
    for (const Case &c : cases) {
        const uint32_t w = c.size.width, h = c.size.height;
        std::vector<uint8_t> src(w * h, 0);
        for (uint32_t y = c.ink.top; y < c.ink.bottom; ++y)
            for (uint32_t x = c.ink.left; x < c.ink.right; ++x)
                if ((x * 7 + y * 13) % 5 && (x < 12 || x >= 30))
                    src[y * w + x] = uint8_t(x * 29 + y * 53 + 1);
        for (uint32_t effect : {uint32_t(GR_TEXT_SHADOW), uint32_t(GR_TEXT_SHADOW_UP), uint32_t(GR_TEXT_BOLD)}) {
            std::vector<uint16_t> whole(w * h, 0);
            uint8_t *levels[1] = {reinterpret_cast<uint8_t *>(whole.data())};
            const uint8_t *sources[1] = {src.data()};
            FontConvert(levels, {0, 0}, w, sources, c.size, 1, effect, &t, 2);
            std::vector<uint16_t> out(pitch * (h + 1), 0xEEEE);
            CArray<uint8_t> aside{16};
            FontConvertBand(out.data(), pitch, c.out, src.data(), c.size, c.ink, effect, &t, &aside);
            EXPECT_EQ(aside.count, 0u) << "converted in place";
            for (uint32_t y = 0; y <= h; ++y) {
                for (uint32_t x = 0; x < pitch; ++x) {
                    const bool written = x < c.out.width && y < c.out.height;
                    ASSERT_EQ(out[y * pitch + x], written ? whole[y * w + x] : 0xEEEE)
                        << "effect " << effect << ", band " << w << "x" << h << ", ink from " << c.ink.left << ","
                        << c.ink.top << ", texel " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(GrText, InverseAndShadowTogetherDrawWithoutEffects) {
    const std::u16string text = Digits(3);
    const float at[3] = {0, 0, 0};
    FntText plain, both;
    FntTextBuild(f, text.data(), 3, 16.0f, at, kNoClip, 0xFF808080u, 0, &plain);
    LogCapture log;
    FntTextBuild(f, text.data(), 3, 16.0f, at, kNoClip, 0xFF808080u, 0x14, &both);
    EXPECT_EQ(log.Take(), "FontConvert(): No converter available for effects 0x14\n");
    ASSERT_EQ(plain.pages.count, 1u);
    ASSERT_EQ(both.pages.count, 1u);
    // Both pages hold the same texels.
    auto *d = static_cast<CIGrTexture2dData *>(plain.pages.data[0].texture->data);
    const auto *sheet = reinterpret_cast<const uint16_t *>(static_cast<ImgImage>(d->image)[0]);
    const ImgRect a = plain.pages.data[0].rect, b = both.pages.data[0].rect;
    uint32_t ink = 0;
    for (uint32_t y = 0; y < a.bottom - a.top; ++y) {
        for (uint32_t x = 0; x < a.right - a.left; ++x) {
            const uint16_t p = sheet[(a.top + y) * 256 + a.left + x];
            ASSERT_EQ(p, sheet[(b.top + y) * 256 + b.left + x]);
            // Ink (any alpha) only inside the measured width: 30 pixels at
            // band columns 1..30.
            if (p >> 12) {
                ++ink;
                ASSERT_TRUE(x >= 1 && x <= 30 && y < 16) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(ink, 30u * 16u);
}

// Pages written in place in their sheets (plain text from coloured glyph
// cells, effects from levels) give the sheets the same bytes as clearing
// and converting every band whole into a page image and copying it in:
// real glyphs that tuck under each other, lines, clipping into glyphs,
// several bands and pages, effects, glyphs drawn again from their cached
// cells in several colours, and a range read again with other glyphs.
TEST_F(GrText, InkOnlyBandsMatchWholeBandsByteForByte) {
    HGrFont builtIn = GrFontCreateBuiltIn();
    CIGrFont *b = GrFontResolve(builtIn);
    std::u16string longLine;
    for (int i = 0; i < 12; ++i)
        longLine += u"Tolvaric WAVy jumps; ";
    struct Case {
        CIGrFont *font;
        std::u16string text;
        float height, x, y;
        FntRectF clip;
        uint32_t color, flags;
    };
    const Case cases[] = {
        {b, u"Vendral: frames in the last second: 60Hz", 16, 8, 8, kNoClip, 0xFFFFFFFFu, 0},
        {b, u"AVA WAV Tolvaric jj .,;", 21, 0, 0, kNoClip, 0x80FF4020u, GR_TEXT_UNDERLINE | GR_TEXT_STRIKE},
        {b, u"_Vendral _Options", 12, 0, 0, kNoClip, 0xFF20C040u, GR_TEXT_HOTKEY},
        {b, longLine, 16, 0, 0, kNoClip, 0xFFFFFFFFu, 0},
        // Black: level 0's entry is 0. The clip starts inside glyphs and cuts
        // rows at both ends.
        {b, longLine, 30, -100, 0, {0, 5, 300, 22}, 0xF0000000u, 0},
        {b, u"Tolvaric", 16, 0, 0, kNoClip, 0xFFFFFFFFu, GR_TEXT_SHADOW},
        // Shadows: the list rows' text, several bands, clips into glyphs at
        // both ends, black, the upward shadow, with lines on the last row.
        {b, u"row 417", 16, 3, 2, kNoClip, 0xFFF0F0F0u, GR_TEXT_SHADOW},
        {b, longLine, 16, 0, 0, kNoClip, 0xFFFFEAB8u, GR_TEXT_SHADOW},
        {b, longLine, 30, -100, 0, {0, 5, 300, 22}, 0xF0000000u, GR_TEXT_SHADOW},
        {b, u"_Vendral jj WAV", 21, 0, 0, kNoClip, 0x80A0A0A0u, GR_TEXT_SHADOW_UP | GR_TEXT_HOTKEY},
        {f, Digits(70), 16, 0, 0, kNoClip, 0xFFFFFFFFu, GR_TEXT_SHADOW | GR_TEXT_UNDERLINE},
        {f, Digits(3) + u"a", 16, 0, 0, {4, 3, 29, 12}, 0xFF808080u, GR_TEXT_SHADOW_UP | GR_TEXT_STRIKE},
        {f, Digits(30) + u"a_a0", 16, 0, 0, kNoClip, 0xFF808080u, GR_TEXT_BOLD | GR_TEXT_HOTKEY},
        // Three bands on a page four bands high.
        {f, Digits(70), 16, 0, 0, kNoClip, 0xFFFFFFFFu, 0},
    };
    const auto expectSameSheets = [](const Case &c, bool inkFirst, const std::string &where) {
        const float at[3] = {c.x, c.y, 0};
        FntText whole, ink;
        for (int order = 0; order < 2; ++order) {
            const bool wholeNow = (order == 0) != inkFirst;
            FntTextConvertWholeBandsForTest(wholeNow ? 1 : 0);
            FntTextBuild(c.font, c.text.data(), uint32_t(c.text.size()), c.height, at, c.clip, c.color, c.flags,
                         wholeNow ? &whole : &ink);
        }
        FntTextConvertWholeBandsForTest(0);
        ASSERT_EQ(whole.bandCount, ink.bandCount) << where;
        ASSERT_EQ(whole.pages.count, ink.pages.count) << where;
        ASSERT_GT(ink.pages.count, 0u) << where;
        uint32_t inked = 0;
        for (uint32_t p = 0; p < ink.pages.count; ++p) {
            const FntTextPage &pw = whole.pages.data[p], &pi = ink.pages.data[p];
            const ImgRect a = pw.rect, r = pi.rect;
            ASSERT_EQ(a.right - a.left, r.right - r.left) << where;
            ASSERT_EQ(a.bottom - a.top, r.bottom - r.top) << where;
            const auto *sa = reinterpret_cast<const uint16_t *>(
                static_cast<ImgImage>(static_cast<CIGrTexture2dData *>(pw.texture->data)->image)[0]);
            const auto *si = reinterpret_cast<const uint16_t *>(
                static_cast<ImgImage>(static_cast<CIGrTexture2dData *>(pi.texture->data)->image)[0]);
            for (uint32_t y = 0; y < a.bottom - a.top; ++y) {
                for (uint32_t x = 0; x < a.right - a.left; ++x) {
                    const uint16_t want = sa[(a.top + y) * 256 + a.left + x];
                    ASSERT_EQ(si[(r.top + y) * 256 + r.left + x], want)
                        << where << ", page " << p << ", texel " << x << "," << y;
                    inked += want >> 12 ? 1 : 0;
                }
            }
        }
        EXPECT_GT(inked, 0u) << where;
    };
    for (const Case &c : cases) {
        for (int pass = 0; pass < 2; ++pass)
            expectSameSheets(c, false,
                             "text of " + std::to_string(c.text.size()) + " at " + std::to_string(c.height) +
                                 ", pass " + std::to_string(pass));
    }
    // A font with levels of its own reads its ranges mid-line, first on the
    // ink path: the line is laid out again as the font then stands.
    g_files[u"f.fnt"] = Block({Glyph(2, {"##++", "#+.+", "+..#"}), Glyph(0, {"+#", "##", "#.", "+#"})});
    HGrFont automatic = GrFontCreate(1, {16, 16});
    GrFontAddRange(automatic, 'x', 'z', u"f.fnt");
    GrFontAddRange(automatic, '0', '1', u"d.fnt");
    const Case first{GrFontResolve(automatic), u"0xy0yx", 16, 0, 0, kNoClip, 0xFFFFFFFFu, 0};
    expectSameSheets(first, true, "a font read mid-line");
    // Glyphs are kept coloured per colour: more colours than are kept, then
    // the first again, must each give their own texels.
    const uint32_t colours[] = {0xFFFFFFFFu, 0xFF2040A0u, 0x80FF4020u, 0xFF00FF00u, 0xC0808080u, 0xFF123456u,
                                0xFFFFFFFFu, 0xFF2040A0u};
    for (uint32_t c : colours)
        expectSameSheets({b, u"AVA Tolvaric WAVy", 16, 0, 0, kNoClip, c, 0}, false,
                         "colour " + std::to_string(c));
    // A range dropped while idle and read again with other glyphs: the
    // coloured cells of the old glyphs must not be drawn for the new.
    expectSameSheets(first, false, "before the range is dropped");
    GrFontSetClock(1000);
    expectSameSheets(first, false, "the range in use");
    g_files[u"f.fnt"] = Block({Glyph(2, {"#+#+", "+#+#", "#..#"}), Glyph(0, {"##", "++", "#+", "##"})});
    GrFontSetClock(1000 + 300001);
    GrFontFlushIdleRanges();
    expectSameSheets(first, true, "the range read again");
    HandleClose(HandleOf(automatic));
    HandleClose(HandleOf(builtIn));
}

// Glyphs composed straight into a sheet: every texel is the entry of the
// largest level any glyph draws there (three glyphs over one texel, a
// glyph cut by the last row), lines are level 255, the rest level 0's
// entry; colours and refilled cells never mix.
TEST_F(GrText, ComposedGlyphsTakeTheEntryOfTheirLargestLevel) {
    CIGrFontRange range;
    // Three 6x5 cells, each after its 28-byte header, levels differing by
    // glyph and place.
    constexpr uint32_t kHead = 28, kW = 6, kH = 5;
    const auto fill = [&](uint32_t salt) {
        ArrayTruncate(&range.cells, 0);
        FntRangeDropColoured(&range);
        for (uint32_t g = 0; g < 3; ++g) {
            for (uint32_t i = 0; i < kHead; ++i)
                ArrayPush(&range.cells, uint8_t(0));
            for (uint32_t i = 0; i < kW * kH; ++i)
                ArrayPush(&range.cells, uint8_t((i * 37 + g * 91 + salt) % 7 == 0 ? 0 : (i * 53 + g * 29 + salt) & 255));
        }
    };
    const auto draw = [&](uint32_t g, uint32_t srcRow, uint32_t srcCol, uint32_t row, uint32_t col, uint32_t rows,
                          uint32_t cols) {
        const uint32_t head = g * (kHead + kW * kH);
        return FntDraw{&range, head, head + kHead, kW, kH, srcRow, srcCol, row, col, rows, cols};
    };
    FntBandDraws draws;
    // Glyph 0 at columns 2..7, glyph 1 over its right part, glyph 2 over
    // both (three on columns 5..7), and a glyph again far right reaching
    // past the last row.
    ArrayPush(&draws.glyphs, draw(0, 0, 0, 0, 2, 5, 6));
    ArrayPush(&draws.glyphs, draw(1, 1, 0, 1, 5, 4, 6));
    ArrayPush(&draws.glyphs, draw(2, 0, 1, 0, 4, 5, 4));
    ArrayPush(&draws.glyphs, draw(1, 0, 2, 3, 14, 5, 4));
    ArrayPush(&draws.lines, FntDrawLine{2, 10, 3});
    constexpr uint32_t kWidth = 20, kRows = 6, kPitch = 24;
    for (uint32_t salt : {0u, 5u}) {
        fill(salt);
        for (uint32_t colour : {0xFFFFFFFFu, 0xFF3060C0u, 0x00000000u, 0xFFFFFFFFu}) {
            const FntColorTable *t = FntColorTableGet({kImgFmtArgb4444, colour, 0, 128, 200, 255});
            std::vector<uint16_t> out(kPitch * (kRows + 1), 0xBEEF);
            FntDrawsCompose(draws, t, out.data(), kPitch, kWidth, kRows);
            // The reference: every glyph's levels combined by maximum into
            // a dense band, then coloured.
            std::vector<uint32_t> levels(kWidth * kRows, 0);
            for (const FntDraw &d : draws.glyphs) {
                for (uint32_t r = 0; r < d.rows && d.row + r < kRows; ++r) {
                    for (uint32_t c = 0; c < d.cols; ++c) {
                        const uint32_t v = range.cells.data[d.cellAt + (d.srcRow + r) * kW + d.srcCol + c];
                        uint32_t &l = levels[(d.row + r) * kWidth + d.col + c];
                        l = v > l ? v : l;
                    }
                }
            }
            for (uint32_t c = 10; c < 13; ++c)
                levels[2 * kWidth + c] = 255;
            for (uint32_t y = 0; y < kRows + 1; ++y) {
                for (uint32_t x = 0; x < kPitch; ++x) {
                    const uint16_t want =
                        y < kRows && x < kWidth ? uint16_t(t->rows[0][levels[y * kWidth + x]]) : uint16_t(0xBEEF);
                    ASSERT_EQ(out[y * kPitch + x], want) << "salt " << salt << ", colour " << colour << ", texel "
                                                         << x << "," << y;
                }
            }
        }
    }
    FntColorTableAge(1);
}

TEST_F(GrText, AModelHasOneTexturedPartPerPageAndGivesItsRectanglesBack) {
    const std::u16string text = Digits(60);
    const float at[3] = {0, 0, 0};
    const float clip[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
    const uint32_t white = 0xFFFFFFFFu;
    // 16 rows tall at 16: bands 256x32, 8 to a page; 60 digits are 3 bands.
    HGrModel model = GrFontBuildModel(font, text.data(), uint32_t(text.size()), 16.0f, at, clip, &white, 0);
    ASSERT_NE(model, nullptr);
    CGrModel *m = GrModelFromHandle(model);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->renderClass, 6u);
    ASSERT_EQ(m->partCount, 1u);
    const GrModelPart &part = m->parts[0];
    EXPECT_EQ(part.publicFlags & 0x3E0u, 0x3E0u);
    auto *geoset = static_cast<GrGeoset *>(GrModelGetPartGeometry(m, 0));
    ASSERT_NE(geoset, nullptr);
    EXPECT_EQ(geoset->store->format, 0x101u);
    EXPECT_EQ(GrFontPagesCount(), 1u);
    // A second line shares the sheet; closing both gives the sheet back whole.
    HGrModel second = GrFontBuildModel(font, u"0", 1, 16.0f, at, clip, &white, GR_TEXT_SHADOW);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GrFontPagesCount(), 1u);
    CIGrTextureSheet *sheet = GrFontPagesSheet(0);
    EXPECT_LT(sheet->tree.freeArea, 65536u);
    HandleClose(HandleOf(model));
    HandleClose(HandleOf(second));
    EXPECT_EQ(sheet->tree.freeArea, 65536u);
    EXPECT_EQ(sheet->tree.root->left, nullptr);
    EXPECT_ASSERTS(GrFontBuildModel(font, u"0", 1, 0.0f, at, clip, &white, 0));
    EXPECT_ASSERTS(GrFontBuildModel(font, nullptr, 1, 16.0f, at, clip, &white, 0));
}

}  // namespace
