// The text-drawing stand-in: text drawn with the bitmap font's glyphs in the
// text colour on cells of the background colour, in a top-down section of
// 32-bit pixels; refusals of bad sections and of deleting a selected object.
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/PlatFont.h"
#include "Platform/PlatGdi.h"

namespace {

TEST(PlatGdi, TextOutDrawsTheFontsGlyphsInTheTextColourOnTheBackground) {
    PlatGdiObject *font = PlatCreateFontW(16, kPlatFwDontCare, kPlatAntialiasedQuality, u"Verdana");
    PlatDc *dc = PlatCreateCompatibleDC(nullptr);
    // The negative height asks for 20 rows with the top one first in memory, so pixel() can index
    // y * 32 + x without flipping.
    const PlatBitmapInfo info{32, -20, 1, 32};
    void *bits = nullptr;
    PlatGdiObject *section = PlatCreateDIBSection(dc, &info, &bits);
    ASSERT_TRUE(font && dc && section && bits);
    EXPECT_EQ(PlatSelectObject(dc, font), nullptr);
    EXPECT_EQ(PlatSelectObject(dc, section), nullptr);
    EXPECT_EQ(PlatDeleteObject(section), 0u) << "still selected";
    PlatSetTextColor(dc, PlatRgb(255, 255, 255));
    PlatSetBkColor(dc, PlatRgb(0, 0, 0));
    const PlatRect all{0, 0, 32, 20};
    PlatFillRect(dc, &all, PlatRgb(10, 20, 30));
    ASSERT_EQ(PlatTextOutW(dc, 3, 2, u"Ag", 2), 1u);

    const auto *px = static_cast<const uint8_t *>(bits);
    // Joins the four bytes lowest first, so the fill of (10, 20, 30), stored as 30, 20, 10, reads
    // back as PlatRgb(30, 20, 10).
    const auto pixel = [&](int x, int y) {
        const uint8_t *p = px + (y * 32 + x) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    const PlatGlyph *a = PlatFontFindGlyph('A');
    const PlatGlyph *g = PlatFontFindGlyph('g');
    ASSERT_TRUE(a && g);
    ASSERT_EQ(a->width, 8u);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            // A glyph row keeps its leftmost pixel in bit 15: column 0 reads bit 15 and column 7
            // reads bit 8.
            const bool inkA = (a->rows[r] >> (15 - c)) & 1;
            const bool inkG = (g->rows[r] >> (15 - c)) & 1;
            // Blue first in memory: white ink, black cell.
            EXPECT_EQ(pixel(3 + c, 2 + r), inkA ? 0xFFFFFFu : 0u) << r << "," << c;
            // The second cell starts one glyph width further right, at 3 + 8 = 11.
            EXPECT_EQ(pixel(11 + c, 2 + r), inkG ? 0xFFFFFFu : 0u) << r << "," << c;
        }
    EXPECT_EQ(pixel(0, 0), PlatRgb(30, 20, 10)) << "the filled colour, blue first";
    EXPECT_EQ(pixel(2, 5), PlatRgb(30, 20, 10)) << "left of the text untouched";
    // The cells start at row 2 and are 16 high, so they end at row 17 and row 18 is the first one
    // below.
    EXPECT_EQ(pixel(3, 18), PlatRgb(30, 20, 10)) << "below the cells untouched";

    // Text running off the section is clipped.
    EXPECT_EQ(PlatTextOutW(dc, 28, 10, u"WWW", 3), 1u);
    // The call before crosses the right and bottom edges (10 + 16 is past 20); this one crosses
    // the left and top. Both still report success.
    EXPECT_EQ(PlatTextOutW(dc, -4, -8, u"W", 1), 1u);
    PlatDeleteDC(dc);
    // Deleting the device context ends the selection, so the delete that was refused above now
    // succeeds.
    EXPECT_EQ(PlatDeleteObject(section), 1u);
    EXPECT_EQ(PlatDeleteObject(font), 1u);
}

TEST(PlatGdi, SectionsOfOtherDepthsZeroSizeOrBeyondTheLimitAreRefused) {
    // In order: wrong depth, zero width, zero height, negative width, and a size of 65536 * 65536
    // * 4 = 2^34 bytes, more than 32 bits can count.
    const PlatBitmapInfo cases[] = {{16, -16, 1, 24}, {0, -16, 1, 32}, {16, 0, 1, 32}, {-4, 4, 1, 32},
                                    {65536, -65536, 1, 32}};
    for (const PlatBitmapInfo &info : cases) {
        // Starts non-null so that the check below proves a refusal clears the pointer.
        void *bits = reinterpret_cast<void *>(1);
        EXPECT_EQ(PlatCreateDIBSection(nullptr, &info, &bits), nullptr) << info.width << "x" << info.height;
        EXPECT_EQ(bits, nullptr);
    }
    EXPECT_EQ(PlatCreateFontW(16, 0, 0, u""), nullptr);
    PlatDc *dc = PlatCreateCompatibleDC(nullptr);
    EXPECT_EQ(PlatTextOutW(dc, 0, 0, u"a", 1), 0u) << "no section selected";
    PlatDeleteDC(dc);
}

}  // namespace
