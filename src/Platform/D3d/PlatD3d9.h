// The software graphics device as the Direct3D 9 back end sees it: the
// IDirect3D9 object and its device, over the same core as the Direct3D 8
// face (PlatD3d8.h), whose resources answer both faces. What differs from
// the Direct3D 8 face: sampler states are set apart from stage states;
// vertex declarations are objects of their own and SetFVF builds one;
// shaders are objects whose vs_1_1 tokens bind their inputs by usage
// through dcl; float constants; StretchRect, GetRenderTargetData,
// offscreen plain surfaces, SetDepthStencilSurface, EvictManagedResources;
// D3DRS_DEPTHBIAS as float bits; a base vertex index per indexed draw.
//
// Thread rules, refusals, the recorder and injection are those of the
// Direct3D 8 face.
#pragma once

#include <cstdint>

#include "Platform/D3d/PlatD3d8.h"

// These names are needed early because the resource interfaces below hand out the device and its
// surfaces by pointer, while the device's own methods name those resources in turn. Declaring them
// first breaks that circle.
struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DSurface9;

extern const IID IID_IDirect3D9;
extern const IID IID_IDirect3DDevice9;
extern const IID IID_IDirect3DTexture9;
extern const IID IID_IDirect3DCubeTexture9;
extern const IID IID_IDirect3DSurface9;
extern const IID IID_IDirect3DVertexBuffer9;
extern const IID IID_IDirect3DIndexBuffer9;
extern const IID IID_IDirect3DVertexDeclaration9;
extern const IID IID_IDirect3DVertexShader9;
extern const IID IID_IDirect3DPixelShader9;
extern const IID IID_IDirect3DSwapChain9;

// Each face has its own number: the 120 that Direct3DCreate8 expects gets null from
// Direct3DCreate9, so the two constants must not be mixed when code is shared between the back
// ends.
inline constexpr UINT D3D9_SDK_VERSION = 32;

// ---------------------------------------------------------------------------
// Values of the Direct3D 9 interface that the Direct3D 8 one lacks.
// ---------------------------------------------------------------------------
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_NONMASKABLE = D3DMULTISAMPLE_TYPE(1);
// From here on the value equals the sample count, so a count of 4 casts straight to
// D3DMULTISAMPLE_4_SAMPLES. The value 1 is the exception: NONMASKABLE is not one sample, and its
// strength is chosen by the separate quality argument.
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_2_SAMPLES = D3DMULTISAMPLE_TYPE(2);
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_3_SAMPLES = D3DMULTISAMPLE_TYPE(3);
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_4_SAMPLES = D3DMULTISAMPLE_TYPE(4);
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_8_SAMPLES = D3DMULTISAMPLE_TYPE(8);
inline constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_16_SAMPLES = D3DMULTISAMPLE_TYPE(16);

// The numbering starts afresh and does not match the Direct3D 8 stage states that these replace.
// There, address U was stage state 13; here it is 1, and 13 is D3DSAMP_DMAPOFFSET. A raw number
// carried over from the old face would therefore select another state, so translate by name.
enum D3DSAMPLERSTATETYPE : uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    // The bias is a float passed as its bit pattern in the DWORD: -0.5 goes in as 0xBF000000, not
    // as a converted integer.
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
    D3DSAMP_ELEMENTINDEX = 12,
    D3DSAMP_DMAPOFFSET = 13,
};
// This is a plain DWORD and not a D3DTEXTURESTAGESTATETYPE, so passing it to SetTextureStageState
// takes a cast.
inline constexpr DWORD D3DTSS_CONSTANT = 32;
// The last blend weight is a colour whose bytes index the blend matrices.
inline constexpr DWORD D3DFVF_LASTBETA_D3DCOLOR = 0x8000;

// Render states new in Direct3D 9 (D3DRS_ZBIAS, 47, is gone).
inline constexpr D3DRENDERSTATETYPE D3DRS_SCISSORTESTENABLE = D3DRENDERSTATETYPE(174);
// These states are casts into the enum that the Direct3D 8 face also uses. Both SetRenderState
// methods therefore accept them at compile time, and the compiler gives no warning when a state
// reaches the wrong face.
inline constexpr D3DRENDERSTATETYPE D3DRS_SLOPESCALEDEPTHBIAS = D3DRENDERSTATETYPE(175);
inline constexpr D3DRENDERSTATETYPE D3DRS_ANTIALIASEDLINEENABLE = D3DRENDERSTATETYPE(176);
inline constexpr D3DRENDERSTATETYPE D3DRS_TWOSIDEDSTENCILMODE = D3DRENDERSTATETYPE(185);
inline constexpr D3DRENDERSTATETYPE D3DRS_COLORWRITEENABLE1 = D3DRENDERSTATETYPE(190);
inline constexpr D3DRENDERSTATETYPE D3DRS_BLENDFACTOR = D3DRENDERSTATETYPE(193);
inline constexpr D3DRENDERSTATETYPE D3DRS_SRGBWRITEENABLE = D3DRENDERSTATETYPE(194);
// Integer steps from the old z bias cannot be passed on unchanged: the integer 1 read as float
// bits is about 1.4e-45, in effect no bias at all, whereas 1.0 is 0x3F800000. Convert to a float
// first, then copy its bits.
inline constexpr D3DRENDERSTATETYPE D3DRS_DEPTHBIAS = D3DRENDERSTATETYPE(195);
inline constexpr D3DRENDERSTATETYPE D3DRS_SEPARATEALPHABLENDENABLE = D3DRENDERSTATETYPE(206);

// The byte-sized underlying type lets a D3DDECLTYPE variable, not just a constant, initialise the
// BYTE field of D3DVERTEXELEMENT9 in braces without a narrowing error. The four-byte types differ
// in what a shader reads: a byte of 255 arrives as 255.0 from UBYTE4 but as 1.0 from UBYTE4N or
// D3DCOLOR, and D3DCOLOR also reorders its bytes to red, green, blue, alpha.
enum D3DDECLTYPE : uint8_t {
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_UNUSED = 17,
};
enum D3DDECLMETHOD : uint8_t { D3DDECLMETHOD_DEFAULT = 0 };
// A usage names an input only together with its UsageIndex: the second texture coordinate set is
// TEXCOORD with index 1, and diffuse and specular colours are COLOR with 0 and 1. A shader's dcl
// must name the same pair as the declaration element that feeds it.
enum D3DDECLUSAGE : uint8_t {
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    // Marks positions already in screen space, which skip transformation and lighting, unlike
    // D3DDECLUSAGE_POSITION.
    D3DDECLUSAGE_POSITIONT = 9,
    D3DDECLUSAGE_COLOR = 10,
    D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12,
    D3DDECLUSAGE_SAMPLE = 13,
};
// One element is eight bytes. Offset counts bytes from the start of a vertex within its stream: a
// FLOAT3 position, a D3DCOLOR and a FLOAT2 coordinate sit at offsets 0, 12 and 16 and need a
// stride of 24.
struct D3DVERTEXELEMENT9 {
    WORD Stream;  // 0xFF ends the list
    WORD Offset;
    BYTE Type;
    BYTE Method;
    BYTE Usage;
    BYTE UsageIndex;
};
// A reader that walks an element list without a count stops only at this element, so a list built
// by hand must finish with it.
inline constexpr D3DVERTEXELEMENT9 D3DDECL_END() { return {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}; }
// The limit leaves out the end marker, so a buffer meant to hold the longest declaration, marker
// included, needs 65 elements.
inline constexpr uint32_t MAXD3DDECLLENGTH = 64;

// Shader tokens of Direct3D 9 vs_1_1 that Direct3D 8 lacks: dcl binds an
// input register to a usage; def sets a constant for its own shader.
inline constexpr DWORD D3DSIO_DCL = 31;
// A def instruction is six tokens: the opcode, the destination register and four raw floats. Code
// that walks tokens must step over the floats by count, because their bits can look like an opcode
// or even the end token.
inline constexpr DWORD D3DSIO_DEF = 81;

// Field order and widths follow the published structure: 76 four-byte values, 304 bytes. Fields up
// to PixelShader1xMaxValue run parallel to the Direct3D 8 caps, and the Direct3D 9 additions start
// at DevCaps2. Adding or moving a field would shift whatever follows it.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    // This limit and the next bind separately. With 8 stages and 4 textures, the defaults in
    // PlatD3dProfile, a six-stage setup fits only if no more than four of its stages sample
    // different textures.
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    // Shader versions are packed with a marker in the high half: vs_1_1 is 0xFFFE0101 and ps_1_1
    // is 0xFFFF0101. Compare each against its own macro, D3DVS_VERSION or D3DPS_VERSION, since a
    // vertex version is numerically below any pixel version.
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal;
    UINT AdapterOrdinalInGroup;
    UINT NumberOfAdaptersInGroup;
    DWORD DeclTypes;
    DWORD NumSimultaneousRTs;
    DWORD StretchRectFilterCaps;
    // The published structure nests small capability structs here. Flat arrays of four and five
    // DWORDs take the same room, so the later fields keep their places.
    DWORD VS20Caps[4];
    DWORD PS20Caps[5];
    DWORD VertexTextureFilterCaps;
    DWORD MaxVShaderInstructionsExecuted;
    DWORD MaxPShaderInstructionsExecuted;
    DWORD MaxVertexShader30InstructionSlots;
    DWORD MaxPixelShader30InstructionSlots;
};

struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    // Four 16-bit parts with the major version on top: 0x0001000200030004 reads as 1.2.3.4.
    int64_t DriverVersion;
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
    GUID DeviceIdentifier;
    DWORD WHQLLevel;
};

// CreateDevice and Reset take this by non-const pointer, so the call is free to write into it.
// Keep a separate copy if the requested values are needed later.
struct D3DPRESENT_PARAMETERS9 {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    PlatWindow *hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

// Unlike the published Direct3D 8 description this one has no byte size, so the caller works it
// out from the format. Compressed formats count rows of blocks: a 64x64 DXT1 level is 16 rows of
// 128 bytes, 2048 in all.
struct D3DSURFACE_DESC9 {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

using D3DVIEWPORT9 = D3DVIEWPORT8;
using D3DMATERIAL9 = D3DMATERIAL8;
using D3DLIGHT9 = D3DLIGHT8;

// ---------------------------------------------------------------------------
// Interfaces.
// ---------------------------------------------------------------------------
struct IDirect3DResource9 : IUnknown {
    // By the COM rule for returned interfaces, the caller owns a reference to the device and must
    // Release it, or the device stays alive.
    virtual HRESULT GetDevice(IDirect3DDevice9 **out) = 0;
    virtual DWORD SetPriority(DWORD priority) = 0;
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;
    virtual D3DRESOURCETYPE GetType() = 0;

  protected:
    // Being protected, the destructor stops callers from deleting through the interface and leaves
    // Release as the way to let go. Each derived interface declares its own, because the implicit
    // one would be public again.
    ~IDirect3DResource9() = default;
};

// The device's SetTexture, GetTexture and UpdateTexture use this common base, so 2D and cube
// textures share one path. GetType tells which kind a returned pointer is before it is cast down.
struct IDirect3DBaseTexture9 : IDirect3DResource9 {
    virtual DWORD SetLOD(DWORD lod) = 0;
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;

  protected:
    ~IDirect3DBaseTexture9() = default;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC9 *desc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9 **out) = 0;
    // Step from row to row by the returned pitch, not by width times pixel size, since rows may be
    // padded. Each lock is paired with an UnlockRect of the same level.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    virtual HRESULT AddDirtyRect(const RECT *rect) = 0;

  protected:
    ~IDirect3DTexture9() = default;
};

struct IDirect3DCubeTexture9 : IDirect3DBaseTexture9 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC9 *desc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9 **out) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT *locked, const RECT *rect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
    virtual HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT *rect) = 0;

  protected:
    ~IDirect3DCubeTexture9() = default;
};

// Derives from IUnknown and not from IDirect3DResource9, so a surface has no priority, PreLoad or
// GetType here. Its kind is found in the Type field that GetDesc fills.
struct IDirect3DSurface9 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 **out) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC9 *desc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;

  protected:
    ~IDirect3DSurface9() = default;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
    // The data pointer is void ** where the Direct3D 8 face has BYTE **, so shared code needs a
    // variable of each type.
    virtual HRESULT Lock(UINT offset, UINT size, void **data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC *desc) = 0;

  protected:
    ~IDirect3DVertexBuffer9() = default;
};

struct IDirect3DIndexBuffer9 : IDirect3DResource9 {
    virtual HRESULT Lock(UINT offset, UINT size, void **data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC *desc) = 0;

  protected:
    ~IDirect3DIndexBuffer9() = default;
};

struct IDirect3DVertexDeclaration9 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 **out) = 0;
    // The elements with the end marker; *count gets their number.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 *elements, UINT *count) = 0;

  protected:
    ~IDirect3DVertexDeclaration9() = default;
};

struct IDirect3DVertexShader9 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 **out) = 0;
    // The tokens (bytes in *size); null data asks for the size.
    virtual HRESULT GetFunction(void *data, UINT *size) = 0;

  protected:
    ~IDirect3DVertexShader9() = default;
};

struct IDirect3DPixelShader9 : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 **out) = 0;
    // Called twice, as for vertex shaders: first with null data for the size, then with a buffer
    // of that size. The size is in bytes, so 24 means room for six DWORD tokens.
    virtual HRESULT GetFunction(void *data, UINT *size) = 0;

  protected:
    ~IDirect3DPixelShader9() = default;
};

struct IDirect3DSwapChain9 : IUnknown {
    virtual HRESULT Present(const RECT *source, const RECT *dest, PlatWindow *window, const void *dirty,
                            DWORD flags) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9 **out) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE *mode) = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9 **out) = 0;
    virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS9 *params) = 0;

  protected:
    ~IDirect3DSwapChain9() = default;
};

struct IDirect3DDevice9 : IUnknown {
    // Drives recovery from a lost device: while it answers D3DERR_DEVICELOST, wait and ask again;
    // on D3DERR_DEVICENOTRESET, release default-pool resources and call Reset. After
    // PlatD3dLoseDevice9 with lostAnswers 2, two calls answer lost and the third asks for the
    // reset.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT EvictManagedResources() = 0;
    virtual HRESULT GetDirect3D(IDirect3D9 **out) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9 *caps) = 0;
    virtual HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE *mode) = 0;
    virtual HRESULT SetDialogBoxMode(BOOL enable) = 0;
    virtual HRESULT GetSwapChain(UINT swapChain, IDirect3DSwapChain9 **out) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS9 *params) = 0;
    virtual HRESULT Present(const RECT *source, const RECT *dest, PlatWindow *window, const void *dirty) = 0;
    virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9 **out) = 0;
    virtual void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP *ramp) = 0;
    virtual void GetGammaRamp(UINT swapChain, D3DGAMMARAMP *ramp) = 0;
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9 **out, void *shared) = 0;
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9 **out, void *shared) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9 **out, void *shared) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9 **out, void *shared) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                       DWORD quality, BOOL lockable, IDirect3DSurface9 **out, void *shared) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE samples, DWORD quality, BOOL discard,
                                              IDirect3DSurface9 **out, void *shared) = 0;
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture9 *source, IDirect3DBaseTexture9 *dest) = 0;
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9 *target, IDirect3DSurface9 *dest) = 0;
    // Takes the place of Direct3D 8's CopyRects, but with one rectangle pair per call, so a list
    // of rectangles becomes a loop. Source and destination sizes may differ, which is what the
    // filter is for.
    virtual HRESULT StretchRect(IDirect3DSurface9 *source, const RECT *sourceRect, IDirect3DSurface9 *dest,
                                const RECT *destRect, D3DTEXTUREFILTERTYPE filter) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9 **out, void *shared) = 0;
    // Target and depth surface are set by separate calls here, where Direct3D 8 took both at once.
    // When moving to a larger target, change the depth surface as well before drawing. Set the
    // viewport last, because Direct3D 9 resets it to the whole of a new target 0.
    virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9 *target) = 0;
    virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9 **out) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9 *depth) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9 **out) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9 *viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9 *viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9 *material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9 *material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT9 *light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT9 *light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL *enable) = 0;
    virtual HRESULT SetClipPlane(DWORD index, const float *plane) = 0;
    virtual HRESULT GetClipPlane(DWORD index, float *plane) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9 **out) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9 *texture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD *value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT ValidateDevice(DWORD *passes) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // The base is added to each index after it is read and may be negative. minIndex and
    // vertexCount describe the range before that addition: with base 100, minIndex 0 and
    // vertexCount 4, the draw uses vertices 100 to 103.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, UINT minIndex,
                                         UINT vertexCount, UINT startIndex, UINT primitiveCount) = 0;
    // The primitive type decides how much memory is read: four triangles take 12 vertices as a
    // list but 6 as a strip. By Direct3D 9's rule, stream 0 does not keep its buffer across this
    // call, so set it again before the next buffered draw.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *vertices,
                                    UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                           UINT primitiveCount, const void *indices, D3DFORMAT indexFormat,
                                           const void *vertices, UINT stride) = 0;
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9 *elements,
                                            IDirect3DVertexDeclaration9 **out) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9 *declaration) = 0;
    virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9 **out) = 0;
    // Since the format becomes a declaration, this and SetVertexDeclaration write the same binding
    // and the later call wins.
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT GetFVF(DWORD *fvf) = 0;
    virtual HRESULT CreateVertexShader(const DWORD *function, IDirect3DVertexShader9 **out) = 0;
    // Null selects the fixed-function pipeline. The Direct3D 8 handle stood for either a vertex
    // format or a shader; here the layout is set apart, so changing the shader calls for checking
    // the declaration too.
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9 *shader) = 0;
    virtual HRESULT GetVertexShader(IDirect3DVertexShader9 **out) = 0;
    // Registers hold four floats and count is in registers: a count of 4 reads 16 floats, one
    // matrix. With 96 registers, reg 90 takes a count of at most 6.
    virtual HRESULT SetVertexShaderConstantF(UINT reg, const float *data, UINT count) = 0;
    virtual HRESULT GetVertexShaderConstantF(UINT reg, float *data, UINT count) = 0;
    // The offset is in bytes and shifts vertex 0: with offset 240 and stride 24, startVertex 10
    // begins at byte 480, the same vertex as startVertex 20 with no offset.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *buffer, UINT offset, UINT stride) = 0;
    virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9 **out, UINT *offset, UINT *stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9 *buffer) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer9 **out) = 0;
    virtual HRESULT CreatePixelShader(const DWORD *function, IDirect3DPixelShader9 **out) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9 *shader) = 0;
    virtual HRESULT GetPixelShader(IDirect3DPixelShader9 **out) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT reg, const float *data, UINT count) = 0;
    virtual HRESULT GetPixelShaderConstantF(UINT reg, float *data, UINT count) = 0;

  protected:
    ~IDirect3DDevice9() = default;
};

struct IDirect3D9 : IUnknown {
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9 *id) = 0;
    // Modes are counted per format, so pass the same format to EnumAdapterModes. An index found
    // under one format means nothing under another.
    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE *out) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *out) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT format) = 0;
    // qualityLevels receives a count, so usable quality values run from 0 to one less: a count of
    // 3 allows 0, 1 and 2.
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE samples, DWORD *qualityLevels) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9 *caps) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, PlatWindow *focusWindow, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS9 *params, IDirect3DDevice9 **out) = 0;

  protected:
    ~IDirect3D9() = default;
};

// "d3d9.dll" exports "Direct3DCreate9" (null unless the version is 32).
using PlatDirect3DCreate9Proc = IDirect3D9 *(*)(UINT sdkVersion);
// The same entry can be reached through PlatGetProcAddress, which returns a void *. The cast to
// PlatDirect3DCreate9Proc is unchecked, so that type must match this signature.
IDirect3D9 *Direct3DCreate9(UINT sdkVersion);

// Test hooks of the Direct3D 8 face, for a Direct3D 9 device.
void PlatD3dLoseDevice9(IDirect3DDevice9 *device, uint32_t lostAnswers = 1);
// Reading this before a resource is created and after it is released shows whether its
// default-pool bytes were given back.
uint64_t PlatD3dVideoMemoryUsed9(IDirect3DDevice9 *device);
// Shader creation over token arrays of a stated size, as the fuzz target
// feeds them: vs_1_1 with dcl and def, and a declaration of count elements
// (without the end marker).
HRESULT PlatD3dCreateVertexShader9Sized(IDirect3DDevice9 *device, const DWORD *function, size_t count,
                                        IDirect3DVertexShader9 **out);
// Here count leaves out the end marker: position, colour and one coordinate set make 3, while the
// list given to CreateVertexDeclaration has a fourth entry, D3DDECL_END().
HRESULT PlatD3dCreateVertexDeclaration9Sized(IDirect3DDevice9 *device, const D3DVERTEXELEMENT9 *elements,
                                             size_t count, IDirect3DVertexDeclaration9 **out);
