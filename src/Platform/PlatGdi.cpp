// The text-drawing stand-in: everything stays in memory.
#include "Platform/PlatGdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Platform/PlatFont.h"

// Draws text and filled rectangles into plain memory that stands in for the system's drawing
// objects. One struct serves both fonts and pixel sections, told apart by kind, and a context has
// one slot for each. A caller creates a context, selects a section and, if wanted, a font, then
// draws; the drawing calls return 0 while no section is selected. Pixels are written through one
// clipping routine, so text and rectangles may hang over the edges. The selected count ties the
// lifetimes together: an object is freed only once no context holds it.
struct PlatGdiObject {
    enum Kind : uint32_t { kFont, kSection } kind;
    uint32_t selected;  // contexts holding it
    // Font
    uint32_t height;
    // 0 or 1, used as a number too: text drawing adds it to the advance and takes it as the
    // largest sideways shift of the ink.
    uint32_t bold;
    // Section
    uint32_t width;
    uint32_t rows;
    // Owned by the section and released with free; null in a font, where free does nothing.
    uint8_t *pixels;
};

struct PlatDc {
    PlatGdiObject *font;
    PlatGdiObject *section;
    uint32_t textColour;
    uint32_t backColour;
};

namespace {

constexpr uint64_t kMaxSectionBytes = 64ull << 20;

void Put(PlatGdiObject *s, int32_t x, int32_t y, uint32_t colour) {
    if (x < 0 || y < 0 || uint32_t(x) >= s->width || uint32_t(y) >= s->rows)
        return;
    // Rows follow each other without padding, 4 bytes a pixel. Colour 0x00112233 is stored as the
    // bytes 11 22 33 00.
    uint8_t *p = s->pixels + (size_t(y) * s->width + size_t(x)) * 4;
    p[0] = uint8_t(colour >> 16);  // blue
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour);
    p[3] = 0;
}

// Reads one code point from UTF-16, pairs joined; a lone surrogate is itself.
uint32_t NextCodePoint(const char16_t *text, uint32_t count, uint32_t *i) {
    uint32_t c = text[(*i)++];
    // The bound on *i keeps a high surrogate at the end of the text from reading past it. D83D
    // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && *i < count && text[*i] >= 0xDC00 && text[*i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[(*i)++] - 0xDC00);
    return c;
}

}  // namespace

PlatGdiObject *PlatCreateFontW(int32_t height, int32_t weight, uint32_t, const char16_t *face) {
    if (!face || !face[0])
        return nullptr;
    auto *f = new (std::nothrow) PlatGdiObject{};
    if (!f)
        return nullptr;
    f->kind = PlatGdiObject::kFont;
    // Negated in 64 bits, because the lowest int32_t has no positive counterpart in 32.
    const uint32_t magnitude = height < 0 ? uint32_t(-int64_t(height)) : uint32_t(height);
    f->height = std::min<uint32_t>(magnitude ? magnitude : kPlatFontHeight, 1024);
    f->bold = weight >= 600;
    return f;
}

PlatDc *PlatCreateCompatibleDC(PlatDc *) {
    auto *dc = new (std::nothrow) PlatDc{};
    if (dc)
        dc->backColour = 0xFFFFFF;  // black text on white, as a fresh context has
    return dc;
}

void PlatDeleteDC(PlatDc *dc) {
    if (!dc)
        return;
    // Only the counts drop; the objects stay alive and their owner must still delete them.
    for (PlatGdiObject *o : {dc->font, dc->section})
        if (o)
            --o->selected;
    delete dc;
}

PlatGdiObject *PlatCreateDIBSection(PlatDc *, const PlatBitmapInfo *info, void **bits) {
    if (bits)
        *bits = nullptr;
    if (!info || !bits || info->bitCount != 32 || info->width <= 0 || info->height == 0)
        return nullptr;
    const uint64_t rows = info->height < 0 ? uint64_t(-int64_t(info->height)) : uint64_t(info->height);
    // Even the largest width and height stay below 2^64 here, so the limit is tested on the true
    // size. 4096 x 4096 is exactly 64 MiB and passes.
    const uint64_t bytes = uint64_t(info->width) * rows * 4;
    if (bytes > kMaxSectionBytes)
        return nullptr;
    auto *s = new (std::nothrow) PlatGdiObject{};
    if (!s)
        return nullptr;
    s->pixels = static_cast<uint8_t *>(calloc(size_t(bytes), 1));
    if (!s->pixels) {
        delete s;
        return nullptr;
    }
    s->kind = PlatGdiObject::kSection;
    s->width = uint32_t(info->width);
    s->rows = uint32_t(rows);
    *bits = s->pixels;
    return s;
}

PlatGdiObject *PlatSelectObject(PlatDc *dc, PlatGdiObject *object) {
    if (!dc || !object)
        return nullptr;
    PlatGdiObject *&slot = object->kind == PlatGdiObject::kFont ? dc->font : dc->section;
    PlatGdiObject *previous = slot;
    // Releasing before taking leaves the count unchanged when the same object is selected again.
    if (previous)
        --previous->selected;
    slot = object;
    ++object->selected;
    return previous;
}

uint32_t PlatDeleteObject(PlatGdiObject *object) {
    if (!object || object->selected)
        return 0;
    free(object->pixels);
    delete object;
    return 1;
}

uint32_t PlatSetTextColor(PlatDc *dc, uint32_t colour) {
    const uint32_t previous = dc->textColour;
    dc->textColour = colour & 0xFFFFFF;
    return previous;
}

uint32_t PlatSetBkColor(PlatDc *dc, uint32_t colour) {
    const uint32_t previous = dc->backColour;
    dc->backColour = colour & 0xFFFFFF;
    return previous;
}

uint32_t PlatFillRect(PlatDc *dc, const PlatRect *rect, uint32_t colour) {
    if (!dc || !dc->section || !rect)
        return 0;
    PlatGdiObject *s = dc->section;
    const int32_t left = std::max(rect->left, 0), top = std::max(rect->top, 0);
    // Compared in 64 bits because the width is unsigned. An empty or inverted rectangle draws
    // nothing and still returns 1.
    const int32_t right = std::min<int64_t>(rect->right, s->width);
    const int32_t bottom = std::min<int64_t>(rect->bottom, s->rows);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            Put(s, x, y, colour);
    return 1;
}

uint32_t PlatTextOutW(PlatDc *dc, int32_t x, int32_t y, const char16_t *text, uint32_t count) {
    if (!dc || !dc->section || (!text && count))
        return 0;
    PlatGdiObject *s = dc->section;
    const uint32_t height = dc->font ? dc->font->height : kPlatFontHeight;
    const uint32_t bold = dc->font ? dc->font->bold : 0;
    int64_t pen = x;
    for (uint32_t i = 0; i < count && pen < int64_t(s->width);) {
        const PlatGlyph *g = PlatFontFindGlyph(NextCodePoint(text, count, &i));
        // A character the font lacks takes the width of a narrow glyph.
        const uint32_t columns = g ? g->width : 8;
        // Scales the width with the height, rounded to nearest: 8 columns at height 20 give (160 +
        // 8) / 16 = 10.
        const uint32_t plain = std::max(1u, (columns * height + kPlatFontHeight / 2) / kPlatFontHeight);
        const uint32_t advance = plain + bold;
        for (uint32_t r = 0; r < height; ++r) {
            const uint32_t sr = r * kPlatFontHeight / height;
            for (uint32_t c = 0; c < advance; ++c) {
                bool on = false;
                // Bold ORs the glyph with a copy shifted one pixel right, which is why the cell is
                // one column wider.
                for (uint32_t k = 0; g && k <= bold && !on; ++k) {
                    if (c < k || c - k >= plain)
                        continue;
                    // Maps the column back to the source: with 8 columns drawn 10 wide, column 9
                    // reads source column 7, bit 8.
                    on = (g->rows[sr] >> (15 - (c - k) * columns / plain)) & 1;
                }
                Put(s, int32_t(pen + c), int32_t(int64_t(y) + r), on ? dc->textColour : dc->backColour);
            }
        }
        pen += advance;
    }
    return 1;
}

uint32_t PlatGdiFlush() {
    return 1;
}
