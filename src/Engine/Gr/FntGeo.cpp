// Text geometry: a line's bands coloured into ARGB 4444 pages, the pages
// packed into the shared sheets, and one textured quad per band.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

constexpr float kInset = 1.0f / 512.0f;
#if VD_TEST_BUILD
uint32_t g_convertWholeBands = 0;
#endif

struct PagePlan {
    uint32_t count;     // pages
    uint32_t perPage;   // bands per page
    ImgSize last;       // the last page's size
};

PagePlan PlanPages(const FntBand &band) {
    const uint32_t vw = band.x1 - band.x0 + 2;
    const uint32_t nb = (vw + 253) / 255;
    ASSERTMSG(256 % band.height == 0, "a band height that does not divide 256");
    PagePlan p{};
    p.perPage = 256 / band.height;
    p.count = (nb + p.perPage - 1) / p.perPage;
    const uint32_t onLast = nb - p.perPage * (p.count - 1);
    if (onLast > 1) {
        p.last = {256, FntPow2(onLast * band.height)};
    } else {
        const uint32_t lastWidth = vw > 256 ? vw - 255 * (nb - 1) : vw;
        uint32_t w = FntPow2(lastWidth);
        w = w > band.height ? w : band.height;
        p.last = {w, band.height};
    }
    while (p.last.width > 8 * p.last.height)
        p.last.height *= 2;
    return p;
}

}  // namespace

FntText::~FntText() {
    for (FntTextPage &p : pages) {
        if (p.texture)
            p.texture->Release();
    }
}

void FntTextBuild(CIGrFont *font, const char16_t *text, uint32_t length, float height, const float *position,
                  const FntRectF &clip, uint32_t color, uint32_t flags, FntText *out) {
    GrFontCountBuild();
    // Laid out once, for the size and every band; a line that read a glyph
    // range on the way is laid out again per band, as the font now stands.
    CArray<FntLaid> laid{64};
    GrFontPixels size{0, font->cell.height};
    uint32_t once = FntLayoutLine(font, text, text + length, flags, &laid, &size.width);
#if VD_TEST_BUILD
    if (g_convertWholeBands) {
        size = GrFontMeasurePixels(font, text, text + length, 0xFFFFFFFFu, flags, nullptr);
        once = 0;
    }
#endif
    const float x = position[0], y = position[1], z = position[2];
    FntBandWindow(size.width, size.height, height, x, y, clip, out->window);

    FntBand band;
    FntBandSetup(&band, out->window);
    const PagePlan plan = PlanPages(band);
    CArray<ImgImage> images{4};
    ArraySetCount(&images, plan.count, 1);
    for (uint32_t p = 0; p < plan.count; ++p) {
        const ImgSize s = p + 1 == plan.count ? plan.last : ImgSize{256, 256};
        images.data[p] = ImgCreate(kImgFmtArgb4444, s, 1, nullptr);
#if VD_TEST_BUILD
        // The whole-band reference starts from cleared pages; the ink path
        // from a pattern, so a texel it leaves unwritten shows.
        memset(images.data[p][0], g_convertWholeBands ? 0 : 0xA5, size_t(s.width) * s.height * 2);
#endif
    }
    const FntColorKey key{kImgFmtArgb4444,         color,
                          font->style.alphaStart, font->style.alphaFull,
                          font->style.colourFull, font->style.brightFull};
    const FntColorTable *table = FntColorTableGet(key);

    struct BandQuad {
        int32_t left, end;
        uint32_t page;
        ImgPoint at;
        uint32_t reported;
    };
    CArray<BandQuad> quads{8};
    FntBandRestart restart{0, {}};
    restart.layout.Begin(font, flags);
    uint32_t laidRestart = 0;
    uint32_t top = 0xFFFFFFFFu, bottom = 0;
    for (uint32_t i = 0;; ++i) {
#if VD_TEST_BUILD
        if (g_convertWholeBands) {
            memset(band.buffer.data, 0, size_t(band.width) * band.height);
            band.inkTop = band.inkBottom = 0;
        }
#endif
        if (once ? !FntBandRenderLaid(&band, font, laid.data, laid.count, i, &laidRestart, flags, &top, &bottom)
                 : !FntBandRender(&band, text, text + length, i, &restart, flags, &top, &bottom))
            break;
        int32_t left = 0, end = 0;
        uint32_t reported = 0;
        FntBandSpan(&band, i, &left, &end, &reported);
        const uint32_t page = i / plan.perPage;
        ASSERTMSG(page < plan.count, "more bands than the pages hold");
        if (page >= plan.count)
            break;
        const ImgPoint at{0, band.height * (i % plan.perPage)};
        const ImgSize pageSize = page + 1 == plan.count ? plan.last : ImgSize{256, 256};
        const ImgSize bandSize{reported, band.height};
#if VD_TEST_BUILD
        if (g_convertWholeBands) {
            const uint8_t *source[1] = {band.buffer.data};
            FontConvert(images.data[page], at, pageSize.width, source, bandSize, 1, flags, table, 2);
        } else
#endif
        {
            const ImgRect ink{band.inkLeft, band.inkTop, band.inkRight, band.inkBottom};
            FontConvertBand(images.data[page][0], at, pageSize.width, band.buffer.data, bandSize, ink, flags, table,
                            2);
        }
        ArrayPush(&quads, BandQuad{left, end, page, at, reported});
    }
    out->bandCount = quads.count;
    // The bands wrote every texel of their own rectangles; the rest of each
    // page is transparent black.
    CArray<uint32_t> pageRows{4};
    ArraySetCount(&pageRows, plan.count, 1);
    for (const BandQuad &q : quads) {
        const uint32_t pageWidth = q.page + 1 == plan.count ? plan.last.width : 256;
        for (uint32_t y = q.at.y; y < q.at.y + band.height && q.reported < pageWidth; ++y)
            memset(images.data[q.page][0] + (size_t(y) * pageWidth + q.reported) * 2, 0,
                   size_t(pageWidth - q.reported) * 2);
        pageRows.data[q.page] = q.at.y + band.height;
    }
    for (uint32_t p = 0; p < plan.count; ++p) {
        const ImgSize s = p + 1 == plan.count ? plan.last : ImgSize{256, 256};
        memset(images.data[p][0] + size_t(pageRows.data[p]) * s.width * 2, 0,
               size_t(s.height - pageRows.data[p]) * s.width * 2);
    }

    for (uint32_t p = 0; p < plan.count; ++p) {
        const ImgSize pageSize = p + 1 == plan.count ? plan.last : ImgSize{256, 256};
        ImgSize asked = pageSize;
        if (quads.count < 2) {
            uint32_t h = bottom >= top ? (bottom - top + 4) & ~3u : 4;
            h = h < 4 ? 4 : h;
            asked.height = h < pageSize.height ? h : pageSize.height;
        }
        FntTextPage page{};
        page.size = pageSize;
        page.texture = GrFontPagesAlloc(asked, images.data[p], pageSize, &page.rect);
        ImgDestroy(images.data[p]);
        ArrayPush(&out->pages, page);
    }

    // One quad per band; the texture coordinates land in the sheet, inset
    // by half a texel of the 256-texel sheet so filtering stays inside.
    const float X0 = x > clip.x0 ? x : clip.x0, Y = y > clip.y0 ? y : clip.y0;
    const float scale = height / float(size.height ? size.height : 1);
    float X = X0;
    uint32_t page = 0, pageFirst = 0;
    for (const BandQuad &q : quads) {
        ASSERTMSG(q.page >= page, "pages out of order");
        if (q.page != page) {
            out->pages.data[page].firstVertex = pageFirst;
            out->pages.data[page].vertexCount = out->vertices.count - pageFirst;
            page = q.page;
            pageFirst = out->vertices.count;
        }
        const FntTextPage &pg = out->pages.data[q.page];
        const float dw = float(q.end - q.left), dh = float(band.y1 - band.y0);
        const float pw = float(pg.size.width), ph = float(pg.size.height);
        const float u0 = float(q.at.x) / pw, u1 = (float(q.at.x) + dw) / pw;
        const float v0 = float(q.at.y) / ph, v1 = (float(q.at.y) + dh) / ph;
        const float xr = X + scale * (dw - 1.0f), yt = Y + scale * dh;
        const FntTextVertex corner[4] = {
            {X, yt, z, u0, v0}, {xr, yt, z, u1, v0}, {X, Y, z, u0, v1}, {xr, Y, z, u1, v1}};
        const uint16_t k = uint16_t(out->vertices.count - pageFirst);
        for (uint32_t c = 0; c < 4; ++c) {
            FntTextVertex v = corner[c];
            v.u = (pw * v.u + float(pg.rect.left)) / 256.0f + (c == 0 || c == 2 ? kInset : -kInset);
            v.v = (ph * v.v + float(pg.rect.top)) / 256.0f + kInset;
            ArrayPush(&out->vertices, v);
        }
        for (uint16_t idx : {k, uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 2), uint16_t(k + 1), uint16_t(k + 3)})
            ArrayPush(&out->indices, idx);
        X += scale * (dw - 1.0f);
    }
    if (out->pages.count) {
        out->pages.data[page].firstVertex = pageFirst;
        out->pages.data[page].vertexCount = out->vertices.count - pageFirst;
    }
}

#if VD_TEST_BUILD
void FntTextConvertWholeBandsForTest(uint32_t on) {
    g_convertWholeBands = on;
}
#endif
