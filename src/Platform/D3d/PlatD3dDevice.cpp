// The Direct3D 8 façade: the IDirect3D8 object with its adapter answers, and
// the device whose calls map onto the core (stage states 13 to 21 and 25
// become sampler states). Every call is checked for its thread, recorded
// when the recorder runs and subject to the injection rules.
#include <cstring>

#include "Platform/D3d/PlatD3dCore.h"

using namespace IPlatD3d;

namespace IPlatD3d {
int LiveObjects();
}

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDirect3D8 = {0x1DD9E8DA, 0x1C77, 0x4D40, {0xB0, 0xCF, 0x98, 0xFE, 0xFD, 0xFF, 0x95, 0x12}};
const IID IID_IDirect3DDevice8 = {0x7385E5DF, 0x8FE8, 0x41D5, {0x86, 0xB6, 0xD7, 0xB4, 0x85, 0x47, 0xB6, 0xCF}};
const IID IID_IDirect3DTexture8 = {0xE4CDD575, 0x2866, 0x4F01, {0xB1, 0x2E, 0x7E, 0xEC, 0xE1, 0xEC, 0x93, 0x58}};
const IID IID_IDirect3DCubeTexture8 = {0x3EE5B968, 0x2ACA, 0x4C34, {0x8B, 0xB5, 0x7E, 0x0C, 0x3D, 0x19, 0xB7, 0x50}};
const IID IID_IDirect3DSurface8 = {0xB96EEBCA, 0xB326, 0x4EA5, {0x88, 0x2F, 0x2F, 0xF5, 0xBA, 0xE0, 0x21, 0xDD}};
const IID IID_IDirect3DVertexBuffer8 = {0x8AEEEAC7, 0x05F9, 0x44D4, {0xB5, 0x91, 0x00, 0x0B, 0x0D, 0xF1, 0xCB, 0x95}};
const IID IID_IDirect3DIndexBuffer8 = {0x0E689C9A, 0x053D, 0x44A0, {0x9D, 0x92, 0xDB, 0x0E, 0x3D, 0x75, 0x0F, 0x86}};

namespace {

// Direct3D 8 stage states that the core keeps as sampler states: the
// sampler state for each stage-state number up to RESULTARG, 0 for the
// states that stay with the stage.
constexpr uint8_t kSamplerOf[D3DTSS_RESULTARG + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    kSampAddressU, kSampAddressV, kSampBorderColor, kSampMagFilter, kSampMinFilter, kSampMipFilter,
    kSampMipLodBias, kSampMaxMipLevel, kSampMaxAnisotropy, 0, 0, 0, kSampAddressW, 0, 0, 0};
uint32_t SamplerOf(uint32_t stageState) { return stageState <= D3DTSS_RESULTARG ? kSamplerOf[stageState] : 0; }

// Render states from here on are Direct3D 9's.
constexpr uint32_t kFirstNineRenderState = 174;

#define VD_D3D8(name, throwable, expr, ...)                                                 \
    do {                                                                                    \
        if (!m_core.OwnThread())                                                            \
            return RefuseWrongThread(name);                                                       \
        if (!g_hooked)                                                                      \
            return (expr);                                                                  \
        return Hooked(name, {__VA_ARGS__}, throwable, [&]() -> HRESULT { return (expr); }); \
    } while (0)

CSurface *SurfaceOf(IDirect3DSurface8 *s) { return static_cast<CSurface *>(s); }

class CDevice8 final : public IDirect3DDevice8 {
  public:
    CDevice8(IDirect3D8 *parent, const CPlatD3dCore::Adapter &adapter, DWORD behaviour)
        : m_core(this, parent, adapter, behaviour) {}

    CPlatD3dCore m_core;
    uint32_t m_refs = 1;

    HRESULT QueryInterface(const IID &iid, void **out) override {
        return QueryOwn(static_cast<IDirect3DDevice8 *>(this), IID_IDirect3DDevice8, iid, out);
    }
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        if (m_refs == 0)
            return 0;
        if (--m_refs > 0)
            return m_refs;
        m_core.Shutdown();
        delete this;
        return 0;
    }

    HRESULT TestCooperativeLevel() override {
        VD_D3D8("TestCooperativeLevel", false, m_core.TestCooperativeLevel(), 0);
    }
    UINT GetAvailableTextureMem() override {
        return UINT(m_core.AdapterInfo().profile.videoMemory - m_core.VramUsed());
    }
    HRESULT ResourceManagerDiscardBytes(DWORD bytes) override {
        // Managed resources have no second copy here, so there is nothing
        // to evict; the call still succeeds as on the platform.
        VD_D3D8("ResourceManagerDiscardBytes", false, D3D_OK, bytes);
    }
    HRESULT GetDirect3D(IDirect3D8 **out) override {
        VD_D3D8("GetDirect3D", false, GetDirect3DImpl(out), P(out));
    }
    HRESULT GetDirect3DImpl(IDirect3D8 **out) {
        if (!out)
            return Refuse("GetDirect3D: no output");
        m_core.Parent()->AddRef();
        *out = m_core.Parent();
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS8 *caps) override {
        VD_D3D8("GetDeviceCaps", false, m_core.Parent()->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps), P(caps));
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE *mode) override {
        VD_D3D8("GetDisplayMode", false, mode ? (*mode = m_core.m_mode, D3D_OK) : Refuse("GetDisplayMode: no output"),
                P(mode));
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS *params) override {
        VD_D3D8("Reset", false, m_core.Reset(params), P(params));
    }
    HRESULT Present(const RECT *source, const RECT *dest, PlatWindow *window, const void *dirty) override {
        VD_D3D8("Present", false, m_core.Present(window), P(source), P(dest), P(window), P(dirty));
    }
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8 **out) override {
        VD_D3D8("GetBackBuffer", false, GetBackBufferImpl(index, type, out), index, type, P(out));
    }
    HRESULT GetBackBufferImpl(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8 **out) {
        if (type != D3DBACKBUFFER_TYPE_MONO)
            return Refuse("GetBackBuffer: type %u unknown", type);
        CSurface *s = nullptr;
        HRESULT hr = m_core.GetBackBuffer(index, &s);
        if (SUCCEEDED(hr))
            *out = s;
        return hr;
    }
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP *ramp) override {
        if (!m_core.OwnThread())
            return (void)RefuseWrongThread("SetGammaRamp");
        if (g_hooked)
            HookEnd(HookBegin("SetGammaRamp", {flags, P(ramp)}, false), D3D_OK);
        m_core.SetGammaRamp(ramp);
    }
    void GetGammaRamp(D3DGAMMARAMP *ramp) override {
        if (!m_core.OwnThread())
            return (void)RefuseWrongThread("GetGammaRamp");
        if (g_hooked)
            HookEnd(HookBegin("GetGammaRamp", {P(ramp)}, false), D3D_OK);
        m_core.GetGammaRamp(ramp);
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8 **out) override {
        VD_D3D8("CreateTexture", false, CreateTextureImpl(Kind::Texture, width, height, levels, usage, format, pool, out),
                width, height, levels, usage, format, pool, P(out));
    }
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8 **out) override {
        VD_D3D8("CreateCubeTexture", false, CreateTextureImpl(Kind::CubeTexture, edge, edge, levels, usage, format, pool, out),
                edge, levels, usage, format, pool, P(out));
    }
    template <class T>
    HRESULT CreateTextureImpl(Kind kind, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, T **out) {
        CTextureData *t = nullptr;
        HRESULT hr = m_core.CreateTexture(kind, width, height, levels, usage, format, pool, out ? &t : nullptr);
        if (SUCCEEDED(hr))
            *out = static_cast<T *>(static_cast<typename std::conditional<std::is_same<T, IDirect3DTexture8>::value,
                                                                           CTexture8, CCubeTexture8>::type *>(t));
        return hr;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8 **out) override {
        VD_D3D8("CreateVertexBuffer", false, CreateBufferImpl(Kind::VertexBuffer, length, usage, fvf, D3DFMT_VERTEXDATA, pool, out),
                length, usage, fvf, pool, P(out));
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8 **out) override {
        VD_D3D8("CreateIndexBuffer", false, CreateBufferImpl(Kind::IndexBuffer, length, usage, 0, format, pool, out),
                length, usage, format, pool, P(out));
    }
    template <class T>
    HRESULT CreateBufferImpl(Kind kind, UINT length, DWORD usage, DWORD fvf, D3DFORMAT format, D3DPOOL pool, T **out) {
        CBufferData *b = nullptr;
        HRESULT hr = m_core.CreateBuffer(kind, length, usage, fvf, format, pool, out ? &b : nullptr);
        if (SUCCEEDED(hr)) {
            using Face = typename std::conditional<std::is_same<T, IDirect3DVertexBuffer8>::value, CVertexBuffer8,
                                                   CIndexBuffer8>::type;
            *out = static_cast<Face *>(b);
        }
        return hr;
    }
    HRESULT SurfaceImpl(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool lockable,
                        IDirect3DSurface8 **out) {
        CSurface *s = nullptr;
        HRESULT hr = m_core.CreateSurface(width, height, format, usage, pool, lockable, out ? &s : nullptr);
        if (SUCCEEDED(hr))
            *out = s;
        return hr;
    }
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, BOOL lockable,
                               IDirect3DSurface8 **out) override {
        VD_D3D8("CreateRenderTarget", false,
                samples != D3DMULTISAMPLE_NONE
                    ? Refuse("CreateRenderTarget: multisampling is not supported")
                    : SurfaceImpl(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable != 0, out),
                width, height, format, samples, uint32_t(lockable), P(out));
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                      IDirect3DSurface8 **out) override {
        VD_D3D8("CreateDepthStencilSurface", false,
                samples != D3DMULTISAMPLE_NONE
                    ? Refuse("CreateDepthStencilSurface: multisampling is not supported")
                    : SurfaceImpl(width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                  format == D3DFMT_D16_LOCKABLE, out),
                width, height, format, samples, P(out));
    }
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8 **out) override {
        VD_D3D8("CreateImageSurface", false, SurfaceImpl(width, height, format, 0, D3DPOOL_SYSTEMMEM, true, out),
                width, height, format, P(out));
    }
    HRESULT CopyRects(IDirect3DSurface8 *source, const RECT *rects, UINT count, IDirect3DSurface8 *dest,
                      const POINT *points) override {
        VD_D3D8("CopyRects", false, m_core.CopyRects(SurfaceOf(source), rects, count, SurfaceOf(dest), points),
                P(source), P(rects), count, P(dest), P(points));
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture8 *source, IDirect3DBaseTexture8 *dest) override {
        VD_D3D8("UpdateTexture", false, m_core.UpdateTexture(TextureData(source), TextureData(dest)), P(source),
                P(dest));
    }
    HRESULT SetRenderTarget(IDirect3DSurface8 *target, IDirect3DSurface8 *depth) override {
        VD_D3D8("SetRenderTarget", false, m_core.SetRenderTarget(SurfaceOf(target), SurfaceOf(depth), target == nullptr),
                P(target), P(depth));
    }
    HRESULT GetRenderTarget(IDirect3DSurface8 **out) override {
        VD_D3D8("GetRenderTarget", false, HandOut(m_core.RenderTarget(), out, "GetRenderTarget"), P(out));
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8 **out) override {
        VD_D3D8("GetDepthStencilSurface", false,
                m_core.DepthSurface() ? HandOut(m_core.DepthSurface(), out, "GetDepthStencilSurface")
                                      : (out ? (*out = nullptr, D3DERR_NOTFOUND) : Refuse("no output")),
                P(out));
    }
    HRESULT HandOut(CSurface *s, IDirect3DSurface8 **out, const char *call) {
        if (!out || !s)
            return Refuse("%s: no output", call);
        s->AddRef();
        *out = s;
        return D3D_OK;
    }
    HRESULT BeginScene() override { VD_D3D8("BeginScene", false, m_core.BeginScene(), 0); }
    HRESULT EndScene() override { VD_D3D8("EndScene", false, m_core.EndScene(), 0); }
    HRESULT Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        VD_D3D8("Clear", false, m_core.Clear(count, rects, flags, color, z, stencil), count, P(rects), flags, color,
                F(z), stencil);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) override {
        VD_D3D8("SetTransform", false, m_core.SetTransform(state, matrix), state, P(matrix));
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) override {
        VD_D3D8("GetTransform", false, m_core.GetTransform(state, matrix), state, P(matrix));
    }
    HRESULT SetViewport(const D3DVIEWPORT8 *viewport) override {
        VD_D3D8("SetViewport", false, m_core.SetViewport(viewport), P(viewport));
    }
    HRESULT GetViewport(D3DVIEWPORT8 *viewport) override {
        VD_D3D8("GetViewport", false, m_core.GetViewport(viewport), P(viewport));
    }
    HRESULT SetMaterial(const D3DMATERIAL8 *material) override {
        VD_D3D8("SetMaterial", false, m_core.SetMaterial(material), P(material));
    }
    HRESULT GetMaterial(D3DMATERIAL8 *material) override {
        VD_D3D8("GetMaterial", false, m_core.GetMaterial(material), P(material));
    }
    HRESULT SetLight(DWORD index, const D3DLIGHT8 *light) override {
        VD_D3D8("SetLight", false, m_core.SetLight(index, light), index, P(light));
    }
    HRESULT GetLight(DWORD index, D3DLIGHT8 *light) override {
        VD_D3D8("GetLight", false, m_core.GetLight(index, light), index, P(light));
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        VD_D3D8("LightEnable", false, m_core.LightEnable(index, enable), index, uint32_t(enable));
    }
    HRESULT GetLightEnable(DWORD index, BOOL *enable) override {
        VD_D3D8("GetLightEnable", false, m_core.GetLightEnable(index, enable), index, P(enable));
    }
    HRESULT SetClipPlane(DWORD index, const float *plane) override {
        VD_D3D8("SetClipPlane", false, m_core.SetClipPlane(index, plane), index, P(plane));
    }
    HRESULT GetClipPlane(DWORD index, float *plane) override {
        VD_D3D8("GetClipPlane", false, m_core.GetClipPlane(index, plane), index, P(plane));
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        VD_D3D8("SetRenderState", false,
                state >= kFirstNineRenderState ? Refuse("SetRenderState: state %u is not in Direct3D 8", state)
                                               : m_core.SetRenderState(state, value),
                state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) override {
        VD_D3D8("GetRenderState", false,
                state >= kFirstNineRenderState ? Refuse("GetRenderState: state %u is not in Direct3D 8", state)
                                               : m_core.GetRenderState(state, value),
                state, P(value));
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8 **out) override {
        VD_D3D8("GetTexture", false, GetTextureImpl(stage, out), stage, P(out));
    }
    HRESULT GetTextureImpl(DWORD stage, IDirect3DBaseTexture8 **out) {
        if (!out || stage >= kStages)
            return Refuse("GetTexture: stage %u beyond 7 or no output", stage);
        CTextureData *t = m_core.Texture(stage);
        if (t)
            t->PublicAddRef();
        *out = TextureFace(t);
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8 *texture) override {
        VD_D3D8("SetTexture", false, m_core.SetTexture(stage, TextureData(texture)), stage, P(texture));
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *value) override {
        uint32_t sampler = SamplerOf(type);
        VD_D3D8("GetTextureStageState", false,
                type > D3DTSS_RESULTARG ? Refuse("GetTextureStageState: state %u unknown", type)
                : sampler               ? m_core.GetSamplerState(stage, sampler, value)
                                        : m_core.GetStageState(stage, type, value),
                stage, type, P(value));
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        uint32_t sampler = SamplerOf(type);
        VD_D3D8("SetTextureStageState", false,
                type > D3DTSS_RESULTARG ? Refuse("SetTextureStageState: state %u unknown", type)
                : sampler               ? m_core.SetSamplerState(stage, sampler, value)
                                        : m_core.SetStageState(stage, type, value),
                stage, type, value);
    }
    HRESULT ValidateDevice(DWORD *passes) override {
        VD_D3D8("ValidateDevice", false, m_core.ValidateDevice(passes), P(passes));
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
        VD_D3D8("DrawPrimitive", true, m_core.Draw(type, startVertex, primitiveCount), type, startVertex,
                primitiveCount);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) override {
        VD_D3D8("DrawIndexedPrimitive", true,
                m_core.DrawIndexed(type, minIndex, vertexCount, startIndex, primitiveCount), type, minIndex,
                vertexCount, startIndex, primitiveCount);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *vertices, UINT stride) override {
        VD_D3D8("DrawPrimitiveUP", true,
                m_core.DrawUser(type, 0, 0, primitiveCount, nullptr, D3DFMT_UNKNOWN, vertices, stride), type,
                primitiveCount, P(vertices), stride);
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void *indices, D3DFORMAT indexFormat, const void *vertices,
                                   UINT stride) override {
        VD_D3D8("DrawIndexedPrimitiveUP", true,
                indices ? m_core.DrawUser(type, minIndex, vertexCount, primitiveCount, indices, indexFormat, vertices,
                                          stride)
                        : Refuse("DrawIndexedPrimitiveUP: no indices"),
                type, minIndex, vertexCount, primitiveCount, P(indices), indexFormat, P(vertices), stride);
    }
    HRESULT CreateVertexShader(const DWORD *declaration, const DWORD *function, DWORD *handle, DWORD usage) override {
        VD_D3D8("CreateVertexShader", false,
                m_core.CreateVertexShader(declaration, DeclarationLength(declaration, kMaxTokens), function,
                                          function ? ShaderLength(function, kMaxTokens) : 0, handle, usage),
                P(declaration), P(function), P(handle), usage);
    }
    HRESULT SetVertexShader(DWORD handle) override {
        VD_D3D8("SetVertexShader", false, m_core.SetVertexShader(handle), handle);
    }
    HRESULT GetVertexShader(DWORD *handle) override {
        VD_D3D8("GetVertexShader", false,
                handle ? (*handle = m_core.VertexShader(), D3D_OK) : Refuse("GetVertexShader: no output"), P(handle));
    }
    HRESULT DeleteVertexShader(DWORD handle) override {
        VD_D3D8("DeleteVertexShader", false, m_core.DeleteVertexShader(handle), handle);
    }
    HRESULT SetVertexShaderConstant(DWORD reg, const void *data, DWORD count) override {
        VD_D3D8("SetVertexShaderConstant", false, m_core.SetVertexConstants(reg, data, count), reg, P(data), count);
    }
    HRESULT GetVertexShaderConstant(DWORD reg, void *data, DWORD count) override {
        VD_D3D8("GetVertexShaderConstant", false, m_core.GetVertexConstants(reg, data, count), reg, P(data), count);
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8 *buffer, UINT stride) override {
        VD_D3D8("SetStreamSource", false,
                m_core.SetStreamSource(stream, static_cast<CVertexBuffer8 *>(buffer), stride), stream, P(buffer),
                stride);
    }
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8 **out, UINT *stride) override {
        VD_D3D8("GetStreamSource", false, GetStreamImpl(stream, out, stride), stream, P(out), P(stride));
    }
    HRESULT GetStreamImpl(UINT stream, IDirect3DVertexBuffer8 **out, UINT *stride) {
        CBufferData *b = nullptr;
        HRESULT hr = m_core.GetStreamSource(stream, &b, stride);
        if (FAILED(hr) || !out)
            return FAILED(hr) ? hr : Refuse("GetStreamSource: no output");
        if (b)
            b->PublicAddRef();
        *out = static_cast<CVertexBuffer8 *>(b);
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8 *buffer, UINT baseVertexIndex) override {
        VD_D3D8("SetIndices", false, m_core.SetIndices(static_cast<CIndexBuffer8 *>(buffer), baseVertexIndex),
                P(buffer), baseVertexIndex);
    }
    HRESULT GetIndices(IDirect3DIndexBuffer8 **out, UINT *baseVertexIndex) override {
        VD_D3D8("GetIndices", false, GetIndicesImpl(out, baseVertexIndex), P(out), P(baseVertexIndex));
    }
    HRESULT GetIndicesImpl(IDirect3DIndexBuffer8 **out, UINT *baseVertexIndex) {
        if (!out || !baseVertexIndex)
            return Refuse("GetIndices: no output");
        CBufferData *b = m_core.Indices();
        if (b)
            b->PublicAddRef();
        *out = static_cast<CIndexBuffer8 *>(b);
        *baseVertexIndex = m_core.BaseVertexIndex();
        return D3D_OK;
    }
    HRESULT CreatePixelShader(const DWORD *function, DWORD *handle) override {
        VD_D3D8("CreatePixelShader", false,
                m_core.CreatePixelShader(function, function ? ShaderLength(function, kMaxTokens) : 0, handle),
                P(function), P(handle));
    }
    HRESULT SetPixelShader(DWORD handle) override {
        VD_D3D8("SetPixelShader", false, m_core.SetPixelShader(handle), handle);
    }
    HRESULT GetPixelShader(DWORD *handle) override {
        VD_D3D8("GetPixelShader", false,
                handle ? (*handle = m_core.PixelShader(), D3D_OK) : Refuse("GetPixelShader: no output"), P(handle));
    }
    HRESULT DeletePixelShader(DWORD handle) override {
        VD_D3D8("DeletePixelShader", false, m_core.DeletePixelShader(handle), handle);
    }
    HRESULT SetPixelShaderConstant(DWORD reg, const void *data, DWORD count) override {
        VD_D3D8("SetPixelShaderConstant", false, m_core.SetPixelConstants(reg, data, count), reg, P(data), count);
    }
    HRESULT GetPixelShaderConstant(DWORD reg, void *data, DWORD count) override {
        VD_D3D8("GetPixelShaderConstant", false, m_core.GetPixelConstants(reg, data, count), reg, P(data), count);
    }
};

// ---------------------------------------------------------------------------
// The IDirect3D8 object: one adapter as the profile describes it.
// ---------------------------------------------------------------------------
class CDirect3D8 final : public IDirect3D8 {
  public:
    CDirect3D8() {
        m_adapter.profile = PlatD3dGetProfile();
        CPlatD3dModeSource *source = PlatD3dGetModeSource();
        m_adapter.modes = source->Modes();
        m_adapter.desktop = source->Desktop();
    }
    uint32_t m_refs = 1;
    CPlatD3dCore::Adapter m_adapter;
    const PlatD3dProfile &Profile() const { return m_adapter.profile; }

    HRESULT QueryInterface(const IID &iid, void **out) override {
        return QueryOwn(static_cast<IDirect3D8 *>(this), IID_IDirect3D8, iid, out);
    }
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        if (m_refs == 0)
            return 0;
        if (--m_refs > 0)
            return m_refs;
        delete this;
        return 0;
    }
    UINT GetAdapterCount() override {
        if (g_hooked)
            HookEnd(HookBegin("GetAdapterCount", {}, false), D3D_OK);
        return 1;
    }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8 *id) override {
        return Hooked("GetAdapterIdentifier", {adapter, flags, P(id)}, false, [&]() -> HRESULT {
            if (adapter != 0 || !id || (flags & ~D3DENUM_NO_WHQL_LEVEL))
                return Refuse("GetAdapterIdentifier: adapter %u, flags 0x%x", adapter, flags);
            memset(id, 0, sizeof *id);
            snprintf(id->Driver, sizeof id->Driver, "%s", "vd_d3d");
            snprintf(id->Description, sizeof id->Description, "%s", Profile().description.c_str());
            id->DriverVersion = int64_t(Profile().driverVersion);
            id->VendorId = Profile().vendorId;
            id->DeviceId = Profile().deviceId;
            id->WHQLLevel = (flags & D3DENUM_NO_WHQL_LEVEL) ? 0 : 1;
            return D3D_OK;
        });
    }
    UINT GetAdapterModeCount(UINT adapter) override {
        if (g_hooked)
            HookEnd(HookBegin("GetAdapterModeCount", {adapter}, false), D3D_OK);
        return adapter == 0 ? UINT(m_adapter.modes.size()) : 0;
    }
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE *out) override {
        return Hooked("EnumAdapterModes", {adapter, mode, P(out)}, false, [&]() -> HRESULT {
            if (adapter != 0 || !out || mode >= m_adapter.modes.size())
                return Refuse("EnumAdapterModes: adapter %u mode %u", adapter, mode);
            *out = m_adapter.modes[mode];
            return D3D_OK;
        });
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *out) override {
        return Hooked("GetAdapterDisplayMode", {adapter, P(out)}, false, [&]() -> HRESULT {
            if (adapter != 0 || !out)
                return Refuse("GetAdapterDisplayMode: adapter %u", adapter);
            *out = m_adapter.desktop;
            return D3D_OK;
        });
    }
    HRESULT CheckAdapter(UINT adapter, D3DDEVTYPE type, const char *call) {
        if (adapter != 0)
            return Refuse("%s: adapter %u does not exist", call, adapter);
        if (type != D3DDEVTYPE_HAL)
            return type == D3DDEVTYPE_REF || type == D3DDEVTYPE_SW ? D3DERR_NOTAVAILABLE
                                                                    : Refuse("%s: device type %u", call, type);
        return D3D_OK;
    }
    static bool In(const std::vector<D3DFORMAT> &list, D3DFORMAT f) {
        for (D3DFORMAT g : list)
            if (g == f)
                return true;
        return false;
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        return Hooked("CheckDeviceType", {adapter, type, displayFormat, backBufferFormat, uint32_t(windowed)}, false,
                      [&]() -> HRESULT {
                          HRESULT hr = CheckAdapter(adapter, type, "CheckDeviceType");
                          if (hr != D3D_OK)
                              return hr;
                          if (!IsDisplayFormat(displayFormat))
                              return Refuse("CheckDeviceType: %u is not a display format", displayFormat);
                          bool ok = In(Profile().renderTargetFormats, backBufferFormat) ||
                                    backBufferFormat == displayFormat;
                          return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
                      });
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
        return Hooked("CheckDeviceFormat", {adapter, type, adapterFormat, usage, resourceType, format}, false,
                      [&]() -> HRESULT {
                          HRESULT hr = CheckAdapter(adapter, type, "CheckDeviceFormat");
                          if (hr != D3D_OK)
                              return hr;
                          if (!IsDisplayFormat(adapterFormat))
                              return Refuse("CheckDeviceFormat: %u is not a display format", adapterFormat);
                          const PlatD3dProfile &p = Profile();
                          bool surface = resourceType == D3DRTYPE_SURFACE;
                          bool texture = resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_CUBETEXTURE;
                          if (usage & D3DUSAGE_DEPTHSTENCIL)
                              return (surface || texture) && In(p.depthFormats, format) && !texture
                                         ? D3D_OK
                                         : D3DERR_NOTAVAILABLE;
                          if (usage & D3DUSAGE_RENDERTARGET)
                              return (surface || texture) && In(p.renderTargetFormats, format) ? D3D_OK
                                                                                                : D3DERR_NOTAVAILABLE;
                          if (texture || surface)
                              return In(p.textureFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
                          if (resourceType == D3DRTYPE_INDEXBUFFER)
                              return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32 ? D3D_OK
                                                                                          : D3DERR_NOTAVAILABLE;
                          if (resourceType == D3DRTYPE_VERTEXBUFFER)
                              return format == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
                          return D3DERR_NOTAVAILABLE;
                      });
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples) override {
        return Hooked("CheckDeviceMultiSampleType", {adapter, type, format, uint32_t(windowed), samples}, false,
                      [&]() -> HRESULT {
                          HRESULT hr = CheckAdapter(adapter, type, "CheckDeviceMultiSampleType");
                          if (hr != D3D_OK)
                              return hr;
                          return samples == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
                      });
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT target,
                                   D3DFORMAT depth) override {
        return Hooked("CheckDepthStencilMatch", {adapter, type, adapterFormat, target, depth}, false,
                      [&]() -> HRESULT {
                          HRESULT hr = CheckAdapter(adapter, type, "CheckDepthStencilMatch");
                          if (hr != D3D_OK)
                              return hr;
                          if (!IsDisplayFormat(adapterFormat))
                              return Refuse("CheckDepthStencilMatch: %u is not a display format", adapterFormat);
                          // Every depth format works with every render-target format.
                          return In(Profile().renderTargetFormats, target) && In(Profile().depthFormats, depth)
                                     ? D3D_OK
                                     : D3DERR_NOTAVAILABLE;
                      });
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8 *caps) override {
        return Hooked("GetDeviceCaps", {adapter, type, P(caps)}, false, [&]() -> HRESULT {
            HRESULT hr = CheckAdapter(adapter, type, "GetDeviceCaps");
            if (hr != D3D_OK)
                return hr;
            if (!caps)
                return Refuse("GetDeviceCaps: no output");
            const PlatD3dProfile &p = Profile();
            memset(caps, 0, sizeof *caps);
            caps->DeviceType = D3DDEVTYPE_HAL;
            caps->Caps2 = p.caps2;
            caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
            caps->DevCaps = p.devCaps;
            caps->TextureCaps = p.textureCaps;
            caps->TextureFilterCaps = p.textureFilterCaps;
            caps->CubeTextureFilterCaps = p.cubeFilterCaps;
            caps->MaxTextureWidth = caps->MaxTextureHeight = 4096;
            caps->MaxTextureAspectRatio = 4096;
            caps->MaxTextureRepeat = 8192;
            caps->MaxAnisotropy = p.maxAnisotropy;
            caps->MaxVertexW = 1e10f;
            caps->FVFCaps = 8;  // texture coordinate sets
            caps->MaxTextureBlendStages = p.maxBlendStages;
            caps->MaxSimultaneousTextures = p.maxSimultaneousTextures;
            caps->VertexProcessingCaps = p.vertexProcessingCaps;
            caps->MaxActiveLights = 8;
            caps->MaxUserClipPlanes = p.maxUserClipPlanes;
            caps->MaxVertexBlendMatrices = 4;
            caps->MaxVertexBlendMatrixIndex = 0;
            caps->MaxPointSize = 64.0f;
            caps->MaxPrimitiveCount = 0xFFFFF;
            caps->MaxVertexIndex = 0xFFFFFF;
            caps->MaxStreams = 16;
            caps->MaxStreamStride = 255;
            caps->VertexShaderVersion = p.vertexShaderVersion;
            caps->MaxVertexShaderConst = p.maxVertexShaderConst;
            caps->PixelShaderVersion = p.pixelShaderVersion;
            caps->MaxPixelShaderValue = p.pixelShaderVersion ? 1.0f : 0.0f;
            return D3D_OK;
        });
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, PlatWindow *focus, DWORD behaviour,
                         D3DPRESENT_PARAMETERS *params, IDirect3DDevice8 **out) override {
        return Hooked("CreateDevice", {adapter, type, P(focus), behaviour, P(params), P(out)}, true,
                      [&]() -> HRESULT {
                          HRESULT hr = CheckAdapter(adapter, type, "CreateDevice");
                          if (hr != D3D_OK)
                              return hr;
                          if (!out)
                              return Refuse("CreateDevice: no output");
                          DWORD vp = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                  D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                  D3DCREATE_MIXED_VERTEXPROCESSING);
                          if (vp == 0 || (vp & (vp - 1)))
                              return Refuse("CreateDevice: behaviour 0x%x names not exactly one vertex processing",
                                            behaviour);
                          if ((behaviour & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING)
                              return Refuse("CreateDevice: a pure device needs hardware vertex processing");
                          if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
                              !(Profile().devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
                              return Refuse("CreateDevice: the adapter has no hardware vertex processing");
                          CDevice8 *device = new CDevice8(this, m_adapter, behaviour);
                          hr = device->m_core.Init(params, focus);
                          if (FAILED(hr)) {
                              device->Release();
                              return hr;
                          }
                          if (params)
                              *params = device->m_core.m_params;
                          *out = device;
                          return D3D_OK;
                      });
    }
};

}  // namespace

IDirect3D8 *Direct3DCreate8(UINT sdkVersion) {
    if (g_hooked) {
        HookScope scope = HookBegin("Direct3DCreate8", {sdkVersion}, true);
        if (scope.forced)
            return nullptr;
        HookEnd(scope, sdkVersion == D3D_SDK_VERSION ? D3D_OK : E_FAIL);
    }
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return new CDirect3D8();
}

void PlatD3dLoseDevice(IDirect3DDevice8 *device, uint32_t lostAnswers) {
    if (device)
        static_cast<CDevice8 *>(device)->m_core.Lose(lostAnswers);
}

uint64_t PlatD3dVideoMemoryUsed(IDirect3DDevice8 *device) {
    return device ? static_cast<CDevice8 *>(device)->m_core.VramUsed() : 0;
}

int PlatD3dLiveObjects() { return IPlatD3d::LiveObjects(); }

HRESULT PlatD3dCreateVertexShaderSized(IDirect3DDevice8 *device, const DWORD *declaration, size_t declarationCount,
                                       const DWORD *function, size_t functionCount, DWORD *handle, DWORD usage) {
    if (!device)
        return D3DERR_INVALIDCALL;
    CPlatD3dCore &core = static_cast<CDevice8 *>(device)->m_core;
    if (!core.OwnThread())
        return RefuseWrongThread("CreateVertexShader");
    return core.CreateVertexShader(declaration, declarationCount, function, functionCount, handle, usage);
}

HRESULT PlatD3dCreatePixelShaderSized(IDirect3DDevice8 *device, const DWORD *function, size_t count, DWORD *handle) {
    if (!device)
        return D3DERR_INVALIDCALL;
    CPlatD3dCore &core = static_cast<CDevice8 *>(device)->m_core;
    if (!core.OwnThread())
        return RefuseWrongThread("CreatePixelShader");
    return core.CreatePixelShader(function, count, handle);
}
