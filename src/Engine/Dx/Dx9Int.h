// Inside the Direct3D 9 back end: the device object, the back-end-wide state
// and the routines its files share. The Direct3D 9 back end runs beside the
// Direct3D 8 one (type 3 against type 2) and shares its helpers (DxInt.h).
//
// Thread rules: everything here runs on the one render thread that the entry
// records; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrDdi.h"

#include "Engine/Dx/Dx9ResInt.h"
#include "Platform/D3d/PlatD3d9.h"

struct DxPerfHud;

// The entry of type 3 (a DdiEntry) and one record's dispatch; *step gets the
// bytes the record covers (a draw batch's byte count for DDI_CMD_DRAW_BATCH).
struct Dx9Device;
DdiResult Dx9DdiEntry(uint32_t deviceId, uint32_t byteCount, const DdiCommand *records);
DdiResult Dx9DdiDispatch(uint32_t deviceId, Dx9Device *device, const DdiCommand *cmd, uint32_t *step);

// Destroys the texture object of the id (nothing when there is none).
void Dx9TextureRelease(Dx9Device *device, uint32_t textureId);

// A stage object (the material program of one program id). Its destruction
// empties its own entry of the device's table.
class CDx9StageObject {
  public:
    CDx9StageObject(Dx9Device *device, uint32_t id);
    virtual ~CDx9StageObject();
    Dx9Device *device;
    uint32_t id;
};

struct Dx9DeclCache;
struct Dx9Device {
    uint32_t id;
    IDirect3DDevice9 *d3dDevice;  // null: no Direct3D device
    uint32_t lost;
    uint32_t driverError;
    uint32_t inScene;
    DxPerfHud *perfHud;  // null until first shown
    Dx9BufferMgr *buffers;
    CArray<Dx9IndexSetEntry> indexSets{32};   // geoset index data by id (kind 4)
    CArray<Dx9VertexSetEntry> vertexSets{21};  // geoset vertex data by id (kind 5)
    CArray<CDx9StageObject *> stageObjects{32};  // by program id (kind 8)
    CArray<Dx9Texture *> textures{64};           // by texture id (kind 11)
    Dx9DeclCache *declarations;  // by vertex format code, made on first need
    // TEMP until the device record lands
    uint32_t compatFlags, capsFlags, videoMemory, adapter, deviceType, frame, maxBones;
    uint32_t softwareVertexProcessing, inDrawBatch, renderTargetId;
    Dx9BufferBinding binding;
    Dx9TextureState tex;
};
inline uint32_t Dx9DeviceCompatFlags(const Dx9Device *d) { return d->compatFlags; }
inline uint32_t &Dx9DeviceCapsFlags(Dx9Device *d) { return d->capsFlags; }
inline uint32_t Dx9DeviceFrame(const Dx9Device *d) { return d->frame; }
inline uint32_t Dx9DeviceVideoMemory(const Dx9Device *d) { return d->videoMemory; }
inline uint32_t Dx9DeviceAdapter(const Dx9Device *d) { return d->adapter; }
inline uint32_t Dx9DeviceType(const Dx9Device *d) { return d->deviceType; }
inline void Dx9DeviceSetDriverError(Dx9Device *d) { d->driverError = 1; }

struct Dx9Globals {
    uint32_t threadId;
    DdiCallbacks callbacks;  // the copy of the core's table
};
Dx9Globals &Dx9Global();

// The adapter commands, answered without a device record (Dx9Enum.cpp).
DdiResult Dx9EnumGetCaps(const DdiCmdGetCaps *cmd);
DdiResult Dx9EnumModes(const DdiCmdEnumModes *cmd);

// ---------------------------------------------------------------------------
// Adapters (Dx9Enum.cpp, Dx9Compat.cpp)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDx9NameChars = 32;
struct Dx9AdapterInfo {
    uint32_t adapter;
    uint32_t compatFlags;  // DxCompatFlags
    uint32_t deviceType;
    uint32_t capsFlags;    // DxCapFlags
    uint32_t pciDevice;
    uint32_t pciVendor;
    uint32_t maxUserClipPlanes;
    uint32_t vertexShaderConstants;  // 96..256 with vertex shaders, else 0
    uint32_t vertexShaderSlots;      // 128 with vertex shaders, else 0
    uint32_t nonmaskable;            // nonmaskable multisampling used
    const uint32_t *multisampleQualities;  // 5 qualities by level, or null
    uint32_t compatA;  // device parameters 20 and 21
    uint32_t compatB;
    uint32_t pixelShaderVersion;
    uint32_t textureStages;
    char16_t name[kDx9NameChars];
    uint32_t vertexShaderVersion;
    uint32_t videoMemory;  // bytes
};

// Capability flags of Direct3D 9 adapters beyond the shared ones (DxInt.h).
enum : uint32_t {
    kDx9CapsPixelShader14 = 0x10000,
    kDx9CapsPixelShader20 = 0x20000,
};
// Compatibility flags the Direct3D 9 rules add.
enum : uint32_t {
    kDx9CompatForceVs11 = 0x4000000,
    kDx9CompatVram16 = 0x8000000,
    kDx9CompatVram64 = 0x10000000,
};

void Dx9EnumAdapters(IDirect3D9 *d3d);
// DxCapFlags without multisampling: the caps condensed, then the
// compatibility flags' forced vs_1_1 (which sets *vsVersion), 0x800 and
// 0x10000, and 0x400000 beside vertex shaders.
uint32_t Dx9EnumShaderFlags(const D3DCAPS9 &caps, uint32_t deviceType, uint32_t compat, uint32_t *vsVersion);
uint32_t Dx9EnumCopyAdapter(uint32_t index, Dx9AdapterInfo *out);
void Dx9EnumClear();
uint32_t Dx9EnumAdapterCount();
void Dx9CompatFill(Dx9AdapterInfo *info);
// The Windows version index of the rule table (NT 6.1 gives 0).
uint32_t Dx9CompatSystemCode(uint32_t version);
uint32_t Dx9CompatRuleFlags(uint32_t vendorIndex, uint32_t chipClass, uint32_t system, uint64_t driverVersion);
// The two per-chip values (2 and 2 without a row).
void Dx9CompatClassValues(uint32_t chipClass, uint32_t *a, uint32_t *b);

// ---------------------------------------------------------------------------
// Binding (Dx9Bind.cpp)
// ---------------------------------------------------------------------------
uint32_t Dx9BindLoad();
IDirect3D9 *Dx9BindGet();
uint32_t Dx9BindAcquire();
void Dx9BindRelease();
void Dx9BindFree();
// A Direct3D call whose failure the back end does not expect.
void Dx9CheckResult(HRESULT result, const char *file, int line);

// ---------------------------------------------------------------------------
// Vertex format codes (Dx9Fvf.cpp)
// ---------------------------------------------------------------------------
enum : uint32_t {
    kDx9FvfTangent = 0x10000,
    kDx9FvfBinormal = 0x20000,
    kDx9FvfPackedFrame = 0x40000,
    kDx9FvfPrivate = 0x70000,
};
uint32_t Dx9FvfFromFlags(uint32_t grFvf);
// The elements of a code (with the end marker); false for a code the
// table cannot express.
uint32_t Dx9FvfElements(uint32_t code, D3DVERTEXELEMENT9 *out, uint32_t capacity);
// Sets the code on the device: SetFVF, or for codes with private bits the
// declaration from the device's cache (made on a miss; one that cannot be
// made leaves the format as it was).
void Dx9FvfSet(Dx9Device *device, uint32_t code);
void Dx9FvfFreeDeclarations(Dx9Device *device);
