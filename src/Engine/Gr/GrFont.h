// Graphics core: fonts, text measuring and texture sheets (public; included
// by GrApi.h).
//
// A font is a set of glyph ranges sharing one cell size: ranges read from
// glyph files on first use (and dropped again after five idle minutes), or
// the compiled-in built-in font. Text is laid out with optical spacing from
// each glyph's ink profile. A texture sheet is one large texture whose area
// is handed out in rectangles, each an ordinary texture handle; closing the
// handle gives the rectangle back.
//
// Thread rules: the rendering thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Img/ImgApi.h"

VD_DECLARE_HANDLE(HGrTexture);
VD_DECLARE_HANDLE(HGrFont);
VD_DECLARE_HANDLE(HGrTextureSheet);

// Text flags of measuring and text models. Layout uses BOLD and HOTKEY; the
// rest colour or line the drawn text.
enum : uint32_t {
    GR_TEXT_BOLD = 0x1,
    GR_TEXT_HOTKEY = 0x2,  // an underscore marks the next character
    GR_TEXT_INVERSE = 0x4,
    GR_TEXT_GLOW = 0x8,
    GR_TEXT_SHADOW = 0x10,
    GR_TEXT_SHADOW_UP = 0x20,
    GR_TEXT_SOFT_GLOW = 0x40,
    GR_TEXT_STRIKE = 0x80,
    GR_TEXT_UNDERLINE = 0x100,
};

// Style flags: which levels and spacings the font computes itself.
enum : uint32_t {
    GR_FONT_AUTO_LOW = 0x1,
    GR_FONT_AUTO_OPAQUE = 0x2,
    GR_FONT_AUTO_COLOUR = 0x4,
    GR_FONT_AUTO_BRIGHT = 0x8,
    GR_FONT_AUTO_SPACING = 0x10,
    GR_FONT_AUTO_SPACE = 0x20,
};

// automaticLevels: grey levels from the glyphs' histograms, else fixed
// (0, 255, 255, 255). Spacing and space width always follow the cell height.
HGrFont GrFontCreate(uint32_t automaticLevels, ImgSize cellSize);
// Cell 18x21, codes 33 to 126 from the compiled-in glyphs.
HGrFont GrFontCreateBuiltIn();
// Codes first <= code < end from a glyph file, read on first use. A missing
// or damaged file is logged once and its characters lay out as spaces; a
// file still arriving lays them out as spaces until a use after it arrived.
void GrFontAddRange(HGrFont font, uint32_t firstCode, uint32_t endCode, const char16_t *fileName);
ImgSize GrFontGetSize(HGrFont font);
// Fits text (up to length characters or a 0) into maximumWidth at height:
// the characters that fit and their width. REQUIRES: text, height > 0, an
// output.
void GrFontMeasure(HGrFont font, const char16_t *text, uint32_t length, float maximumWidth, float height,
                   uint32_t flags, uint32_t *characterCount, float *width);
// Drops the glyphs of file ranges unused for 300,000 ms (read again on use).
void GrFontFlushIdleRanges();
// The device's frame end: the font clock, the page counter, the call rate.
void GrFontFrameUpdate();

// A render-target sheet (ARGB 8888).
HGrTextureSheet GrTextureSheetCreate(ImgSize dimensions);
// A rectangle of the sheet as a texture handle, null when none is free.
HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, ImgSize dimensions, ImgRect *rectangle);
uint32_t GrTextureSheetCanFit(HGrTextureSheet sheet, ImgSize dimensions);
// A new handle on the whole sheet texture.
HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet);
uint32_t GrTextureSheetIsFull(HGrTextureSheet sheet);

// A render model drawing text (up to length characters or a 0) height high
// with its lower left corner at position {x, y, z}, cut to clip {x0, y0, x1,
// y1}, in colour (ARGB) with the text flags; the caller owns the handle.
// REQUIRES: text, height > 0.
VD_DECLARE_HANDLE(HGrModel);
HGrModel GrFontBuildModel(HGrFont font, const char16_t *text, uint32_t length, float height, const float *position,
                          const float *clip, const uint32_t *color, uint32_t flags);
