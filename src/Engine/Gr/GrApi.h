// Graphics core: the device that the rest of the program asks about.
//
// Only the device queries exist so far; the device itself, its window and
// the back ends come with the graphics module. Until one is created there
// is no current device and every query gives its "no device" answer.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Img/ImgApi.h"

struct GrDevice;

// Display-mode indexes of GrDeviceGetMode.
enum : uint32_t {
    kGrModeFullScreen = 0,
    kGrModeWindowed = 2,
    kGrModeNoDevice = 3,
};

// Device queries (GrDeviceGetParam) used so far.
enum : uint32_t {
    kGrParamCaps = 19,
    kGrParamCount20 = 20,
    kGrParamCount21 = 21,
    kGrParamRefreshRate = 22,
    kGrParamVideoMemory = 25,
};
inline constexpr uint32_t kGrParamCount = 32;

// Nonzero when a current device exists.
uint32_t GrDeviceExists();
// The active display mode of device (null: the current one); 3 when there
// is no device.
uint32_t GrDeviceGetMode(const GrDevice *device);
// The value of a device query in the active display mode; 0 when unset or
// when there is no device.
uint32_t GrDeviceGetParam(const GrDevice *device, uint32_t query);

// ---------------------------------------------------------------------------
// Image objects and image files: thin entry points with argument checks over
// the image library, which owns formats, images, converters, the scaler and
// every codec. Format 23 (kImgFmtNone) means none. Failed preconditions are
// assertions and the entry does nothing (0 where it has a result); decode and
// encode failures return 0 quietly. Any thread; one user per image.
// ---------------------------------------------------------------------------
template <typename T>
struct CArray;

// ImgCreate: levels 0, or more than the size's chain, give the full chain;
// *palette receives the palette of a P 8 image, else null.
ImgImage GrImageCreate(ImgFormat format, ImgSize dimensions, uint32_t levels, uint32_t **palette);
void GrImageDestroy(ImgImage image);
// Converts min(level count of dimensions, levelLimit) levels (0: all) with
// ImgBltConvert. REQUIRES: a palette for each palettized side.
void GrImageBlt(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                const uint8_t *const *source, const uint32_t *sourcePalette, ImgFormat sourceFormat,
                ImgSize dimensions, uint32_t levelLimit, uint32_t flags);
// Decodes a file's bytes with the first reader that accepts them into a new
// full-chain image; *levelCount receives the levels the file held. Outs are
// cleared first and each is optional. A P 8 result without a palette out
// comes back as ARGB 8888 when any palette entry is not opaque, else as
// RGB 888. REQUIRES: no palette out without the image out.
int GrImageReadMemory(uint32_t size, const void *data, ImgImage *image, uint32_t **palette, ImgFormat *format,
                      ImgSize *dimensions, uint32_t *levelCount);
// The first reader that accepts the bytes, or null; the outs are optional.
struct GrImageProbeOut {
    ImgFormat *format;
    ImgSize *dimensions;
    uint32_t *levelCount;
};
const ImgFileReader *GrImageProbeReader(const void *data, uint32_t size, const GrImageProbeOut &out);
// Encodes with the writer of the name's extension (a bare extension serves).
int GrImageWriteMemory(const char16_t *name, const uint8_t *const *image, const uint32_t *palette,
                       ImgFormat format, ImgSize dimensions, uint32_t levelCount, CArray<uint8_t> *output);
// The same with the levels limited to the dimensions' chain (levelLimit 0:
// all). REQUIRES: an output; a palette for a palettized format.
int GrImageWriteBuffer(CArray<uint8_t> *output, const char16_t *name, const uint8_t *const *image,
                       const uint32_t *palette, ImgFormat format, ImgSize dimensions, uint32_t levelLimit);
// Resamples level 0 with ImgScale; sides not in ARGB 8888 go through
// temporary ARGB 8888 images. REQUIRES: formats 0..22, no side of 0.
struct GrImageScaleArgs {
    ImgFormat destinationFormat;
    ImgSize destinationSize;
    const uint8_t *const *source;
    const uint32_t *sourcePalette;
    ImgFormat sourceFormat;
    ImgSize sourceSize;
    float sharpness;
};
void GrImageScale(uint8_t *const *destination, const uint32_t *destinationPalette, const GrImageScaleArgs &args);

// The debug trace of a conversion that needed two converters; the trace
// writes nothing in this build.
void GrPerfWarnSlowBlit(const char *sourceFile, const char *context, const char *function, ImgFormat source,
                        ImgFormat destination, uint32_t flags);
// The text GrPerfWarnSlowBlit hands to the trace (bytes written, without the
// terminator).
uint32_t GrPerfFormatSlowBlit(char *buffer, uint32_t chars, const char *function, ImgFormat source,
                              ImgFormat destination, uint32_t flags);

// ---------------------------------------------------------------------------
// Texture expansion of fetched compact textures ("QTEX").
// ---------------------------------------------------------------------------
// The image library's expansion of a compact texture into its full chain
// (ImgQtexFromImage); pending keeps the state of an expansion done in steps
// (null: all in this call). 0 for data under 4 bytes or not starting with
// "QTEX".
int GrImageExpandQtex(uint32_t size, const void *data, CArray<uint8_t> *output, void **pending);
