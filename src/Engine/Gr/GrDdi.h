// The device command interface: the one contract between the graphics core
// and its back ends.
//
// The core never calls a rendering library. It writes command records into
// the three buffers of a device and hands whole buffers to the entry of the
// device's back end; while the back end walks them it calls the core back
// through the 44 slots of DdiCallbacks to turn graphics ids into data.
//
// Records are in-memory only. Each starts with {u32 size including the
// header, u32 code}; a pointer field sits at the next 8-byte boundary after
// the field before it, and every record size is a multiple of 8, so records
// lie back to back and stay 8-aligned. The layouts below are checked at
// compile time; docs/GrCommands.md describes them.
//
// Thread rules: the rendering thread only (the back ends assert it); a back
// end calls the slots only while it processes a send.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Codes. 19 and 31 have no record; 22..25 exist only inside a draw batch.
// ---------------------------------------------------------------------------
enum : uint32_t {
    DDI_CMD_CLEAR = 0,
    DDI_CMD_CLIP_PLANES = 1,
    DDI_CMD_DESTROY_WINDOW = 2,
    DDI_CMD_COPY = 3,
    DDI_CMD_CURSOR = 4,
    DDI_CMD_DESTROY = 5,
    DDI_CMD_WINDOW_FLAGS = 6,
    DDI_CMD_GET_DEVICE_NAME = 7,
    DDI_CMD_GET_WINDOW = 8,
    DDI_CMD_FOG = 9,
    DDI_CMD_HAZE = 10,
    DDI_CMD_IME = 11,
    DDI_CMD_INIT = 12,
    DDI_CMD_RESET = 13,
    DDI_CMD_PERF_HUD = 14,
    DDI_CMD_END_FRAME = 15,
    DDI_CMD_READ_BACK = 16,
    DDI_CMD_APPLY_SETTINGS = 17,
    DDI_CMD_SET_RENDER_TARGET = 18,
    DDI_CMD_VIEWPORT = 20,
    DDI_CMD_DRAW_BATCH = 21,
    DDI_CMD_DRAW_TEXTURE_SET = 22,
    DDI_CMD_DRAW_DYNASET = 23,
    DDI_CMD_DRAW_GEOSET = 24,
    DDI_CMD_DRAW_MATERIAL = 25,
    DDI_CMD_GET_CAPS = 26,
    DDI_CMD_ENUM_MODES = 27,
    DDI_CMD_RELEASE = 28,
    DDI_CMD_SET_LIGHT = 29,
    DDI_CMD_PERF_HUD_DRAW = 30,
    DDI_CMD_PREPARE_PROGRAM = 32,
    DDI_CMD_CREATE_TEXTURES = 33,
    DDI_CMD_TEXTURE_OP = 34,
    kDdiCmdCodeCount = 35,
};

// Nonzero for a code a record may carry at the top level of a buffer.
constexpr uint32_t DdiIsTopLevelCode(uint32_t code) {
    return code < kDdiCmdCodeCount && code != 19 && code != 31 && (code < 22 || code > 25);
}

// "No texture": the back buffer as render target, no hardware cursor.
inline constexpr uint32_t kDdiNoTexture = 0xFFFFFFFFu;

// Results of an entry (DdiResult).
using DdiResult = uint32_t;
enum : DdiResult {
    kDdiOk = 0,
    kDdiNotApplied = 1,
    kDdiDeviceLost = 2,       // the entries report it as 0 and keep the state
    kDdiDriverError = 3,      // likewise
    kDdiNoDevice = 4,
    kDdiNoLibrary = 5,        // no rendering library or no window
    kDdiEndOfList = 6,        // mode index past the last mode
    kDdiUnavailable = 7,      // not supported, sizes differ, the null entry
    kDdiOutOfVideoMemory = 8,
    kDdiFailed = 9,
};

// Back-end types.
enum : uint32_t {
    kDdiTypeChoose = 0,  // GrDeviceCreate: let the capability query choose
    kDdiTypeDx8 = 2,
    kDdiTypeDx9 = 3,
    kDdiTypeNull = 4,    // answers 7 to everything, so it is never chosen
    kDdiTypeNone = 5,    // GrDeviceGetType without a device
};

// Capability flags the type choice reads.
inline constexpr uint32_t kDdiCapsRefused = 0x40000;     // the type must not be used
inline constexpr uint32_t kDdiCapsDx9Wanted = 0x800000;  // the Direct3D 9 back end may be used

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
struct DdiCommand {
    uint32_t size;  // the whole record, header included
    uint32_t code;
};

struct DdiVec4 {
    float v[4];
};

struct DdiCmdClear {  // 0
    DdiCommand header;
    uint32_t flags;   // 1 colour, 2 depth, 4 stencil
    uint32_t color;   // ARGB
};
struct DdiCmdClipPlanes {  // 1; followed by count planes {a, b, c, d}
    DdiCommand header;
    uint32_t applyNow;
    uint32_t count;
};  // the planes follow at +16 (DdiClipPlanesOf)
struct DdiCmdCopy {  // 3: copy the back buffer into a texture of its size
    DdiCommand header;
    uint32_t textureId;
    uint32_t pad;
};
struct DdiCmdCursor {  // 4
    DdiCommand header;
    uint32_t textureId;  // kDdiNoTexture: no hardware cursor
    int32_t hotX;
    int32_t hotY;
    uint32_t pad;
};
struct DdiCmdWindowFlags {  // 6
    DdiCommand header;
    uint32_t clearMask;
    uint32_t pad;
};
struct DdiCmdGetDeviceName {  // 7 (no writer in the core)
    DdiCommand header;
    uint32_t *flagOut;
    uint32_t capacity;  // characters
    uint32_t pad;
    char16_t *name;
};
struct DdiCmdGetWindow {  // 8
    DdiCommand header;
    void **window;  // receives the game window
};
struct DdiCmdFog {  // 9
    DdiCommand header;
    uint32_t color;
    float start;
    float end;
    uint32_t applyNow;
};
struct DdiCmdHaze {  // 10
    DdiCommand header;
    float hazeNear;
    float hazeFar;
    uint32_t applyNow;
    uint32_t pad;
};
struct DdiCmdIme {  // 11
    DdiCommand header;
    uint32_t operation;  // 0..6
    uint32_t a;
    uint32_t b;
    uint32_t pad;
};
struct DdiCallbacks;
struct DdiCmdInit {  // 12
    DdiCommand header;
    uint32_t recordIndex;  // the adapter
    uint32_t pad;
    const DdiCallbacks *callbacks;
};
struct DdiCmdPerfHud {  // 14
    DdiCommand header;
    uint32_t on;
    uint32_t pad;
};
struct DdiCmdEndFrame {  // 15
    DdiCommand header;
    uint32_t skipPresent;  // the back end reset the device during this frame
    uint32_t unchanged;    // nothing was drawn: the window keeps the frame it shows
};
struct DdiReadBackSize {
    uint32_t width, height;
};
// Called by the back end during the send with the back buffer's pixels (or
// null) to convert them into the command's destination.
using DdiReadBackConvert = void (*)(void *destination, uint32_t destinationFormat,
                                    const DdiReadBackSize *destinationSize, const void *source,
                                    uint32_t sourceFormat, const DdiReadBackSize *sourceSize, uint32_t sourcePitch);
struct DdiCmdReadBack {  // 16
    DdiCommand header;
    DdiReadBackConvert convert;
    uint32_t format;  // destination ImgFormat
    uint32_t width;
    uint32_t height;
    uint32_t pad;
    void *pixels;
};
struct DdiCmdApplySettings {  // 17
    DdiCommand header;
    uint32_t changeMask;
    uint32_t pad;
};
struct DdiCmdSetRenderTarget {  // 18
    DdiCommand header;
    uint32_t textureId;  // kDdiNoTexture: the back buffer
    uint32_t withDepth;
};
struct DdiCmdViewport {  // 20: fractions 0..1 of the target
    DdiCommand header;
    float left, top, right, bottom;
    uint32_t applyNow;
    uint32_t pad;
};
struct DdiCmdDrawBatch {  // 21: header of a batch of sub-records
    DdiCommand header;
    uint32_t ambient;  // always 0 here
    uint32_t byteCount;  // the whole batch, this header included
};
struct DdiCmdDrawTextureSet {  // 22
    DdiCommand header;
    uint32_t textureSetId;
    float nearestDepth;
};
struct DdiShaderConstEntry {  // a part's own constant value
    uint32_t constantId;
    float value[4];
};
struct DdiCmdDraw {  // 23 (dynamic geometry) and 24 (geoset)
    DdiCommand header;
    uint32_t modelId;
    uint32_t partIndex;
    uint32_t geometryId;  // dynamic-geometry id (23) or geoset index-data id (24)
    uint32_t vertexDataId;
    uint32_t viewId;
    uint32_t drawFlags;
    uint32_t color;
    uint32_t group;
    uint32_t lightMask;
    uint32_t pad;
    const DdiShaderConstEntry *constants;  // sorted by constant id
    uint32_t constantCount;
    uint32_t pad2;
};
struct DdiCmdDrawMaterial {  // 25
    DdiCommand header;
    uint32_t implementationId;
    uint32_t implementationFlags;
};
struct DdiCmdGetCaps {  // 26
    DdiCommand header;
    uint32_t recordIndex;
    uint32_t nameCapacity;  // characters
    char16_t *name;         // or null
    uint32_t *flags;        // or null
    uint32_t *videoMemory;  // bytes, or null
};
struct DdiCmdEnumModes {  // 27
    DdiCommand header;
    uint32_t recordIndex;
    uint32_t modeIndex;
    uint32_t *width;
    uint32_t *height;
    uint32_t *bits;
    uint32_t *refresh;
};
struct DdiCmdRelease {  // 28
    DdiCommand header;
    uint32_t kind;
    uint32_t id;
};
struct DdiCmdSetLight {  // 29
    DdiCommand header;
    uint32_t slot;  // 0..31
    uint32_t type;  // 0 directional, 1 point
    float diffuse[3];  // blue, green, red
    float ambient[3];  // blue, green, red
    float vector[3];   // direction (unit) or position
    float rangeStart;
    float rangeEnd;
    uint32_t pad;
};
struct DdiCmdPerfHudDraw {  // 30
    DdiCommand header;
    uint32_t graphId;
    uint32_t pad;
    const float *values;  // the graph's current values, read during the send
};
struct DdiCmdPrepareProgram {  // 32
    DdiCommand header;
    uint32_t implementationId;
    uint32_t pad;
};
struct DdiCmdCreateTextures {  // 33: bit k of word w wants texture id 32w + k
    DdiCommand header;
    uint32_t wordCount;
};  // the words follow at +12 (DdiCreateTexturesWords)
struct DdiCmdTextureOp {  // 34: a changed rectangle of level 0, right and bottom exclusive
    DdiCommand header;
    uint32_t textureId;
    uint32_t left, top, right, bottom;
    uint32_t pad;
};

inline DdiVec4 *DdiClipPlanesOf(DdiCmdClipPlanes *record) {
    return reinterpret_cast<DdiVec4 *>(record + 1);
}
inline const DdiVec4 *DdiClipPlanesOf(const DdiCmdClipPlanes *record) {
    return reinterpret_cast<const DdiVec4 *>(record + 1);
}
inline uint32_t *DdiCreateTexturesWords(DdiCmdCreateTextures *record) {
    return reinterpret_cast<uint32_t *>(record + 1);
}
inline const uint32_t *DdiCreateTexturesWords(const DdiCmdCreateTextures *record) {
    return reinterpret_cast<const uint32_t *>(record + 1);
}

// The size of a record with its variable part, rounded up to whole 8 bytes.
constexpr uint32_t DdiRecordSize(uint32_t bytes) {
    return (bytes + 7u) & ~7u;
}
constexpr uint32_t DdiClipPlanesSize(uint32_t count) {
    return DdiRecordSize(uint32_t(sizeof(DdiCmdClipPlanes)) + 16u * count);
}
constexpr uint32_t DdiCreateTexturesSize(uint32_t words) {
    return DdiRecordSize(uint32_t(sizeof(DdiCmdCreateTextures)) + 4u * words);
}
// What a batch's byte count covers: its header, each material and texture
// set record, and each draw record.
constexpr uint32_t DdiDrawBatchSize(uint32_t materialAndSetRecords, uint32_t draws) {
    return uint32_t(sizeof(DdiCmdDrawBatch)) + uint32_t(sizeof(DdiCmdDrawMaterial)) * materialAndSetRecords +
           uint32_t(sizeof(DdiCmdDraw)) * draws;
}

#define VD_DDI_LAYOUT(type, bytes) \
    static_assert(sizeof(type) == (bytes) && alignof(type) <= 8 && (bytes) % 8 == 0, #type " layout")
VD_DDI_LAYOUT(DdiCommand, 8);
VD_DDI_LAYOUT(DdiCmdClear, 16);
VD_DDI_LAYOUT(DdiCmdClipPlanes, 16);
VD_DDI_LAYOUT(DdiCmdCopy, 16);
VD_DDI_LAYOUT(DdiCmdCursor, 24);
VD_DDI_LAYOUT(DdiCmdWindowFlags, 16);
VD_DDI_LAYOUT(DdiCmdGetDeviceName, 32);
VD_DDI_LAYOUT(DdiCmdGetWindow, 16);
VD_DDI_LAYOUT(DdiCmdFog, 24);
VD_DDI_LAYOUT(DdiCmdHaze, 24);
VD_DDI_LAYOUT(DdiCmdIme, 24);
VD_DDI_LAYOUT(DdiCmdInit, 24);
VD_DDI_LAYOUT(DdiCmdPerfHud, 16);
VD_DDI_LAYOUT(DdiCmdEndFrame, 16);
VD_DDI_LAYOUT(DdiCmdReadBack, 40);
VD_DDI_LAYOUT(DdiCmdApplySettings, 16);
VD_DDI_LAYOUT(DdiCmdSetRenderTarget, 16);
VD_DDI_LAYOUT(DdiCmdViewport, 32);
VD_DDI_LAYOUT(DdiCmdDrawBatch, 16);
VD_DDI_LAYOUT(DdiCmdDrawTextureSet, 16);
VD_DDI_LAYOUT(DdiCmdDraw, 64);
VD_DDI_LAYOUT(DdiCmdDrawMaterial, 16);
VD_DDI_LAYOUT(DdiCmdGetCaps, 40);
VD_DDI_LAYOUT(DdiCmdEnumModes, 48);
VD_DDI_LAYOUT(DdiCmdRelease, 16);
VD_DDI_LAYOUT(DdiCmdSetLight, 64);
VD_DDI_LAYOUT(DdiCmdPerfHudDraw, 24);
VD_DDI_LAYOUT(DdiCmdPrepareProgram, 16);
static_assert(sizeof(DdiCmdCreateTextures) == 12, "the words follow the count");
VD_DDI_LAYOUT(DdiCmdTextureOp, 32);
#undef VD_DDI_LAYOUT
static_assert(offsetof(DdiCmdGetDeviceName, name) == 24);
static_assert(offsetof(DdiCmdInit, callbacks) == 16);
static_assert(offsetof(DdiCmdReadBack, format) == 16 && offsetof(DdiCmdReadBack, pixels) == 32);
static_assert(offsetof(DdiCmdViewport, applyNow) == 24);
static_assert(offsetof(DdiCmdDrawBatch, byteCount) == 12);
static_assert(offsetof(DdiCmdDraw, lightMask) == 40 && offsetof(DdiCmdDraw, constants) == 48 &&
              offsetof(DdiCmdDraw, constantCount) == 56);
static_assert(offsetof(DdiCmdGetCaps, name) == 16 && offsetof(DdiCmdGetCaps, flags) == 24 &&
              offsetof(DdiCmdGetCaps, videoMemory) == 32);
static_assert(offsetof(DdiCmdEnumModes, width) == 16 && offsetof(DdiCmdEnumModes, refresh) == 40);
static_assert(offsetof(DdiCmdSetLight, rangeEnd) == 56);
static_assert(offsetof(DdiCmdPerfHudDraw, values) == 16);
static_assert(offsetof(DdiCmdTextureOp, bottom) == 24);
static_assert(DdiCreateTexturesSize(0) == 16 && DdiCreateTexturesSize(1) == 16 && DdiCreateTexturesSize(2) == 24);

// ---------------------------------------------------------------------------
// The entry of a back end: (device id, byte count, first record) -> result of
// the last record that gives one. Byte count 0 answers 0 at once. Device id 0
// carries the device-less queries (26, 27).
// ---------------------------------------------------------------------------
using DdiEntry = DdiResult (*)(uint32_t deviceId, uint32_t byteCount, const DdiCommand *records);

// The placeholder of type 4: 7 for every call.
DdiResult DdiNullEntry(uint32_t deviceId, uint32_t byteCount, const DdiCommand *records);

// The back ends live above the core: each registers its entry by type (2 or
// 3) in the program's start-up call. A type with no entry answers as the
// null entry does, so it is never chosen. Returns the entry it replaced.
DdiEntry GrDdiRegisterEntry(uint32_t type, DdiEntry entry);
// The entry of a type 2..4; any other type is a failed assertion.
DdiEntry GrDdiGetEntry(uint32_t type);

// ---------------------------------------------------------------------------
// The callback table handed over by DDI_CMD_INIT. Every slot that takes an id
// resolves it in the id table of its kind; a bad id is a failed assertion,
// except in slots 21 and 37, which answer empty. The slots of modules that
// are not built yet are null until their module fills them.
// ---------------------------------------------------------------------------
struct DdiTextureLevel {  // slot 31's destination description
    uint32_t format;
    uint32_t pitch;
    uint32_t level;
};
struct DdiCubeLevel {  // slot 33's destination description
    void *destination;
    uint32_t format;
    uint32_t pitch;
    uint32_t level;
};

struct GrTransform;

// Slots 38..43 hand out addresses of scratch arrays that stay valid until
// the next call of the same slot.
struct DdiCallbacks {
    void (*getTextureSet)(uint32_t textureSetId, uint32_t *count, const uint32_t **textureIds);  // 0
    void (*empty)();                                                                          // 1
    void (*deviceGetShaderConstants)(uint32_t deviceId, uint32_t *count, const DdiVec4 **values);  // 2
    uint32_t (*deviceGetParam)(uint32_t deviceId, uint32_t param, uint32_t *value);              // 3
    uint32_t (*deviceGetMode)(uint32_t deviceId, uint32_t *set);                                // 4
    void *(*deviceGetParentWindow)(uint32_t deviceId);                                          // 5
    const char *(*deviceGetTitle)(uint32_t deviceId);                                           // 6
    void (*deviceSetParam)(uint32_t deviceId, uint32_t set, uint32_t param, uint32_t value,
                           uint32_t markChanged);                                               // 7
    void (*deviceSelectMode)(uint32_t deviceId, uint32_t set, uint32_t resetMask);              // 8
    void (*deviceNotifyReset)(uint32_t deviceId);                                               // 9
    uint32_t (*dynGetVertexFormat)(uint32_t dynId);                                             // 10
    uint32_t (*dynGetIndexCount)(uint32_t dynId);                                               // 11
    uint32_t (*dynGetVertexCount)(uint32_t dynId);                                              // 12
    void (*dynOutput)(uint32_t vertexCount, void *vertices, uint32_t format, uint32_t indexCount,
                      uint16_t *indices, uint32_t dynId, uint32_t viewId, const float *matrices,
                      uint32_t *transformed, uint32_t drawFlags);                               // 13
    void (*fvfComputePlaneDistances)(float *out, const void *vertices, uint32_t format, uint32_t count,
                                     const DdiVec4 *planes);                                    // 14
    void (*fvfConvertVertices)(void *destination, uint32_t destinationFormat, const void *source,
                               uint32_t sourceFormat, uint32_t count, const float *matrices);  // 15
    void (*geosetIndexData)(uint32_t id, uint32_t *indexCount, const uint16_t **indices,
                            uint32_t *vertexCount);                                             // 16
    void (*geosetVertexData)(uint32_t id, uint32_t *vertexCount, const void **vertices,
                             uint32_t *format);                                                 // 17
    void (*idCreated)(uint32_t deviceId, uint32_t kind, uint32_t id);                           // 18
    uint32_t (*modelGetUserValue)(uint32_t modelId);                                            // 19
    uint32_t (*perfAddCounter)(uint32_t counter, uint32_t amount);                              // 20
    void (*perfGraphDescribe)(uint32_t graphId, const char16_t **title, uint32_t *seriesCount,
                              const char16_t *const **seriesNames, const uint32_t **colors, float *range,
                              uint32_t *labelCount, const char16_t *const **labels, uint32_t *tag);  // 21
    void (*perfGraphSetTag)(uint32_t graphId, uint32_t tag);                                    // 22
    uint32_t (*getMaterialPass)(uint32_t implementationId, uint32_t pass, uint32_t *capacities, void *stages,
                                uint32_t *flags, uint32_t *lastPass);                           // 23
    uint32_t (*shaderConstantRegister)(const char *name, uint32_t registers);                   // 24
    const char *(*shaderConstantGetName)(uint32_t constantId);                                  // 25
    const void *(*findMaterialChunk)(uint32_t implementationId, uint32_t tag, uint32_t *flags,
                                     uint32_t *transformCount, const uint32_t **transformMap);  // 26
    void (*getMaterialProgram9)(uint32_t programId, uint32_t *size, const uint8_t **data, uint32_t *nameCount,
                                const char *const **names);                                     // 27
    void (*getMaterialProgram10)(uint32_t programId, uint32_t *size, const uint8_t **data, uint32_t *nameCount,
                                 const char *const **names);                                    // 28
    uint32_t (*isMaterialFileBased)(uint32_t implementationId);                                 // 29
    void (*textureDropCopy)(uint32_t textureId);                                                // 30
    void (*textureBltLevel)(uint32_t textureId, void *destination, const DdiTextureLevel *level);  // 31
    void (*textureBltRect)(uint32_t textureId, void *destination, uint32_t destinationFormat,
                           const uint32_t *position, const uint32_t *size, uint32_t pitch,
                           const uint32_t *sourceRect, uint32_t levelCount);                    // 32
    void (*textureCubeBlt)(uint32_t textureId, uint32_t face, const DdiCubeLevel *level);       // 33
    void (*textureDescribe)(uint32_t textureId, uint32_t *size, uint32_t *levelCount, uint32_t *flags);  // 34
    uint32_t (*textureGetFormat)(uint32_t textureId, uint32_t alternative, uint32_t *format,
                                 uint32_t *bitsPerPixel);                                       // 35
    uint32_t (*textureGetKind)(uint32_t textureId);                                             // 36
    uint32_t (*textureIdInUse)(uint32_t textureId);                                             // 37
    void (*viewGetMatrices)(uint32_t viewId, float *view, float *projection, float *eye);       // 38
    void (*modelGetDepthRows)(uint32_t viewId, uint32_t modelId, uint32_t part,
                              const float (**rows)[4]);                                         // 39
    void (*modelGetTransforms)(uint32_t modelId, uint32_t part, const GrTransform **first);     // 40
    void (*modelGetMatrices)(uint32_t modelId, uint32_t part, uint32_t *count,
                             const float (**matrices)[16]);                                     // 41
    void (*modelGetBumpMatrices)(uint32_t modelId, uint32_t count, const uint32_t *indices,
                                 const float (**out)[4]);                                       // 42
    void (*modelGetTextureMatrices)(uint32_t modelId, uint32_t count, const uint32_t *indices, const uint32_t *full,
                                    const float (**out)[16]);                                   // 43
};
static_assert(sizeof(DdiCallbacks) == 44 * sizeof(void *), "44 slots");

// The core's table (the address DDI_CMD_INIT carries).
const DdiCallbacks *GrDdiGetCallbacks();
