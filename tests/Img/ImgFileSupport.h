// What the image file format tests share: decoding bytes through the reader
// list into RGBA bytes, and the tools' reference files.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace imgfile {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    const ImgFileReader *reader = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize size{};
    uint32_t levels = 0;
    std::vector<Bytes> pixels;  // each level's bytes as the format lays them out
    std::vector<uint32_t> palette;
};

inline Decoded Decode(const Bytes &file) {
    Decoded d;
    d.reader = ImgFileFindReader(file.data(), file.size(), &d.format, &d.size, &d.levels);
    if (!d.reader)
        return d;
    uint32_t *palette = nullptr;
    const bool paletted = (ImgFmtGetFlags(d.format) & IMG_FMT_PALETTED) != 0;
    ImgImage image = ImgCreate(d.format, d.size, d.levels, paletted ? &palette : nullptr);
    d.reader->read(file.data(), file.size(), d.format, d.size, d.levels, image, palette);
    for (uint32_t i = 0; i < d.levels; ++i) {
        const size_t n = size_t(ImgCalcLevelSize(d.format, d.size, i));
        d.pixels.emplace_back(image[i], image[i] + n);
    }
    if (palette)
        d.palette.assign(palette, palette + kImgPaletteEntries);
    ImgDestroy(image);
    return d;
}

// Level `level` as RGBA bytes (formats of whole bytes per channel, P 8 and
// L 8).
inline Bytes ToRgba(const Decoded &d, uint32_t level = 0) {
    Bytes out;
    const Bytes &px = d.pixels[level];
    const uint32_t bpp = ImgFmtGetBitsPerPixel(d.format) / 8;
    for (size_t i = 0; i + bpp <= px.size(); i += bpp) {
        uint32_t argb = 0;
        switch (d.format) {
        case kImgFmtArgb8888:
            memcpy(&argb, &px[i], 4);
            break;
        case kImgFmtXrgb8888:
        case kImgFmtRgb888:
            argb = 0xFF000000u | uint32_t(px[i + 2]) << 16 | uint32_t(px[i + 1]) << 8 | px[i];
            break;
        case kImgFmtL8:
            argb = 0xFF000000u | px[i] * 0x010101u;
            break;
        case kImgFmtP8:
            argb = d.palette[px[i]];
            break;
        default:
            ADD_FAILURE() << "no RGBA form for format " << d.format;
            return out;
        }
        out.push_back(uint8_t(argb >> 16));
        out.push_back(uint8_t(argb >> 8));
        out.push_back(uint8_t(argb));
        out.push_back(uint8_t(argb >> 24));
    }
    return out;
}

// A probe's answer on the bytes, and its format and level count when it
// accepts them.
inline bool ProbeWith(ImgProbeFn probe, const Bytes &b, ImgFormat *format = nullptr, uint32_t *levels = nullptr) {
    ImgFormat f;
    ImgSize s;
    uint32_t n;
    const bool ok = probe(b.data(), b.size(), &f, &s, &n);
    if (ok && format)
        *format = f;
    if (ok && levels)
        *levels = n;
    return ok;
}

inline Bytes ReadData(const std::string &name) {
    const std::string s = ReadWholeFile(std::string(VdSourceDir()) + "/tests/Img/data/files/" + name);
    return Bytes(s.begin(), s.end());
}

inline Bytes FromArray(const CArray<uint8_t> &a) {
    return Bytes(a.data, a.data + a.count);
}

}  // namespace imgfile
