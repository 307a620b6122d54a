// Writes DDS files made by the program's writer into a folder, each beside
// the RGBA bytes of its level 0 as the program decodes it (<name>.rgba), so
// that dds_extref.py can have Pillow and ImageMagick read the files.
// Usage: vd_dds_samples <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"

namespace {

void WriteFile(const std::string &path, const uint8_t *data, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(bytes));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    struct Sample {
        const char *name;
        ImgFormat format;
        ImgSize size;
    };
    const Sample samples[] = {
        {"argb8888_16x8", kImgFmtArgb8888, {16, 8}}, {"rgb565_8x8", kImgFmtRgb565, {8, 8}},
        {"rgb888_12x4", kImgFmtRgb888, {12, 4}},    {"dxt1_16x16", kImgFmtDxt1, {16, 16}},
        {"dxt3_8x8", kImgFmtDxt3, {8, 8}},          {"dxt5_16x8", kImgFmtDxt5, {16, 8}},
    };
    for (const Sample &s : samples) {
        // A smooth picture with an alpha ramp.
        ImgImage argb = ImgCreate(kImgFmtArgb8888, s.size, 0, nullptr);
        const uint32_t levels = ImgCalcLevelCount(s.size);
        for (uint32_t i = 0; i < levels; ++i) {
            const uint32_t w = s.size.width >> i ? s.size.width >> i : 1, h = s.size.height >> i ? s.size.height >> i : 1;
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    uint8_t *p = argb[i] + (size_t(y) * w + x) * 4;
                    p[0] = uint8_t(x * 255 / w);
                    p[1] = uint8_t(y * 255 / h);
                    p[2] = uint8_t((x + y) * 97 % 256);
                    p[3] = (s.format == kImgFmtDxt1) ? ((x + y) % 5 ? 255 : 0) : uint8_t(255 - x * 200 / w);
                }
            }
        }
        ImgImage image = ImgCreate(s.format, s.size, 0, nullptr);
        ImgBltConvert(image, nullptr, s.format, nullptr, argb, nullptr, kImgFmtArgb8888, nullptr, s.size, levels, 0,
                      nullptr);
        CArray<uint8_t> file;
        if (!ImgDdsWrite(image, nullptr, s.format, s.size, levels, &file))
            return 1;
        WriteFile(std::string(argv[1]) + "/" + s.name + ".dds", file.data, file.count);
        // Level 0 as decoded here, in RGBA byte order.
        std::vector<uint8_t> rgba(size_t(s.size.width) * s.size.height * 4);
        uint8_t *dst[1] = {rgba.data()};
        ImgBltConvert(dst, nullptr, kImgFmtArgb8888, nullptr, image, nullptr, s.format, nullptr, s.size, 1, 0, nullptr);
        for (size_t p = 0; p < rgba.size(); p += 4)
            std::swap(rgba[p], rgba[p + 2]);
        WriteFile(std::string(argv[1]) + "/" + s.name + ".rgba", rgba.data(), rgba.size());
        ImgDestroy(image);
        ImgDestroy(argb);
    }
    return 0;
}
