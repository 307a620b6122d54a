// The software graphics device as the Direct3D 8 back end sees it: the
// IDirect3D8 object and its device, textures, surfaces and buffers; the
// run-time binding of the built-in modules ("d3d8.dll", "ddraw.dll"); the
// diagnostics provider and DirectDraw 7 for the video memory size; and the
// test seams (device profiles, the display-mode source, the refusal log, the
// call recorder and failure injection, the lost-device hook).
//
// Layer 0 keeps objects, real memory in the published layouts, state and the
// debug-runtime checks; it draws nothing. Every refusal returns
// D3DERR_INVALIDCALL and sends one line to the log hook.
//
// Thread rules: a device and its objects belong to the thread that created
// the device; a call from another thread is refused. The profile, the mode
// source, the hooks and the recorder are process-wide and set up by one
// thread before devices are made (tests, the host layer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "Platform/D3d/PlatD3dTypes.h"

struct IUnknown {
    virtual HRESULT QueryInterface(const IID &iid, void **out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

  protected:
    ~IUnknown() = default;
};

struct IDirect3DDevice8;
struct IDirect3DSurface8;

extern const IID IID_IUnknown;
extern const IID IID_IDirect3D8;
extern const IID IID_IDirect3DDevice8;
extern const IID IID_IDirect3DTexture8;
extern const IID IID_IDirect3DCubeTexture8;
extern const IID IID_IDirect3DSurface8;
extern const IID IID_IDirect3DVertexBuffer8;
extern const IID IID_IDirect3DIndexBuffer8;
extern const CLSID CLSID_DxDiagProvider;
extern const IID IID_IDxDiagProvider;
extern const IID IID_IDxDiagContainer;
extern const IID IID_IDirectDraw;
extern const IID IID_IDirectDraw7;

struct IDirect3DResource8 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8 **out) = 0;
    virtual DWORD SetPriority(DWORD priority) = 0;  // managed resources only; returns the previous
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;
    virtual D3DRESOURCETYPE GetType() = 0;

  protected:
    ~IDirect3DResource8() = default;
};

struct IDirect3DBaseTexture8 : IDirect3DResource8 {
    virtual DWORD SetLOD(DWORD lod) = 0;  // managed textures only; returns the previous
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;

  protected:
    ~IDirect3DBaseTexture8() = default;
};

struct IDirect3DTexture8 : IDirect3DBaseTexture8 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8 **out) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    virtual HRESULT AddDirtyRect(const RECT *rect) = 0;

  protected:
    ~IDirect3DTexture8() = default;
};

struct IDirect3DCubeTexture8 : IDirect3DBaseTexture8 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8 **out) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT *locked, const RECT *rect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
    virtual HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT *rect) = 0;

  protected:
    ~IDirect3DCubeTexture8() = default;
};

struct IDirect3DSurface8 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice8 **out) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC *desc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;

  protected:
    ~IDirect3DSurface8() = default;
};

struct IDirect3DVertexBuffer8 : IDirect3DResource8 {
    virtual HRESULT Lock(UINT offset, UINT size, BYTE **data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC *desc) = 0;

  protected:
    ~IDirect3DVertexBuffer8() = default;
};

struct IDirect3DIndexBuffer8 : IDirect3DResource8 {
    virtual HRESULT Lock(UINT offset, UINT size, BYTE **data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC *desc) = 0;

  protected:
    ~IDirect3DIndexBuffer8() = default;
};

struct IDirect3D8;

struct IDirect3DDevice8 : IUnknown {
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT ResourceManagerDiscardBytes(DWORD bytes) = 0;
    virtual HRESULT GetDirect3D(IDirect3D8 **out) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8 *caps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE *mode) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS *params) = 0;
    virtual HRESULT Present(const RECT *source, const RECT *dest, PlatWindow *window, const void *dirty) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8 **out) = 0;
    virtual void SetGammaRamp(DWORD flags, const D3DGAMMARAMP *ramp) = 0;
    virtual void GetGammaRamp(D3DGAMMARAMP *ramp) = 0;
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8 **out) = 0;
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture8 **out) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8 **out) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8 **out) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                       BOOL lockable, IDirect3DSurface8 **out) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE samples, IDirect3DSurface8 **out) = 0;
    virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8 **out) = 0;
    virtual HRESULT CopyRects(IDirect3DSurface8 *source, const RECT *rects, UINT count, IDirect3DSurface8 *dest,
                              const POINT *points) = 0;
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture8 *source, IDirect3DBaseTexture8 *dest) = 0;
    virtual HRESULT SetRenderTarget(IDirect3DSurface8 *target, IDirect3DSurface8 *depth) = 0;
    virtual HRESULT GetRenderTarget(IDirect3DSurface8 **out) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8 **out) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8 *viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8 *viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8 *material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8 *material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8 *light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT8 *light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL *enable) = 0;
    virtual HRESULT SetClipPlane(DWORD index, const float *plane) = 0;
    virtual HRESULT GetClipPlane(DWORD index, float *plane) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8 **out) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8 *texture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT ValidateDevice(DWORD *passes) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                         UINT primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *vertices,
                                    UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                           UINT primitiveCount, const void *indices, D3DFORMAT indexFormat,
                                           const void *vertices, UINT stride) = 0;
    virtual HRESULT CreateVertexShader(const DWORD *declaration, const DWORD *function, DWORD *handle,
                                       DWORD usage) = 0;
    virtual HRESULT SetVertexShader(DWORD handle) = 0;
    virtual HRESULT GetVertexShader(DWORD *handle) = 0;
    virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
    virtual HRESULT SetVertexShaderConstant(DWORD reg, const void *data, DWORD count) = 0;
    virtual HRESULT GetVertexShaderConstant(DWORD reg, void *data, DWORD count) = 0;
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8 *buffer, UINT stride) = 0;
    virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8 **out, UINT *stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8 *buffer, UINT baseVertexIndex) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer8 **out, UINT *baseVertexIndex) = 0;
    virtual HRESULT CreatePixelShader(const DWORD *function, DWORD *handle) = 0;
    virtual HRESULT SetPixelShader(DWORD handle) = 0;
    virtual HRESULT GetPixelShader(DWORD *handle) = 0;
    virtual HRESULT DeletePixelShader(DWORD handle) = 0;
    virtual HRESULT SetPixelShaderConstant(DWORD reg, const void *data, DWORD count) = 0;
    virtual HRESULT GetPixelShaderConstant(DWORD reg, void *data, DWORD count) = 0;

  protected:
    ~IDirect3DDevice8() = default;
};

struct IDirect3D8 : IUnknown {
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8 *id) = 0;
    virtual UINT GetAdapterModeCount(UINT adapter) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE *out) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *out) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT format) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE samples) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8 *caps) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, PlatWindow *focusWindow, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS *params, IDirect3DDevice8 **out) = 0;

  protected:
    ~IDirect3D8() = default;
};

// The diagnostics provider's tree: containers with named children and
// named properties.
struct IDxDiagContainer : IUnknown {
    virtual HRESULT GetNumberOfChildContainers(DWORD *count) = 0;
    virtual HRESULT EnumChildContainerNames(DWORD index, char16_t *name, DWORD capacity) = 0;
    virtual HRESULT GetChildContainer(const char16_t *name, IDxDiagContainer **out) = 0;
    virtual HRESULT GetNumberOfProps(DWORD *count) = 0;
    virtual HRESULT EnumPropNames(DWORD index, char16_t *name, DWORD capacity) = 0;
    virtual HRESULT GetProp(const char16_t *name, VARIANT *value) = 0;

  protected:
    ~IDxDiagContainer() = default;
};
struct IDxDiagProvider : IUnknown {
    virtual HRESULT Initialize(const DXDIAG_INIT_PARAMS *params) = 0;
    virtual HRESULT GetRootContainer(IDxDiagContainer **out) = 0;

  protected:
    ~IDxDiagProvider() = default;
};
void VariantInit(VARIANT *value);
HRESULT VariantClear(VARIANT *value);

// DirectDraw: the first interface only hands out the seventh, which answers
// the video memory size.
struct IDirectDraw : IUnknown {
  protected:
    ~IDirectDraw() = default;
};
struct IDirectDraw7 : IUnknown {
    virtual HRESULT GetAvailableVidMem(DDSCAPS2 *caps, DWORD *total, DWORD *free) = 0;

  protected:
    ~IDirectDraw7() = default;
};

// ---------------------------------------------------------------------------
// Binding: the built-in modules and their exports. Names compare ASCII
// case-insensitively. "d3d8.dll" exports "Direct3DCreate8"
// (IDirect3D8 *(*)(UINT sdkVersion), null unless the version is 120);
// "ddraw.dll" exports "DirectDrawCreate"
// (HRESULT (*)(GUID *device, IDirectDraw **out, IUnknown *outer)).
// ---------------------------------------------------------------------------
struct PlatModule;
using PlatProc = void *;
PlatModule *PlatLoadLibrary(const char *name);
PlatProc PlatGetProcAddress(PlatModule *module, const char *name);
bool PlatFreeLibrary(PlatModule *module);
// How many loads of a module are outstanding (tests: a back end unloads what
// it loads).
int PlatModuleLoadCount(const char *name);
// Tests: a missing module fails to load (false for an unknown name).
bool PlatD3dSetModuleMissing(const char *name, bool missing);

using PlatDirect3DCreate8Proc = IDirect3D8 *(*)(UINT sdkVersion);
using PlatDirectDrawCreateProc = HRESULT (*)(GUID *device, IDirectDraw **out, IUnknown *outer);
IDirect3D8 *Direct3DCreate8(UINT sdkVersion);

// COM-shaped activation: one class, the diagnostics provider.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;
HRESULT PlatCoInitialize(void *reserved);
void PlatCoUninitialize();
HRESULT PlatCoCreateInstance(const CLSID &clsid, IUnknown *outer, DWORD context, const IID &iid, void **out);

// The system version as the kernel's GetVersion encodes it: NT 6.1, build
// 7601 (the high bit clear marks an NT system).
uint32_t PlatGetVersion();

// ---------------------------------------------------------------------------
// Profiles: what the adapter reports. The default is one HAL adapter; named
// test profiles change single answers. A profile is read when
// Direct3DCreate8 makes its object.
// ---------------------------------------------------------------------------
struct PlatD3dProfile {
    std::string name;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint64_t driverVersion = 0x0001000000000000ull;  // 1.0.0.0
    std::string description = "Vd software device";
    uint32_t devCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    uint32_t caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANRENDERWINDOWED;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t cubeFilterCaps = 0;
    uint32_t maxAnisotropy = 16;
    uint32_t maxUserClipPlanes = 6;
    uint32_t maxBlendStages = 8;      // reported
    uint32_t maxSimultaneousTextures = 4;
    uint32_t validStages = 8;         // ValidateDevice refuses more enabled stages
    uint32_t vertexShaderVersion = D3DVS_VERSION(1, 1);
    uint32_t pixelShaderVersion = D3DPS_VERSION(1, 1);
    uint32_t maxVertexShaderConst = 96;
    uint32_t vertexProcessingCaps = 0;  // without D3DVTXPCAPS_NO_VSDT_UBYTE4: UBYTE4 works
    uint32_t videoMemory = 256u << 20;
    // Multisampling through the Direct3D 9 face: the sample counts offered
    // and the quality levels of NONMASKABLE (0: none).
    std::vector<uint32_t> multisampleTypes;
    uint32_t nonmaskableQualities = 0;
    // A second hardware adapter (Direct3D 9 face) with these ids.
    bool secondAdapter = false;
    uint32_t secondVendorId = 0;
    uint32_t secondDeviceId = 0;
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;
    std::vector<D3DFORMAT> depthFormats;
};
// Names: "default", "noshaders", "twostages", "nort", "small-vram", "ids",
// "twotextures" (2 simultaneous textures), "msaa" (2 and 4 samples and
// nonmaskable quality 3), "twoadapters" (a second adapter, other ids).
// Returns false (and leaves the profile) for an unknown name.
bool PlatD3dProfileByName(const char *name, PlatD3dProfile *out);
void PlatD3dSetProfile(const PlatD3dProfile &profile);
const PlatD3dProfile &PlatD3dGetProfile();

// ---------------------------------------------------------------------------
// Display modes. The headless source reads VD_DISPLAY_MODES ("WxH@Hz" items
// separated by commas; each in X8R8G8B8 and R5G6B5) and otherwise lists
// 640x480 to 1920x1080 at 60 Hz; its desktop is 1024x768 X8R8G8B8 (or the
// first listed size). The host layer installs the display's own source.
// ---------------------------------------------------------------------------
class CPlatD3dModeSource {
  public:
    virtual ~CPlatD3dModeSource() = default;
    virtual std::vector<D3DDISPLAYMODE> Modes() = 0;
    virtual D3DDISPLAYMODE Desktop() = 0;
};
// Null restores the headless source. The source must outlive its use.
void PlatD3dSetModeSource(CPlatD3dModeSource *source);
CPlatD3dModeSource *PlatD3dGetModeSource();
// Parses a VD_DISPLAY_MODES value; false for a malformed one.
bool PlatD3dParseModes(const char *text, std::vector<D3DDISPLAYMODE> *out);

// ---------------------------------------------------------------------------
// Presentation. Present hands the back buffer of the device's window to the
// presenter: the host window layer's when one is installed, else the
// headless one, which keeps each window's last frame for reading back.
// ---------------------------------------------------------------------------
struct PlatD3dFrame {
    PlatWindow *window;
    const uint8_t *pixels;  // the back buffer's rows, top down
    uint32_t pitch;
    uint32_t width;
    uint32_t height;
    D3DFORMAT format;  // a display or render-target format
    bool fullScreen;   // shown over the whole display, letterboxed
    DWORD interval;    // D3DPRESENT_INTERVAL_ONE waits for the display's refresh
    const D3DGAMMARAMP *gamma;  // applied to what full screen shows, never to the buffer
};
class CPlatD3dPresenter {
  public:
    virtual ~CPlatD3dPresenter() = default;
    // False when the frame could not be shown (the window is gone).
    virtual bool Present(const PlatD3dFrame &frame) = 0;
    // The window no longer has a device (released or destroyed).
    virtual void Unbind(PlatWindow *window) = 0;
};
// Null restores the headless presenter. The presenter must outlive its use.
void PlatD3dSetPresenter(CPlatD3dPresenter *presenter);
CPlatD3dPresenter *PlatD3dGetPresenter();
// The headless presenter's last frame of the window as 0xFFRRGGBB pixels
// (gamma applied as shown); false when it showed none.
bool PlatD3dHeadlessFrame(PlatWindow *window, std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height);
// Converts a frame into width x height 0xFFRRGGBB pixels (out has room), the
// ramp's high bytes applied when the frame is full screen. False for a
// format it cannot show.
bool PlatD3dFrameToArgb(const PlatD3dFrame &frame, uint32_t *out);
// Where a width x height frame lands in an areaWidth x areaHeight area:
// scaled to fit whole, keeping its aspect, centred (letterbox or
// pillarbox).
void PlatD3dLetterbox(uint32_t width, uint32_t height, uint32_t areaWidth, uint32_t areaHeight, int32_t *x,
                      int32_t *y, int32_t *w, int32_t *h);

// ---------------------------------------------------------------------------
// Refusal log: the program installs a sink (this layer cannot call the
// program's log). Each refused call sends one line without newline.
// ---------------------------------------------------------------------------
using PlatD3dLogHook = void (*)(void *context, const char *line);
void PlatD3dSetLogHook(PlatD3dLogHook hook, void *context);

// ---------------------------------------------------------------------------
// Recorder and failure injection. While recording, every call of the
// interfaces above is kept with its arguments (pointers as integers) and its
// result. A rule makes the n-th call (1-based; 0 = every call) of one
// method, counted from the rule's installation, return the given result
// without running, or throw PlatD3dInjectedFault (CreateDevice, the draws,
// Direct3DCreate8, Direct3DCreate9, LockRect and Lock only).
// ---------------------------------------------------------------------------
struct PlatD3dCall {
    const char *name;  // the method name, e.g. "SetRenderState"
    uint64_t args[8];
    uint32_t argCount;
    HRESULT result;
};
class PlatD3dInjectedFault : public std::exception {
  public:
    const char *what() const noexcept override { return "injected device fault"; }
};
void PlatD3dRecordStart();
void PlatD3dRecordStop();
const std::vector<PlatD3dCall> &PlatD3dRecords();
void PlatD3dRecordClear();
bool PlatD3dInject(const char *method, uint32_t occurrence, HRESULT result);
bool PlatD3dInjectThrow(const char *method, uint32_t occurrence);
void PlatD3dInjectClear();

// ---------------------------------------------------------------------------
// Device hooks for tests.
// ---------------------------------------------------------------------------
// Loses the device: TestCooperativeLevel and Present answer
// D3DERR_DEVICELOST for the next lostAnswers calls of TestCooperativeLevel,
// then D3DERR_DEVICENOTRESET until a Reset succeeds.
void PlatD3dLoseDevice(IDirect3DDevice8 *device, uint32_t lostAnswers = 1);
// The bytes of default-pool memory the device holds now.
uint64_t PlatD3dVideoMemoryUsed(IDirect3DDevice8 *device);
// How many resources and stand-alone surfaces are alive process-wide.
int PlatD3dLiveObjects();
// The drawing threads of devices whose first draw comes later: 1 to 64, or 0
// for VD_RASTER_THREADS, else min(processors, 8) (benchmarks compare counts).
// A count set here or in VD_RASTER_THREADS serves every flush whole; the
// device's own count is the most a flush takes, each taking as many as its
// pixels fill.
void PlatD3dSetRasterThreads(uint32_t threads);
// Off, every draw takes the general pixel path (the specialised loops'
// oracle in the tests); on by default.
void PlatD3dSetRasterFastPaths(bool on);
// Benchmarks only: on, draws reach no pixel, so a benchmark pays the UI
// work and the device calls alone; off by default.
void PlatD3dSetRasterSkipPixels(bool on);
// Off, the specialised loops run four pixels at a time (SSE2) where they
// would run eight (AVX2); on by default. Returns whether the processor has
// the eight-wide form at all (tests compare the two).
bool PlatD3dSetRasterWideLoops(bool on);
// Draws that took a specialised loop since the process started.
uint64_t PlatD3dRasterFastDraws();
// Triangles a specialised loop drew since the process started (once for
// each tile a triangle reaches).
uint64_t PlatD3dRasterFastTriangles();
// Of those, the ones the 2x2-quad loop drew (fogged draws, mip-mapped
// triangles that minify somewhere); the row loops drew the rest.
uint64_t PlatD3dRasterQuadTriangles();
// Of those, the ones the quad loop drew eight pixels wide (textured ones,
// where the processor has AVX2).
uint64_t PlatD3dRasterWideQuadTriangles();
// Triangles of the states those loops leave that the stage quads drew
// (several stages, other texture formats and blending, table fog): the
// general path's quads with each stage sampled by a loop of its format.
uint64_t PlatD3dRasterStageTriangles();
// Shader creation over token arrays of a stated size (the published calls
// read to the end token): nothing beyond count tokens is read. The fuzz
// target and the tests use them; the device's own calls go through them.
HRESULT PlatD3dCreateVertexShaderSized(IDirect3DDevice8 *device, const DWORD *declaration, size_t declarationCount,
                                       const DWORD *function, size_t functionCount, DWORD *handle, DWORD usage);
HRESULT PlatD3dCreatePixelShaderSized(IDirect3DDevice8 *device, const DWORD *function, size_t count, DWORD *handle);
