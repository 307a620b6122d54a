// Image objects and image files: the graphics core's entry points over the
// image library. The library owns every format, converter and codec; this
// file owns the argument checks, the palette handling of readers and the
// expansion of fetched compact textures.
#include <cstring>

#include "Base/exe/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"

namespace {

bool Paletted(ImgFormat format) {
    return ImgFmtGetFlags(format) & IMG_FMT_PALETTED;
}

uint32_t LevelsToConvert(ImgSize dimensions, uint32_t limit) {
    const uint32_t n = ImgCalcLevelCount(dimensions);
    return limit && limit < n ? limit : n;
}

// ImgBltConvert takes at most kImgMaxLevels levels a call; longer chains go
// in runs. Returns 2 when any run went through ARGB 8888.
uint32_t Convert(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                 const uint8_t *const *source, const uint32_t *sourcePalette, ImgFormat sourceFormat,
                 ImgSize dimensions, uint32_t levels, uint32_t flags) {
    uint32_t worst = 1;
    for (uint32_t first = 0; first < levels; first += kImgMaxLevels) {
        const uint32_t n = levels - first < kImgMaxLevels ? levels - first : kImgMaxLevels;
        const ImgSize size{dimensions.width >> first ? dimensions.width >> first : 1,
                           dimensions.height >> first ? dimensions.height >> first : 1};
        uint32_t path = 1;
        ImgBltConvert(destination + first, destinationPalette, destinationFormat, nullptr, source + first,
                      sourcePalette, sourceFormat, nullptr, size, n, flags, &path);
        if (path > worst)
            worst = path;
    }
    return worst;
}

// A palettized image read without a palette out becomes ARGB 8888 when any
// entry is not opaque, else RGB 888.
ImgImage Depalettize(ImgImage image, const uint32_t *palette, ImgSize dimensions, uint32_t levels,
                     ImgFormat *format) {
    const ImgFormat to = ImgPalHasAlpha(palette) ? kImgFmtArgb8888 : kImgFmtRgb888;
    ImgImage converted = ImgCreate(to, dimensions, 0, nullptr);
    if (Convert(converted, nullptr, to, image, palette, kImgFmtP8, dimensions, levels, 0) == 2)
        GrPerfWarnSlowBlit("GrImage.cpp", 0, "Depalettize()", kImgFmtP8, to, 0);
    ImgDestroy(image);
    *format = to;
    return converted;
}

}  // namespace

ImgImage GrImageCreate(ImgFormat format, ImgSize dimensions, uint32_t levels, uint32_t **palette) {
    return ImgCreate(format, dimensions, levels, palette);
}

void GrImageDestroy(ImgImage image) {
    ImgDestroy(image);
}

void GrImageBlt(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                const uint8_t *const *source, const uint32_t *sourcePalette, ImgFormat sourceFormat,
                ImgSize dimensions, uint32_t levelLimit, uint32_t flags) {
    ASSERTMSG(!Paletted(destinationFormat) || destinationPalette, "GrImage: palettized destination without palette");
    ASSERTMSG(!Paletted(sourceFormat) || sourcePalette, "GrImage: palettized source without palette");
    const uint32_t levels = LevelsToConvert(dimensions, levelLimit);
    if (Convert(destination, destinationPalette, destinationFormat, source, sourcePalette, sourceFormat, dimensions,
                levels, flags) == 2)
        GrPerfWarnSlowBlit("GrImage.cpp", 0, "GrImageBlt()", sourceFormat, destinationFormat, flags);
}

const ImgFileReader *GrImageProbeReader(const void *data, uint32_t size, const GrImageProbeOut &out) {
    ImgFormat format = kImgFmtNone;
    ImgSize dimensions{0, 0};
    uint32_t levels = 0;
    const ImgFileReader *reader =
        ImgFileFindReader(static_cast<const uint8_t *>(data), size, &format, &dimensions, &levels);
    if (!reader) {
        format = kImgFmtNone;
        dimensions = {0, 0};
        levels = 0;
    }
    if (out.format)
        *out.format = format;
    if (out.dimensions)
        *out.dimensions = dimensions;
    if (out.levelCount)
        *out.levelCount = levels;
    return reader;
}

int GrImageReadMemory(uint32_t size, const void *data, ImgImage *image, uint32_t **palette, ImgFormat *format,
                      ImgSize *dimensions, uint32_t *levelCount) {
    ASSERTMSG(!palette || image, "GrImage: palette wanted without the image");
    if (image)
        *image = nullptr;
    if (palette)
        *palette = nullptr;
    if (format)
        *format = kImgFmtNone;
    if (dimensions)
        *dimensions = {0, 0};
    if (levelCount)
        *levelCount = 0;
    if (!size || !data)
        return 0;

    ImgFormat f;
    ImgSize d;
    uint32_t levels;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    const ImgFileReader *reader = ImgFileFindReader(bytes, size, &f, &d, &levels);
    if (!reader)
        return 0;

    ImgImage decoded = nullptr;
    uint32_t *pal = nullptr;
    if (image || (format && Paletted(f))) {
        decoded = ImgCreate(f, d, 0, &pal);
        reader->read(bytes, size, f, d, levels, decoded, pal);
        if (Paletted(f) && !palette) {
            decoded = Depalettize(decoded, pal, d, levels, &f);
            pal = nullptr;
        }
    }
    if (image)
        *image = decoded;
    else
        ImgDestroy(decoded);
    if (palette)
        *palette = pal;
    if (format)
        *format = f;
    if (dimensions)
        *dimensions = d;
    if (levelCount)
        *levelCount = levels;
    return 1;
}

int GrImageWriteMemory(const char16_t *name, const uint8_t *const *image, const uint32_t *palette,
                       ImgFormat format, ImgSize dimensions, uint32_t levelCount, CArray<uint8_t> *output) {
    ArrayTruncate(output, 0);
    output->step = 0x10000;
    const ImgFileWriter *writer = ImgFileFindWriter(name);
    if (!writer)
        return 0;
    return writer->write(image, palette, format, dimensions, levelCount, output) ? 1 : 0;
}

int GrImageWriteBuffer(CArray<uint8_t> *output, const char16_t *name, const uint8_t *const *image,
                       const uint32_t *palette, ImgFormat format, ImgSize dimensions, uint32_t levelLimit) {
    ASSERTMSG(output != nullptr, "GrImage: no output");
    ASSERTMSG(!Paletted(format) || palette, "GrImage: palettized image without palette");
    return GrImageWriteMemory(name, image, palette, format, dimensions, LevelsToConvert(dimensions, levelLimit),
                              output);
}

void GrImageScale(uint8_t *const *destination, const uint32_t *destinationPalette, const GrImageScaleArgs &args) {
    ASSERTMSG(args.destinationFormat < kImgFmtCount && args.sourceFormat < kImgFmtCount, "GrImage: format");
    ASSERTMSG(args.destinationSize.width && args.destinationSize.height, "GrImage: destination side of 0");
    ASSERTMSG(args.sourceSize.width && args.sourceSize.height, "GrImage: source side of 0");
    ImgImage srcTemp = nullptr, dstTemp = nullptr;
    const uint8_t *src = args.source[0];
    if (args.sourceFormat != kImgFmtArgb8888) {
        srcTemp = ImgCreate(kImgFmtArgb8888, args.sourceSize, 1, nullptr);
        GrImageBlt(srcTemp, nullptr, kImgFmtArgb8888, args.source, args.sourcePalette, args.sourceFormat,
                   args.sourceSize, 1, 0);
        src = srcTemp[0];
    }
    uint8_t *dst = destination[0];
    if (args.destinationFormat != kImgFmtArgb8888) {
        dstTemp = ImgCreate(kImgFmtArgb8888, args.destinationSize, 1, nullptr);
        dst = dstTemp[0];
    }
    ImgScale(dst, args.destinationSize, src, args.sourceSize, args.sharpness);
    if (dstTemp)
        GrImageBlt(destination, destinationPalette, args.destinationFormat, dstTemp, nullptr, kImgFmtArgb8888,
                   args.destinationSize, 1, 0);
    ImgDestroy(srcTemp);
    ImgDestroy(dstTemp);
}

// ---------------------------------------------------------------------------
// Expansion of fetched compact textures.
// ---------------------------------------------------------------------------
namespace {

void ScaleLevel(uint8_t *const *destination, ImgFormat destinationFormat, ImgSize destinationSize,
                const uint8_t *const *source, ImgFormat sourceFormat, ImgSize sourceSize, float sharpness) {
    GrImageScale(destination, nullptr,
                 {destinationFormat, destinationSize, source, nullptr, sourceFormat, sourceSize, sharpness});
}

constexpr ImgGrServices kServices = {
    GrImageReadMemory, GrImageCreate, GrImageBlt, ScaleLevel, GrImageWriteBuffer, GrImageDestroy,
};

}  // namespace

int GrImageExpandQtex(uint32_t size, const void *data, CArray<uint8_t> *output, void **pending) {
    if (size < 4 || !data || memcmp(data, "QTEX", 4) != 0)
        return 0;
    ImgSetGrServices(&kServices);
    if (!pending)
        return ImgQtexFromImage(size, data, output, nullptr);
    ImgQtexExpansion *state = static_cast<ImgQtexExpansion *>(*pending);
    const int result = ImgQtexFromImage(size, data, output, &state);
    *pending = state;
    return result;
}
