// Types, structures and constants of the software graphics device, spelled as
// the published Direct3D 8 interface spells them so the back ends read like
// their design. The numeric values are the published ones, typed in by hand.
// COM shape without COM: HRESULT is int32_t, DWORD uint32_t, windows are
// PlatWindow pointers, pointers are native.
#pragma once

#include <cstdint>

// Declared without a definition: the one use below is a pointer in the presentation parameters, so
// this header needs nothing of the window's layout, and code that merely hands the pointer on
// needs no more either.
struct PlatWindow;

using HRESULT = int32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using D3DCOLOR = uint32_t;

// The members fill 16 bytes with no padding between them (4 + 2 + 2 + 8). IID and CLSID are plain
// aliases of this type, so the compiler does not tell the three apart and one comparison serves
// them all.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
// Compares member by member and leaves at the first difference. The tail needs a loop because ==
// on two arrays would compare their addresses, not their bytes.
inline bool operator==(const GUID &a, const GUID &b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Results.
// ---------------------------------------------------------------------------
inline constexpr HRESULT D3D_OK = 0;
// The same value as D3D_OK, so a result may be tested against either name.
inline constexpr HRESULT S_OK = 0;
// Positive, so SUCCEEDED holds for it although it differs from S_OK: a test by == S_OK and a test
// by SUCCEEDED part ways on this value.
inline constexpr HRESULT S_FALSE = 1;
// The codes are written unsigned and then converted, because with the top bit set they do not fit
// a positive int32_t. 0x80004005 becomes -2147467259, and that sign is what FAILED looks at.
inline constexpr HRESULT E_FAIL = int32_t(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000Eu);
inline constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);
inline constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);
inline constexpr HRESULT E_POINTER = int32_t(0x80004003u);
inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = int32_t(0x88760818u);
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = int32_t(0x88760819u);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = int32_t(0x8876081Bu);
inline constexpr HRESULT D3DERR_TOOMANYOPERATIONS = int32_t(0x88760821u);
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = int32_t(0x88760827u);
inline constexpr HRESULT D3DERR_NOTFOUND = int32_t(0x88760866u);
inline constexpr HRESULT D3DERR_MOREDATA = int32_t(0x88760867u);
inline constexpr HRESULT D3DERR_DEVICELOST = int32_t(0x88760868u);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = int32_t(0x88760869u);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = int32_t(0x8876086Au);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = int32_t(0x8876017Cu);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = int32_t(0x8876086Bu);
inline constexpr HRESULT D3DERR_INVALIDCALL = int32_t(0x8876086Cu);
// Reads nothing but the sign, so any code with the top bit set counts as a failure, including
// codes not listed here.
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

inline constexpr UINT D3D_SDK_VERSION = 120;

// ---------------------------------------------------------------------------
// Formats, pools, usage, locks.
// ---------------------------------------------------------------------------
inline constexpr uint32_t PlatD3dFourCc(char a, char b, char c, char d) {
    // The first character lands in the lowest byte, so on a little-endian machine the code reads
    // as its letters in memory: 'D','X','T','1' gives 0x31545844. Each char goes through uint8_t
    // first, since a negative char would otherwise spread its sign over the bytes above it.
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
// Small numbers and four-character codes share this enum, so the values are sparse: a table
// indexed by format is out of the question, and code picks by switch, as FormatOf in the GL engine
// does. The letters name the channels from the highest bit down, so A8R8G8B8 has alpha in the top
// byte of its DWORD.
enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    D3DFMT_V8U8 = 60,
    D3DFMT_L6V5U5 = 61,
    D3DFMT_X8L8V8U8 = 62,
    D3DFMT_Q8W8V8U8 = 63,
    D3DFMT_V16U16 = 64,
    // The block formats are told apart by their last letter alone. The GL engine loads DXT2 like
    // DXT3 and DXT4 like DXT5, as each pair shares its block layout.
    D3DFMT_DXT1 = PlatD3dFourCc('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = PlatD3dFourCc('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = PlatD3dFourCc('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = PlatD3dFourCc('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = PlatD3dFourCc('D', 'X', 'T', '5'),
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
};

// The default pool is zero, so a descriptor cleared to zeros names it without further work.
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

enum D3DRESOURCETYPE : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// Single bits, meant to be joined with |. They are tested one at a time with &, so a new value
// must be a power of two that no other usage takes.
inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
inline constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x10;
inline constexpr DWORD D3DUSAGE_DONOTCLIP = 0x20;
inline constexpr DWORD D3DUSAGE_POINTS = 0x40;
inline constexpr DWORD D3DUSAGE_RTPATCHES = 0x80;
inline constexpr DWORD D3DUSAGE_NPATCHES = 0x100;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

inline constexpr DWORD D3DLOCK_READONLY = 0x10;
inline constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
inline constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr DWORD D3DLOCK_DISCARD = 0x2000;
inline constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x8000;

// The order is the one OpenGL gives its cube map targets (+X, -X, +Y, -Y, +Z, -Z), and the GL
// engine depends on it: it adds the face number to the target of the +X face. Renumbering would
// swap faces without any error.
enum D3DCUBEMAP_FACES : uint32_t {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum D3DSWAPEFFECT : uint32_t {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4,
};
enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

inline constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;
inline constexpr DWORD D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr DWORD D3DPRESENT_INTERVAL_ONE = 1;
// A lone top bit and not a count, so intervals cannot be ordered by size: this one is the largest
// number and asks for no wait. Compare for equality, as the engine's Show does with
// D3DPRESENT_INTERVAL_ONE.
inline constexpr DWORD D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

inline constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
inline constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
inline constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

inline constexpr DWORD D3DENUM_NO_WHQL_LEVEL = 2;

// The three flags combine in one clear call. The GL engine turns each into its own buffer bit and
// drops the depth and stencil ones when no depth surface is attached.
inline constexpr DWORD D3DCLEAR_TARGET = 1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 2;
inline constexpr DWORD D3DCLEAR_STENCIL = 4;

inline constexpr DWORD D3DSGR_NO_CALIBRATION = 0;

// ---------------------------------------------------------------------------
// Capabilities.
// ---------------------------------------------------------------------------
inline constexpr DWORD D3DCAPS2_FULLSCREENGAMMA = 0x20000;
inline constexpr DWORD D3DCAPS2_CANRENDERWINDOWED = 0x80000;
inline constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
inline constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;
inline constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
inline constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x4;
inline constexpr DWORD D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
inline constexpr DWORD D3DPTEXTURECAPS_CUBEMAP = 0x800;
inline constexpr DWORD D3DPTEXTURECAPS_MIPMAP = 0x4000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPCUBEMAP = 0x10000;
inline constexpr DWORD D3DPTEXTURECAPS_CUBEMAP_POW2 = 0x20000;
inline constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x100;
inline constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x200;
inline constexpr DWORD D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400;
inline constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x10000;
inline constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x20000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x1000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;
inline constexpr DWORD D3DVTXPCAPS_TEXGEN = 0x1;
inline constexpr DWORD D3DVTXPCAPS_MATERIALSOURCE7 = 0x2;
inline constexpr DWORD D3DVTXPCAPS_DIRECTIONALLIGHTS = 0x8;
inline constexpr DWORD D3DVTXPCAPS_POSITIONALLIGHTS = 0x10;
inline constexpr DWORD D3DVTXPCAPS_LOCALVIEWER = 0x20;
inline constexpr DWORD D3DVTXPCAPS_NO_VSDT_UBYTE4 = 0x80;

// Major goes into bits 8 to 15 and minor into bits 0 to 7, under a prefix that marks a vertex
// program: D3DVS_VERSION(1, 1) is 0xFFFE0101. Versions of one kind therefore compare correctly
// with < and >=, while a vertex version and a pixel version must not be compared with each other.
inline constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | major << 8 | minor; }
// Differs from the vertex form by the prefix alone: D3DPS_VERSION(1, 4) is 0xFFFF0104.
inline constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | major << 8 | minor; }

// Plain data without initialisers, so a local of this type holds garbage until it is cleared or
// filled. Write D3DCAPS8 caps{} where a capability left alone must read as not supported.
struct D3DCAPS8 {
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
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float MaxPixelShaderValue;
};

struct D3DADAPTER_IDENTIFIER8 {
    char Driver[512];
    char Description[512];
    int64_t DriverVersion;  // product.version.subversion.build, 16 bits each from the top
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
    GUID DeviceIdentifier;
    DWORD WHQLLevel;
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

// As with the other structures here there are no defaults: whoever fills it must set or clear each
// member, or the device would read leftovers as sizes and flags.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    PlatWindow *hDeviceWindow;
    // BOOL is a 32-bit integer, so any value but zero is true. Test it against zero; a comparison
    // with 1 would miss other true values.
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    UINT Width;
    UINT Height;
};
struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
};
struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
};

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
struct POINT {
    int32_t x;
    int32_t y;
};
// The second corner lies just outside the area: the engine's Clear takes x2 - x1 as the width, so
// (10, 10)-(20, 15) covers 10 by 5 pixels, and a rectangle with x2 <= x1 or y2 <= y1 clears
// nothing. The members are signed, so a rectangle may begin left of or above the target and is cut
// to the viewport.
struct D3DRECT {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};
struct D3DLOCKED_RECT {
    // Bytes from the start of one row to the start of the next, which can be more than the width
    // times the texel size. Row y begins at pBits + y * Pitch, so step by the pitch and not by the
    // width.
    int32_t Pitch;
    void *pBits;
};
// X and Y count from the top left corner in pixels. MinZ and MaxZ give the depths to which the
// projected 0 and 1 are mapped; the engine divides its depth bias by their difference, so equal
// values are a case it handles apart.
struct D3DVIEWPORT8 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};
struct D3DMATRIX {
    // Indexed row first, for row vectors multiplied from the left, so a translation sits in
    // m[3][0] to m[3][2]. The GL engine sends these 16 floats untransposed: GLSL takes each row as
    // a column, and its matrix times column vector then gives the same product.
    float m[4][4];
};
struct D3DCOLORVALUE {
    // The four floats must stay in this order and adjacent: the engine copies them as 16 bytes, or
    // passes the address of r as a vector of four.
    float r;
    float g;
    float b;
    float a;
};
struct D3DVECTOR {
    float x;
    float y;
    float z;
};
struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};
enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };
// Position and Direction are in world space; the engine carries them into view space before a
// shader sees them. Members that do not concern the light's Type are still copied along.
struct D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    // Theta and Phi are full cone angles in radians. The engine halves them before it takes the
    // cosine, so a cone of 60 degrees is compared against cos 30 = 0.866.
    float Theta;
    float Phi;
};
struct D3DGAMMARAMP {
    // One 16-bit output level for each 8-bit input, per channel: 3 * 256 * 2 = 1536 bytes in one
    // block.
    WORD red[256];
    WORD green[256];
    WORD blue[256];
};

// ---------------------------------------------------------------------------
// States.
// ---------------------------------------------------------------------------
enum D3DTRANSFORMSTATETYPE : uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    // Only the ends of the texture range are named. The stages between are reached by adding,
    // D3DTS_TEXTURE0 + 3 for stage 3, so the eight values have to stay consecutive.
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
};
// D3DTS_WORLDMATRIX(0) equals D3DTS_WORLD, and index 1 gives 257. The cast to values without a
// name is well defined because the enum has a fixed underlying type.
inline constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(uint32_t index) { return D3DTRANSFORMSTATETYPE(256 + index); }

// These values index an array of 256 DWORDs, as the copy in the engine's HeldPass shows, so a
// state must stay below 256. Each slot is a raw DWORD: states such as fog start, end and density
// hold the bits of a float, to be read back bit for bit and not converted.
enum D3DRENDERSTATETYPE : uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_WRAP7 = 135,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_PATCHSEGMENTS = 164,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_POSITIONORDER = 172,
    D3DRS_NORMALORDER = 173,
};

// Index into one stage's row of states. Here too some slots carry float bits, such as the bump
// matrix and the luminance scale and offset.
enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    // Two fields in one value: the low bits name a set of texture coordinates, bits 16 and 17 say
    // whether the coordinates are generated instead. 0x20001 is set 1 with camera space positions.
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    // The low byte counts coordinates and the D3DTTFF_PROJECTED bit lies above it, so the two must
    // be separated with a mask before the count is used.
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};

// Texture operations (the values the stage states take).
enum D3DTEXTUREOP : uint32_t {
    // As a colour operation this one ends the chain: the engine counts stages up to the first
    // disabled one, so later stages have no effect whatever they are set to.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};
// Stage arguments and their modifiers.
inline constexpr DWORD D3DTA_SELECTMASK = 0xF;
// The source sits in the low four bits, under D3DTA_SELECTMASK, with the modifiers above it. 0x12
// is the texture, complemented.
inline constexpr DWORD D3DTA_DIFFUSE = 0;
inline constexpr DWORD D3DTA_CURRENT = 1;
inline constexpr DWORD D3DTA_TEXTURE = 2;
inline constexpr DWORD D3DTA_TFACTOR = 3;
inline constexpr DWORD D3DTA_SPECULAR = 4;
inline constexpr DWORD D3DTA_TEMP = 5;
inline constexpr DWORD D3DTA_COMPLEMENT = 0x10;
inline constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

// Values of the pixel pipeline's render states.
enum D3DCMPFUNC : uint32_t {
    // Consecutive and in the same order as OpenGL's comparison constants, which lets the engine's
    // Compare translate by adding an offset. A reordering here would change depth, stencil and
    // alpha tests.
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum D3DBLEND : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    // The two BOTH values set source and destination factor at once. The engine replaces them with
    // the matching pair before it asks for GL factors, because no single GL factor stands for
    // them.
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};
enum D3DBLENDOP : uint32_t {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};
// Used as an index into the table of StencilOp in the GL engine, so the values and that table have
// to change together.
enum D3DSTENCILOP : uint32_t {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    // The SAT forms stop at the ends of the range, the plain INCR and DECR wrap around. OpenGL
    // names them the other way: there the plain name stops and the WRAP name wraps.
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DFILLMODE : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DFOGMODE : uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DTEXTUREFILTERTYPE : uint32_t {
    // Ordered by quality, and the engine uses that order: a filter of D3DTEXF_LINEAR or above is
    // treated as linear.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};
enum D3DTEXTUREADDRESS : uint32_t {
    // AddressMode in the GL engine switches on these numbers written as literals, so a change of
    // value has to be made there as well.
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};
// Each value fits two bits, so the engine packs the sources of diffuse, ambient, specular and
// emissive into one byte.
enum D3DMATERIALCOLORSOURCE : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
inline constexpr DWORD D3DCOLORWRITEENABLE_RED = 1;
inline constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 2;
inline constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 4;
inline constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 8;
inline constexpr DWORD D3DTSS_TCI_PASSTHRU = 0;
// These start at bit 16, out of the way of the coordinate set in the low bits; shifted down by 16
// they give 1, 2 and 3, with 0 for coordinates passed through.
inline constexpr DWORD D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
inline constexpr DWORD D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
inline constexpr DWORD D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
inline constexpr DWORD D3DTTFF_DISABLE = 0;
inline constexpr DWORD D3DTTFF_COUNT2 = 2;
inline constexpr DWORD D3DTTFF_COUNT3 = 3;
// Lies just above the count byte: 256 | 3 means three coordinates with the last as divisor, while
// 256 alone has a count of 0.
inline constexpr DWORD D3DTTFF_PROJECTED = 256;
inline constexpr DWORD D3DFVF_TEX2 = 0x200;

// The engine uses the value as an index into its table of GL primitive modes, so the numbers must
// stay dense from 1 to 6.
enum D3DPRIMITIVETYPE : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Flexible vertex format bits.
inline constexpr DWORD D3DFVF_RESERVED0 = 0x1;
// The position bits hold a number and are no independent flags: XYZ | XYZRHW is 6, which is XYZB1.
// Mask with this value first and then compare for equality.
inline constexpr DWORD D3DFVF_POSITION_MASK = 0xE;
inline constexpr DWORD D3DFVF_XYZ = 0x2;
inline constexpr DWORD D3DFVF_XYZRHW = 0x4;
inline constexpr DWORD D3DFVF_XYZB1 = 0x6;
inline constexpr DWORD D3DFVF_XYZB5 = 0xE;
inline constexpr DWORD D3DFVF_NORMAL = 0x10;
inline constexpr DWORD D3DFVF_PSIZE = 0x20;
inline constexpr DWORD D3DFVF_DIFFUSE = 0x40;
inline constexpr DWORD D3DFVF_SPECULAR = 0x80;
inline constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
// A format's number of texture coordinate sets is (fvf & D3DFVF_TEXCOUNT_MASK) >>
// D3DFVF_TEXCOUNT_SHIFT, so D3DFVF_TEX2 (0x200) yields 2.
inline constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr DWORD D3DFVF_TEX1 = 0x100;
inline constexpr DWORD D3DFVF_LASTBETA_UBYTE4 = 0x1000;

// Vertex declaration tokens.
inline constexpr DWORD D3DVSD_END = 0xFFFFFFFFu;
// The top three bits give the kind of token, the rest its operands. Nothing is masked, so an
// operand too large for its field would spill into the neighbouring bits.
inline constexpr DWORD D3DVSD_STREAM(DWORD stream) { return 0x20000000u | stream; }
// The type starts at bit 16 and the register fills the low bits: register 5 holding a D3DCOLOR is
// 0x40040005.
inline constexpr DWORD D3DVSD_REG(DWORD reg, DWORD type) { return 0x40000000u | type << 16 | reg; }
// Shares its top three bits with D3DVSD_REG and is marked by bit 28 as well, so a reader of tokens
// has to test that bit before it takes one for a register. The count is in DWORDs: a skip of 3 is
// 0x50030000.
inline constexpr DWORD D3DVSD_SKIP(DWORD count) { return 0x50000000u | count << 16; }
// Announces count constants from address on, whose values follow the token: two constants from
// register 4 give 0x84000004.
inline constexpr DWORD D3DVSD_CONST(DWORD address, DWORD count) { return 0x80000000u | count << 25 | address; }
// The float types are numbered so that type + 1 is the number of components. The GL engine uses
// this for attribute sizes and for the sizes of texture coordinate sets.
inline constexpr DWORD D3DVSDT_FLOAT1 = 0;
inline constexpr DWORD D3DVSDT_FLOAT2 = 1;
inline constexpr DWORD D3DVSDT_FLOAT3 = 2;
inline constexpr DWORD D3DVSDT_FLOAT4 = 3;
inline constexpr DWORD D3DVSDT_D3DCOLOR = 4;
inline constexpr DWORD D3DVSDT_UBYTE4 = 5;
inline constexpr DWORD D3DVSDT_SHORT2 = 6;
inline constexpr DWORD D3DVSDT_SHORT4 = 7;

// ---------------------------------------------------------------------------
// The DirectX diagnostics provider and DirectDraw.
// ---------------------------------------------------------------------------
inline constexpr DWORD DXDIAG_DX9_SDK_VERSION = 111;
struct DXDIAG_INIT_PARAMS {
    DWORD dwSize;
    DWORD dwDxDiagHeaderVersion;
    BOOL bAllowWHQLChecks;
    void *pReserved;
};

// A property value of the diagnostics tree, shaped like the system's variant.
inline constexpr uint16_t VT_EMPTY = 0;
inline constexpr uint16_t VT_I4 = 3;
inline constexpr uint16_t VT_BSTR = 8;
inline constexpr uint16_t VT_BOOL = 11;
inline constexpr uint16_t VT_UI4 = 19;
struct VARIANT {
    // Says which union member is valid; reading another one is meaningless. A plain copy of the
    // structure copies the string pointer and not the string, so two copies must not both be
    // cleared.
    uint16_t vt;
    union {
        int32_t lVal;
        uint32_t ulVal;
        // Sixteen bits wide, and true is -1 by the system's convention, so test it against zero.
        int16_t boolVal;
        char16_t *bstrVal;  // owned by the variant; VariantClear frees it
    };
};

inline constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
inline constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
inline constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;
struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};
