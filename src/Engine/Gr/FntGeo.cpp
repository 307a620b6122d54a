// Text geometry: a line's bands coloured into ARGB 4444 pages that live in
// rectangles of the shared sheets, and one textured quad per band. Pages
// are written in place in the sheets: no page image, no copy.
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

struct BandQuad {
    int32_t left, end;
    uint32_t page;
    ImgPoint at;
    uint32_t reported;
};

// A page's rectangle in its sheet: its top left texel and the sheet's
// pitch in texels.
struct PageTarget {
    uint16_t *texels;
    uint32_t pitch;
    ImgSize asked;
};

// Buffers kept from line to line: a text model is built often, and each
// build would otherwise allocate them all again. The rendering thread only.
struct TextScratch {
    CArray<FntLaid> laid{64};
    CArray<BandQuad> quads{8};
    FntBand levels;  // bands of levels, for text with effects
    FntBand recorded;  // bands recorded for plain text
    FntBandDraws draws;
    CArray<uint8_t> converted{4096};
    CArray<PageTarget> targets{4};
};
TextScratch *Scratch() {
    static TextScratch *scratch = new TextScratch;  // never destroyed: no exit-order race
    return scratch;
}

// The size of page p.
ImgSize PageSize(const PagePlan &plan, uint32_t p) {
    return p + 1 == plan.count ? plan.last : ImgSize{256, 256};
}

// The sheet rectangle asked for page p: the page, but for a line of one
// band only the rows drawn (plus 4, whole fours, at least 4).
ImgSize AskedSize(const PagePlan &plan, uint32_t p, uint32_t bands, uint32_t top, uint32_t bottom) {
    const ImgSize pageSize = PageSize(plan, p);
    ImgSize asked = pageSize;
    if (bands < 2) {
        uint32_t h = bottom >= top ? (bottom - top + 4) & ~3u : 4;
        h = h < 4 ? 4 : h;
        asked.height = h < pageSize.height ? h : pageSize.height;
    }
    return asked;
}

}  // namespace

FntText::~FntText() {
    for (FntTextPage &p : pages) {
        if (p.texture)
            p.texture->Release();
    }
}

namespace {

#if VD_TEST_BUILD
// The reference the in-place pages must match: every band cleared and
// rendered into levels, converted whole into a page image, and the image
// copied into its sheet rectangle.
void BuildPagesThroughImages(CIGrFont *font, const char16_t *text, uint32_t length, uint32_t once,
                             const FntLaid *laid, uint32_t laidCount, const PagePlan &plan, FntBand &band,
                             const FntColorTable *table, uint32_t flags, CArray<BandQuad> *quads, FntText *out) {
    CArray<ImgImage> images{4};
    ArraySetCount(&images, plan.count, 1);
    for (uint32_t p = 0; p < plan.count; ++p) {
        const ImgSize s = PageSize(plan, p);
        images.data[p] = ImgCreate(kImgFmtArgb4444, s, 1, nullptr);
        memset(images.data[p][0], 0, size_t(s.width) * s.height * 2);
    }
    FntBandRestart restart{0, {}};
    restart.layout.Begin(font, flags);
    uint32_t laidRestart = 0;
    uint32_t top = 0xFFFFFFFFu, bottom = 0;
    for (uint32_t i = 0;; ++i) {
        memset(band.buffer.data, 0, size_t(band.width) * band.height);
        band.inkTop = band.inkBottom = 0;
        if (once ? !FntBandRenderLaid(&band, font, laid, laidCount, i, &laidRestart, flags, &top, &bottom)
                 : !FntBandRender(&band, text, text + length, i, &restart, flags, &top, &bottom))
            break;
        int32_t left = 0, end = 0;
        uint32_t reported = 0;
        FntBandSpan(&band, i, &left, &end, &reported);
        const uint32_t page = i / plan.perPage;
        if (page >= plan.count)
            break;
        const ImgPoint at{0, band.height * (i % plan.perPage)};
        const uint8_t *source[1] = {band.buffer.data};
        FontConvert(images.data[page], at, PageSize(plan, page).width, source, {reported, band.height}, 1, flags,
                    table, 2);
        ArrayPush(quads, BandQuad{left, end, page, at, reported});
    }
    for (uint32_t p = 0; p < plan.count; ++p) {
        FntTextPage page{};
        page.size = PageSize(plan, p);
        page.texture = GrFontPagesAlloc(AskedSize(plan, p, quads->count, top, bottom), images.data[p], page.size,
                                        &page.rect);
        ImgDestroy(images.data[p]);
        ArrayPush(&out->pages, page);
    }
}
#endif

// Clears the texels of a page's sheet rectangle (at dst, pitch in texels)
// that its bands leave: right of each band and the rows below the last.
// Rectangles come back from earlier lines, so nothing there is 0 already.
void ClearPageRest(uint16_t *dst, uint32_t pitch, ImgSize asked, const CArray<BandQuad> &quads, uint32_t page,
                   uint32_t bandHeight) {
    uint32_t below = 0;
    for (const BandQuad &q : quads) {
        if (q.page != page)
            continue;
        const uint32_t end = q.at.y + bandHeight < asked.height ? q.at.y + bandHeight : asked.height;
        for (uint32_t y = q.at.y; y < end && q.reported < asked.width; ++y)
            memset(dst + size_t(y) * pitch + q.reported, 0, size_t(asked.width - q.reported) * 2);
        below = end > below ? end : below;
    }
    for (uint32_t y = below; y < asked.height; ++y)
        memset(dst + size_t(y) * pitch, 0, size_t(asked.width) * 2);
}

}  // namespace

void FntTextBuild(CIGrFont *font, const char16_t *text, uint32_t length, float height, const float *position,
                  const FntRectF &clip, uint32_t color, uint32_t flags, FntText *out) {
    GrFontCountBuild();
    TextScratch *scratch = Scratch();
    // Laid out once, for the size and every band; a line that read a glyph
    // range on the way is laid out again per band, as the font now stands.
    CArray<FntLaid> &laid = scratch->laid;
    ArrayTruncate(&laid, 0);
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

    // Plain text is recorded and composed from coloured cells; effects read
    // neighbouring levels, so those bands are rendered into levels first.
    const uint32_t plain = !(flags & 0x7D);
    FntBand &band = plain ? scratch->recorded : scratch->levels;
    if (plain) {
        FntBandSetupSizes(&band, out->window);
        band.record = &scratch->draws;
    } else {
        FntBandSetup(&band, out->window);
    }
    const PagePlan plan = PlanPages(band);
    const FntColorKey key{kImgFmtArgb4444,         color,
                          font->style.alphaStart, font->style.alphaFull,
                          font->style.colourFull, font->style.brightFull};
    const FntColorTable *table = FntColorTableGet(key);

    CArray<BandQuad> &quads = scratch->quads;
    ArrayTruncate(&quads, 0);
#if VD_TEST_BUILD
    if (g_convertWholeBands) {
        band.record = nullptr;
        FntBandSetup(&band, out->window);
        BuildPagesThroughImages(font, text, length, once, laid.data, laid.count, plan, band, table, flags, &quads,
                                out);
    } else
#endif
    {
        // Every band exists (as many as the plan counts) and each reports
        // the window's top and its last row, so the rectangles are known
        // before any band is drawn.
        const uint32_t bandCount = (band.x1 - band.x0 + 2 + 253) / 255;
        const uint32_t top = band.y0, bottom = band.y1 < font->cell.height ? band.y1 : font->cell.height;
        CArray<PageTarget> &targets = scratch->targets;
        ArraySetCount(&targets, plan.count, 0);
        for (uint32_t p = 0; p < plan.count; ++p) {
            FntTextPage page{};
            page.size = PageSize(plan, p);
            PageTarget &t = targets.data[p];
            t = PageTarget{nullptr, 0, AskedSize(plan, p, bandCount, top, bottom)};
            page.texture = GrFontPagesAllocDirect(t.asked, &page.rect, &t.texels, &t.pitch);
#if VD_TEST_BUILD
            // A pattern, so a texel the bands leave unwritten shows.
            for (uint32_t row = 0; t.texels && row < t.asked.height; ++row)
                memset(t.texels + size_t(row) * t.pitch, 0xA5, size_t(t.asked.width) * 2);
#endif
            ArrayPush(&out->pages, page);
        }
        FntBandRestart restart{0, {}};
        restart.layout.Begin(font, flags);
        uint32_t laidRestart = 0;
        uint32_t drawnTop = 0xFFFFFFFFu, drawnBottom = 0;
        for (uint32_t i = 0;; ++i) {
            if (once ? !FntBandRenderLaid(&band, font, laid.data, laid.count, i, &laidRestart, flags, &drawnTop,
                                          &drawnBottom)
                     : !FntBandRender(&band, text, text + length, i, &restart, flags, &drawnTop, &drawnBottom))
                break;
            int32_t left = 0, end = 0;
            uint32_t reported = 0;
            FntBandSpan(&band, i, &left, &end, &reported);
            const uint32_t page = i / plan.perPage;
            ASSERTMSG(page < plan.count, "more bands than the pages hold");
            if (page >= plan.count)
                break;
            const ImgPoint at{0, band.height * (i % plan.perPage)};
            ArrayPush(&quads, BandQuad{left, end, page, at, reported});
            const PageTarget &t = targets.data[page];
            if (!t.texels || at.y >= t.asked.height)
                continue;
            uint16_t *dst = t.texels + size_t(at.y) * t.pitch;
            const uint32_t rows = band.height < t.asked.height - at.y ? band.height : t.asked.height - at.y;
            const uint32_t width = reported < t.asked.width ? reported : t.asked.width;
            if (plain) {
                FntDrawsCompose(scratch->draws, table, dst, t.pitch, width, rows);
                continue;
            }
            const ImgRect ink{band.inkLeft, band.inkTop, band.inkRight, band.inkBottom};
            FontConvertBand(dst, t.pitch, {width, rows}, band.buffer.data, {reported, band.height}, ink, flags, table,
                            &scratch->converted);
        }
        ASSERTMSG(quads.count == bandCount && drawnTop == top && drawnBottom == bottom,
                  "bands other than the rectangles were sized for");
        for (uint32_t p = 0; p < plan.count; ++p) {
            if (targets.data[p].texels)
                ClearPageRest(targets.data[p].texels, targets.data[p].pitch, targets.data[p].asked, quads, p,
                              band.height);
        }
    }
    out->bandCount = quads.count;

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
