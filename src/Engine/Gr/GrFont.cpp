// Fonts: glyph ranges, look-up, the prepare pass, layout and measuring.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrPriv.h"

namespace {

using FontKind = THandleKind<HGrFont, CIGrFont, kGrTagFont>;

// Gives handle closing the signature that the file operations table needs.
void CloseFile(HFile file) {
    HandleClose(HandleOf(file));
}
constexpr GrTexFileOps kFileLayer = {FileOpen, FileIsReadable, FileReadAll, FileFreeData, CloseFile};
// All range file access goes through this table, so a file has to be closed by the same table that
// opened it.
const GrTexFileOps *g_ops = &kFileLayer;

CIGrFont *g_fonts = nullptr;
uint32_t g_fontCount = 0;
uint32_t g_clock = 0;

// Records {offset, range index} for the glyphs of a checked block, code by
// code from the range's first code.
void InsertGlyphs(CIGrFontRange *range, uint32_t rangeIndex, uint32_t glyphCount) {
    const uint8_t *block = range->block.data;
    const uint32_t size = range->block.count;
    // Glyphs vary in size and the block has no index, so each offset comes from walking the glyphs
    // before it. With first code 33 and sizes 10 and 14, code 33 is at 0, 34 at 10 and 35 at 24.
    uint32_t offset = 0;
    for (uint32_t i = 0; i < glyphCount; ++i) {
        FntGlyph record{};
        record.offset = offset;
        record.rangeIndex = rangeIndex;
        // Code 0 marks an empty hash record (GrFontPrepare skips those), so such a glyph is not
        // recorded. Its size still counts towards the next offset.
        if (((range->first + i) & 0xFFFF) != 0)
            range->hash.Insert(range->first + i, record);
        offset += FntGlyphSize(block, size, offset);
    }
}

uint32_t IndexOf(CIGrFont *font, CIGrFontRange *range) {
    for (uint32_t i = 0; i < font->ranges.count; ++i) {
        if (font->ranges.data[i] == range)
            return i;
    }
    return 0;
}

// Puts the font at the head of the list, where prev stays null; the destructor relies on that null
// to know when it must move g_fonts.
void LinkFont(CIGrFont *font) {
    font->next = g_fonts;
    if (g_fonts)
        g_fonts->prev = font;
    g_fonts = font;
    ++g_fontCount;
}

// levels holds alphaStart, alphaFull, colourFull and brightFull in that order. The automatic flags
// let GrFontPrepare replace them later.
HGrFont MakeFont(ImgSize cell, uint32_t flags, const uint8_t levels[4]) {
    ASSERT(PropIsInteractive());
    auto *font = new CIGrFont;
    font->cell = cell;
    font->style.flags = flags;
    font->style.alphaStart = levels[0];
    font->style.alphaFull = levels[1];
    font->style.colourFull = levels[2];
    font->style.brightFull = levels[3];
    LinkFont(font);
    // Paired with the release in the destructor, which keeps the shared pages alive as long as
    // some font lives.
    GrFontPagesAddRef();
    return FontKind::Create(font, "HGrFont");
}

// A glyph-range file: read whole, checked whole, its glyphs recorded. A file
// that is missing or fails the check is logged once and never read again.
// A file that opened but is still being read (an archive file on its way)
// is not missing: the range keeps it open, lays out as spaces meanwhile and
// is read on its first use once the data has arrived; the render thread
// never waits for it.
uint32_t LoadRange(CIGrFont *font, CIGrFontRange *range) {
    if (range->kind == kFntRangeMissing)
        return 0;
    uint32_t error = 0;
    HFile file = range->arriving;
    // The kept file is taken over here, so from now on this call must either close it or put it
    // back. That way a file still arriving is not opened a second time.
    range->arriving = nullptr;
    if (!file && range->fileName)
        file = g_ops->open(range->fileName, kFileRead, &error);
    if (file && !g_ops->isReadable(file)) {
        range->arriving = file;
        range->kind = kFntRangeArriving;
        return 0;
    }
    uint32_t glyphs = 0;
    // Stays false when there is no file name, the open fails, no data comes back or the check
    // fails, so all four end as a missing range.
    bool sound = false;
    if (file) {
        uint32_t size = 0;
        void *data = g_ops->readAll(file, &size);
        if (data) {
            sound = FntCheckBlock(static_cast<const uint8_t *>(data), size, range->first, range->end, &glyphs);
            if (sound) {
                // The range keeps its own copy because the file layer's data is freed just below,
                // before the file is closed.
                ArrayResize(&range->block, size, size);
                if (size)
                    memcpy(range->block.data, data, size);
            }
            g_ops->freeData(file, data);
        }
        g_ops->close(file);
    }
    if (!sound) {
        LogPrintf(2, "Failed to load font range 0x%x - 0x%x", range->first, range->end);
        range->kind = kFntRangeMissing;
        return 0;
    }
    // The cells and coloured texels belong to the old glyph records, so all are emptied together
    // before new records go in.
    range->hash.Clear();
    ArrayTruncate(&range->cells, 0);
    FntRangeDropColoured(range);
    InsertGlyphs(range, IndexOf(font, range), glyphs);
    range->kind = kFntRangeRead;
    // The new records have no ink profiles yet, and the automatic levels have not seen this block.
    font->needsPrepare = 1;
    return 1;
}

bool Covers(const CIGrFontRange *range, uint32_t code) {
    return range && range->first <= code && code < range->end;
}

FntGlyph *FromRange(CIGrFont *font, CIGrFontRange *range, uint32_t code) {
    // Loading is tried for each kind except read and built-in ranges; a missing one returns from
    // LoadRange at once. If nothing could be loaded, the look-up below finds no glyph and the
    // character becomes a space.
    if (range->kind == kFntRangeMissing || range->kind == kFntRangeUnread || range->kind == kFntRangeDropped ||
        range->kind == kFntRangeArriving)
        LoadRange(font, range);
    // Stamped on each look-up, so a range in use does not become idle.
    range->lastUse = g_clock;
    return range->hash.Find(code);
}

}  // namespace

CIGrFont::~CIGrFont() {
    // Drops the colour tables of all fonts, not just this one's; a table is built again when next
    // asked for.
    FntColorTableAge(1);
    GrFontPagesRelease();
    (prev ? prev->next : g_fonts) = next;
    if (next)
        next->prev = prev;
    --g_fontCount;
    for (CIGrFontRange *range : ranges) {
        // The range may still hold a file that has not finished arriving, and nobody else would
        // close it.
        if (range->arriving)
            g_ops->close(range->arriving);
        MemFree(range->fileName);
        delete range;
    }
}

CIGrFont *GrFontResolve(HGrFont font) {
    CIGrFont *f = FontKind::Get(font);
    ASSERTMSG(f, "null font handle");
    return f;
}

uint32_t GrFontClock() {
    return g_clock;
}

HGrFont GrFontCreate(uint32_t automaticLevels, ImgSize cellSize) {
    static constexpr uint8_t kFixed[4] = {0, 255, 255, 255};
    // Automatic mode sets all flag bits, so the levels as well as the spacings are computed.
    // Otherwise only the two spacings are.
    return MakeFont(cellSize, automaticLevels ? 0xFFFFFFFFu : GR_FONT_AUTO_SPACING | GR_FONT_AUTO_SPACE, kFixed);
}

HGrFont GrFontCreateBuiltIn() {
    static constexpr uint8_t kFixed[4] = {0, 255, 255, 255};
    HGrFont handle = MakeFont({18, 21}, GR_FONT_AUTO_SPACING | GR_FONT_AUTO_SPACE, kFixed);
    CIGrFont *font = GrFontResolve(handle);
    uint32_t glyphs = 0;
    // The end code is not known beforehand: the check returns the glyph count and the range ends
    // at 33 plus that, so 94 glyphs cover 33 to 126.
    const uint32_t sound = FntCheckBlock(kGrFontBuiltInBlock, kGrFontBuiltInSize, 33, 0, &glyphs);
    ASSERTMSG(sound, "the built-in glyph block is damaged");
    auto *range = new CIGrFontRange;
    // This kind keeps the range out of both LoadRange and the idle flush, which is needed because
    // it has no file to be read from again.
    range->kind = kFntRangeMemory;
    range->first = 33;
    range->lastUse = g_clock;
    range->end = 33 + (sound ? glyphs : 0);
    if (sound) {
        ArrayResize(&range->block, kGrFontBuiltInSize, kGrFontBuiltInSize);
        memcpy(range->block.data, kGrFontBuiltInBlock, kGrFontBuiltInSize);
        // The range is not in the list yet, so the current count is the index it will get.
        InsertGlyphs(range, font->ranges.count, glyphs);
    }
    ArrayPush(&font->ranges, range);
    font->lastHit = font->previousHit = nullptr;
    font->needsPrepare = 1;
    return handle;
}

// Opens no file: the range is only noted as unread, and the first look-up of one of its codes
// reads it. The name is duplicated, so the caller may free its string.
void GrFontAddRange(HGrFont handle, uint32_t firstCode, uint32_t endCode, const char16_t *fileName) {
    CIGrFont *font = GrFontResolve(handle);
    if (!font)
        return;
    auto *range = new CIGrFontRange;
    range->kind = kFntRangeUnread;
    range->fileName = fileName ? StrDupW(fileName) : nullptr;
    range->first = firstCode;
    range->end = endCode;
    range->lastUse = g_clock;
    range->hash.mask = FntHash::MaskFor(endCode - firstCode + 1);
    ArrayPush(&font->ranges, range);
    font->lastHit = font->previousHit = nullptr;
}

ImgSize GrFontGetSize(HGrFont handle) {
    CIGrFont *font = GrFontResolve(handle);
    return font ? font->cell : ImgSize{0, 0};
}

// The last two ranges hit are tried before the list, which spares a search when text alternates
// between two of them. The first range covering the code decides: if it has no such glyph, later
// ranges are not tried.
FntGlyph *GrFontFindGlyph(CIGrFont *font, uint32_t code) {
    code &= 0xFFFF;
    if (code == 32)
        return nullptr;
    if (Covers(font->lastHit, code))
        return FromRange(font, font->lastHit, code);
    if (Covers(font->previousHit, code)) {
        CIGrFontRange *hit = font->previousHit;
        // Swapping keeps both ranges remembered, so going back to the other one is again a quick
        // hit.
        font->previousHit = font->lastHit;
        font->lastHit = hit;
        return FromRange(font, hit, code);
    }
    for (CIGrFontRange *range : font->ranges) {
        if (Covers(range, code)) {
            if (range != font->lastHit) {
                font->previousHit = font->lastHit;
                font->lastHit = range;
            }
            return FromRange(font, range, code);
        }
    }
    return nullptr;
}

// Works out levels, glyph profiles and spacings from the blocks held now. It starts over on each
// run, so it can be repeated whenever a range has been read.
void GrFontPrepare(CIGrFont *font) {
    font->needsPrepare = 0;
    GrFontStyle &s = font->style;
    if (s.flags & 0xF) {
        // Each automatic level starts at the far end, because the loop keeps the smallest
        // colourFull but the largest alphaFull and brightFull of all ranges.
        if (s.flags & GR_FONT_AUTO_COLOUR)
            s.colourFull = 255;
        if (s.flags & GR_FONT_AUTO_OPAQUE)
            s.alphaFull = 0;
        if (s.flags & GR_FONT_AUTO_BRIGHT)
            s.brightFull = 0;
        for (CIGrFontRange *range : font->ranges) {
            FntHistogram h;
            FntHistBuild(range->block.data, range->block.data + range->block.count, &h);
            // Has to come first within a range, since the next two levels are bounded by
            // colourFull. With colourFull 200, alphaFull is sought in 1 to 199 and brightFull in
            // 201 to 255.
            if (s.flags & GR_FONT_AUTO_COLOUR) {
                const uint32_t peak = FntHistPeak(&h, FntHistPercentile(&h, 1, 254, 50), 254);
                s.colourFull = uint8_t(peak < s.colourFull ? peak : s.colourFull);
            }
            if (s.flags & GR_FONT_AUTO_LOW)
                s.alphaStart = 0;
            if (s.flags & GR_FONT_AUTO_OPAQUE) {
                const uint32_t p =
                    FntHistPercentile(&h, 1, s.colourFull <= 1 ? s.colourFull : s.colourFull - 1u, 90);
                s.alphaFull = uint8_t(p > s.alphaFull ? p : s.alphaFull);
            }
            if (s.flags & GR_FONT_AUTO_BRIGHT) {
                // At 255 one more would leave the 8-bit range, so the search stays at 255.
                const uint32_t p = FntHistPercentile(&h, s.colourFull == 255 ? 255 : s.colourFull + 1u, 255, 95);
                s.brightFull = uint8_t(p > s.brightFull ? p : s.brightFull);
            }
        }
    }
    // Taken from alphaFull before the next line may raise it. The fixed levels 0 and 255 give 127.
    s.threshold = uint8_t((uint32_t(s.alphaFull) + s.alphaStart) / 2);
    // These two lines keep alphaStart <= alphaFull and colourFull <= brightFull, whatever the
    // histograms gave.
    s.alphaFull = s.alphaFull > s.alphaStart ? s.alphaFull : s.alphaStart;
    s.brightFull = s.brightFull > s.colourFull ? s.brightFull : s.colourFull;
    for (CIGrFontRange *range : font->ranges) {
        for (FntGlyph &g : range->hash.records) {
            if (g.code)
                FntGlyphProfile(&g, range->block.data, range->block.count, font->cell.width, font->cell.height,
                                s.threshold, FntIsLetter(g.code));
        }
    }
    // Both spacings round up, so a small cell still gets at least one pixel. Height 21 gives
    // spacing 44 / 24 = 1 and a space of 24 / 4 = 6.
    if (s.flags & GR_FONT_AUTO_SPACING)
        s.spacing = (font->cell.height + 23) / 24;
    if (s.flags & GR_FONT_AUTO_SPACE)
        s.spaceWidth = (font->cell.height + 3) / 4;
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------
uint32_t FntPen::Space(uint32_t w) {
    uint32_t m = x;
    for (uint32_t e : edge)
        m = e > m ? e : m;
    x = m + w;
    for (uint32_t &e : edge)
        e = x;
    return m;
}

// Finds x for a glyph by moving it left until one quarter of its ink would touch the ink before
// it. Edges {10, 12, 8, 20}, lefts {1, 0, 2, 0} and widths {8, 10, 6, 0} give candidates 9, 12 and
// 6, so x is 12.
uint32_t FntPen::Place(const FntGlyph *g, uint32_t gap, uint32_t previousHadProfile) {
    if (g->hasProfile || previousHadProfile) {
        uint32_t widest = 0;
        for (uint32_t q = 0; q < 4; ++q) {
            if (!g->width[q])
                continue;
            // A left offset larger than the edge would wrap below zero, so the edge itself is
            // taken, as happens at the start of a line.
            const uint32_t at = g->left[q] > edge[q] ? edge[q] : edge[q] - g->left[q];
            x = at > x ? at : x;
            const uint32_t right = g->left[q] + g->width[q];
            widest = right > widest ? right : widest;
        }
        x += gap;
        for (uint32_t q = 0; q < 4; ++q) {
            // Earlier ink may reach over the glyph by at most a third of its widest extent, even
            // in quarters where the glyph has no ink. In the example above a gap of 1 makes x 13,
            // but 20 - 10 / 3 = 17 is larger and wins.
            if (edge[q] >= widest / 3 && edge[q] - widest / 3 > x)
                x = edge[q] - widest / 3;
        }
    } else {
        x = (edge[0] > x ? edge[0] : x) + gap;
    }
    return x;
}

// Moves the edges past the glyph that Place has just positioned and returns the furthest one. It
// works from the x Place left behind, so the two must be called in that order for the same glyph.
uint32_t FntPen::Advance(const FntGlyph *g, uint32_t extra) {
    x += extra;
    if (g->hasProfile) {
        uint32_t result = x;
        for (uint32_t q = 0; q < 4; ++q) {
            const uint32_t ink = g->width[q] ? x + g->left[q] + g->width[q] : x;
            // A quarter keeps its older edge when that reaches further. With x 18 after an extra
            // of 1, left 1 and width 8 turn an edge of 10 into 27, while an empty quarter at 20
            // becomes 21.
            const uint32_t kept = edge[q] + extra;
            edge[q] = ink > kept ? ink : kept;
            result = edge[q] > result ? edge[q] : result;
        }
        return result;
    }
    // Without a profile the first width stands for the whole glyph and all four edges end up
    // level.
    const uint32_t right = x + g->width[0], kept = edge[0] + extra;
    const uint32_t result = right > kept ? right : kept;
    for (uint32_t &e : edge)
        e = result;
    return result;
}

void FntLayout::Begin(CIGrFont *f, uint32_t textFlags) {
    font = f;
    flags = textFlags;
    // Must come before the spacing is read, because preparing may compute it.
    if (font->needsPrepare)
        GrFontPrepare(font);
    spacing = font->style.spacing;
    extra = 0;
    if (flags & GR_TEXT_BOLD) {
        spacing = font->style.spacing + 1;
        extra = 1;
    }
    pen.Reset();
    previousHadProfile = 0;
    marker = 0;
}

uint32_t FntLayoutChar(FntLayout *l, uint32_t code, FntLaid *laid) {
    // The marker itself leaves laid unwritten. A second underscore right after it is laid out as a
    // marked character, so "__" shows one underscore.
    if ((l->flags & GR_TEXT_HOTKEY) && code == '_' && !l->marker) {
        l->marker = 1;
        return 0;
    }
    laid->marked = l->marker;
    l->marker = 0;
    const FntGlyph *g = GrFontFindGlyph(l->font, code);
    // A range read just now needs its profiles and the levels again.
    if (l->font->needsPrepare)
        GrFontPrepare(l->font);
    laid->glyph = g;
    if (!g) {
        // A space, a code without a glyph and a range not yet available all take this path.
        laid->position = l->pen.Space(l->font->style.spaceWidth);
        laid->extent = l->pen.x;
        l->previousHadProfile = 1;
        return 1;
    }
    // Advance already adds the spacing behind a profiled glyph, so a gap in front is needed only
    // when the previous character had no profile or the line begins here.
    const uint32_t gap = g->hasProfile && !l->previousHadProfile ? l->spacing : 0;
    laid->position = l->pen.Place(g, gap, l->previousHadProfile);
    laid->extent = l->pen.Advance(g, g->hasProfile ? l->spacing : l->extra);
    l->previousHadProfile = g->hasProfile;
    return 1;
}

GrFontPixels GrFontMeasurePixels(CIGrFont *font, const char16_t *text, const char16_t *end, uint32_t limit,
                                 uint32_t flags, uint32_t *count) {
    FntLayout l;
    l.Begin(font, flags);
    uint32_t n = 0, width = 0;
    for (const char16_t *c = text; c < end && *c; ++c) {
        FntLaid laid;
        if (FntLayoutChar(&l, *c, &laid)) {
            // The character that goes over the limit is neither counted nor added to the width,
            // and measuring stops there even if a later one would be narrower.
            if (laid.extent > limit)
                break;
            width = laid.extent;
        }
        ++n;
    }
    if (count)
        *count = n;
    return {width, font->cell.height};
}

uint32_t FntLayoutLine(CIGrFont *font, const char16_t *text, const char16_t *end, uint32_t flags,
                       CArray<FntLaid> *laid, uint32_t *width) {
    // Ranges only ever become read while laying out.
    const auto readRanges = [font] {
        uint32_t n = 0;
        for (const CIGrFontRange *range : font->ranges)
            n += range->kind == kFntRangeRead ? 1 : 0;
        return n;
    };
    const uint32_t before = readRanges();
    FntLayout l;
    l.Begin(font, flags);
    ArrayTruncate(laid, 0);
    *width = 0;
    for (const char16_t *c = text; c < end && *c; ++c) {
        FntLaid one;
        if (FntLayoutChar(&l, *c, &one)) {
            ArrayPush(laid, one);
            *width = one.extent;
        }
    }
    // LoadRange raises this count when it succeeds, so an equal count means no range was read and
    // the glyphs were not prepared anew on that account.
    return readRanges() == before;
}

void GrFontMeasure(HGrFont handle, const char16_t *text, uint32_t length, float maximumWidth, float height,
                   uint32_t flags, uint32_t *characterCount, float *width) {
    CIGrFont *font = GrFontResolve(handle);
    ASSERTMSG(text, "measuring without text");
    ASSERTMSG(height > 0.0f, "measuring at a height that is not positive");
    ASSERTMSG(characterCount || width, "measuring without an output");
    // Written as a negated comparison so that a NaN height is turned away as well.
    if (!font || !text || !(height > 0.0f))
        return;
    // Single precision, as the layout's callers compute their widths; from
    // 2^32 on there is no limit.
    const float limit = (float(font->cell.height) * maximumWidth + height / 2.0f) / height;
    // No extent can be larger than this value, so it means no limit.
    uint32_t pixels = 0xFFFFFFFFu;
    // The range is tested before the cast, which is undefined for values that do not fit. A
    // negative or NaN limit becomes 0.
    if (!(limit >= 4294967296.0f))
        pixels = limit > 0.0f ? uint32_t(limit) : 0;
    const GrFontPixels size = GrFontMeasurePixels(font, text, text + length, pixels, flags, characterCount);
    if (width)
        *width = height * float(size.width) / float(font->cell.height);
}

void GrFontFlushIdleRanges() {
    for (CIGrFont *font = g_fonts; font; font = font->next) {
        for (CIGrFontRange *range : font->ranges) {
            // Unsigned subtraction stays right when the clock wraps: last use 0xFFFFFF00 and clock
            // 0x100 are 512 ms apart.
            if (range->kind == kFntRangeRead && g_clock - range->lastUse > kFntIdleMs) {
                range->hash.Clear();
                ArrayDestroy(&range->block);
                ArrayDestroy(&range->cells);
                FntRangeDropColoured(range);
                // Dropped rather than missing, so the next look-up reads the file again. Glyph
                // pointers obtained earlier must not be used after this.
                range->kind = kFntRangeDropped;
            }
        }
    }
}

#if VD_TEST_BUILD
void GrFontSetFileOpsForTest(const GrTexFileOps *ops) {
    g_ops = ops ? ops : &kFileLayer;
}
#endif

// Moves the time that look-ups stamp on ranges and that the idle flush compares with.
void GrFontSetClock(uint32_t ms) {
    g_clock = ms;
}

#if VD_TEST_BUILD
uint32_t GrFontCountForTest() {
    return g_fontCount;
}
#endif

