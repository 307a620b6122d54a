// Builds the program's built-in glyph block: the 94 characters 33..126 of
// DejaVu Sans (Debian's fonts-dejavu-core; its licence allows embedding, see
// docs/GlyphFormat.md) rendered with FreeType into the 18x21 cell, each pixel
// quantised to the nearest of the sixteen grey levels, each glyph encoded in
// the shortest mode. Writes src/Engine/Gr/GrFontBuiltIn.cpp.
//
// Also writes tests/Engine/Gr/data/fnt_random.bin: random glyphs from the same
// encoder, which the independent decoder (fnt_decode.py) checks.
//
// Offline only, not built with the project:
//   g++ -std=c++20 -O2 make_builtin_font.cpp $(pkg-config --cflags --libs freetype2) -o /tmp/mkfont
//   /tmp/mkfont /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf <repository root>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <random>
#include <string>

#include "FntRleEncode.h"

namespace {

constexpr uint32_t kCellWidth = 18, kCellHeight = 21, kPixelSize = 17, kFirst = 33, kEnd = 127;

bool WriteFile(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(text.data(), 1, text.size(), f);
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s font.ttf repository-root\n", argv[0]);
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, kPixelSize)) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const int baseline = int((face->size->metrics.ascender + 63) >> 6);
    std::vector<uint8_t> block;
    for (uint32_t code = kFirst; code < kEnd; ++code) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER)) {
            fprintf(stderr, "no glyph for %u\n", code);
            return 1;
        }
        const FT_Bitmap &bm = face->glyph->bitmap;
        // A little of the left bearing stays, so glyphs without an ink
        // profile (digits, signs) keep some air before them.
        const uint32_t pad = face->glyph->bitmap_left > 0 ? (face->glyph->bitmap_left > 2 ? 2 : face->glyph->bitmap_left) : 0;
        int top = baseline - face->glyph->bitmap_top;
        uint32_t skipRows = 0;
        if (top < 0) {
            skipRows = uint32_t(-top);
            top = 0;
        }
        uint32_t rows = bm.rows > skipRows ? bm.rows - skipRows : 1;
        if (uint32_t(top) + rows > kCellHeight)
            rows = kCellHeight - uint32_t(top);
        uint32_t width = bm.width + pad;
        width = width > kCellWidth ? kCellWidth : (width ? width : 1);
        std::vector<uint8_t> levels(size_t(width) * rows, 0);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = pad; c < width; ++c) {
                const uint32_t sr = r + skipRows, sc = c - pad;
                if (sr < bm.rows && sc < bm.width)
                    levels[r * width + c] = uint8_t(fnt_encode::NearestIndex(bm.buffer[sr * bm.pitch + sc]));
            }
        }
        const std::vector<uint8_t> glyph = fnt_encode::Encode(uint32_t(top), width, rows, levels);
        block.insert(block.end(), glyph.begin(), glyph.end());
    }
    std::string text =
        "// The built-in font's glyphs: codes 33 to 126 in an 18x21 cell, rendered\n"
        "// from DejaVu Sans (fonts-dejavu-core, Bitstream Vera / DejaVu licence, which\n"
        "// allows embedding) by tools/glyphs/make_builtin_font.cpp. Generated: do not\n"
        "// edit.\n"
        "#include <cstdint>\n\n"
        "extern const uint8_t kGrFontBuiltInBlock[];\n"
        "extern const uint32_t kGrFontBuiltInSize;\n\n"
        "const uint8_t kGrFontBuiltInBlock[] = {";
    char number[16];
    for (size_t i = 0; i < block.size(); ++i) {
        snprintf(number, sizeof number, "%s0x%02X,", i % 12 ? " " : "\n    ", block[i]);
        text += number;
    }
    text += "\n};\nconst uint32_t kGrFontBuiltInSize = sizeof kGrFontBuiltInBlock;\n";
    const std::string root = argv[2];
    if (!WriteFile(root + "/src/Engine/Gr/GrFontBuiltIn.cpp", text))
        return 1;

    // Random glyphs: sizes up to 128, every mode, long runs and lone pixels.
    std::mt19937 random(4171);
    std::string fixture;
    for (int i = 0; i < 200; ++i) {
        const uint32_t top = random() % 128, w = 1 + random() % (i % 4 ? 24 : 128), h = 1 + random() % (i % 3 ? 24 : 128);
        std::vector<uint8_t> levels(size_t(w) * h);
        const uint32_t kind = random() % 3;
        uint32_t current = 0;
        for (auto &l : levels) {
            if (random() % (kind == 0 ? 40 : 4) == 0)
                current = kind == 2 ? (random() % 2) * 15 : random() % 16;
            l = uint8_t(current);
        }
        for (uint8_t b : fnt_encode::Encode(top, w, h, levels))
            fixture += char(b);
    }
    if (!WriteFile(root + "/tests/Engine/Gr/data/fnt_random.bin", fixture))
        return 1;
    printf("built-in block: %zu bytes; random fixture: %zu bytes\n", block.size(), fixture.size());
    return 0;
}
