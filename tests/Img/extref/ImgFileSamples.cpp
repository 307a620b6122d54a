// Writes TGA, BMP, PCX, DCX, PSD and JPEG files made by the program's
// writers into a folder, each beside the RGBA bytes of the picture it holds
// (<name>.rgba; <name>.L<k>.rgba for every DCX page), so that
// imgfile_extref.py can have Pillow, ImageMagick and stb_image read them.
// Usage: vd_imgfile_samples <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"

namespace {

// Draws a test picture for each entry of a table, stores it in the entry's format and at the same
// time works out the RGBA colour a reader should see at each pixel. The expected bytes come
// straight from the drawing formulas and not from decoding the written file, so they are an
// independent answer to compare with. The finished image then goes to the writer found by the file
// name, and its output is saved beside the expected bytes. The first sample that cannot be written
// ends the run.
void WriteFile(const std::string &path, const uint8_t *data, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(bytes));
}

}  // namespace

// Returns 0 when all samples are written, 1 when a writer is missing or refuses, and 2 for a wrong
// argument count. Files saved before a failure stay in the folder.
int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    struct Sample {
        const char *name, *file;  // the file name's extension picks the writer
        ImgFormat format;
        ImgSize size;
        uint32_t levels;
    };
    const Sample samples[] = {
        {"tga_argb", "tga_argb.tga", kImgFmtArgb8888, {16, 8}, 1},
        {"tga_runs", "tga_runs.tga", kImgFmtArgb8888, {40, 9}, 1},
        {"tga_rgb", "tga_rgb.tga", kImgFmtRgb888, {15, 7}, 1},
        {"tga_l8", "tga_l8.tga", kImgFmtL8, {9, 4}, 1},
        {"tga_p8", "tga_p8.tga", kImgFmtP8, {10, 6}, 1},
        {"bmp_rgb", "bmp_rgb.bmp", kImgFmtRgb888, {15, 7}, 1},
        {"bmp_xrgb", "bmp_xrgb.bmp", kImgFmtXrgb8888, {6, 5}, 1},
        {"bmp_p8", "bmp_p8.bmp", kImgFmtP8, {11, 3}, 1},
        {"rle_p8", "rle_p8.rle", kImgFmtP8, {40, 9}, 1},
        {"pcx_rgb", "pcx_rgb.pcx", kImgFmtRgb888, {16, 6}, 1},
        {"pcx_l8", "pcx_l8.pcx", kImgFmtL8, {16, 4}, 1},
        {"pcx_p8", "pcx_p8.pcx", kImgFmtP8, {12, 6}, 1},
        {"dcx_rgb", "dcx_rgb.dcx", kImgFmtRgb888, {8, 8}, 3},
        {"psd_argb", "psd_argb.psd", kImgFmtArgb8888, {7, 5}, 1},
        {"psd_rgb", "psd_rgb.psd", kImgFmtRgb888, {6, 4}, 1},
        {"psd_l8", "psd_l8.psd", kImgFmtL8, {5, 5}, 1},
        {"jpg_xrgb", "jpg_xrgb.jpg", kImgFmtXrgb8888, {64, 48}, 1},
    };
    // 37 and 91 are odd, so each channel takes all 256 values once and no two entries share a
    // colour; a wrong index therefore shows. Entry 1 is 0xFF2562FE: red 37, green 98, blue 254.
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | ((i * 37) & 255) << 16 | ((i * 91 + 7) & 255) << 8 | ((255 - i) & 255);
    for (const Sample &s : samples) {
        uint32_t *pal = nullptr;
        const bool paletted = s.format == kImgFmtP8;
        // The palette pointer is asked for with P8 only. For other formats it stays null, and the
        // writer is given that null.
        ImgImage image = ImgCreate(s.format, s.size, s.levels, paletted ? &pal : nullptr);
        if (pal)
            for (uint32_t i = 0; i < 256; ++i)
                pal[i] = palette[i];
        const uint32_t bpp = ImgFmtGetBitsPerPixel(s.format) / 8;
        // The sample's name, not its format, picks the banded picture.
        const bool runs = std::string(s.name).find("runs") != std::string::npos ||
                          std::string(s.name).find("rle") != std::string::npos;
        for (uint32_t k = 0; k < s.levels; ++k) {
            // Each level halves the sides but never goes below 1: the 8 by 8 sample has levels of
            // 8, 4 and 2.
            const uint32_t w = s.size.width >> k ? s.size.width >> k : 1;
            const uint32_t h = s.size.height >> k ? s.size.height >> k : 1;
            std::vector<uint8_t> rgba;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    // Rows follow each other without padding, also for odd widths such as 15
                    // pixels of 3 bytes.
                    uint8_t *p = image[k] + (size_t(y) * w + x) * bpp;
                    // A band keeps its value over seven pixels of a row, so rle_p8, whose index
                    // depends on the band alone, gets real runs.
                    const uint32_t band = runs ? x / 7 + y : x + y * 3;
                    const uint8_t b = uint8_t(runs ? band * 40 : x * 255 / w), g = uint8_t(y * 255 / h);
                    // JPEG gets a smooth picture, as photographs and screens are.
                    const uint8_t r = s.format == kImgFmtXrgb8888 && s.file[0] == 'j'
                                          ? uint8_t(x * 2 + y * 3)
                                          : uint8_t(band * 97 + k * 30);
                    // Falls from 255 at the left edge and never below 56, so no pixel is fully
                    // transparent. Only ARGB 8888 stores it.
                    const uint8_t a = uint8_t(255 - x * 200 / w);
                    uint32_t argb = 0;
                    switch (s.format) {
                    case kImgFmtArgb8888:
                        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
                        argb = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
                        break;
                    case kImgFmtXrgb8888:
                        // The unused fourth byte is not 255 although the expected alpha is, so a
                        // reader that took it for alpha would not match.
                        p[0] = b, p[1] = g, p[2] = r, p[3] = 0x5A;
                        argb = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
                        break;
                    case kImgFmtRgb888:
                        p[0] = b, p[1] = g, p[2] = r;
                        argb = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
                        break;
                    case kImgFmtL8:
                        p[0] = r;
                        // The multiplication copies the grey value into all three channels: 0x20
                        // becomes 0x202020.
                        argb = 0xFF000000u | r * 0x010101u;
                        break;
                    default:  // P 8
                        p[0] = uint8_t(band * 13);
                        // The expected colour is looked up through the stored index, after that
                        // has wrapped to 8 bits.
                        argb = palette[p[0]];
                        break;
                    }
                    rgba.push_back(uint8_t(argb >> 16));
                    rgba.push_back(uint8_t(argb >> 8));
                    rgba.push_back(uint8_t(argb));
                    rgba.push_back(uint8_t(argb >> 24));
                }
            // Only samples with several levels get the suffix, as in dcx_rgb.L1.rgba.
            const std::string level = s.levels > 1 ? ".L" + std::to_string(k) : "";
            WriteFile(std::string(argv[1]) + "/" + s.name + level + ".rgba", rgba.data(), rgba.size());
        }
        std::u16string file;
        // Widening one character at a time is enough because the names in the table are plain
        // ASCII.
        for (const char *c = s.file; *c; ++c)
            file.push_back(char16_t(*c));
        const ImgFileWriter *writer = ImgFileFindWriter(file.c_str());
        CArray<uint8_t> out;
        if (!writer || !writer->write(image, pal, s.format, s.size, s.levels, &out)) {
            fprintf(stderr, "%s: not written\n", s.file);
            return 1;
        }
        // The "rle" writer makes BMP files.
        std::string name = s.file;
        // The picture file rle_p8.rle becomes rle_p8.bmp, still beside rle_p8.rgba, which is named
        // after the sample. The length test keeps the subtraction from going below zero.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rle") == 0)
            name.replace(name.size() - 4, 4, ".bmp");
        WriteFile(std::string(argv[1]) + "/" + name, out.data, out.count);
        ImgDestroy(image);
    }
    return 0;
}
