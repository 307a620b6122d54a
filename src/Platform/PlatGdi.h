// The few system text-drawing calls the game's Direct3D back end makes to
// render overlay text into memory: a font, a memory drawing context, a
// top-down 32-bit section of pixels, text out with a text and background
// colour, a filled rectangle. Text is drawn with the program's bitmap font
// (PlatFont.h) whatever face is asked for; the height scales its 16 rows.
//
// Thread rules: objects belong to the thread that made them; nothing locked.
#pragma once

#include <cstdint>

#include "Platform/PlatWindow.h"

struct PlatGdiObject;  // a font or a pixel section
struct PlatDc;

// Colours as the system takes them: 0x00BBGGRR.
constexpr uint32_t PlatRgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

inline constexpr int32_t kPlatFwDontCare = 0;
inline constexpr uint32_t kPlatAntialiasedQuality = 4;

// A font of a height in pixels (its magnitude; 0 means 16), a weight and a
// quality. Null for an empty face name.
PlatGdiObject *PlatCreateFontW(int32_t height, int32_t weight, uint32_t quality, const char16_t *face);

// A memory context (the argument, a screen context, may be null).
PlatDc *PlatCreateCompatibleDC(PlatDc *like);
void PlatDeleteDC(PlatDc *dc);

struct PlatBitmapInfo {
    int32_t width;
    int32_t height;  // negative: rows top-down
    uint16_t planes;
    uint16_t bitCount;  // 32 only
};
// A section of width x |height| pixels of 4 bytes (blue, green, red, 0),
// zero-filled; *bits receives its first byte. Null (and *bits null) for a
// size of 0, a bit count other than 32 or a section beyond 64 MiB.
PlatGdiObject *PlatCreateDIBSection(PlatDc *dc, const PlatBitmapInfo *info, void **bits);
// Selects a font or a section into the context; returns the one of the
// same kind it replaces (null at first).
PlatGdiObject *PlatSelectObject(PlatDc *dc, PlatGdiObject *object);
// Frees an object; one still selected into a context is refused (0).
uint32_t PlatDeleteObject(PlatGdiObject *object);

uint32_t PlatSetTextColor(PlatDc *dc, uint32_t colour);  // returns the previous one
uint32_t PlatSetBkColor(PlatDc *dc, uint32_t colour);
// Fills a rectangle of the selected section (clipped to it).
uint32_t PlatFillRect(PlatDc *dc, const PlatRect *rect, uint32_t colour);
// Draws count characters (UTF-16) with the cell's top-left corner at (x, y):
// ink in the text colour on cells of the background colour, clipped to the
// section. 0 without a section.
uint32_t PlatTextOutW(PlatDc *dc, int32_t x, int32_t y, const char16_t *text, uint32_t count);
// Drawing is finished when the calls return; kept for the callers' order.
uint32_t PlatGdiFlush();
