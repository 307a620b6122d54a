// Graphics core: the public face.
//
// A graphics device is the core's side of one rendering window. It chooses
// and starts a back end, keeps the parameters of three display-mode sets,
// collects command records (GrDdi.h) in three buffers, sends them to the
// back end and tracks scenes and frames. Every HGrDevice argument may be null
// for the current device (the first one created unless GrDeviceSetCurrent
// chose another); a missing device is a failed assertion, after which the
// operation does nothing and answers 0 or null.
//
// Thread rules: the rendering thread only; nothing is locked and sends do
// not nest.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDdi.h"
#include "Img/ImgApi.h"
#include "Engine/Gr/GrTrans.h"  // transforms, views, bounds, visible ground cells
#include "Engine/Gr/GrGeo.h"    // vertex formats, geosets, dynasets, geoset queries
#include "Engine/Gr/GrLight.h"  // lights and light zones
#include "Engine/Gr/GrModel.h"  // render models and the render list
#include "Engine/Gr/GrBuild.h"  // built-in geometry and colour materials
#include "Engine/Gr/GrMat.h"    // materials, material files and programs
#include "Engine/Gr/GrFont.h"   // fonts, text measuring, texture sheets, text models

VD_DECLARE_HANDLE(HGrDevice);
VD_DECLARE_HANDLE(HGrPerfGraph);
VD_DECLARE_HANDLE(HGrTexture);
VD_DECLARE_HANDLE(HGrMaterial);
VD_DECLARE_HANDLE(HGrTextureCube);

// Display-mode sets (GrDeviceGetMode, GrDeviceSetMode).
enum : uint32_t {
    kGrModeFullScreen = 0,
    kGrModeHidden = 1,  // no visible window: frame captures
    kGrModeWindowed = 2,
    kGrModeNoDevice = 3,  // no set active yet, or no device
    kGrModeSetCount = 3,
};

// Device parameters (GrDeviceParam), 0..25.
enum : uint32_t {
    kGrParamColorDepth = 0,
    kGrParamDialogs = 2,
    kGrParamFrameLimit = 3,
    kGrParamGamma = 4,
    kGrParamMultiSample = 5,
    kGrParamWindowX = 6,
    kGrParamWindowY = 7,
    kGrParamRefresh = 8,
    kGrParamShaderQuality = 9,
    kGrParamWidth = 10,
    kGrParamHeight = 11,
    kGrParamTexFilter = 12,
    kGrParamTextureLod = 13,
    kGrParamFilterSwitch = 14,
    kGrParamVerticalSync = 15,
    kGrParamBorderless = 16,
    kGrParamPciDevice = 17,
    kGrParamPciVendor = 18,
    kGrParamCaps = 19,
    kGrParamCompatA = 20,
    kGrParamCompatB = 21,
    kGrParamRefreshRate = 22,  // the desktop mode's refresh rate
    kGrParamVideoMemory = 25,
    kGrParamCount = 26,
};

// GrDeviceChangeMask bits that are not a parameter's.
enum : uint32_t {
    kGrChangeClipPlanes = 0x2,
    kGrChangeFog = 0x40,
    kGrChangeTitle = 0x10000,
    kGrChangeViewport = 0x40000,
    kGrChangeAll = 0xFFF7FFFF,  // every bit but 0x80000
};

// ---------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------
// type: 2, 3, 4 or 0 to choose (GrDdiChooseType); other: a device whose
// display-mode sets and title are copied, or null. Null when the back end
// does not start. REQUIRES: an interactive module context.
// HandleClose ends it with the last handle.
HGrDevice GrDeviceCreate(uint32_t type, uint32_t recordIndex, HGrDevice other);
uint32_t GrDeviceExists();
void GrDeviceSetCurrent(HGrDevice device);
// The current device's id, or 0xFFFFFFFF.
uint32_t GrDeviceGetCurrentId();
// 2, 3 or 4; 5 without a device.
uint32_t GrDeviceGetType(HGrDevice device);
// The first call asks the types 4, 3, 2 for their capabilities and keeps the
// first one that may be used (2 when none may); later calls repeat it.
uint32_t GrDdiChooseType();

// Parameters of the active set (0 when unset) and of a given set; both apply
// pending settings first while no frame has begun.
uint32_t GrDeviceGetParam(HGrDevice device, uint32_t param);
uint32_t GrDeviceGetModeParam(HGrDevice device, uint32_t set, uint32_t param);
// REQUIRES: set <= 2, param <= 25 and not 23 or 24.
void GrDeviceSetModeParam(HGrDevice device, uint32_t set, uint32_t param, uint32_t value);
// The active set (3 without a device or before one is active).
uint32_t GrDeviceGetMode(HGrDevice device);
void GrDeviceSetMode(HGrDevice device, uint32_t set);
uint32_t GrDeviceChangeMask(HGrDevice device);

// 1 when applied or nothing was pending, 0 when the back end refused (the
// mask stays for another try). Refused inside an open scene.
uint32_t GrDeviceApplySettings(HGrDevice device);
// Sends the buffers and closes the scene: 1 when the back end accepted the
// last buffer it was sent (1 when nothing was sent).
uint32_t GrDeviceFlush(HGrDevice device);
void GrDeviceEndFrame(HGrDevice device);
// Ends a frame that drew nothing because nothing it would draw changed: the
// window keeps the frame it shows; the frame's pace and bookkeeping run as
// for a drawn one.
void GrDeviceEndFrameUnchanged(HGrDevice device);
// Marks what a frame may draw as changed (models, textures, geometry).
void GrMarkChanged();
uint32_t GrChangeStamp();
// The same for a change the next frame must show even when it came while a
// frame was drawn or ended (a texture's data arriving, a part left out
// until its textures are ready); GrTakeRedraw answers whether one came
// since it last asked.
void GrMarkRedraw();
uint32_t GrTakeRedraw();
// Moves with GrChangeStamp, with every record the device is sent and with
// every reset of the device: equal stamps at two frames' ends mean the
// second was asked for nothing new.
uint32_t GrDeviceChangeStamp(HGrDevice device);
// Makes the frame-time graph record `ms` for every frame in place of the
// clock's time (0 or less: the clock again), so that a picture of the
// performance overlay does not depend on how fast the host and build draw.
void GrDeviceFixFrameTime(float ms);
void GrDeviceReset(HGrDevice device);
uint32_t GrDeviceGetResetCount(HGrDevice device);
// Debug render modes: 1 the performance overlay; 2..5 draw every part with
// solid-colour debug materials (2 and 3 also force a colour clear).
// REQUIRES: mode <= 5.
void GrDeviceSetDebugMode(HGrDevice device, uint32_t mode);
uint32_t GrDeviceGetDebugMode(HGrDevice device);

// The frame-time filter: a running average that carries its rounding error
// forward; frames of 0.25 s and more pass unchanged plus the carried error.
float GrFrameTimeFilter(float seconds);

// ---------------------------------------------------------------------------
// Device state commands
// ---------------------------------------------------------------------------
// flags: 1 colour, 2 depth, 4 stencil.
void GrDeviceClear(HGrDevice device, uint32_t flags, const uint32_t *color);
void GrDeviceSetFog(HGrDevice device, const uint32_t *color, float start, float end);
void GrDeviceSetHaze(HGrDevice device, float hazeNear, float hazeFar);
// The fog last given to the device (the fog stack's top): colour, start and
// end. REQUIRES: a device (null: the current one).
void GrDeviceGetFog(HGrDevice device, uint32_t *color, float *start, float *end);
// Returns the new depth of the fog stack.
uint32_t GrDeviceFogPush(HGrDevice device);
// REQUIRES: a pushed entry. Sends the restored fog and haze.
void GrDeviceFogPop(HGrDevice device);
// left, top, right, bottom within 0..1.
void GrDeviceSetViewport(HGrDevice device, const float *rectangle);
// planes: count {a, b, c, d}; count 0 switches clip planes off.
void GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const float (*planes)[4]);
void GrDeviceSetShaderConstant(HGrDevice device, uint32_t constantId, const float *value);

// texture: null for the back buffer (then withDepth must be nonzero).
void GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, uint32_t withDepth);
struct GrPoint {
    int32_t x, y;
};
// texture: null for no hardware cursor.
void GrDeviceSetCursor(HGrDevice device, HGrTexture texture, const GrPoint *hotSpot);
// Copies the back buffer into a texture of its size. REQUIRES: no open scene.
void GrDeviceCopyBackBuffer(HGrDevice device, HGrTexture texture);
// Asks the back end to build the textures now.
void GrDevicePreloadTextures(HGrDevice device, uint32_t count, const HGrTexture *textures);
// Asks the back end to build a valid material's programs now (the send's
// result; 0 for an invalid material). REQUIRES: no open scene.
uint32_t GrDevicePrepareMaterial(HGrDevice device, HGrMaterial material);
// Non-zero while the device holds creation records the back end has not been
// sent yet (textures and programs still to build): drawing that needs them
// waits for the next send.
uint32_t GrDeviceHasPendingList(HGrDevice device);
// Reads the back buffer into pixels of a format that is not block
// compressed (callers ask for ARGB 8888).
void GrDeviceReadBack(HGrDevice device, uint32_t format, const DdiReadBackSize *size, void *pixels);
// The conversion the back end calls during a read back.
void GrDeviceReadBackConvert(void *destination, uint32_t destinationFormat, const DdiReadBackSize *destinationSize,
                             const void *source, uint32_t sourceFormat, const DdiReadBackSize *sourceSize,
                             uint32_t sourcePitch);

void *GrDeviceGetWindow(HGrDevice device);
void GrDeviceClearWindowFlags(HGrDevice device, uint32_t mask);
void GrDeviceSetTitle(HGrDevice device, const char16_t *title);
// operation 0 off, 1 on, 2 close candidates (a), 3 select (a, b), 4 select
// and set the page start (a, b), 5 cancel, 6 complete the composition.
void GrDeviceSetIme(HGrDevice device, uint32_t operation, uint32_t a, uint32_t b);

// Device-less queries (type 0: the chosen type): 1 when the back end answered
// 0. Outputs are cleared first.
uint32_t GrDeviceGetCaps(uint32_t type, uint32_t recordIndex, uint32_t nameCapacity, char16_t *name,
                         uint32_t *flags, uint32_t *videoMemory);
uint32_t GrDeviceEnumModes(uint32_t type, uint32_t recordIndex, uint32_t modeIndex, uint32_t *width,
                           uint32_t *height, uint32_t *bits, uint32_t *refresh);

// The event binding: the frame system binds the device once; the event
// context releases it when it goes.
void EvtGrSetDevice(HGrDevice device);
void EvtGrReleaseDevice();

// ---------------------------------------------------------------------------
// Performance counters and graphs
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGrPerfCounterCount = 18;
inline constexpr uint32_t kGrPerfFrames = 4;  // the counter of frames
// Statistics of GrPerfGetCounter.
enum : uint32_t {
    kGrPerfAverage = 0,    // per frame over the last second, rounded
    kGrPerfCurrent = 1,    // the frame so far
    kGrPerfLastFrame = 2,
    kGrPerfWindow = 3,     // total over the window
    kGrPerfTotal = 4,      // total since start
};
uint32_t GrPerfGetCounter(uint32_t counter, uint32_t statistic);
// Ends a frame: counts it and takes a sample.
void GrPerfFrameEnd();

inline constexpr uint32_t kGrPerfGraphMaxLabels = 32;
// Null when the title, series names or colours are missing, seriesCount is 0
// or there are more than 32 labels (each a failed assertion).
HGrPerfGraph GrPerfGraphCreate(const char16_t *title, uint32_t seriesCount, const char16_t *const *seriesNames,
                               const uint32_t *colors, const float *range, uint32_t labelCount,
                               const char16_t *const *labels);
// Copies the values and writes DDI_CMD_PERF_HUD_DRAW to the current device.
void GrPerfGraphAddSample(HGrPerfGraph graph, const float *values);
// The diagnostic of a blit that needed more than one converter step (flags:
// 1 blending, 2 preserve alpha, 4 preserve rgb); a debug trace only.
void GrPerfWarnSlowBlit(const char *sourceFile, uint32_t context, const char *function, uint32_t sourceFormat,
                        uint32_t destinationFormat, uint32_t flags);

// ---------------------------------------------------------------------------
// Named shader constants: ids from 0 in order of first registration.
// ---------------------------------------------------------------------------
uint32_t GrMatConstRegister(const char *name, uint32_t registers);
uint32_t GrMatConstGetId(const char *name);
// "" for an id never handed out.
const char *GrMatConstGetName(uint32_t id);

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
// A rectangle of source (its level-0 size sourceSize) into destination at
// position, for min(both chains, levelLimit (0: all)) levels. Nothing happens
// when a check fails (each a failed assertion): a palette for each
// palettized side; every size a power of two; for a block-compressed
// destination, position, sizes and rectangle in multiples of 4.
struct GrImageRectArgs {
    ImgPoint position;
    ImgSize destinationSize;
    const uint8_t *const *source;
    const uint32_t *sourcePalette;
    ImgFormat sourceFormat;
    ImgRect sourceRect;
    ImgSize sourceSize;
    uint32_t levelLimit;
    uint32_t flags;
};
void GrImageBltRect(uint8_t *const *destination, const uint32_t *destinationPalette, ImgFormat destinationFormat,
                    const GrImageRectArgs &args);
// Levels of the chain down to 1x1.
uint32_t GrImageLevelCount(ImgSize dimensions);
// Rebuilds levels first .. levelCount - 1 (0: the full chain), each from the
// level above with ImgScale at the sharpness, through ARGB 8888 for other
// formats. REQUIRES: format 0..22, first >= 1.
struct GrImageMipArgs {
    ImgFormat format;
    ImgSize dimensions;
    uint32_t first;
    uint32_t levelCount;
    float sharpness;
};
void GrImageGenerateMips(uint8_t *const *image, const uint32_t *palette, const GrImageMipArgs &args);
// GrImageReadMemory over a whole file (a missing file reads as no bytes).
int GrImageReadFile(const char16_t *name, ImgImage *image, uint32_t **palette, ImgFormat *format,
                    ImgSize *dimensions, uint32_t *levelCount);
// A DDS cube map: the six faces into one cube image (full chains; levelCount
// receives the levels the file held). Outs are cleared first, each optional.
struct GrImageCubeOut {
    ImgCubeImage *image;
    ImgFormat *format;
    ImgSize *dimensions;
    uint32_t *levelCount;
};
int GrImageReadCubeDds(uint32_t size, const void *data, const GrImageCubeOut &out);
// Encodes with the writer of the name's extension and writes the file whole.
// REQUIRES: a palette for a palettized format.
int GrImageWriteFile(const char16_t *name, const uint8_t *const *image, const uint32_t *palette, ImgFormat format,
                     ImgSize dimensions, uint32_t levelLimit);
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

// ---------------------------------------------------------------------------
// Texture expansion of fetched compact textures ("QTEX").
// ---------------------------------------------------------------------------
// The image library's expansion of a compact texture into its full chain
// (ImgQtexFromImage); pending keeps the state of an expansion done in steps
// (null: all in this call). 0 for data under 4 bytes or not starting with
// "QTEX".
int GrImageExpandQtex(uint32_t size, const void *data, CArray<uint8_t> *output, void **pending);

// ---------------------------------------------------------------------------
// Textures. A handle holds a reference on texture data that several handles
// may share; a reference about to change shared data gets its own copy
// first. Level operations on a texture whose data has not arrived wait in
// queues and run in order once it has, within a per-frame budget of units.
// Misuse (bad arguments, operations on render targets or non-editable
// textures) is a failed assertion. The rendering thread only.
// ---------------------------------------------------------------------------
enum : uint32_t {
    GR_TEX_TAKE_IMAGE = 0x1,       // creation only: the caller's image is handed over
    GR_TEX_KEEP_COPY = 0x2,        // the CPU copy is never dropped
    GR_TEX_CURSOR = 0x4,           // hardware cursor, 32x32
    GR_TEX_LOD_BIAS = 0x8,         // back end: one level fewer dropped by its detail reduction
    GR_TEX_NO_LOD_SKIP = 0x10,     // back end: detail never reduced
    GR_TEX_NO_MIPS = 0x20,         // one level only
    GR_TEX_EDITABLE = 0x40,        // level operations allowed; duplicates copy on write
    GR_TEX_DXT1_ALPHA = 0x80,      // back end: DXT1 data relies on its one-bit alpha
    GR_TEX_LEVEL_COUNT = 0x100,    // the caller's level count instead of the full chain
    GR_TEX_RESIDENT = 0x200,       // back end: raised priority, preloaded
    GR_TEX_RENDER_TARGET = 0x10000,
    GR_TEX_DROP_COPY = 0x20000,    // CPU copy dropped once on the device, reloaded on demand
};
enum : uint32_t {
    GR_TEX_KIND_2D = 0,
    GR_TEX_KIND_CUBE = 2,
};

// REQUIRES: image, format 0..22 not palettized, sides above 3 and powers of
// two, levelCount != 0. With GR_TEX_TAKE_IMAGE the image is handed over.
HGrTexture GrTextureCreate(ImgImage image, ImgFormat format, ImgSize dimensions, uint32_t levelCount,
                           uint32_t flags);
// Editable, without a CPU copy until the first copy into it. REQUIRES: a
// non-zero levelCount only with GR_TEX_LEVEL_COUNT.
HGrTexture GrTextureCreateBlank(ImgFormat format, ImgSize dimensions, uint32_t levelCount, uint32_t flags);
HGrTexture GrTextureCreateTarget(ImgSize dimensions, uint32_t alpha);
HGrTexture GrTextureCreateTargetFormat(ImgSize dimensions, ImgFormat format, uint32_t resident);
void GrTextureResizeTarget(HGrTexture texture, ImgSize dimensions, ImgFormat format);
// Editable: a new reference on the same data; else the same reference.
HGrTexture GrTextureDuplicate(HGrTexture texture);
// The texture data a handle shows: every handle GrTextureDuplicate makes of
// one texture gives the same value (null for none).
const void *GrTextureIdentity(HGrTexture texture);
// A rectangle of source (right and bottom exclusive; {0, 0, -1, -1} is the
// whole source) from its level levelOffset into destination at position.
void GrTextureCopy(HGrTexture destination, ImgPoint position, HGrTexture source, uint32_t bltFlags);
void GrTextureCopyRect(HGrTexture destination, ImgPoint position, HGrTexture source, ImgRect sourceRect,
                       uint32_t levelOffset, uint32_t bltFlags);
void GrTextureAdjustColors(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                           float intensity);
void GrTextureRemoveLevel(HGrTexture texture, uint32_t markChanged);
void GrTextureUnpack(HGrTexture texture, uint32_t mode);
// The alpha (0..255) of a level (clamped to the last) at u, v in 0..1.
uint32_t GrTextureSampleAlpha(HGrTexture texture, const float *uv, uint32_t level);
// The changed rectangles to the devices that built the textures.
void GrTextureFlushRects();
// The index-th replacement of a format a back end cannot use (index 0: the
// format itself); 23 past the last.
ImgFormat GrTextureFallbackFormat(ImgFormat format, uint32_t index);

// REQUIRES: six faces, format 0..22 not palettized, sides above 3 and powers
// of two, levelCount != 0, not GR_TEX_EDITABLE.
HGrTextureCube GrTextureCubeCreate(ImgCubeImage image, ImgFormat format, ImgSize dimensions, uint32_t levelCount,
                                   uint32_t flags);

// Opens by file name (a path or an archive pseudo name) through the name
// cache: one texture per name and mips flag. The texture exists at once; a
// missing or undecodable file gives the 4x4 placeholder. REQUIRES: no
// GR_TEX_TAKE_IMAGE (and, for cubes, no GR_TEX_CURSOR or GR_TEX_EDITABLE).
HGrTexture GrTextureCreateFromFile(const char16_t *name, uint32_t flags);
HGrTextureCube GrTextureCubeCreateFromFile(const char16_t *name, uint32_t flags);

// The per-frame budget of level operations: 60 units, unlimited when off.
void GrTextureSetUpdateBudget(uint32_t enabled);
void GrTextureBudgetReset();
// Runs queued level operations within the budget.
void GrTextureFrameUpdate();
