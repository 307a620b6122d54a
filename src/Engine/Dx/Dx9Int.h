// Inside the Direct3D 9 back end: the device object, the back-end-wide state
// and the routines its files share. The Direct3D 9 back end runs beside the
// Direct3D 8 one (type 3 against type 2) and shares its helpers (DxInt.h).
//
// Thread rules: everything here runs on the one render thread that the entry
// records; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Gr/GrDdi.h"

#include "Engine/Dx/Dx9ResInt.h"
#include "Engine/Dx/Dx9Shad.h"
#include "Engine/Dx/Dx9State.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/PlatWindow.h"

// The entry of type 3 (a DdiEntry) and one record's dispatch; *step gets the
// bytes the record covers (a draw batch's byte count for DDI_CMD_DRAW_BATCH).
struct Dx9Device;
DdiResult Dx9DdiEntry(uint32_t deviceId, uint32_t byteCount, const DdiCommand *records);
DdiResult Dx9DdiDispatch(uint32_t deviceId, Dx9Device *device, const DdiCommand *cmd, uint32_t *step);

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
// Compatibility flags the Direct3D 9 rules add. 0x1, 0x2, 0x8, 0x40 and
// 0x200 mean what they mean to the Direct3D 8 back end (DxInt.h); these sit
// elsewhere or are its own.
enum : uint32_t {
    kDx9CompatNoResetAtEndScene = 0x2000,
    kDx9CompatWindowedD16 = 0x4000,
    kDx9CompatNoWindowed = 0x40000,
    kDx9CompatClearTarget = 0x80000,
    kDx9CompatNoDeviceName = 0x400000,
    kDx9CompatRenderTargetDepth = 0x800000,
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
// Vertex and index buffers (Dx9Buffer.cpp)
// ---------------------------------------------------------------------------
struct Dx9BufferAlloc;  // Dx9ResInt.h
struct Dx9BufferMgr;  // Dx9ResInt.h
// The per-set caches of the device: a geoset's index data with the number of
// vertices it references, and its vertex data with the vertex format code
// and whether the processor skins it.
struct Dx9IndexSetSlot {
    Dx9BufferAlloc *alloc;
    uint32_t vertexCount;
};
struct Dx9VertexSetSlot {
    Dx9BufferAlloc *alloc;
    uint32_t code;
    uint32_t skinned;
};
// An allocation released by the core waits until the frame that may still
// draw from it has ended.
void Dx9BufferDeferFree(Dx9BufferMgr *mgr, Dx9BufferAlloc *alloc);
// The end of a frame: deferred frees, idle buffers, compaction.
void Dx9BufferFrameEnd(Dx9Device *device);
// Every buffer of the device goes (before a reset, at destruction, and when
// a render target finds no video memory).
void Dx9BufferDestroyAll(Dx9Device *device);

// ---------------------------------------------------------------------------
// Textures (Dx9Tex.cpp)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDx9MaxStages = 7;
// The back end's texture object of one texture id.
struct Dx9Texture {
    IDirect3DBaseTexture9 *texture;  // 2D or cube, or none
    IDirect3DTexture9 *sysCopy;      // system memory, to fill or read back
    Dx9Device *device;
    float priority;
    uint32_t managed;
    uint32_t width;
    uint32_t height;
    uint32_t flags;
    uint32_t format;  // ImgFormat, 23 none
    uint32_t bitsPerPixel;
    uint32_t lastUsed;
    uint32_t levels;
    uint32_t lod;
    uint32_t id;
    uint32_t kind;  // 0 2D, 1 volume, 2 cube
    uint32_t size;  // bytes at the current level of detail
    CListLink listLink;
};
Dx9Texture *Dx9TextureCreate(Dx9Device *device, uint32_t textureId);
// DDI_CMD_CREATE_TEXTURES and DDI_CMD_TEXTURE_OP (device not lost).
DdiResult Dx9CreateTextures(Dx9Device *device, const DdiCmdCreateTextures *cmd);
DdiResult Dx9TextureUpdateRect(Dx9Device *device, const DdiCmdTextureOp *cmd);
// Destroys the texture object of the id (nothing when there is none).
void Dx9TextureRelease(Dx9Device *device, uint32_t textureId);
// Binds ids[0..count) (0xFFFFFFFF: none) to the stages; unbinds the rest.
void Dx9TextureBindStages(Dx9Device *device, uint32_t count, const uint32_t *ids, float priority);
void Dx9TextureUnbindAll(Dx9Device *device);
// The top surface of a texture (readback: through its system-memory copy),
// its ImgFormat and size; the result is a DdiResult (3 also marks the
// device's driver error).
DdiResult Dx9TextureGetSurface(Dx9Device *device, uint32_t textureId, uint32_t readback, uint32_t renderTargetOnly,
                               uint32_t *imgFormat, uint32_t size[2], IDirect3DSurface9 **surface);
// 1 with the size, 0 for an unknown id.
uint32_t Dx9TextureGetSize(Dx9Device *device, uint32_t textureId, uint32_t size[2]);
void Dx9TextureSetReduction(Dx9Device *device, uint32_t level);
// The budget pass of a frame with its surface memory.
void Dx9TextureFrameEnd(Dx9Device *device, uint32_t surfaceMemory);
// After every create or reset: the format sets, then the default-pool
// textures made again.
void Dx9TextureProbeFormats(Dx9Device *device);
void Dx9TextureRestore(Dx9Device *device);
// Destroying: every object; otherwise only the default pool's Direct3D
// textures.
void Dx9TextureReleaseAll(Dx9Device *device, uint32_t destroying);

// ---------------------------------------------------------------------------
// The device record
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDx9LightSlots = 32;
inline constexpr uint32_t kDx9PsConstants = 8;
inline constexpr uint32_t kDx9VsConstants = 53;
inline constexpr uint32_t kDx9None = 0xFFFFFFFFu;  // no texture, transform or target

// One device light slot as the core last described it (Dx9SetLight).
struct Dx9Light {
    uint32_t type;  // 0 directional, 1 point
    float vector[3];  // direction or position
    float diffuseColour[4];  // red, green, blue, 0
    float ambientColour[4];
    float rangeFactor;  // 32 / range as sent
    float range;        // at most 1e19
};

// What the draws last set and the per-batch state of the walk (Dx9Draw.cpp);
// Dx9DrawResetState gives the starting values.
struct Dx9DrawState {
    float origin[4];  // (0, 0, 0, 1): grCameraPosition
    const DdiCmdDrawTextureSet *textureRecord;
    uint32_t colourWrite;
    uint32_t textureFactor;
    uint32_t depthBias;  // float bits
    uint32_t zFunc;
    uint32_t zWrite;
    uint32_t zEnable;
    uint32_t transformId;  // kDx9None: none
    uint32_t ambient;      // D3DRS_AMBIENT as last sent
    const DdiCmdDraw *draw;
    float lightSum[4];
    uint32_t dirCount;
    uint32_t dirSlots[8];
    uint32_t pointCount;
    uint32_t pointSlots[8];
    uint32_t modelState;  // fog (0x100) and multisampling (0x200) bits last set
    float projection[4][4];
    float view[4][4];
    float viewProj[4][4];
    uint32_t pass;
    const DdiCmdDrawMaterial *material;  // null: none
    Dx9PassOutputs passOutputs;
    uint32_t constantMap[kDx9ConstBuiltInCount];  // register | count << 16, or 0xFFFFFFFF
};

struct Dx9DeclCache;
struct Dx9Device {
    uint32_t clipPlaneCount;
    uint32_t deviceId;
    uint32_t targetWithoutDepth;
    Dx9AdapterInfo adapter;
    IDirect3DDevice9 *d3dDevice;  // null: no Direct3D device
    uint32_t lost;
    uint32_t inDrawBatch;
    uint32_t driverError;
    uint32_t frameCounter;
    uint32_t videoMemoryLeft;
    uint32_t frameUploadBytes;
    float fogColour[4];
    uint32_t fogColourArgb;
    uint32_t fogEnabled;
    float hazeNear;
    float hazeHalfInvRange;
    float hazeInvRange;
    float hazeFarOverRange;
    uint32_t hazeEnabled;
    float fogStart;
    float fogEnd;
    float fogInvRange;
    float fogEndOverRange;
    uint32_t inScene;
    Dx9Light lights[kDx9LightSlots];
    uint32_t maxBones;
    uint32_t msQuality;
    uint32_t msType;
    Dx9PerfHud *perfHud;  // null until first shown
    float psConstants[kDx9PsConstants][4];
    uint32_t shaderQuality;
    uint32_t softwareVertexProcessing;
    uint32_t hasStencil;
    uint32_t trilinear;
    float vsConstants[kDx9VsConstants][4];
    Dx9BufferMgr *bufferMgr;
    CArray<Dx9IndexSetSlot> indexSets{32};   // by index-set id (release kind 4)
    CArray<Dx9VertexSetSlot> vertexSets{21};  // by vertex-set id (release kind 5)
    IDirect3DSurface9 *backBuffer;  // held from its first use in a frame to the frame's end
    D3DSURFACE_DESC9 backBufferDesc;
    IDirect3DSurface9 *scratchSurfaces[2];
    CArray<DdiVec4> clipPlanes;
    uint32_t clipTransformId;
    PlatCursor *hwCursor;
    uint32_t cursorHotX;
    uint32_t cursorHotY;
    uint32_t cursorTextureId;
    IDirect3DSurface9 *depthSurface;
    IDirect3DSurface9 *rtDepthSurface;  // only grows
    uint32_t rtDepthWidth;
    uint32_t rtDepthHeight;
    uint32_t depthFormat;
    D3DDISPLAYMODE desktopMode;
    PlatRect workArea;
    D3DDISPLAYMODE displayMode;
    uint64_t lastPresentTime;  // 100 ns
    uint32_t minFrameMs;       // 0: no limit
    uint32_t mode;             // kDxModeFullScreen, kDxModeHidden, kDxModeWindowed
    PlatStickyKeys savedStickyKeys;
    PlatRect clientRect;
    PlatRect frameMargins;  // left, top, right, bottom thickness of the frame
    IDirect3DSurface9 *resolveSurface;
    uint32_t resolveWidth;
    uint32_t resolveHeight;
    uint32_t resolveFormat;
    uint32_t renderTargetId;  // kDx9None: the back buffer
    float viewport[4];        // by position: left, top, right, bottom (see docs/d3d9.md)
    PlatMonitor *monitor;
    PlatWindow *hwnd;
    void *ime;  // the input-method object of the window
    uint32_t pendingChanges;
    // Draw state and vertex declarations.
    Dx9DeclCache *declarations;  // by vertex format code, made on first need
    Dx9BufferBinding bufferBinding;  // the buffers and format the draws last set
    Dx9DrawState drawState;
    // State blocks and program objects (Dx9Shader.cpp).
    Dx9StateTrack states;
    CArray<Dx9MaterialProgram *> programs{32};  // by material program id (kind 8)
    CList<Dx9ProgramNode> programList{offsetof(Dx9ProgramNode, link)};
    IDirect3DPixelShader9 *pixelShader;    // set last; null: none
    IDirect3DVertexShader9 *vertexShader;  // set last; null: none
    uint32_t fogColourSet;  // D3DRS_FOGCOLOR as the passes set it last
    uint32_t fogColourValid;
    // Textures.
    CArray<Dx9Texture *> textures{64};  // by texture id (kind 11)
    CList<Dx9Texture> textureList{offsetof(Dx9Texture, listLink)};  // least recently used first
    uint32_t textureFormats;       // bit i: ImgFormat i usable as a texture
    uint32_t renderTargetFormats;  // bit i: usable as a render target
    uint32_t lastOverBudgetFrame;
    uint32_t texturesReduced;  // below the reduction level
    uint32_t reductionLevel;
    uint32_t boundStages[kDx9MaxStages];  // kDx9None: none
    uint32_t boundStageCount;
    // Shaders: every shader object of the device (Dx9Shad.h); made by the
    // state reset, destroyed with the shader state.
    Dx9ShaderCache *shaderCache;
};

struct Dx9Globals {
    uint32_t threadId;
    DdiCallbacks callbacks;  // the copy of the core's table
};
Dx9Globals &Dx9Global();
inline const DdiCallbacks &Dx9Core() {
    return Dx9Global().callbacks;
}

// The adapter commands, answered without a device record (Dx9Enum.cpp).
DdiResult Dx9EnumGetCaps(const DdiCmdGetCaps *cmd);
DdiResult Dx9EnumModes(const DdiCmdEnumModes *cmd);

// ---------------------------------------------------------------------------
// Draw batches and lights (Dx9Draw.cpp)
// ---------------------------------------------------------------------------
// One geoset or dynaset draw of a batch, in the order the walk draws.
struct Dx9DrawItem {
    const DdiCmdDraw *draw;
    const DdiCmdDrawTextureSet *textureRecord;  // or null
    const DdiCmdDrawMaterial *material;
    uint32_t skinned;  // skinned by the processor: vertices in world space
    uint32_t code;     // vertex format code
    Dx9BufferAlloc *vertices;  // null: nothing to draw
    Dx9BufferAlloc *indices;   // or null
    uint32_t vertexCount;      // the vertices the indices reach
    int32_t next;              // -1 ends
};
// DDI_CMD_DRAW_BATCH: 0, 2 lost, 3 driver error, 4 no Direct3D device, or the
// scene's own failure.
DdiResult Dx9DrawBatch(Dx9Device *device, const DdiCmdDrawBatch *batch);
// Orders the batch's draws into items: by sort key, then chained by vertex
// buffer; prepares their buffers.
void Dx9DrawBuildList(Dx9Device *device, const DdiCmdDrawBatch *batch);
void Dx9DrawResetState(Dx9Device *device);
// DDI_CMD_SET_LIGHT.
DdiResult Dx9SetLight(Dx9Device *device, const DdiCmdSetLight *cmd);
// Constant uploads that skip what the device's copy already holds: one
// register (bit-exact), registers of a map word (register | count << 16),
// one pixel-shader register (as floats).
void Dx9SetVsConstant(Dx9Device *device, uint32_t reg, const float value[4]);
void Dx9SetVsConstants(Dx9Device *device, uint32_t regAndCount, const float *values);
void Dx9SetPsConstant(Dx9Device *device, uint32_t reg, const float value[4]);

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
// Ends the scene a device left open, so a reset or release finds none.
inline void Dx9EndOpenScene(Dx9Device *device) {
    if (device->inScene) {
        Dx9CheckResult(device->d3dDevice->EndScene(), "Dx9Dev", 1905);
        device->inScene = 0;
    }
}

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

// ---------------------------------------------------------------------------
// The device (Dx9Dev.cpp, Dx9Scene.cpp) and the game window (Dx9Window.cpp)
// ---------------------------------------------------------------------------
// Releases an interface and forgets it: the Direct3D 8 back end's DxRelease.
template <typename T>
inline void ComRelease(T *&object) {
    DxRelease(object);
}
// The process-wide window state shared by the device and its window.
struct Dx9WindowGlobals {
    uint32_t version;   // GetVersion's word (top bit: the old system family)
    int32_t liveWindows;  // devices whose mode is not kDxModeHidden
    uint32_t applying;  // an apply runs
    uint32_t infoWritten;  // "DirectX Device Info" went out
};
Dx9WindowGlobals &Dx9WindowState();

// The active mode set's parameters through the core.
uint32_t Dx9DevGetParam(const Dx9Device *device, uint32_t param, uint32_t *value);
uint32_t Dx9DevParamOr(const Dx9Device *device, uint32_t param, uint32_t fallback);
// Parameter 2 (dialog-box mode), read only on the old system family and on
// versions up to 5.x; 0 elsewhere.
uint32_t Dx9DevDialogParam(const Dx9Device *device);
void Dx9DevSetParam(const Dx9Device *device, uint32_t set, uint32_t param, uint32_t value, uint32_t markChanged);

// Handlers by command code.
DdiResult Dx9DevClear(Dx9Device *device, const DdiCmdClear *cmd);                       // 0
DdiResult Dx9DevSetClipPlanes(Dx9Device *device, const DdiCmdClipPlanes *cmd);          // 1
DdiResult Dx9DevDestroyWindow(Dx9Device *device, const DdiCommand *cmd);                 // 2
DdiResult Dx9DevCopyToTexture(Dx9Device *device, const DdiCmdCopy *cmd);                // 3
DdiResult Dx9DevSetCursor(Dx9Device *device, const DdiCmdCursor *cmd);                  // 4
DdiResult Dx9DevDestroy(Dx9Device *device, const DdiCommand *cmd);                       // 5
DdiResult Dx9DevClearWindowFlags(Dx9Device *device, const DdiCmdWindowFlags *cmd);      // 6
DdiResult Dx9DevGetDeviceName(Dx9Device *device, const DdiCmdGetDeviceName *cmd);       // 7
DdiResult Dx9DevGetWindow(Dx9Device *device, const DdiCmdGetWindow *cmd);               // 8
DdiResult Dx9DevSetFog(Dx9Device *device, const DdiCmdFog *cmd);                        // 9
DdiResult Dx9DevSetHaze(Dx9Device *device, const DdiCmdHaze *cmd);                      // 10
DdiResult Dx9DevIme(Dx9Device *device, const DdiCmdIme *cmd);                           // 11
DdiResult Dx9DevInit(Dx9Device *device, const DdiCmdInit *cmd);                         // 12
DdiResult Dx9DevReset(Dx9Device *device, const DdiCommand *cmd);                         // 13
DdiResult Dx9DevEndFrame(Dx9Device *device, const DdiCmdEndFrame *cmd);                 // 15
DdiResult Dx9DevReadBack(Dx9Device *device, const DdiCmdReadBack *cmd);                 // 16
DdiResult Dx9DevApplySettings(Dx9Device *device, const DdiCmdApplySettings *cmd);       // 17
DdiResult Dx9DevSetRenderTarget(Dx9Device *device, const DdiCmdSetRenderTarget *cmd);   // 18
DdiResult Dx9DevSetViewport(Dx9Device *device, const DdiCmdViewport *cmd);              // 20

// What the rest of the back end calls.
DdiResult Dx9DeviceBeginScene(Dx9Device *device);
// 1 applied, 0 failed.
uint32_t Dx9DeviceApply(Dx9Device *device, uint32_t changeMask);
// matrix: 4 x 4, rows are vectors; null only with transformId kDx9None.
void Dx9DeviceSetClipTransform(Dx9Device *device, const float (*matrix)[4], uint32_t transformId);
uint32_t Dx9DeviceGetClipTransformId(const Dx9Device *device);
void Dx9DeviceSetDriverError(Dx9Device *device);
D3DFORMAT Dx9DeviceGetDisplayFormat(const Dx9Device *device);
uint32_t Dx9DeviceGetRenderTarget(const Dx9Device *device);
DdiResult Dx9DeviceApplyViewport(Dx9Device *device);
uint32_t Dx9DeviceIsFormat32(D3DFORMAT format);
// Create or reset the presentation: 1 done, 0 failed (the device is lost).
uint32_t Dx9DeviceCreateOrReset(Dx9Device *device);
// Releases what a reset loses (destroying: everything the device holds).
void Dx9DeviceReleaseResources(Dx9Device *device, uint32_t destroying);
void Dx9DeviceReleaseSurfaces(Dx9Device *device, uint32_t destroying);
void Dx9DeviceApplyGamma(Dx9Device *device);
DdiResult Dx9DeviceApplyClipPlanes(Dx9Device *device, const float (*matrix)[4]);
void Dx9DeviceReadDesktop(Dx9Device *device);
void Dx9DeviceBuildCursor(Dx9Device *device);
void Dx9DeviceDestroyCursor(Dx9Device *device);

// The game window.
uint32_t Dx9WindowCreate(Dx9Device *device);
void Dx9WindowCloseConflicting();
void Dx9DeviceSetWindowStyle(Dx9Device *device);
void Dx9DevicePlaceWindow(Dx9Device *device, uint32_t changeMask);
void Dx9DeviceMoveWindow(Dx9Device *device);
void Dx9StickyKeysSuspend(Dx9Device *device);
void Dx9StickyKeysRestore(Dx9Device *device);
intptr_t Dx9WindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam);
