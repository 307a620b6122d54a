// The graphics core's inside: the common base of graphics objects with an
// id, the typed look-ups, the id tables shared with the back ends, and the
// device operations the core's modules use. For the folder only.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrApi.h"

// ---------------------------------------------------------------------------
// Graphics ids
// ---------------------------------------------------------------------------
// Kinds of ids, which are also the object types of the objects that hold them.
enum GrIdKind : uint32_t {
    kGrIdTextureSet = 0,
    kGrIdDevice = 1,
    kGrIdDynamic = 2,
    kGrIdView = 3,
    kGrIdGeosetIndex = 4,
    kGrIdGeosetVertex = 5,
    kGrIdModel = 6,
    kGrIdPerfGraph = 7,
    kGrIdMatImpl = 8,
    kGrIdProgram = 9,
    kGrIdProgramArg = 10,
    kGrIdTexture = 11,
    kGrIdKindCount = 12,
    kGrIdReleased = 12,  // the object type once the id is gone
};
inline constexpr uint32_t kGrNoId = 0xFFFFFFFFu;

// Handle tags of the graphics objects.
inline constexpr HandleAccessKey kGrTagDevice = HandleKey("grdv");
inline constexpr HandleAccessKey kGrTagGeometry = HandleKey("grgm");
inline constexpr HandleAccessKey kGrTagModel = HandleKey("grmd");
inline constexpr HandleAccessKey kGrTagPerfGraph = HandleKey("grpg");
inline constexpr HandleAccessKey kGrTagProgram = HandleKey("grmp");

// The base of every graphics object with an id: construction takes an id of
// its kind, destruction gives it back (telling every device that built
// something for it).
class GrIdObject : public CHandleObject {
public:
    explicit GrIdObject(uint32_t kind);
    ~GrIdObject() override;

    uint32_t id = kGrNoId;
    uint32_t type;  // the kind, kGrIdReleased after the id was given back
};

// REQUIRES: object not null. The most recently freed id of the table, else a new one.
uint32_t GrIdRegister(uint32_t kind, GrIdObject *object);
// Releases the id on every device and frees it. REQUIRES: the object has one.
void GrIdUnregister(GrIdObject *object);
// The object behind an id of a kind (the callback slots' look-up). A bad id,
// an empty entry or an object of another type is a failed assertion.
GrIdObject *GrIdLookup(uint32_t kind, uint32_t id);
// Null for an id outside the table or not in use (no assertion).
GrIdObject *GrIdFind(uint32_t kind, uint32_t id);
// The object behind a graphics handle of an object type 1..11; a null handle
// or another type is a failed assertion (null after it).
GrIdObject *GrIdObjectDeref(uint32_t type, HHandle handle);

// Slot 18: the back end of a device built a resource for an id.
void DdiIdCreated(uint32_t deviceId, uint32_t kind, uint32_t id);
// Every device that built something for the id drops it: DDI_CMD_RELEASE in
// its buffer 0.
void GrIdRelease(uint32_t kind, uint32_t id);
// Marks textures wanted on a device; with count <= 31 only the entries whose
// bit is set in selection. REQUIRES: priority >= 0 (it has no other effect).
void GrIdMarkWanted(uint32_t deviceId, uint32_t count, const uint32_t *textureIds, uint32_t selection,
                    int32_t priority);
// At the start of a send: the wanted set as DDI_CMD_CREATE_TEXTURES in buffer 1.
void GrIdQueueWanted(uint32_t deviceId);
// At the end of a send: every wanted word 0, the set keeps its length.
void GrIdClearWanted(uint32_t deviceId);
// DDI_CMD_TEXTURE_OP for the rectangle to every device that built the texture.
void GrIdUpdateTextureRect(uint32_t textureId, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
// Drops a device's created and wanted sets; the record stays.
void GrIdFreeDevice(uint32_t deviceId);
// Slot 37: 1 when the texture id names a live entry, else 0.
uint32_t DdiTextureIdInUse(uint32_t textureId);

// ---------------------------------------------------------------------------
// The device inside
// ---------------------------------------------------------------------------
struct GrFogEntry {
    uint32_t color;
    float fogStart;
    float fogEnd;
    float hazeFar;
    float hazeNear;
};

class CGrPerfGraph;

class CGrDevice : public GrIdObject {
public:
    CGrDevice();
    ~CGrDevice() override;

    CHandleObject *debugObject = nullptr;
    uint32_t debugMode = 0;
    uint32_t resetFlag = 0;
    CArray<GrFogEntry> fogStack{12};
    uint32_t frameBegun = 0;
    uint32_t sceneOpen = 0;
    uint32_t backEndType = 0xFFFFFFFFu;
    CArray<DdiVec4> shaderConstants{16};
    uint32_t params[kGrModeSetCount][kGrParamCount] = {};
    uint32_t paramSetMasks[kGrModeSetCount] = {};
    uint32_t activeSet = kGrModeNoDevice;
    void *parentWindow = nullptr;
    CArray<uint8_t> buffers[3] = {CArray<uint8_t>{65536}, CArray<uint8_t>{65536}, CArray<uint8_t>{65536}};
    uint32_t sending = 3;  // the buffer being sent, 3 outside a send
    CHandleObject *cursorTexture = nullptr;
    CHandleObject *renderTarget = nullptr;
    uint32_t resetCount = 0;
    char *title = nullptr;
    uint32_t changeMask = kGrChangeAll;
    uint64_t lastFrameEnd = 0;
    CGrPerfGraph *frameGraph = nullptr;
    // Records appended since the device was made: a frame that appended
    // none since the last shown one asked the device for nothing new.
    uint32_t appended = 0;
};

// The device behind a handle (null: the current one); a missing device is a
// failed assertion.
CGrDevice *GrDeviceResolve(HGrDevice device);
// The device of an id (the callback slots' look-up).
CGrDevice *GrDeviceFromId(uint32_t deviceId);
// Appends a record of size bytes to a buffer (0..2) of a device and writes
// its size word; while that buffer is being sent the record goes to the next
// one. The record stays valid until the next append to the device.
DdiCommand *GrDeviceAppendRecord(uint32_t deviceId, uint32_t buffer, uint32_t size);
// The same for the device's own writers: buffer 2, or 0 while 2 is sent,
// with the code written. Inline for the common case of room in the buffer:
// a frame holds thousands of records.
DdiCommand *GrDeviceAppendCurrentSlow(CGrDevice *device, uint32_t code, uint32_t size);
inline DdiCommand *GrDeviceAppendCurrent(CGrDevice *device, uint32_t code, uint32_t size) {
    CArray<uint8_t> &b = device->buffers[device->sending == 2 ? 0 : 2];
    const uint32_t at = b.count;
    if (size > b.capacity - at || size % 8 != 0 || size < sizeof(DdiCommand))
        return GrDeviceAppendCurrentSlow(device, code, size);
    b.count = at + size;
    ++device->appended;
    memset(b.data + at + 8, 0, size - 8);  // padding words read as 0
    auto *record = reinterpret_cast<DdiCommand *>(b.data + at);
    record->size = size;
    record->code = code;
    return record;
}

// The frame begins; a scene opens (pending settings applied first).
void GrDeviceBegin(CGrDevice *device);
// REQUIRES: an open scene. Sends and closes it.
uint32_t GrDeviceEndScene(CGrDevice *device);
uint32_t GrDeviceSendBuffers(CGrDevice *device);
uint32_t GrDeviceApplySettingsOf(CGrDevice *device);
// Parameter 9 of the active set; 3 when unset or no set is active.
uint32_t GrDeviceGetQualityLevel(uint32_t deviceId);
// 1 while the frame has begun, else 0 with the change bit raised.
uint32_t GrDeviceApplyNow(CGrDevice *device, uint32_t changeBit);
// The preferences' hardware probe reads the graphics hardware through this
// (PrefDeviceQuery): the current device's capability word, video memory and
// capability counts when devicePresent and a device exists (1), else the
// chosen back end's capability word and video memory (0).
struct PrefHardwareCaps;
uint32_t GrDeviceReadHardwareCaps(uint32_t devicePresent, PrefHardwareCaps *out);

// Slots 2..9.
void DdiDeviceGetShaderConstants(uint32_t deviceId, uint32_t *count, const DdiVec4 **values);
uint32_t DdiDeviceGetParam(uint32_t deviceId, uint32_t param, uint32_t *value);
uint32_t DdiDeviceGetMode(uint32_t deviceId, uint32_t *set);
void *DdiDeviceGetParentWindow(uint32_t deviceId);
const char *DdiDeviceGetTitle(uint32_t deviceId);
void DdiDeviceSetParam(uint32_t deviceId, uint32_t set, uint32_t param, uint32_t value, uint32_t markChanged);
void DdiDeviceSelectMode(uint32_t deviceId, uint32_t set, uint32_t resetMask);
void DdiDeviceNotifyReset(uint32_t deviceId);
// Slots 24 and 25.
uint32_t DdiShaderConstantRegister(const char *name, uint32_t registers);
const char *DdiShaderConstantGetName(uint32_t constantId);

// ---------------------------------------------------------------------------
// Performance graphs inside
// ---------------------------------------------------------------------------
// A graph made without a handle (the device's frame-time graph holds one
// reference).
CGrPerfGraph *GrPerfGraphMake(const char16_t *title, uint32_t seriesCount, const char16_t *const *seriesNames,
                              const uint32_t *colors, const float *range, uint32_t labelCount,
                              const char16_t *const *labels);
void GrPerfGraphRelease(CGrPerfGraph *graph);
void GrPerfGraphAddSampleTo(CGrPerfGraph *graph, CGrDevice *device, const float *values);
uint32_t GrPerfGraphId(const CGrPerfGraph *graph);
// The core's own counters (those the back end does not add to).
uint32_t GrPerfAddCounter(uint32_t counter, uint32_t amount);
// Slots 20..22.
uint32_t DdiPerfAddCounter(uint32_t counter, uint32_t amount);
void DdiPerfGraphDescribe(uint32_t graphId, const char16_t **title, uint32_t *seriesCount,
                          const char16_t *const **seriesNames, const uint32_t **colors, float *range,
                          uint32_t *labelCount, const char16_t *const **labels, uint32_t *tag);
void DdiPerfGraphSetTag(uint32_t graphId, uint32_t tag);

// The debug trace: the texts stay at their call sites; nothing is written.
void GrDebugTrace(const char *file, uint32_t line, const char *text);

// ---------------------------------------------------------------------------
// Images inside
// ---------------------------------------------------------------------------
