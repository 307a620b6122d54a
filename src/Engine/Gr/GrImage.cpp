// Image objects and image files: the graphics core's entry points over the
// image library. The library owns every format, converter and codec, the
// palette handling of readers and the expansion of compact textures; this
// file owns the argument checks and the traces of slow conversions.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrInt.h"

namespace {

bool Paletted(ImgFormat format) {
    return ImgFmtGetFlags(format) & IMG_FMT_PALETTED;
}

// A limit of 0 means the whole chain, and a larger limit is cut to it. For a chain of 9 levels,
// limits 0, 4 and 12 give 9, 4 and 9.
uint32_t LevelsToConvert(ImgSize dimensions, uint32_t limit) {
    const uint32_t n = ImgCalcLevelCount(dimensions);
    return limit && limit < n ? limit : n;
}

}  // namespace

ImgImage GrImageCreate(ImgFormat format, ImgSize dimensions, uint32_t levels, uint32_t **palette) {
    return ImgCreate(format, dimensions, levels, palette);
}

void GrImageDestroy(ImgImage image) {
    ImgDestroy(image);
}

// Converts between formats without scaling: one size serves both images, and level i of the source
// becomes level i of the destination.
void GrImageBlt(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                const uint8_t *const *source, const uint32_t *sourcePalette, ImgFormat sourceFormat,
                ImgSize dimensions, uint32_t levelLimit, uint32_t flags) {
    ASSERTMSG(!Paletted(destinationFormat) || destinationPalette, "GrImage: palettized destination without palette");
    ASSERTMSG(!Paletted(sourceFormat) || sourcePalette, "GrImage: palettized source without palette");
    const uint32_t levels = LevelsToConvert(dimensions, levelLimit);
    // The result 2 marks the slow conversion path. The pixels are already written by then, so the
    // warning is a trace and changes nothing in the outcome.
    if (ImgBltConvertLevels(destination, destinationPalette, destinationFormat, source, sourcePalette, sourceFormat,
                            dimensions, levels, flags) == 2)
        GrPerfWarnSlowBlit("GrImage.cpp", 0, "GrImageBlt()", sourceFormat, destinationFormat, flags);
}

// Probes into locals, so each output the caller leaves null is simply skipped while the library
// still gets valid pointers.
const ImgFileReader *GrImageProbeReader(const void *data, uint32_t size, const GrImageProbeOut &out) {
    ImgFormat format = kImgFmtNone;
    ImgSize dimensions{0, 0};
    uint32_t levels = 0;
    const ImgFileReader *reader =
        ImgFileFindReader(static_cast<const uint8_t *>(data), size, &format, &dimensions, &levels);
    // A failed probe may stop after some values were filled in; resetting them gives callers the
    // same empty answer for every unrecognised input.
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
    // Starts at 0 so that no warning appears unless the library reports path 2 for this read.
    uint32_t depalettizePath = 0;
    const int ok = ImgFileReadMemory(size, data, image, palette, format, dimensions, levelCount, &depalettizePath);
    // The traced target format is known only if the caller asked for it; otherwise kImgFmtNone
    // stands in.
    if (depalettizePath == 2)
        GrPerfWarnSlowBlit("GrImage.cpp", 0, "Depalettize()", kImgFmtP8, format ? *format : kImgFmtNone, 0);
    return ok;
}

// Passes the level count through unchanged. The rule that 0 means the whole chain belongs to
// GrImageWriteBuffer, which resolves it before calling here.
int GrImageWriteMemory(const char16_t *name, const uint8_t *const *image, const uint32_t *palette,
                       ImgFormat format, ImgSize dimensions, uint32_t levelCount, CArray<uint8_t> *output) {
    return ImgFileWriteMemory(name, image, palette, format, dimensions, levelCount, output);
}

int GrImageWriteBuffer(CArray<uint8_t> *output, const char16_t *name, const uint8_t *const *image,
                       const uint32_t *palette, ImgFormat format, ImgSize dimensions, uint32_t levelLimit) {
    ASSERTMSG(output != nullptr, "GrImage: no output");
    ASSERTMSG(!Paletted(format) || palette, "GrImage: palettized image without palette");
    return GrImageWriteMemory(name, image, palette, format, dimensions, LevelsToConvert(dimensions, levelLimit),
                              output);
}

namespace {

// Clearing the lowest set bit leaves nothing exactly when one bit was set: 8 & 7 is 0, but 12 & 11
// is 8. Zero would pass that test too, so it is refused first.
bool PowerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}

bool Multiple4(uint32_t v) {
    return !(v & 3);
}

// The checks of a rectangle blit; each failure is a failed assertion and the
// blit does nothing.
bool RectArgsValid(const uint32_t *destinationPalette, ImgFormat destinationFormat, const GrImageRectArgs &a) {
    // Each check tests, asserts and then returns, so the blit is refused even where a failed
    // assertion does not stop the program.
    if (Paletted(destinationFormat) && !destinationPalette) {
        ASSERTMSG(false, "GrImage: palettized destination without palette");
        return false;
    }
    if (Paletted(a.sourceFormat) && !a.sourcePalette) {
        ASSERTMSG(false, "GrImage: palettized source without palette");
        return false;
    }
    // The rectangle is half-open: right and bottom lie one past the last texel. In a source 64
    // wide, left 60 with right 64 is accepted and right 65 is not.
    const ImgRect &r = a.sourceRect;
    // Block formats store whole 4x4 blocks, so no edge may cut through one. Together with the
    // power-of-two rule this also refuses sides of 1 and 2: a 2x2 destination fails here.
    if (ImgFmtGetFlags(destinationFormat) & IMG_FMT_BLOCKS) {
        const bool aligned = Multiple4(a.position.x) && Multiple4(a.position.y) &&
                             Multiple4(a.destinationSize.width) && Multiple4(a.destinationSize.height) &&
                             Multiple4(r.left) && Multiple4(r.top) && Multiple4(r.right) && Multiple4(r.bottom) &&
                             Multiple4(a.sourceSize.width) && Multiple4(a.sourceSize.height);
        if (!aligned) {
            ASSERTMSG(false, "GrImage: block-compressed rectangle blit off the 4x4 grid");
            return false;
        }
    }
    if (!PowerOfTwo(a.destinationSize.width) || !PowerOfTwo(a.destinationSize.height) ||
        !PowerOfTwo(a.sourceSize.width) || !PowerOfTwo(a.sourceSize.height)) {
        ASSERTMSG(false, "GrImage: rectangle blit of sizes that are not powers of two");
        return false;
    }
    // The library's own preconditions: a non-empty rectangle inside the
    // source, a position inside the destination.
    if (r.left >= r.right || r.top >= r.bottom || r.right > a.sourceSize.width || r.bottom > a.sourceSize.height ||
        a.position.x >= a.destinationSize.width || a.position.y >= a.destinationSize.height) {
        ASSERTMSG(false, "GrImage: rectangle empty or outside its image");
        return false;
    }
    return true;
}

}  // namespace

void GrImageBltRect(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                    const GrImageRectArgs &a) {
    if (!RectArgsValid(destinationPalette, destinationFormat, a))
        return;
    // The count is the smallest of both chains, the caller's limit if it is not 0, and
    // kImgMaxLevels, since a level must exist on both sides to be copied. With a destination chain
    // of 9 and a source chain of 7, limit 0 gives 7 and limit 3 gives 3.
    uint32_t levels = ImgCalcLevelCount(a.destinationSize);
    const uint32_t sourceLevels = ImgCalcLevelCount(a.sourceSize);
    if (sourceLevels < levels)
        levels = sourceLevels;
    if (a.levelLimit && a.levelLimit < levels)
        levels = a.levelLimit;
    if (levels > kImgMaxLevels)
        levels = kImgMaxLevels;
    // Any value but 2 keeps the warning quiet; the library reports the path it took through this
    // variable.
    uint32_t path = 1;
    ImgBltConvertRect(destination, destinationPalette, destinationFormat, a.position, a.destinationSize, nullptr,
                      a.source, a.sourcePalette, a.sourceFormat, a.sourceRect, a.sourceSize, nullptr, levels, a.flags,
                      &path);
    if (path == 2)
        GrPerfWarnSlowBlit("GrImage.cpp", 0, "GrImageBltRect()", a.sourceFormat, destinationFormat, a.flags);
}

uint32_t GrImageLevelCount(ImgSize dimensions) {
    return ImgCalcLevelCount(dimensions);
}

// Builds each level from the one directly above it, not from level 0. Level first - 1 must
// therefore already hold its pixels, and levels before first are left alone.
void GrImageGenerateMips(uint8_t *const *image, const uint32_t *palette, const GrImageMipArgs &a) {
    // The outer test covers both faults so that the function returns for either; the assertions
    // inside then tell which one it was.
    if (a.format >= kImgFmtCount || a.first == 0) {
        ASSERTMSG(a.format < kImgFmtCount, "GrImage: format");
        ASSERTMSG(a.first != 0, "GrImage: mip generation must keep level 0");
        return;
    }
    const uint32_t chain = ImgCalcLevelCount(a.dimensions);
    const uint32_t count = a.levelCount && a.levelCount < chain ? a.levelCount : chain;
    // The order must be ascending, because each pass reads what the previous one wrote. If first
    // is at or past count, nothing is done.
    for (uint32_t i = a.first; i < count; ++i) {
        // Shifting a short side down would reach 0, so each side stops at 1. For a 16x4 image and
        // level 4, the level above is 2x1 and the new one 1x1.
        const ImgSize above{a.dimensions.width >> (i - 1) ? a.dimensions.width >> (i - 1) : 1,
                            a.dimensions.height >> (i - 1) ? a.dimensions.height >> (i - 1) : 1};
        const ImgSize size{above.width >> 1 ? above.width >> 1 : 1, above.height >> 1 ? above.height >> 1 : 1};
        // GrImageScale reads and writes only entry 0 of the arrays it is given, so offsetting the
        // level array by i and i - 1 selects the two levels.
        GrImageScale(image + i, palette, {a.format, size, image + i - 1, palette, a.format, above, a.sharpness});
    }
}

int GrImageReadFile(const char16_t *name, ImgImage *image, uint32_t **palette, ImgFormat *format,
                    ImgSize *dimensions, uint32_t *levelCount) {
    uint32_t error = 0;
    HFile file = FileOpen(name, kFileRead, &error);
    // A file that cannot be opened is treated as empty input, which leaves the handling of the
    // outputs to the same library path as any other read.
    if (!file)
        return GrImageReadMemory(0, nullptr, image, palette, format, dimensions, levelCount);
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    const int ok = GrImageReadMemory(size, data, image, palette, format, dimensions, levelCount);
    // The buffer is given back through the file it came from, so this has to happen before the
    // handle is closed, and only after decoding is finished.
    if (data)
        FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return ok;
}

int GrImageReadCubeDds(uint32_t size, const void *data, const GrImageCubeOut &out) {
    // The outputs are emptied before anything is examined, so every early return below leaves a
    // null image, no format and zero sizes.
    if (out.image)
        *out.image = nullptr;
    if (out.format)
        *out.format = kImgFmtNone;
    if (out.dimensions)
        *out.dimensions = {0, 0};
    if (out.levelCount)
        *out.levelCount = 0;
    if (!size || !data)
        return 0;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    ImgFormat format;
    ImgSize dimensions;
    uint32_t levels, kind = 0;
    // An ordinary DDS texture probes successfully as well, so the kind is compared too; palettized
    // cubes are refused.
    if (!ImgDdsProbe(bytes, size, &format, &dimensions, &levels, &kind) || kind != kImgDdsKindCube ||
        Paletted(format))
        return 0;
    // Without an image output only the probe runs, which lets a caller learn the format and size
    // without decoding. A cube made here is handed to the caller and not destroyed by this
    // function.
    if (out.image) {
        ImgCubeImage cube = ImgCreateCube(format, dimensions, 0);
        ImgDdsReadCube(bytes, size, format, dimensions, levels, cube);
        *out.image = cube;
    }
    if (out.format)
        *out.format = format;
    if (out.dimensions)
        *out.dimensions = dimensions;
    if (out.levelCount)
        *out.levelCount = levels;
    return 1;
}

int GrImageWriteFile(const char16_t *name, const uint8_t *const *image, const uint32_t *palette, ImgFormat format,
                     ImgSize dimensions, uint32_t levelLimit) {
    // Checked here as well as in GrImageWriteBuffer, because here a missing palette must end in a
    // result of 0 before any encoding.
    if (Paletted(format) && !palette) {
        ASSERTMSG(false, "GrImage: palettized image without palette");
        return 0;
    }
    CArray<uint8_t> buffer;
    // The image is encoded in memory first, so a failed encoding never opens the target file for
    // writing.
    int ok = GrImageWriteBuffer(&buffer, name, image, palette, format, dimensions, levelLimit);
    if (ok) {
        uint32_t error = 0;
        HFile file = FileOpen(name, kFileWrite, &error);
        // A failed open and a failed write both turn the result into 0; the handle is closed and
        // the buffer destroyed on these paths too.
        ok = file && FileWrite(file, buffer.data, buffer.count) ? 1 : 0;
        if (file)
            HandleClose(HandleOf(file));
    }
    ArrayDestroy(&buffer);
    return ok;
}

// Scales a single level. The scaler works on ARGB8888 pixels, so any other format goes through a
// temporary image on its side; when both sides are ARGB8888 the pixels go straight from source to
// destination.
void GrImageScale(uint8_t *const *destination, const uint32_t *destinationPalette, const GrImageScaleArgs &args) {
    ASSERTMSG(args.destinationFormat < kImgFmtCount && args.sourceFormat < kImgFmtCount, "GrImage: format");
    ASSERTMSG(args.destinationSize.width && args.destinationSize.height, "GrImage: destination side of 0");
    ASSERTMSG(args.sourceSize.width && args.sourceSize.height, "GrImage: source side of 0");
    ImgImage srcTemp = nullptr, dstTemp = nullptr;
    const uint8_t *src = args.source[0];
    // The source is decoded at its own size, because GrImageBlt cannot change sizes; the scaling
    // follows on the decoded copy.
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
    // The scaled pixels exist only in the temporary until this conversion, so it must come before
    // the temporaries are destroyed.
    if (dstTemp)
        GrImageBlt(destination, destinationPalette, args.destinationFormat, dstTemp, nullptr, kImgFmtArgb8888,
                   args.destinationSize, 1, 0);
    ImgDestroy(srcTemp);
    ImgDestroy(dstTemp);
}

// ---------------------------------------------------------------------------
// Expansion of fetched compact textures.
// ---------------------------------------------------------------------------
int GrImageExpandQtex(uint32_t size, const void *data, CArray<uint8_t> *output, void **pending) {
    // The size is tested first so that memcmp never reads past a buffer shorter than the four-byte
    // mark. This return leaves the caller's pending state untouched.
    if (size < 4 || !data || memcmp(data, "QTEX", 4) != 0)
        return 0;
    if (!pending)
        return ImgQtexFromImage(size, data, output, nullptr);
    // The caller's slot carries the expansion state from one call to the next. It is read before
    // the library runs, so it must be initialised before the first call, and it is written back
    // whatever the result.
    ImgQtexExpansion *state = static_cast<ImgQtexExpansion *>(*pending);
    const int result = ImgQtexFromImage(size, data, output, &state);
    *pending = state;
    return result;
}
