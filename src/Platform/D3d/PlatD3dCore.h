// The API-neutral core of the software device (internal to src/Platform/D3d).
// State follows the later split: sampler states apart from texture-stage
// states, every vertex format an internal declaration. The Direct3D 8 façade
// (PlatD3dDevice.cpp) maps its calls onto it; a Direct3D 9 façade only adds
// its own calls. Objects keep their shell until the device dies, so a
// released or foreign pointer handed back is recognised instead of followed.
#pragma once

#include <array>
#include <cstdarg>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/D3d/PlatD3d8.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/D3d/PlatD3dEngine.h"

class CPlatD3dCore;
namespace IPlatGl {
class CGlEngine;
}

namespace IPlatD3d {

// The owning thread is told by the address of a per-thread byte.
extern __thread char t_threadToken;
// One bit per render state number the interface knows.
extern const uint64_t g_renderStateBits[4];

// Refusal log and hooks ------------------------------------------------------
void Log(const char *format, ...) __attribute__((format(printf, 1, 2)));
HRESULT Refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A device call from a thread other than the one that owns the device.
HRESULT RefuseWrongThread(const char *call);

extern bool g_hooked;  // recorder on or a rule installed
struct HookScope {
    bool forced = false;
    HRESULT result = D3D_OK;
    size_t slot = SIZE_MAX;
};
// Records the call and applies the injection rules; may throw.
HookScope HookBegin(const char *name, std::initializer_list<uint64_t> args, bool throwable);
void HookEnd(const HookScope &scope, HRESULT result);
template <class F>
HRESULT Hooked(const char *name, std::initializer_list<uint64_t> args, bool throwable, F &&body) {
    HookScope scope = HookBegin(name, args, throwable);
    if (scope.forced)
        return scope.result;
    HRESULT result = body();
    HookEnd(scope, result);
    return result;
}
// QueryInterface of an object that answers its own id and IUnknown.
template <class I>
HRESULT QueryOwn(I *self, const IID &own, const IID &iid, void **out) {
    if (!out)
        return E_POINTER;
    if (iid == own || iid == IID_IUnknown) {
        self->AddRef();
        *out = self;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

inline uint64_t P(const void *p) { return reinterpret_cast<uintptr_t>(p); }
inline uint64_t F(float f) {
    uint32_t u;
    __builtin_memcpy(&u, &f, 4);
    return u;
}

// Formats ----------------------------------------------------------------------
struct FormatInfo {
    D3DFORMAT format;
    uint8_t bytes;  // per pixel, or per 4x4 block
    bool block;
    bool depth;
    bool stencil;
    const char *name;
};
const FormatInfo *FindFormat(D3DFORMAT format);
struct LevelLayout {
    uint32_t width;
    uint32_t height;
    uint32_t pitch;  // bytes of one row of pixels or of blocks
    uint32_t rows;   // rows of pixels or of blocks
    size_t bytes;
};
LevelLayout Layout(const FormatInfo &info, uint32_t width, uint32_t height);
uint32_t FullLevelCount(uint32_t width, uint32_t height);
bool IsDisplayFormat(D3DFORMAT format);

// Declarations and shaders ---------------------------------------------------------
struct DeclElement {
    uint8_t stream;
    uint8_t type;  // D3DVSDT_*
    uint8_t reg;   // input register
    uint16_t offset;
};
struct Declaration {
    std::vector<DeclElement> elements;
    std::array<uint32_t, 16> stride{};  // bytes per vertex of each stream
    uint16_t streams = 0;               // bit per stream used
    std::vector<std::pair<uint32_t, std::array<float, 4>>> constants;
    uint32_t fvf = 0;  // the code it came from, 0 for a declaration
    bool pretransformed = false;  // positions are screen x, y, z and 1/w
};
uint32_t DeclTypeSize(uint32_t type);
bool ParseDeclaration(const DWORD *tokens, size_t count, bool ubyte4, uint32_t constants, Declaration *out,
                      std::string *why);
bool FvfDeclaration(DWORD fvf, Declaration *out, std::string *why);
struct ShaderInfo {
    uint32_t slots = 0;             // vertex: instruction slots
    uint32_t textureOps = 0;        // pixel
    uint32_t arithmeticOps = 0;     // pixel
    uint32_t tokens = 0;            // including the end token
    uint32_t inputsRead = 0;        // vertex: bit per input register
};
// Both read at most count tokens and stop at the end token.
bool ValidateVertexShader(const DWORD *tokens, size_t count, uint32_t constants, ShaderInfo *info,
                          std::string *why);
bool ValidatePixelShader(const DWORD *tokens, size_t count, ShaderInfo *info, std::string *why);
// Direct3D 9 vs_1_1: the dcl and def instructions taken out (they take no
// slots), with each input's usage and each def constant; what is left is
// vs_1_1 as the Direct3D 8 face reads it. Reads at most count tokens.
struct VsBinding {
    uint8_t reg;
    uint8_t usage;  // D3DDECLUSAGE_*
    uint8_t index;
};
bool SplitVertexShader9(const DWORD *tokens, size_t count, std::vector<DWORD> *plain,
                        std::vector<VsBinding> *inputs, std::vector<std::pair<uint32_t, std::array<float, 4>>> *defs,
                        std::string *why);
// Tokens up to and including the end token, or 0 when none lies within
// limit (comments skipped by their stated length).
size_t ShaderLength(const DWORD *tokens, size_t limit);
size_t DeclarationLength(const DWORD *tokens, size_t limit);
inline constexpr size_t kMaxTokens = 1u << 16;
// What a vertex program leaves for the rasteriser (colours clamped to 0..1).
struct VsOutput {
    float position[4];
    float fog[4];
    float colour[2][4];
    float tex[8][4];
};
// Row-vector matrix arithmetic as the fixed pipeline does it: a times b,
// v times m, and a 3-vector scaled to length 1 (a zero one stays).
D3DMATRIX Multiply(const D3DMATRIX &a, const D3DMATRIX &b);
void Transform(const float v[4], const D3DMATRIX &m, float out[4]);
void Normalize3(float v[3]);
// The cofactors of the upper 3x3 and 1 over its determinant (0 when
// singular): their product is the inverse transpose normals go through.
void NormalCofactors(const D3DMATRIX &matrix, float cof[3][3], float *inv);
// A level of DXT1 to DXT5 blocks (rows of blocks pitch bytes apart) as
// width x height ARGB texels, decoded as the software device samples them.
void DecodeBlockLevel(const uint8_t *blocks, D3DFORMAT format, uint32_t width, uint32_t height, uint32_t pitch,
                      uint32_t *out);
// One declared element (D3DVSDT_*) as a four-component register; absent
// components read 0, 0, 0, 1.
void ReadElement(const uint8_t *p, uint32_t type, float out[4]);
// Runs a validated vs_1_0/1_1 program on one vertex's input registers.
void RunVertexShader(const DWORD *tokens, size_t count, const float (*constants)[4], uint32_t constantCount,
                     const float inputs[16][4], VsOutput *out);

// Objects ----------------------------------------------------------------------------
enum class Kind : uint8_t { Texture, CubeTexture, Surface, VertexBuffer, IndexBuffer };

class CObject {
  public:
    explicit CObject(CPlatD3dCore *core, Kind kind);
    virtual ~CObject();
    // The program's references; holds are the device's (bindings).
    uint32_t PublicAddRef() { return ++m_refs; }
    uint32_t PublicRelease();
    void Hold() { ++m_holds; }
    void Drop() {
        if (m_holds > 0 && --m_holds == 0 && m_refs == 0)
            Unheld();
    }
    void Unheld();  // the last hold went and no reference is left
    bool Usable(const CPlatD3dCore *core) const { return m_core && m_core == core && !m_dead && m_refs > 0; }
    virtual void FreeMemory() = 0;  // frees the resource memory, keeps the shell
    virtual D3DPOOL Pool() const = 0;
    virtual bool AnyLocked() const = 0;
    virtual const char *Describe() const = 0;
    void Count();
    void Uncount();
    HRESULT DeviceOf(IDirect3DDevice8 **out);
    HRESULT DeviceOf(IDirect3DDevice9 **out);
    DWORD SwapPriority(DWORD value);  // managed resources only

    CPlatD3dCore *m_core;
    Kind m_kind;
    uint32_t m_refs = 1;
    uint32_t m_holds = 0;
    bool m_dead = false;
    bool m_counted = false;  // in the live count (tracked by a device, not yet dead)
    uint32_t m_priority = 0;
    uint64_t m_vram = 0;  // bytes counted against the video memory
};

// One level (of one face) of a texture, or a stand-alone surface.
struct Image {
    const FormatInfo *format = nullptr;
    LevelLayout layout{};
    std::vector<uint8_t> bytes;
    bool locked = false;
};

// A dirty region in level-0 coordinates (empty when right <= left).
struct Dirty {
    RECT rect{0, 0, 0, 0};
    void Add(const RECT &r);
    bool Empty() const { return rect.right <= rect.left || rect.bottom <= rect.top; }
};

class CSurface;

class CTextureData : public CObject {
  public:
    CTextureData(CPlatD3dCore *core, Kind kind) : CObject(core, kind) {}
    ~CTextureData() override;
    uint32_t faces = 1;
    uint32_t levels = 0;
    uint32_t usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    const FormatInfo *format = nullptr;
    std::vector<Image> images;  // face-major: face * levels + level
    std::vector<CSurface *> surfaces;
    Dirty dirty[6];
    uint32_t lod = 0;
    Image *At(uint32_t face, uint32_t level) { return &images[face * levels + level]; }
    HRESULT Lock(uint32_t face, uint32_t level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags);
    HRESULT Unlock(uint32_t face, uint32_t level);
    HRESULT AddDirty(uint32_t face, const RECT *rect);
    HRESULT Desc(uint32_t level, D3DSURFACE_DESC *desc);
    HRESULT Surface(uint32_t face, uint32_t level, CSurface **out);
    HRESULT Desc9(uint32_t level, D3DSURFACE_DESC9 *desc);
    void FreeMemory() override;
    D3DPOOL Pool() const override { return pool; }
    bool AnyLocked() const override;
    const char *Describe() const override { return m_kind == Kind::Texture ? "texture" : "cube texture"; }
};

class CSurface final : public IDirect3DSurface8, public IDirect3DSurface9, public CObject {
  public:
    CSurface(CPlatD3dCore *core, CTextureData *container, uint32_t face, uint32_t level);
    HRESULT QueryInterface(const IID &iid, void **out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetDevice(IDirect3DDevice8 **out) override { return DeviceOf(out); }
    HRESULT GetDevice(IDirect3DDevice9 **out) override { return DeviceOf(out); }
    HRESULT GetDesc(D3DSURFACE_DESC *desc) override;
    HRESULT GetDesc(D3DSURFACE_DESC9 *desc) override;
    HRESULT LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    void FreeMemory() override;
    D3DPOOL Pool() const override { return container ? container->pool : pool; }
    bool AnyLocked() const override { return image && image->locked; }
    const char *Describe() const override { return "surface"; }
    // The object whose references count: the container, else itself.
    CObject *Owner() { return container ? static_cast<CObject *>(container) : this; }
    bool UsableBy(const CPlatD3dCore *core) { return Owner()->Usable(core) && image; }

    CTextureData *container;
    uint32_t face;
    uint32_t level;
    Image own;        // stand-alone surfaces
    Image *image;     // the level or own
    uint32_t usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    bool lockable = true;
    // Multisampled surfaces keep one sample; the type is what they report.
    D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE;
    DWORD quality = 0;
};

class CBufferData : public CObject {
  public:
    CBufferData(CPlatD3dCore *core, Kind kind) : CObject(core, kind) {}
    uint32_t length = 0;
    uint32_t usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    uint32_t fvf = 0;
    D3DFORMAT format = D3DFMT_VERTEXDATA;
    std::vector<uint8_t> memory[2];  // DISCARD renames between the two
    uint32_t current = 0;
    bool locked = false;
    bool drawnSinceLock = false;
    const uint8_t *Data() const { return memory[current].data(); }
    HRESULT Lock(UINT offset, UINT size, BYTE **data, DWORD flags);
    HRESULT Unlock();
    void FreeMemory() override;
    D3DPOOL Pool() const override { return pool; }
    bool AnyLocked() const override { return locked; }
    const char *Describe() const override {
        return m_kind == Kind::VertexBuffer ? "vertex buffer" : "index buffer";
    }
};

struct Shader {
    bool live = false;
    bool pixel = false;
    Declaration declaration;
    std::vector<DWORD> tokens;
    ShaderInfo info;
    // Constants its def instructions set, over the device's while it runs.
    std::vector<std::pair<uint32_t, std::array<float, 4>>> defs;
};

// Stage states that stay with the stage (sampler states are apart).
inline constexpr uint32_t kStageStates = 33;
inline constexpr uint32_t kSamplerStates = 14;
inline constexpr uint32_t kStages = 8;
enum SamplerState : uint32_t {
    kSampAddressU = 1,
    kSampAddressV = 2,
    kSampAddressW = 3,
    kSampBorderColor = 4,
    kSampMagFilter = 5,
    kSampMinFilter = 6,
    kSampMipFilter = 7,
    kSampMipLodBias = 8,
    kSampMaxMipLevel = 9,
    kSampMaxAnisotropy = 10,
};

// What a draw reads, once its checks have passed: stream memory with its
// strides, and either a run of vertices or indices into them.
struct DrawInput {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    uint32_t primitives = 0;
    const uint8_t *streams[16] = {};
    uint32_t strides[16] = {};
    const uint8_t *indices = nullptr;  // null: vertices first .. first + count - 1
    uint32_t indexSize = 2;
    uint32_t first = 0;        // first vertex (no indices)
    int64_t baseVertex = 0;    // added to each index
    uint32_t minIndex = 0;     // indices lie in minIndex .. minIndex + vertexCount - 1
    uint32_t vertexCount = 0;
};

// Pixel work the draws recorded, run by the workers at a flush
// (PlatD3dRaster.cpp).
class CRasterQueue;
struct RasterQueueDeleter {
    void operator()(CRasterQueue *queue) const;
};

struct Light {
    bool set = false;
    bool enabled = false;
    D3DLIGHT8 light{};
};

}  // namespace IPlatD3d

// The device core: state, bindings, resources, scene and loss, checks.
// REQUIRES: every call on the owning thread (the façade refuses others).
class CPlatD3dCore {
  public:
    struct Adapter {
        PlatD3dProfile profile;
        D3DDISPLAYMODE desktop;
        std::vector<D3DDISPLAYMODE> modes;
    };
    CPlatD3dCore(IDirect3DDevice8 *face, IDirect3D8 *parent, const Adapter &adapter, DWORD behaviour);
    CPlatD3dCore(IDirect3DDevice9 *face, IDirect3D9 *parent, const Adapter &adapter, DWORD behaviour);
    ~CPlatD3dCore();

    // Creation with the presentation parameters; false leaves *result.
    HRESULT Init(D3DPRESENT_PARAMETERS *params, PlatWindow *focus);
    void Shutdown();  // the device's last reference went

    bool OwnThread() const { return m_thread == &IPlatD3d::t_threadToken; }
    IDirect3DDevice8 *Face() const { return m_face; }
    IDirect3DDevice9 *Face9() const { return m_face9; }
    IDirect3D8 *Parent() const { return static_cast<IDirect3D8 *>(m_parent); }
    IDirect3D9 *Parent9() const { return static_cast<IDirect3D9 *>(m_parent); }
    bool Nine() const { return m_face9 != nullptr; }
    const Adapter &AdapterInfo() const { return m_adapter; }
    bool Lost() const { return m_lost != 0; }

    // Resources.
    HRESULT CreateTexture(IPlatD3d::Kind kind, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IPlatD3d::CTextureData **out);
    HRESULT CreateBuffer(IPlatD3d::Kind kind, UINT length, DWORD usage, DWORD fvf, D3DFORMAT format,
                         D3DPOOL pool, IPlatD3d::CBufferData **out);
    HRESULT CreateSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool lockable,
                          IPlatD3d::CSurface **out);
    HRESULT CopyRects(IPlatD3d::CSurface *source, const RECT *rects, UINT count, IPlatD3d::CSurface *dest,
                      const POINT *points);
    HRESULT UpdateTexture(IPlatD3d::CTextureData *source, IPlatD3d::CTextureData *dest);
    void Track(IPlatD3d::CObject *object);
    void Reclaim(IPlatD3d::CObject *object);  // both counts reached 0
    bool ChargeVram(uint64_t bytes);
    void RefundVram(uint64_t bytes) { m_vramUsed -= bytes; }
    uint64_t VramUsed() const { return m_vramUsed; }

    // Device life.
    HRESULT TestCooperativeLevel();
    HRESULT Reset(D3DPRESENT_PARAMETERS *params);
    HRESULT Present(PlatWindow *override);
    PlatWindow *Window() const;  // the device window, else the focus window
    void Lose(uint32_t lostAnswers);
    HRESULT GetBackBuffer(UINT index, IPlatD3d::CSurface **out);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    HRESULT SetRenderTarget(IPlatD3d::CSurface *target, IPlatD3d::CSurface *depth, bool keepTarget,
                            bool keepDepth = false);
    IPlatD3d::CSurface *RenderTarget() const { return m_target; }
    IPlatD3d::CSurface *DepthSurface() const { return m_depth; }

    // State.
    // The hot setters are inline: they are most of a frame's calls.
    HRESULT SetRenderState(uint32_t state, DWORD value) {
        if (!KnownRenderState(state))
            return RefuseState("SetRenderState", 0, state);
        m_renderStates[state] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(uint32_t state, DWORD *value);
    HRESULT SetStageState(DWORD stage, uint32_t state, DWORD value) {
        if (stage >= IPlatD3d::kStages || state == 0 || state >= IPlatD3d::kStageStates || state == 12)
            return RefuseState("SetTextureStageState", stage, state);
        m_stageStates[stage][state] = value;
        return D3D_OK;
    }
    HRESULT GetStageState(DWORD stage, uint32_t state, DWORD *value);
    HRESULT SetSamplerState(DWORD sampler, uint32_t state, DWORD value) {
        if (sampler >= IPlatD3d::kStages || state == 0 || state >= IPlatD3d::kSamplerStates)
            return RefuseState("SetSamplerState", sampler, state);
        m_samplerStates[sampler][state] = value;
        return D3D_OK;
    }
    HRESULT GetSamplerState(DWORD sampler, uint32_t state, DWORD *value);
    HRESULT SetTransform(uint32_t state, const D3DMATRIX *matrix);
    HRESULT GetTransform(uint32_t state, D3DMATRIX *matrix);
    HRESULT SetViewport(const D3DVIEWPORT8 *viewport);
    HRESULT GetViewport(D3DVIEWPORT8 *viewport);
    HRESULT SetMaterial(const D3DMATERIAL8 *material);
    HRESULT GetMaterial(D3DMATERIAL8 *material);
    HRESULT SetLight(DWORD index, const D3DLIGHT8 *light);
    HRESULT GetLight(DWORD index, D3DLIGHT8 *light);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL *enable);
    HRESULT SetClipPlane(DWORD index, const float *plane);
    HRESULT GetClipPlane(DWORD index, float *plane);
    HRESULT SetTexture(DWORD stage, IPlatD3d::CTextureData *texture) {
        if (stage >= IPlatD3d::kStages || (texture && !texture->Usable(this)))
            return RefuseTexture(stage);
        Bind(m_textures[stage], texture);
        return D3D_OK;
    }
    IPlatD3d::CTextureData *Texture(DWORD stage) const { return stage < IPlatD3d::kStages ? m_textures[stage] : nullptr; }
    HRESULT SetStreamSource(UINT stream, IPlatD3d::CBufferData *buffer, UINT stride, UINT offset = 0);
    UINT StreamOffset(UINT stream) const { return stream < 16 ? m_streamOffsets[stream] : 0; }
    HRESULT GetStreamSource(UINT stream, IPlatD3d::CBufferData **out, UINT *stride);
    HRESULT SetIndices(IPlatD3d::CBufferData *buffer, int64_t baseVertexIndex);
    void SetBaseVertex(int64_t baseVertexIndex) { m_baseVertex = baseVertexIndex; }
    IPlatD3d::CBufferData *Indices() const { return m_indices; }
    UINT BaseVertexIndex() const { return UINT(m_baseVertex); }
    HRESULT ValidateDevice(DWORD *passes);
    void SetGammaRamp(const D3DGAMMARAMP *ramp);
    void GetGammaRamp(D3DGAMMARAMP *ramp);

    // Shaders. Vertex handles have bit 0 set; FVF codes never do.
    HRESULT CreateVertexShader(const DWORD *declaration, size_t declarationCount, const DWORD *function,
                               size_t functionCount, DWORD *handle, DWORD usage);
    HRESULT SetVertexShader(DWORD handle);
    DWORD VertexShader() const { return m_vertexShader; }
    HRESULT DeleteVertexShader(DWORD handle);
    // Direct3D 9: a program without a declaration of its own (its inputs
    // come from the draw's composed input), with its def constants.
    HRESULT CreateVertexProgram(const DWORD *function, size_t count, IPlatD3d::Shader shader, DWORD *handle);
    // Direct3D 9: what draws read, composed by the face from the vertex
    // declaration or FVF and the program's input bindings; program 0 is the
    // fixed function.
    void SetVertexInput(IPlatD3d::Declaration input, DWORD program);
    HRESULT SetVertexConstants(DWORD reg, const void *data, DWORD count);
    HRESULT GetVertexConstants(DWORD reg, void *data, DWORD count);
    HRESULT CreatePixelShader(const DWORD *function, size_t count, DWORD *handle);
    HRESULT SetPixelShader(DWORD handle);
    DWORD PixelShader() const { return m_pixelShader; }
    HRESULT DeletePixelShader(DWORD handle);
    HRESULT SetPixelConstants(DWORD reg, const void *data, DWORD count);
    HRESULT GetPixelConstants(DWORD reg, void *data, DWORD count);

    // Draws: checked, then (layer 0) nothing is rasterised.
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexed(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                        UINT primitiveCount);
    HRESULT DrawUser(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                     const void *indices, D3DFORMAT indexFormat, const void *vertices, UINT stride);

    D3DPRESENT_PARAMETERS m_params{};
    D3DDISPLAYMODE m_mode{};

    // Processes the vertices and records the pixel work for the bound target
    // and depth surface (PlatD3dRaster.cpp).
    void Execute(const IPlatD3d::DrawInput &input);
    // Runs the pending pixel work: all of it, or only when it reads or writes
    // the image or texture (a lock, copy, update or read of it).
    void Flush();
    void FlushFor(const IPlatD3d::Image *image);
    void FlushFor(const IPlatD3d::CTextureData *texture);

    // What draws instead of the rasteriser, if anything (PlatD3dEngine.h).
    IPlatD3d::CEngine *Engine() const { return m_engine.get(); }

  private:
    friend class IPlatGl::CGlEngine;  // reads the state it draws with
    void ChooseEngine();
    static bool KnownRenderState(uint32_t state) {
        return state < 256 && (IPlatD3d::g_renderStateBits[state >> 6] >> (state & 63) & 1);
    }
    static HRESULT RefuseTexture(DWORD stage);
    static HRESULT RefuseState(const char *call, uint32_t stage, uint32_t state);
    void DefaultState();
    HRESULT MakeImplicitSurfaces();
    void DropImplicitSurfaces();
    void UnbindAll();
    void BindTarget(IPlatD3d::CSurface *target);
    const IPlatD3d::Declaration *CurrentDeclaration(std::string *why);
    HRESULT CheckDrawCommon(const char *call);
    HRESULT CheckStreams(const char *call, int64_t firstVertex, uint64_t vertexCount);
    HRESULT CheckParams(D3DPRESENT_PARAMETERS *params, PlatWindow *focus);
    void StreamsInto(IPlatD3d::DrawInput *input) const;
    // A binding holds its object, so a released object lives while bound.
    template <class T>
    void Bind(T *&slot, T *object) {
        if (slot == object)
            return;
        if (object)
            object->Hold();
        T *old = slot;
        slot = object;
        if (old)
            old->Drop();
    }

    IDirect3DDevice8 *m_face = nullptr;
    IDirect3DDevice9 *m_face9 = nullptr;
    IUnknown *m_parent;  // the IDirect3D8 or IDirect3D9 of the face
    Adapter m_adapter;
    DWORD m_behaviour;
    const void *m_thread;
    PlatWindow *m_focus = nullptr;
    uint64_t m_vramUsed = 0;
    std::vector<IPlatD3d::CObject *> m_objects;
    uint32_t m_lost = 0;  // 0 working, 1 lost, 2 lost and ready for Reset
    uint32_t m_lostAnswers = 0;
    bool m_lostByWindow = false;  // lost while its full-screen window was hidden
    bool CheckWindowLoss();
    bool m_inScene = false;

    IPlatD3d::CSurface *m_backBuffer = nullptr;
    IPlatD3d::CSurface *m_autoDepth = nullptr;
    IPlatD3d::CSurface *m_target = nullptr;
    IPlatD3d::CSurface *m_depth = nullptr;
    IPlatD3d::CTextureData *m_textures[IPlatD3d::kStages] = {};
    IPlatD3d::CBufferData *m_streams[16] = {};
    UINT m_strides[16] = {};
    UINT m_streamOffsets[16] = {};  // bytes before a stream's first vertex
    IPlatD3d::CBufferData *m_indices = nullptr;
    int64_t m_baseVertex = 0;  // may be negative through the Direct3D 9 face

    DWORD m_renderStates[256] = {};
    DWORD m_stageStates[IPlatD3d::kStages][IPlatD3d::kStageStates] = {};
    DWORD m_samplerStates[IPlatD3d::kStages][IPlatD3d::kSamplerStates] = {};
    std::map<uint32_t, D3DMATRIX> m_transforms;
    D3DVIEWPORT8 m_viewport{};
    D3DMATERIAL8 m_material{};
    std::map<DWORD, IPlatD3d::Light> m_lights;
    float m_clipPlanes[6][4] = {};
    D3DGAMMARAMP m_gamma{};
    std::vector<IPlatD3d::Shader> m_vertexShaders;  // handle = index * 2 + 1... see CreateVertexShader
    std::vector<IPlatD3d::Shader> m_pixelShaders;
    DWORD m_vertexShader = 0;
    DWORD m_pixelShader = 0;
    IPlatD3d::Declaration m_fvfDeclaration;
    float m_vertexConstants[96][4] = {};
    float m_pixelConstants[8][4] = {};
    std::unique_ptr<IPlatD3d::CRasterQueue, IPlatD3d::RasterQueueDeleter> m_raster;
    std::unique_ptr<IPlatD3d::CEngine> m_engine;
};

// ---------------------------------------------------------------------------
// The Direct3D 8 faces of the resources.
// ---------------------------------------------------------------------------
namespace IPlatD3d {

// What every resource interface answers alike (references, device,
// priority, preload), over the object's data class.
template <class I, class I9, class Data>
class TResource8 : public I, public I9, public Data {
  public:
    TResource8(CPlatD3dCore *core, Kind kind) : Data(core, kind) {}
    uint32_t AddRef() override { return this->PublicAddRef(); }
    uint32_t Release() override { return this->PublicRelease(); }
    HRESULT GetDevice(IDirect3DDevice8 **out) override { return this->DeviceOf(out); }
    HRESULT GetDevice(IDirect3DDevice9 **out) override { return this->DeviceOf(out); }
    DWORD SetPriority(DWORD value) override {
        if (g_hooked)
            HookEnd(HookBegin("SetPriority", {P(this), value}, false), D3D_OK);
        return this->SwapPriority(value);
    }
    DWORD GetPriority() override { return this->m_priority; }
    void PreLoad() override {
        if (g_hooked)  // nothing to load: managed resources have one copy here
            HookEnd(HookBegin("PreLoad", {P(this)}, false), D3D_OK);
    }
    // Either face's id hands out that face; IUnknown the first.
    HRESULT QueryBoth(const IID &own8, const IID &own9, const IID &iid, void **out) {
        if (out && iid == own9) {
            this->PublicAddRef();
            *out = static_cast<I9 *>(this);
            return S_OK;
        }
        return QueryOwn(static_cast<I *>(this), own8, iid, out);
    }
};

template <class I, class I9>
class TTexture8 : public TResource8<I, I9, CTextureData> {
  public:
    TTexture8(CPlatD3dCore *core, Kind kind) : TResource8<I, I9, CTextureData>(core, kind) {}
    HRESULT QueryInterface(const IID &iid, void **out) override;
    D3DRESOURCETYPE GetType() override {
        return this->m_kind == Kind::Texture ? D3DRTYPE_TEXTURE : D3DRTYPE_CUBETEXTURE;
    }
    DWORD SetLOD(DWORD value) override;
    DWORD GetLOD() override { return this->pool == D3DPOOL_MANAGED ? this->lod : 0; }
    DWORD GetLevelCount() override { return this->levels; }
};

class CTexture8 final : public TTexture8<IDirect3DTexture8, IDirect3DTexture9> {
  public:
    explicit CTexture8(CPlatD3dCore *core) : TTexture8(core, Kind::Texture) {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC9 *desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8 **out) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9 **out) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT *rect) override;
};

class CCubeTexture8 final : public TTexture8<IDirect3DCubeTexture8, IDirect3DCubeTexture9> {
  public:
    explicit CCubeTexture8(CPlatD3dCore *core) : TTexture8(core, Kind::CubeTexture) {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC9 *desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8 **out) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9 **out) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT *locked, const RECT *rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT *rect) override;
};

// The texture data behind a base-texture pointer of either face, by its type
// (no cast through a foreign hierarchy), and the faces of the data.
CTextureData *TextureData(IDirect3DBaseTexture8 *texture);
CTextureData *TextureData(IDirect3DBaseTexture9 *texture);
IDirect3DBaseTexture8 *TextureFace(CTextureData *texture);
IDirect3DBaseTexture9 *TextureFace9(CTextureData *texture);

template <class I, class I9, class Desc>
class TBuffer8 final : public TResource8<I, I9, CBufferData> {
  public:
    TBuffer8(CPlatD3dCore *core, Kind kind) : TResource8<I, I9, CBufferData>(core, kind) {}
    HRESULT QueryInterface(const IID &iid, void **out) override;
    D3DRESOURCETYPE GetType() override {
        return this->m_kind == Kind::VertexBuffer ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER;
    }
    HRESULT Lock(UINT offset, UINT size, BYTE **data, DWORD flags) override;
    HRESULT Lock(UINT offset, UINT size, void **data, DWORD flags) override {
        BYTE *bytes = nullptr;
        HRESULT hr = Lock(offset, size, data ? &bytes : nullptr, flags);
        if (data && SUCCEEDED(hr))
            *data = bytes;
        return hr;
    }
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc *desc) override;
};
using CVertexBuffer8 = TBuffer8<IDirect3DVertexBuffer8, IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using CIndexBuffer8 = TBuffer8<IDirect3DIndexBuffer8, IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

}  // namespace IPlatD3d
