// Text models: GrFontBuildModel of a 40-character line at 16 pixels with the
// built-in font (layout, band rendering, colour conversion, the page copy
// into a sheet and the quads, model creation included), beside FreeType
// rendering the same 40 characters of DejaVu Sans at 16 pixels into one
// bitmap, and drawing them from glyph bitmaps FreeType rendered once (when
// FreeType and the font are installed).
//
// Figures (Release, 8 shared cores at a load average near 28, CPU time,
// medians of 5 interleaved): the line took 41.9 us decoding every glyph's
// runs per draw; 17.4 us drawn from decoded glyph cells; 14.5 us with blank
// runs converted eight pixels at a time, beside FreeType's 2.5 to 2.7 us
// from cached bitmaps (5.4x; FreeType rendering every glyph: 69 to 117 us).
// Then (CPU time, medians of 5 rounds interleaving the two builds, load
// average near 20; ratios the median of each round's own ratio): 8.3 us
// against FreeType's 1.7 us (5.3x) before; 6.6 us against 1.7 us (4.1x)
// once bands clear and convert only the rectangle their glyphs inked, glyph
// cells keep their sizes and ink box and take their maximum sixteen levels
// at a time, plain rows store four texels at once, pages clear only what
// the bands leave, and the line is laid out once for its size and bands.
// Where the rest goes (profile): converting the inked rectangle 22 %,
// drawing glyph levels into the band 16 %, allocation 14 % (band, pages,
// quads, the model's parts), layout 11 %, the page copy into the sheet 7 %,
// clearing 7 %, model creation the rest. Beating 3x means drawing coloured
// cells straight into the sheet: no band of levels, no page, no copy.
// Then (CPU time, 5 rounds each running the previous build, this one and
// FreeType's cached line, 3 repetitions' median apiece, load average 20 to
// 35): 9.2 us (6.9 to 10.6) before, 5.0 us (4.3 to 6.1) with pages written
// in place in their sheets from glyph cells coloured once per colour and
// the per-line buffers kept, against FreeType's 1.85 us; ratios of each
// round 4.33x (3.71 to 5.58) before, 2.47x (2.38 to 2.88) now. Where the
// rest goes: composing into the sheet 23 % (its level 0 fill 9 %), layout
// 16 %, recording the glyphs of each band 9 %, model creation and closing
// about 20 %, allocation 10 %.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrFontInt.h"

#ifdef VD_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

const char16_t kLine[] = u"Vendral: frames in the last second: 60Hz";
static_assert(sizeof kLine / sizeof kLine[0] == 41, "40 characters");

void BM_GrFontBuildModel(benchmark::State &state) {
    HGrFont font = GrFontCreateBuiltIn();
    const float at[3] = {8, 8, 0}, clip[4] = {0, 0, 1280, 1024};
    const uint32_t white = 0xFFFFFFFFu;
    for (auto _ : state) {
        HGrModel model = GrFontBuildModel(font, kLine, 40, 16.0f, at, clip, &white, 0);
        benchmark::DoNotOptimize(model);
        HandleClose(HandleOf(model));
    }
    HandleClose(HandleOf(font));
}
BENCHMARK(BM_GrFontBuildModel);

#ifdef VD_HAVE_FREETYPE
void BM_FreeTypeLine(benchmark::State &state) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) ||
        FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face)) {
        state.SkipWithError("DejaVu Sans not installed");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 16);
    std::vector<uint8_t> bitmap(512 * 16);
    for (auto _ : state) {
        memset(bitmap.data(), 0, bitmap.size());
        int pen = 0;
        for (int i = 0; i < 40; ++i) {
            if (FT_Load_Char(face, kLine[i], FT_LOAD_RENDER))
                continue;
            const FT_Bitmap &b = face->glyph->bitmap;
            const int left = pen + face->glyph->bitmap_left, top = 12 - face->glyph->bitmap_top;
            for (unsigned r = 0; r < b.rows; ++r) {
                const int y = top + int(r);
                if (y < 0 || y >= 16)
                    continue;
                for (unsigned c = 0; c < b.width; ++c) {
                    const int x = left + int(c);
                    if (x >= 0 && x < 512)
                        bitmap[size_t(y) * 512 + size_t(x)] |= b.buffer[r * unsigned(b.pitch) + c];
                }
            }
            pen += int(face->glyph->advance.x >> 6);
        }
        benchmark::DoNotOptimize(bitmap.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLine);

// What text engines do per frame: the glyphs rendered once, then each line
// drawn from the cached bitmaps (blended as the line above).
void BM_FreeTypeCachedLine(benchmark::State &state) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) ||
        FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face)) {
        state.SkipWithError("DejaVu Sans not installed");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 16);
    struct Cached {
        int left, top, advance;
        unsigned rows, width;
        std::vector<uint8_t> pixels;
    };
    std::vector<Cached> glyphs(40);
    for (int i = 0; i < 40; ++i) {
        if (FT_Load_Char(face, kLine[i], FT_LOAD_RENDER))
            continue;
        const FT_Bitmap &b = face->glyph->bitmap;
        Cached &g = glyphs[size_t(i)];
        g.left = face->glyph->bitmap_left, g.top = face->glyph->bitmap_top;
        g.advance = int(face->glyph->advance.x >> 6);
        g.rows = b.rows, g.width = b.width;
        for (unsigned r = 0; r < b.rows; ++r)
            g.pixels.insert(g.pixels.end(), b.buffer + r * unsigned(b.pitch), b.buffer + r * unsigned(b.pitch) + b.width);
    }
    std::vector<uint8_t> bitmap(512 * 16);
    for (auto _ : state) {
        memset(bitmap.data(), 0, bitmap.size());
        int pen = 0;
        for (const Cached &g : glyphs) {
            const int left = pen + g.left, top = 12 - g.top;
            for (unsigned r = 0; r < g.rows; ++r) {
                const int y = top + int(r);
                if (y < 0 || y >= 16)
                    continue;
                for (unsigned c = 0; c < g.width; ++c) {
                    const int x = left + int(c);
                    if (x >= 0 && x < 512)
                        bitmap[size_t(y) * 512 + size_t(x)] |= g.pixels[r * g.width + c];
                }
            }
            pen += g.advance;
        }
        benchmark::DoNotOptimize(bitmap.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeCachedLine);
#endif

}  // namespace
BENCHMARK_MAIN();
