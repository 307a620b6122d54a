// Inside the Direct3D 8 back end: the device object, the adapter records, the
// back-end-wide state and the routines the back end's files share.
//
// Thread rules: everything here runs on the one render thread that the entry
// records (the game window's procedure runs on it too); nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Base/rtl/ExeFpu.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Pool.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Dx/DxShad.h"
#include "Engine/Gr/GrDdi.h"
#include "Platform/D3d/PlatD3d8.h"
#include "Platform/PlatWindow.h"

// ---------------------------------------------------------------------------
// Failed assertions that name the back end's own source and line, so that a
// crash report points at the rule that broke, whatever file holds it now.
// ---------------------------------------------------------------------------
[[noreturn]] void DxAssertFail(const char *text, const char *source, int line);
#define DX_ASSERT(cond, source, line, text) \
    do { \
        if (!(cond)) \
            DxAssertFail((text), (source), (line)); \
    } while (0)
// A failed Direct3D call that the back end does not handle.
void DxCheckResultAt(HRESULT result, const char *source, int line);
#define DxCheckResult(result, source, line) DxCheckResultAt((result), (source), (line))

// The entry and the window procedure run in single precision; the caller's
// setting comes back however they end.
class DxSinglePrecision {
  public:
    DxSinglePrecision() : m_previous(ExeFpuSetPrecision(kExeFpuSingle)) {}
    ~DxSinglePrecision() { ExeFpuSetPrecision(m_previous); }
    DxSinglePrecision(const DxSinglePrecision &) = delete;
    DxSinglePrecision &operator=(const DxSinglePrecision &) = delete;

  private:
    uint32_t m_previous;
};

// Releases a reference and forgets it.
template <typename T>
void DxRelease(T *&object) {
    if (object)
        object->Release();
    object = nullptr;
}

// The display and back-buffer formats of 32 bits a pixel (24 of colour).
constexpr bool DxIs32BitFormat(uint32_t format) {
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// ---------------------------------------------------------------------------
// Shared by both back ends (the Direct3D 9 one calls them too)
// ---------------------------------------------------------------------------
// The image format of a display or back buffer format; kDxNoImageFormat for
// a format outside the eight that have one.
inline constexpr uint32_t kDxNoImageFormat = 23;
uint32_t DxImageFormatOfDisplay(uint32_t format);
// The viewport of fractions {left, top, right, bottom} read by position on a
// target of the size: rows counted from the top, rounded to the nearest.
D3DVIEWPORT8 DxViewportOf(uint32_t width, uint32_t height, const float viewport[4]);
// A plane as a row vector times a 4 x 4 matrix.
void DxTransformPlane(const float plane[4], const float (*matrix)[4], float out[4]);
// The gamma ramp floor((i / 255)^(1 / g) x 65535) in single precision; a
// ramp equal to current gets bit 0 of entry 255 flipped in every channel.
void DxGammaRampBuild(float g, const D3DGAMMARAMP &current, D3DGAMMARAMP *ramp);
// The frame pacing's clock (file time, 100 ns) and sleep; tests replace
// them (DxSetClockForTest).
uint64_t DxClockNow();
void DxClockSleep(uint32_t ms);
// Formats the "DirectX Device Info" text into text (which must outlive the
// process's crash report) and hands it to the crash report; description is
// terminated at its last byte first.
void DxReportDeviceInfo(char *text, size_t size, uint32_t vendorId, uint32_t deviceId, uint64_t driverVersion,
                        char *description, size_t descriptionSize, uint32_t compatFlags, uint32_t videoMemory);
// The game window's helpers: windows of the conflicting class go; the
// sticky-keys hot key is off while the game is active; the class cursor
// that shows nothing (rows of the planes padded to rowAlignBytes).
void DxWindowCloseConflicting();
void DxStickyKeysSuspend(PlatStickyKeys *saved);
void DxStickyKeysRestore(PlatStickyKeys *saved);
PlatCursor *DxTransparentCursor(uint32_t rowAlignBytes);
// The hardware cursor from two 32 x 32 blits of a texture (alpha below 0x80
// hidden), made the current and the window's class cursor; null when the
// texture does not fit 32 x 32 or the core has no blit.
PlatCursor *DxCursorFromTexture(const DdiCallbacks &cb, uint32_t textureId, uint32_t hotX, uint32_t hotY,
                                bool deep, PlatWindow *window);
void DxCursorDestroy(PlatCursor **cursor, PlatWindow *window);
// The engine's texture-stage operations 0..23 as texture ops: null for one
// the stages cannot do; complemented: the texture-side argument is
// complemented unless the stage's own complement bit says otherwise;
// swapped: the two arguments trade places.
struct DxStageOp {
    uint32_t op;
    uint32_t complemented;
    uint32_t swapped;
};
const DxStageOp *DxFindStageOp(uint32_t op);
// The two arguments of a stage's colour from its argument flags (for alpha:
// the flags shifted right by one, which puts the alpha bits where the colour
// ones are): texture, lit or draw colour else current for the first,
// complemented by bit 0x40 against the operation's default; lit, draw else
// current for the second, complemented by 0x1000; swapped as the operation
// says. Returns 1 when the texture side fell back to the current colour.
uint32_t DxStageArguments(uint32_t flags, const DxStageOp &op, uint32_t *arg1, uint32_t *arg2);
// The frame-buffer blend of a pass end's blend mode 0..23; fog colour:
// forced when forcesFog (black, white or grey), else the device's own.
struct DxBlendMode {
    uint32_t source;
    uint32_t destination;
    uint32_t alphaTest;
    uint32_t forcesFog;
    uint32_t fogColour;
};
inline constexpr uint32_t kDxBlendModeCount = 24;
extern const DxBlendMode kDxBlendModes[kDxBlendModeCount];
// The default value of the render states both back ends' passes keep
// (fill, alpha test and blend, blend factors, culling, the alpha and
// stencil tests), or none for a state outside them.
uint32_t DxRenderStateDefault(uint32_t state, uint32_t none);
// The default both back ends give a texture stage's operations, their
// arguments and its coordinate index, or other for any other state.
constexpr uint32_t DxStageStateDefault(uint32_t stage, uint32_t state, uint32_t other) {
    switch (state) {
    case D3DTSS_COLOROP:
        return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP:
        return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1:
        return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
        return D3DTA_CURRENT;
    case D3DTSS_TEXCOORDINDEX:
        return stage;
    default:
        return other;
    }
}
// A part's own value of a named constant (the list sorted by id), or null.
const DdiShaderConstEntry *DxFindShaderConstant(const DdiShaderConstEntry *list, uint32_t count, uint32_t id);

// ---------------------------------------------------------------------------
// Adapter records
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDxVendorNameChars = 32;
struct DxDeviceRecord {
    uint32_t adapter;
    uint32_t compatFlags;
    uint32_t deviceType;  // 1 hardware
    uint32_t capsFlags;
    uint32_t pciDevice;
    uint32_t pciVendor;
    uint32_t maxUserClipPlanes;
    uint32_t compatA;
    uint32_t compatB;
    uint32_t pixelShaderVersion;
    uint32_t textureStages;
    char16_t vendorName[kDxVendorNameChars];
    uint32_t videoMemory;  // bytes
};

// Capability flags of a record (reported to the core as parameter 19).
enum : uint32_t {
    kDxCapsCubeMipFilter = 0x1,
    kDxCapsAniso4 = 0x2,
    kDxCapsAniso8 = 0x4,
    kDxCapsAniso16 = 0x8,
    kDxCapsTrilinear = 0x10,
    kDxCapsGamma = 0x20,
    kDxCapsHardware = 0x40,
    kDxCapsHwRaster = 0x80,
    kDxCapsHwTnl = 0x100,
    kDxCapsAlways = 0x200,
    kDxCapsMultisample2 = 0x400,
    kDxCapsMultisample3 = 0x800,
    kDxCapsMultisample4 = 0x1000,
    kDxCapsMultisample8 = 0x2000,
    kDxCapsNonPow2 = 0x4000,
    kDxCapsPixelShaders = 0x8000,
    kDxCapsReference = 0x40000,
    kDxCapsStencil = 0x200000,
    kDxCapsVertexShadersToo = 0x400000,
    kDxCapsVertexShaders = 0x800000,
    kDxCapsUbyte4 = 0x1000000,
    kDxCapsWindowed = 0x2000000,
};

// Compatibility flags: workarounds for known chips and drivers.
enum : uint32_t {
    kDxCompatNoClipPlanes = 0x1,
    kDxCompatOwnSetCursor = 0x2,
    kDxCompatX8SyncRing = 0x4,
    kDxCompatNoHaze = 0x8,
    kDxCompatAnisoOff = 0x10,
    kDxCompatSoftwareVp = 0x40,
    kDxCompatNoSyncRing = 0x80,
    kDxCompatPlainLocks = 0x100,
    kDxCompatNoMultisample = 0x200,
    kDxCompatNoPixelShaders = 0x800,
    kDxCompatWindowedD16 = 0x2000,
    kDxCompatNo32BitTextures = 0x4000,
    kDxCompatNoVertexShaders = 0x8000,
    kDxCompatNoShaderSkinning = 0x10000,
    kDxCompatNoWindowed = 0x20000,
    kDxCompatClearTarget = 0x40000,
    kDxCompatNoDxt1Alpha = 0x100000,
    kDxCompatNoDeviceName = 0x200000,
    kDxCompatRenderTargetDepth = 0x400000,
    kDxCompatIdentityBeforeLight = 0x1000000,
    kDxCompatSoftwareShaders = 0x2000000,
    kDxCompatVram16 = 0x4000000,
    kDxCompatVram64 = 0x8000000,
};

// The compatibility tables (DxCompat.cpp).
struct DxChipRow {
    uint16_t vendor;
    uint16_t first;
    uint16_t last;
    uint8_t vendorIndex;
    uint8_t chipClass;
};
struct DxRuleRow {
    uint8_t vendorIndex;  // 0: any
    uint8_t chipClass;    // 0: any
    uint8_t system;       // 0: any
    uint64_t lowest;      // driver versions: lowest <= version < excluded
    uint64_t excluded;
    uint32_t flags;
};
struct DxClassRow {
    uint8_t chipClass;
    uint8_t a;
    uint8_t b;
};
extern const DxChipRow kDxChipRows[129];
extern const DxRuleRow kDxRuleRows[58];
extern const DxClassRow kDxClassRows[34];
// The system code of a GetVersion answer (its low 16 bits): 1..5, else 0.
uint32_t DxCompatSystemCode(uint32_t version);
// The compatibility flags, class values, ids and vendor name of a record
// whose adapter is already set. Hardware devices only; any other type
// gets flags 0 and values 1, 1.
void DxCompatFill(DxDeviceRecord *record);
// The chip lookup: the vendor index of the last row of the vendor and the
// class of the first row whose range holds the device (0: none).
void DxCompatFindChip(uint32_t vendor, uint32_t device, uint32_t *vendorIndex, uint32_t *chipClass);
// The rules' flags for a chip, system and driver version.
uint32_t DxCompatRuleFlags(uint32_t vendorIndex, uint32_t chipClass, uint32_t system, uint64_t driverVersion);
// The same over any rule table (both back ends' tables are read so): every
// matching row adds its flags.
uint32_t DxCompatMatchRules(const DxRuleRow *rows, size_t count, uint32_t vendorIndex, uint32_t chipClass,
                            uint32_t system, uint64_t driverVersion);
// The vendor's short name by vendor index, or null for one without a name.
const char16_t *DxCompatVendorName(uint32_t vendorIndex);
// The vendor's short name into a record's name field (empty: none).
void DxCompatCopyVendorName(char16_t *out, uint32_t outChars, uint32_t vendorIndex);
// An adapter's identifier read into its record (either back end's): the PCI
// ids, and the chip's vendor index and class.
template <class Record, class Identifier>
void DxCompatReadIds(Record *record, const Identifier &id, uint32_t *vendorIndex, uint32_t *chipClass) {
    record->pciDevice = id.DeviceId;
    record->pciVendor = id.VendorId;
    DxCompatFindChip(id.VendorId, id.DeviceId, vendorIndex, chipClass);
}
// A driver version product.version.subversion.build, 16 bits each, and the
// end of every range.
constexpr uint64_t DxDriverVersion(uint64_t product, uint64_t version, uint64_t sub, uint64_t build) {
    return product << 48 | version << 32 | sub << 16 | build;
}
inline constexpr uint64_t kDxAllVersions = 0xFFFFFFFFFFFFFFFFull;

// DxEnum.cpp
void DxEnumDevices(IDirect3D8 *d3d);
// Adds a record for the adapter when its caps agree with the type.
void DxEnumAddDevice(IDirect3D8 *d3d, uint32_t adapter, uint32_t deviceType);
uint32_t DxEnumGetRecord(uint32_t index, DxDeviceRecord *out);
uint32_t DxEnumRecordCount();
void DxEnumClearRecords();
DdiResult DxEnumGetCaps(const DdiCmdGetCaps *cmd);
DdiResult DxEnumGetMode(const DdiCmdEnumModes *cmd);
uint32_t DxEnumVideoMemory();
// The local video memory, measured by the first record of the process (each
// back end keeps its own): 16 or 64 MB where the compatibility flags say so,
// else what the diagnostics provider or DirectDraw tell.
struct DxVideoMemoryOnce {
    bool known;
    uint32_t bytes;
    uint32_t Get(bool vram16, bool vram64) {
        if (!known) {
            known = true;
            bytes = vram16 ? 0x1000000 : vram64 ? 0x4000000 : DxEnumVideoMemory();
        }
        return bytes;
    }
};
// The answers of the device-less queries: the adapter's name (description,
// terminated at its last byte first), flags and video memory; one display
// mode's size, depth (24 for 32-bit formats) and refresh. Outputs not asked
// for are skipped.
void DxEnumAnswerCaps(const DdiCmdGetCaps *cmd, char *description, size_t descriptionSize, uint32_t capsFlags,
                      uint32_t videoMemory);
void DxEnumAnswerMode(const DdiCmdEnumModes *cmd, const D3DDISPLAYMODE &mode);

// ---------------------------------------------------------------------------
// Binding of the library (DxBind.cpp)
// ---------------------------------------------------------------------------
uint32_t DxBindLoad();
IDirect3D8 *DxBindGet();
uint32_t DxBindAcquire();
void DxBindRelease();
void DxBindFree();

// ---------------------------------------------------------------------------
// The device object
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDxLightSlots = 32;

enum : uint32_t {
    kDxModeFullScreen = 0,
    kDxModeHidden = 1,
    kDxModeWindowed = 2,
};

// Geoset data kept in the shared buffers (DxBuffer.cpp).
struct DxBufferAlloc;
struct DxBufferBlock;
struct DxBufferManager;
struct DxGeosetIndexSlot {
    DxBufferAlloc *alloc;
    uint32_t indexCount;
};
struct DxGeosetVertexSlot {
    DxBufferAlloc *alloc;
    uint32_t fvf;
    uint32_t cpuTransformed;
    uint32_t shaderSkinned;
};
// The stream the draws last bound, so an unchanged one is not set again.
struct DxStreamCache {
    DxBufferBlock *block;
    uint32_t stride;
};

struct DxTexture;
inline constexpr uint32_t kDxMaxStages = 7;
// A pair of the sync ring: a render target cleared at the start of a frame
// and copied to system memory at its end, which waits for the card.
struct DxSyncPair {
    IDirect3DTexture8 *target;
    IDirect3DTexture8 *system;
};

struct DxDevice {
    uint32_t clipPlaneCount;
    uint32_t id;
    uint32_t noDepth;
    DxDeviceRecord record;
    IDirect3DDevice8 *d3dDevice;
    uint32_t driverError;
    uint32_t frameNumber;
    uint32_t textureBudget;
    uint32_t textureBytesUsed;
    uint32_t fogEnabled;
    uint32_t hazeEnabled;
    uint32_t inScene;
    uint32_t multisample;
    void *perfHud;  // the overlay, with its module
    uint32_t softwareVp;
    uint32_t stencil;
    uint32_t filter;
    uint32_t drawBatchInProgress;
    IDirect3DSurface8 *backBuffer;
    D3DSURFACE_DESC backBufferDesc;
    int32_t clipTransformId;
    PlatCursor *cursor;
    int32_t cursorHotX;
    int32_t cursorHotY;
    int32_t cursorTextureId;
    IDirect3DSurface8 *autoDepth;
    IDirect3DSurface8 *extraDepth;
    uint32_t extraDepthWidth;
    uint32_t extraDepthHeight;
    uint32_t depthFormat;
    D3DDISPLAYMODE desktopMode;
    PlatRect workArea;
    D3DDISPLAYMODE deviceMode;
    uint32_t fogColor;
    float hazeFar, hazeNear, fogStart, fogEnd;
    uint32_t fogDirty;
    uint32_t lost;
    uint32_t frameLimitMs;
    uint32_t mode;
    PlatStickyKeys savedStickyKeys;
    PlatRect client;
    PlatRect insets;
    IDirect3DSurface8 *readBack;
    int32_t renderTargetId;
    float viewport[4];
    PlatWindow *window;
    // The drawing state's mask of lights uploaded since they were last set.
    uint32_t lightsUploaded;
    void *ime;  // the input-method object of the window
    D3DLIGHT8 lights[kDxLightSlots];
    // Vertex and index buffers.
    DxBufferManager *buffers;
    CArray<DxGeosetIndexSlot> geosetIndexSlots{32};
    CArray<DxGeosetVertexSlot> geosetVertexSlots{16};
    DxStreamCache streamCache;
    uint32_t ambient;  // D3DRS_AMBIENT as the draw batches set it last
    IDirect3DIndexBuffer8 *boundIndices;
    // Textures by id (DxTex.cpp).
    CArray<DxTexture *> textures;
    CList<DxTexture> *textureUse;  // least recently used first
    uint32_t texturesAboveReduction;
    uint32_t lastOverBudgetFrame;
    uint32_t detailReduction;
    uint32_t boundStageCount;
    int32_t boundStages[kDxMaxStages];
    uint32_t textureFormats;       // bit i: ImgFormat i
    uint32_t renderTargetFormats;
    // Scenes and frames (DxScene.cpp).
    CArray<DdiVec4> clipPlanes;
    CArray<DxSyncPair> syncRing;
    uint32_t syncOn;
    uint32_t syncBegin, syncEnd;
    uint64_t lastFrameTime;  // 100 ns
    uint32_t readBackWidth, readBackHeight;
    uint32_t readBackFormat;
    float pixelConstants[8][4];
    float vertexConstants[96][4];
    CArray<DdiVec4> shaderShadow;  // the constants the generated shaders read
    DxDrawState drawState;
    DxShadDevice shad;  // passes and shaders (DxShad*.cpp)
};

// Back-end-wide values.
struct DxGlobals {
    uint32_t threadId;
    uint32_t settingsInProgress;
    int32_t nonHiddenCount;
    DdiCallbacks callbacks;  // the copy of the core's table
};
DxGlobals &DxGlobal();
inline const DdiCallbacks &DxCallbacks() {
    return DxGlobal().callbacks;
}

// A float's bits, as render states that take a float carry it.
inline DWORD DxFloatBits(float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}

// Parameter access through the core (slots 3 and 7).
uint32_t DxDevGetParam(const DxDevice *device, uint32_t param, uint32_t *value);
uint32_t DxDevParamOr(const DxDevice *device, uint32_t param, uint32_t fallback);
void DxDevSetParam(const DxDevice *device, uint32_t set, uint32_t param, uint32_t value, uint32_t markChanged);

// DxDev.cpp
DdiResult DxDevInit(DxDevice *device, const DdiCmdInit *cmd);
uint32_t DxDevApplySettings(DxDevice *device, uint32_t mask);
DdiResult DxDevApplySettingsCmd(DxDevice *device, const DdiCmdApplySettings *cmd);
uint32_t DxDevCreateOrReset(DxDevice *device);
void DxDevReleaseDefaultPool(DxDevice *device, uint32_t destroyTextures);
void DxDevReleaseSurfaces(DxDevice *device, uint32_t releaseDevice);
void DxDevRestoreDefaultPool(DxDevice *device);
void DxDevApplyGamma(DxDevice *device);
DdiResult DxDevReset(DxDevice *device);
DdiResult DxDevDestroy(DxDevice *device);
DdiResult DxDevClearWindowFlags(DxDevice *device, const DdiCmdWindowFlags *cmd);
DdiResult DxDevGetDeviceName(DxDevice *device, const DdiCmdGetDeviceName *cmd);
void DxDevMarkDriverError(DxDevice *device);

// DxWindow.cpp
uint32_t DxWindowCreate(DxDevice *device);
intptr_t DxWindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam);
void DxWindowApplyStyle(DxDevice *device);
void DxWindowComputePlacement(DxDevice *device);
void DxWindowMove(DxDevice *device);
void DxWindowReadDesktop(DxDevice *device);
void DxDevBuildCursor(DxDevice *device);
void DxDevDestroyCursor(DxDevice *device);
DdiResult DxWindowDestroyCmd(DxDevice *device);
DdiResult DxWindowGetCmd(DxDevice *device, const DdiCmdGetWindow *cmd);
DdiResult DxDevSetCursorCmd(DxDevice *device, const DdiCmdCursor *cmd);
DdiResult DxDevImeCmd(DxDevice *device, const DdiCmdIme *cmd);
// The input-method layer as installed (never null: "no IME" hooks).
const DxImeHooks &DxIme();

// DxLight.cpp
DdiResult DxLightSet(DxDevice *device, const DdiCmdSetLight *cmd);
// The light a command describes (no device calls).
D3DLIGHT8 DxLightFromCommand(const DdiCmdSetLight *cmd);

// DxDdi.cpp
DdiResult DxDdiRelease(DxDevice *device, const DdiCmdRelease *cmd);

// A render state the draws keep a copy of: set only when the value differs
// from the copy (either back end's device).
template <typename Device>
void DxSetStateIfChanged(Device *d3d, D3DRENDERSTATETYPE state, uint32_t value, uint32_t *last, const char *source,
                         int line) {
    if (value == *last)
        return;
    DxCheckResult(d3d->SetRenderState(state, value), source, line);
    *last = value;
}

// The drawing order of a batch, for both back ends: inside one sort key the
// items are chained by vertex buffer (the first three buffers one chain
// each, every later one the fourth), so that draws from one buffer follow
// each other; a new key links its chains behind everything before. Items
// are linked through their field next (-1 ends).
template <typename Item>
class DxDrawOrder {
  public:
    explicit DxDrawOrder(CArray<Item> *items) : m_items(items) {}
    void Join(int32_t index, const void *buffer) {
        uint32_t c = 0;
        while (c < kChains - 1 && m_chains[c].head != -1 && m_chains[c].buffer != buffer)
            ++c;
        Chain &chain = m_chains[c];
        if (chain.head == -1) {
            chain.head = index;
            chain.buffer = buffer;
        } else {
            m_items->data[chain.tail].next = index;
        }
        chain.tail = index;
    }
    // An item into the list and into its vertex buffer's chain.
    void Add(const Item &item) {
        const int32_t index = int32_t(ArrayPush(m_items, item)) - 1;
        Join(index, item.vertices && item.vertices->block ? item.vertices->block->vertexBuffer : nullptr);
    }
    // The key changes: the chains so far go behind the items before.
    void Flush() {
        for (Chain &chain : m_chains) {
            if (chain.head == -1)
                continue;
            if (m_last == -1)
                m_first = chain.head;
            else
                m_items->data[m_last].next = chain.head;
            m_last = chain.tail;
            chain = Chain{};
        }
    }
    // Ends the list; the first item in drawing order (-1: none).
    int32_t Finish() {
        Flush();
        if (m_last != -1)
            m_items->data[m_last].next = -1;
        return m_first;
    }

  private:
    static constexpr uint32_t kChains = 4;
    struct Chain {
        const void *buffer = nullptr;
        int32_t head = -1;
        int32_t tail = -1;
    };
    CArray<Item> *m_items;
    Chain m_chains[kChains];
    int32_t m_last = -1;
    int32_t m_first = -1;
};

// DxMatrix.cpp: 4x4 matrices whose rows are vectors (shared by both back ends).
void DxMatrixMultiply(float out[4][4], const float a[4][4], const float b[4][4]);
void DxMatrixTranspose(float m[4][4]);
void DxMatrixIdentity(float m[4][4]);
// The inverse by cofactors and the determinant; a singular matrix gives the
// identity (nothing sensible is clipped by it either way).
void DxMatrixInvert(float out[4][4], const float in[4][4]);
// The inverse transpose of view x projection: takes planes into clip space.
void DxMatrixClipTransform(const float view[4][4], const float projection[4][4], float out[4][4]);
// The projection whose near plane is the given clip-space plane.
void DxMatrixObliqueNear(float projection[4][4], const float plane[4]);
// The same with the plane scaled so that the far plane passes through the
// old frustum's far corner that lies farthest in front of it: every point
// of the old frustum in front of the plane keeps a depth within 0..1.
void DxMatrixObliqueNearFitted(float projection[4][4], const float plane[4]);

// DxFvf.cpp
uint32_t DxFvfFromGrFvf(uint32_t format);
uint32_t DxFvfStride(uint32_t fvf);

// ---------------------------------------------------------------------------
// Vertex and index buffers (DxBuffer.cpp)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDxBufferBlockSize = 1u << 20;
inline constexpr uint32_t kDxBufferDedicatedSize = kDxBufferBlockSize / 2;
inline constexpr uint32_t kDxBufferIdleFrames = 600;
inline constexpr uint32_t kDxBufferLive = 0xbffbb0f0u;
inline constexpr uint32_t kDxBufferDead = 0xdeadbeefu;

// Rules both back ends' buffer managers share.
// What the end of a frame does with a buffer: an idle one goes, dynamic
// space starts again empty, a static buffer filled past three quarters with
// under a quarter still live is compacted.
enum class DxBufferFate { Keep, Destroy, Empty, Compact };
inline DxBufferFate DxBufferFateAtFrameEnd(uint32_t frame, uint32_t lastUsed, uint32_t dynamic, uint32_t fill,
                                           uint32_t live, uint32_t size) {
    if (frame - lastUsed > kDxBufferIdleFrames)
        return DxBufferFate::Destroy;
    if (dynamic)
        return DxBufferFate::Empty;
    if (fill > size / 4 * 3 && live < size / 4)
        return DxBufferFate::Compact;
    return DxBufferFate::Keep;
}
// Up to three creation tries: the default pool, the default pool again after
// evict() freed managed resources, then system memory; a driver's internal
// error ends them at once. create(pool) -> result of one try.
template <typename Create, typename Evict>
HRESULT DxBufferCreateTries(Create create, Evict evict) {
    HRESULT hr = D3D_OK;
    for (uint32_t attempt = 0; attempt < 3; ++attempt) {
        hr = create(attempt == 2 ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT);
        if (SUCCEEDED(hr) || hr == D3DERR_DRIVERINTERNALERROR)
            break;
        if (attempt == 0)
            evict();
    }
    return hr;
}
// The warning line of a fault while writing into locked space.
void DxBufferLogFault(const char *space, const char *what, const char *part, const void *address, uint32_t size);

// The sub-allocator's two records, one for both back ends: a range of a
// block handed to a draw or kept for a geoset, and the block (one Direct3D
// vertex or index buffer) it lies in. Each back end names them over its
// own buffer interfaces.
template <class Block>
struct DxBufferAllocOf {
    CListLink blockLink;  // the block's allocations
    Block *block;         // null once the block orphaned it
    uint32_t fvf;         // the vertex format; 0 for index data
    uint32_t check;       // kDxBufferLive or kDxBufferDead
    uint32_t start;
    uint32_t alignedSize;  // size plus the gap before it
    uint32_t stride;
    uint32_t size;  // stride x count
    CListLink allLink;
    CListLink freeLink;  // the frees at the end of the frame
};

template <class Alloc, class IndexBuffer, class VertexBuffer>
struct DxBufferBlockOf {
    IndexBuffer *indexBuffer;
    VertexBuffer *vertexBuffer;
    uint32_t cursor;  // the fill: where the next allocation starts
    uint32_t live;
    uint32_t dynamic;
    CListLink blockLink;  // the manager's blocks, least recently used first
    CListLink kindLink;   // the shared or dedicated list of its kind
    uint32_t lastUsed;
    uint32_t lastLocked;
    uint32_t size;
    CList<Alloc> allocs{offsetof(Alloc, blockLink)};
    uint32_t fillStride;  // a stride the cursor is a multiple of (0: not known)
};

struct DxBufferAlloc : DxBufferAllocOf<DxBufferBlock> {};
struct DxBufferBlock : DxBufferBlockOf<DxBufferAlloc, IDirect3DIndexBuffer8, IDirect3DVertexBuffer8> {};

// The lists of blocks by kind: shared or dedicated (a request of two thirds
// of a shared block or more), of index or vertex data.
constexpr uint32_t DxBufferKind(uint32_t vertex, uint32_t dedicated) {
    return (vertex ? 2 : 0) + (dedicated ? 1 : 0);
}

// The sub-allocator's manager, one record for both back ends: the live
// allocations, the blocks least recently used first, the blocks of each kind
// (DxBufferKind), the frees put off to the end of the frame, the frame's
// number (never 0) and the allocations' pool.
template <class Alloc, class Block>
struct DxBufferManagerOf {
    CList<Alloc> allocs{offsetof(Alloc, allLink)};
    CList<Block> blocks{offsetof(Block, blockLink)};
    CList<Block> kinds[4] = {
        CList<Block>{offsetof(Block, kindLink)},
        CList<Block>{offsetof(Block, kindLink)},
        CList<Block>{offsetof(Block, kindLink)},
        CList<Block>{offsetof(Block, kindLink)},
    };
    CList<Alloc> freeLater{offsetof(Alloc, freeLink)};
    uint32_t frame = 1;
    TNodePool<Alloc> pool;
};

// Bits of a draw's flags that ask for the back-to-front triangle order.
enum : uint32_t {
    kDxSortMinDepth = 0x20000,
    kDxSortSumDepth = 0x40000,
    kDxSortMaxDepth = 0x80000,
    kDxSortMask = 0xe0000,
};

DxBufferManager *DxBufferManagerCreate();
DxBufferAlloc *DxBufferAllocate(DxBufferManager *manager, DxDevice *device, uint32_t vertex, uint32_t stride,
                                uint32_t count, uint32_t dynamic);
DxBufferAlloc *DxBufferAllocVertex(DxBufferManager *manager, DxDevice *device, uint32_t fvf, uint32_t stride,
                                   uint32_t count, uint32_t dynamic);
DxBufferAlloc *DxBufferAllocIndex(DxBufferManager *manager, DxDevice *device, uint32_t count, uint32_t dynamic);
void *DxBufferLock(DxBufferManager *manager, DxDevice *device, DxBufferAlloc *alloc);
void DxBufferUnlock(DxBufferAlloc *alloc);
void DxBufferFree(DxBufferManager *manager, DxBufferAlloc *alloc);
void DxBufferFreeLater(DxBufferManager *manager, DxBufferAlloc *alloc);
void DxBufferUseBlock(DxBufferManager *manager, DxBufferAlloc *alloc);
void DxBufferEndFrame(DxDevice *device);
void DxBufferReleaseAll(DxDevice *device);
// Upload outputs: the allocations to draw from and what the draw needs to
// know of them.
struct DxBufferUpload {
    DxBufferAlloc *vertices;
    DxBufferAlloc *indices;
    uint32_t indexCount;
    uint32_t fvf;
    uint32_t cpuTransformed;
    uint32_t shaderSkinned;
};
void DxBufferUploadDynaset(DxDevice *device, const DdiCmdDraw *cmd, DxBufferUpload *out);
void DxBufferUploadGeoset(DxDevice *device, uint32_t materialFlags, const DdiCmdDraw *cmd, DxBufferUpload *out);
// Orders triangles back to front by the flags' key; depths holds one value
// per vertex. No allocation.
void DxBufferSortIndices(uint16_t *indices, uint32_t indexCount, const float *depths, uint32_t drawFlags);
void DxBufferSortTriangles(uint32_t vertexSetId, uint32_t viewId, uint32_t modelId, uint32_t part,
                           uint32_t drawFlags, uint32_t vertexCount, uint32_t indexCount, uint16_t *indices);
void DxBufferSetIndices(DxDevice *device, DxBufferAlloc *indices, DxBufferAlloc *vertices);
void DxBufferSetStream(DxDevice *device, DxStreamCache *cache, DxBufferAlloc *vertices);
void DxBufferGetRange(const DxBufferAlloc *alloc, uint32_t *first, uint32_t *count);
// Releases of kinds 4 and 5.
void DxBufferReleaseIndexSlot(DxDevice *device, uint32_t geosetId);
void DxBufferReleaseVertexSlot(DxDevice *device, uint32_t vertexSetId);

// ---------------------------------------------------------------------------
// Textures (DxTex.cpp)
// ---------------------------------------------------------------------------
struct DxTexture {
    IDirect3DTexture8 *texture;       // 2D
    IDirect3DCubeTexture8 *cube;
    IDirect3DTexture8 *staging;  // system memory, for updates and read back
    DxDevice *device;
    float nearest;  // the nearest draw it was bound for this frame
    uint32_t pool;  // D3DPOOL_MANAGED or D3DPOOL_DEFAULT (render targets)
    uint32_t width, height;
    uint32_t flags;
    uint32_t format;  // ImgFormat, 23 none
    uint32_t bitsPerPixel;
    uint32_t lastUsed;
    uint32_t levels;
    uint32_t detail;  // top levels skipped
    uint32_t id;
    uint32_t kind;  // 0 2D, 1 volume, 2 cube
    uint32_t memorySize;
    CListLink useLink;
};

// Texture flags the back end reads.
enum : uint32_t {
    kDxTexLodBias = 0x8,
    kDxTexNoLodSkip = 0x10,
    kDxTexNoBudget = 0x20,
    kDxTexDxt1Alpha = 0x80,
    kDxTexResident = 0x200,
    kDxTexRenderTarget = 0x10000,
    kDxTexDropCopy = 0x20000,
};
inline constexpr uint32_t kDxCapsRenderTargets = 0x80000;
inline constexpr uint32_t kDxCapsAlphaRenderTargets = 0x100000;

// The Direct3D format of an ImgFormat (D3DFMT_UNKNOWN: none) and whether it
// holds alpha.
D3DFORMAT DxTexD3dFormat(uint32_t imgFormat);
bool DxTexFormatHasAlpha(uint32_t imgFormat);
// Bytes of a texture with its first `detail` levels skipped (shared by both
// back ends): the top level used, times 4/3 for a mip chain.
uint32_t DxTexBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t levels, uint32_t detail);
uint32_t DxTexMemorySize(const DxTexture *t, uint32_t detail);
void DxTexCreate(DxTexture *object, DxDevice *device, uint32_t id);
DxTexture *DxTexFind(DxDevice *device, uint32_t id);
void DxTexDestroy(DxTexture *object);
void DxTexTouch(DxTexture *object);
DdiResult DxTexWanted(DxDevice *device, const DdiCmdCreateTextures *cmd);
DdiResult DxTexUpdate(DxDevice *device, const DdiCmdTextureOp *cmd);
uint32_t DxTexGetSurface(DxDevice *device, uint32_t id, uint32_t copy, uint32_t renderTargetRequired,
                         uint32_t *format, uint32_t size[2], IDirect3DSurface8 **surface);
uint32_t DxTexGetSize(DxDevice *device, uint32_t id, uint32_t size[2]);
uint32_t DxTexSurface(DxTexture *object, uint32_t copy, IDirect3DSurface8 **surface);
void DxTexBindStages(DxDevice *device, uint32_t count, const int32_t *ids, float value);
void DxTexBindToStage(DxTexture *object, uint32_t stage, float value);
void DxTexUnbindStages(DxDevice *device);
void DxTexUpdateRect(DxTexture *object, const uint32_t rect[4]);
uint32_t DxTexSetLevel(DxTexture *object, uint32_t detail);
void DxTexSetDetailReduction(DxDevice *device, uint32_t levels);
void DxTexManageMemory(DxDevice *device, uint32_t surfaceBytes);
void DxTexReleaseDefaultPool(DxDevice *device, uint32_t destroyAll);
void DxTexRecreateAll(DxDevice *device);
void DxTexRelease(DxDevice *device, uint32_t id);

// ---------------------------------------------------------------------------
// Scenes, frames and render targets (DxScene.cpp)
// ---------------------------------------------------------------------------
uint32_t DxDevBeginScene(DxDevice *device);
uint32_t DxDevApplyViewport(DxDevice *device);
uint32_t DxDevApplyClipPlanes(DxDevice *device, const float (*matrix)[4]);
void DxDevSetClipTransform(DxDevice *device, const float (*matrix)[4], int32_t transformId);
void DxDevApplyFog(DxDevice *device);
void DxDevSetPixelConstant(DxDevice *device, uint32_t reg, const float value[4]);
void DxDevSetVertexConstants(DxDevice *device, uint32_t first, uint32_t count, const float *values);
void DxDevCreateSyncRing(DxDevice *device);
void DxDevReleaseSyncRing(DxDevice *device);
DdiResult DxDevClear(DxDevice *device, const DdiCmdClear *cmd);
DdiResult DxDevSetClipPlanes(DxDevice *device, const DdiCmdClipPlanes *cmd);
DdiResult DxDevCopyToTexture(DxDevice *device, const DdiCmdCopy *cmd);
DdiResult DxDevSetFog(DxDevice *device, const DdiCmdFog *cmd);
DdiResult DxDevSetHaze(DxDevice *device, const DdiCmdHaze *cmd);
DdiResult DxDevEndFrame(DxDevice *device, const DdiCmdEndFrame *cmd);
DdiResult DxDevReadBack(DxDevice *device, const DdiCmdReadBack *cmd);
DdiResult DxDevSetRenderTarget(DxDevice *device, const DdiCmdSetRenderTarget *cmd);
DdiResult DxDevSetViewport(DxDevice *device, const DdiCmdViewport *cmd);

// ---------------------------------------------------------------------------
// Shader tokens: the instruction and operand encoding that both back ends'
// generators write (the vs_1_1 / ps_1_1 binary format).
// ---------------------------------------------------------------------------
namespace DxTok {

// Register types of operand tokens.
enum : uint32_t {
    kTemp = 0,
    kInput = 1,
    kConst = 2,
    kAddr = 3,
    kRast = 4,
    kColourOut = 5,
    kTexOut = 6,
};
// Opcodes.
enum : uint32_t {
    kMov = 1,
    kAdd = 2,
    kMad = 4,
    kMul = 5,
    kRcp = 6,
    kRsq = 7,
    kDp3 = 8,
    kDp4 = 9,
    kMin = 10,
    kMax = 11,
    kSlt = 12,
    kM4x4 = 20,
    kM4x3 = 21,
    kM3x3 = 23,
    kDcl = 31,
    kDef = 81,
};
enum : uint32_t { kX = 1, kY = 2, kZ = 4, kW = 8, kXY = 3, kXYZ = 7, kZW = 12, kAll = 15 };
enum : uint32_t { kSwzXYZW = 0xE4, kSwzX = 0x00, kSwzY = 0x55, kSwzZ = 0xAA, kSwzW = 0xFF, kSwzWYZX = 0x27 };
inline constexpr uint32_t kVersionVs = 0xFFFE0101u;
inline constexpr uint32_t kVersionPs = 0xFFFF0101u;
inline constexpr uint32_t kEndToken = 0x0000FFFFu;
inline constexpr uint32_t kRelative = 0x2000;
inline constexpr uint32_t kNegate = 0x01000000;

struct Reg {
    uint32_t type;
    uint32_t num;
    uint32_t relative;  // c[a0.x + num]
};
constexpr Reg Temp(uint32_t n) {
    return {kTemp, n, 0};
}
constexpr Reg Input(uint32_t n) {
    return {kInput, n, 0};
}
constexpr Reg kOPos{kRast, 0, 0};
constexpr Reg kOFog{kRast, 1, 0};

constexpr uint32_t DstToken(Reg r, uint32_t mask) {
    return 0x80000000u | r.type << 28 | mask << 16 | r.num;
}
constexpr uint32_t SrcToken(Reg r, uint32_t swizzle = kSwzXYZW, bool negate = false) {
    return 0x80000000u | r.type << 28 | swizzle << 16 | r.num | (negate ? kNegate : 0) | (r.relative ? kRelative : 0);
}
struct Src {
    Reg r;
    uint32_t swizzle = kSwzXYZW;
    bool negate = false;
};
inline Src Neg(Reg r, uint32_t swizzle = kSwzXYZW) {
    return {r, swizzle, true};
}
inline Src Sw(Reg r, uint32_t swizzle) {
    return {r, swizzle, false};
}

inline void Emit(CArray<uint32_t> *tokens, uint32_t op, Reg dst, uint32_t mask, std::initializer_list<Src> sources) {
    ArrayPush(tokens, op);
    ArrayPush(tokens, DstToken(dst, mask));
    for (const Src &s : sources)
        ArrayPush(tokens, SrcToken(s.r, s.swizzle, s.negate));
}
// v.xyz = v / |v| (v.w keeps the reciprocal length).
inline void Normalise(CArray<uint32_t> *tokens, Reg r) {
    Emit(tokens, kDp3, r, kW, {{r}, {r}});
    Emit(tokens, kRsq, r, kW, {Sw(r, kSwzW)});
    Emit(tokens, kMul, r, kXYZ, {{r}, Sw(r, kSwzW)});
}
// The lowest free bit of a temporary mask, taken; a full mask is a failed
// assertion naming the caller's source and line.
inline uint32_t AllocTemp(uint32_t *mask, const char *source, int line) {
    DX_ASSERT(*mask != 0xFFFFFFFFu, source, line, "no temporary register left");
    uint32_t n = 0;
    while (*mask & (1u << n))
        ++n;
    *mask |= 1u << n;
    return n;
}
inline void FreeTemp(uint32_t *mask, uint32_t n, const char *source, int line) {
    DX_ASSERT(n < 32 && (*mask & (1u << n)), source, line, "freeing a temporary not in use");
    *mask &= ~(1u << n);
}

}  // namespace DxTok
