// The Direct3D 8 façade: the IDirect3D8 object with its adapter answers, and
// the device whose calls map onto the core (stage states 13 to 21 and 25
// become sampler states). Every call is checked for its thread, recorded
// when the recorder runs and subject to the injection rules.
#include <cstring>

#include "Platform/D3d/PlatD3dFace.h"

using namespace IPlatD3d;

namespace IPlatD3d {
// Declared here by hand so that PlatD3dLiveObjects at the end can forward to it; the signature
// must stay the same as the definition's, or the link fails.
int LiveObjects();
}

// Interface identifiers are compared by value across all 16 bytes, so a single changed digit names
// a different interface to a caller that passes the platform's own constant.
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
// The range test comes before the table read, so an unknown number gives 0 instead of reading past
// the end. State 13 gives kSampAddressU, 25 gives kSampAddressW, and 1 gives 0 because it stays
// with the stage. An answer of 0 therefore means either "stage state" or "unknown", and callers
// must test the range themselves. No kSamp constant in the table may be 0.
uint32_t SamplerOf(uint32_t stageState) { return stageState <= D3DTSS_RESULTARG ? kSamplerOf[stageState] : 0; }

// Render states from here on are Direct3D 9's.
constexpr uint32_t kFirstNineRenderState = 174;

// The cast has no run-time check: it expects a surface that really is a CSurface. A null pointer
// stays null, which SetRenderTarget relies on for its optional surfaces.
CSurface *SurfaceOf(IDirect3DSurface8 *s) { return static_cast<CSurface *>(s); }

// The Direct3D 8 device. Nearly every method is one VD_D3D_CALL, which takes the call's name, a
// flag that is true for the four draw calls, the expression that does the work, and the arguments
// to record. Since the work must be a single expression, anything needing several statements sits
// in a separate Impl method. The state itself lives in m_core, and this class mostly checks,
// translates and hands out references.
class CDevice8 final : public CDeviceFace<Face8, CDevice8> {
  public:
    using CDeviceFace::CDeviceFace;

    HRESULT ResourceManagerDiscardBytes(DWORD bytes) override {
        // Managed resources have no second copy here, so there is nothing
        // to evict; the call still succeeds as on the platform.
        VD_D3D_CALL("ResourceManagerDiscardBytes", false, D3D_OK, bytes);
    }
    HRESULT GetDirect3D(IDirect3D8 **out) override {
        VD_D3D_CALL("GetDirect3D", false, GetDirect3DImpl(out), P(out));
    }
    // The caller receives its own reference to the parent object and has to release it, as COM
    // asks of every returned interface.
    HRESULT GetDirect3DImpl(IDirect3D8 **out) {
        if (!out)
            return Refuse("GetDirect3D: no output");
        // The reference is taken before the pointer is handed out, so the caller never holds one
        // that is not counted.
        m_core.Parent()->AddRef();
        *out = m_core.Parent();
        return D3D_OK;
    }
    // Asks the parent object instead of keeping a second copy, so both answers agree, including
    // the MaxPixelShaderValue set there. The parent's method runs inside its own Hooked wrapper,
    // so one device call passes through both wrappers.
    HRESULT GetDeviceCaps(D3DCAPS8 *caps) override {
        VD_D3D_CALL("GetDeviceCaps", false, m_core.Parent()->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps), P(caps));
    }
    // The comma expression copies the mode and then yields D3D_OK, which lets copy and result fit
    // the macro's single expression. A null output is refused before the copy.
    HRESULT GetDisplayMode(D3DDISPLAYMODE *mode) override {
        VD_D3D_CALL("GetDisplayMode", false, mode ? (*mode = m_core.m_mode, D3D_OK) : Refuse("GetDisplayMode: no output"),
                P(mode));
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS *params) override {
        VD_D3D_CALL("Reset", false, m_core.Reset(params), P(params));
    }
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8 **out) override {
        VD_D3D_CALL("GetBackBuffer", false, GetBackBufferImpl(index, type, out), index, type, P(out));
    }
    // Only the mono type is accepted; index and output pointer go on to BackBufferOut unchecked
    // here.
    HRESULT GetBackBufferImpl(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8 **out) {
        if (type != D3DBACKBUFFER_TYPE_MONO)
            return Refuse("GetBackBuffer: type %u unknown", type);
        return BackBufferOut(index, out);
    }
    // The interface gives this method no result, so it cannot use VD_D3D_CALL. Admit stands in its
    // place, and a call that is not admitted ends without reaching the core.
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP *ramp) override {
        if (Admit("SetGammaRamp", {flags, P(ramp)}))
            m_core.SetGammaRamp(ramp);
    }
    // With no result to return, a call that is not admitted simply leaves the ramp unfilled, and
    // the caller gets no sign of it.
    void GetGammaRamp(D3DGAMMARAMP *ramp) override {
        if (Admit("GetGammaRamp", {P(ramp)}))
            m_core.GetGammaRamp(ramp);
    }
    // Shares CreateTextureImpl with the cube version; the Kind argument is what tells them apart.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8 **out) override {
        VD_D3D_CALL("CreateTexture", false, CreateTextureImpl(Kind::Texture, width, height, levels, usage, format, pool, out),
                width, height, levels, usage, format, pool, P(out));
    }
    // A cube face is square, so the edge is passed as both width and height, while the recorded
    // arguments hold it once, as the caller gave it.
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8 **out) override {
        VD_D3D_CALL("CreateCubeTexture", false, CreateTextureImpl(Kind::CubeTexture, edge, edge, levels, usage, format, pool, out),
                edge, levels, usage, format, pool, P(out));
    }
    // Vertex and index buffers share CreateBufferImpl. A vertex buffer has an FVF but no element
    // format, so D3DFMT_VERTEXDATA fills the format's place.
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8 **out) override {
        VD_D3D_CALL("CreateVertexBuffer", false, CreateBufferImpl(Kind::VertexBuffer, length, usage, fvf, D3DFMT_VERTEXDATA, pool, out),
                length, usage, fvf, pool, P(out));
    }
    // The reverse of the vertex buffer: the index format is real and the FVF is passed as 0.
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8 **out) override {
        VD_D3D_CALL("CreateIndexBuffer", false, CreateBufferImpl(Kind::IndexBuffer, length, usage, 0, format, pool, out),
                length, usage, format, pool, P(out));
    }
    // Common path of CreateRenderTarget, CreateDepthStencilSurface and CreateImageSurface, which
    // differ only in usage, pool and whether the surface can be locked.
    HRESULT SurfaceImpl(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool lockable,
                        IDirect3DSurface8 **out) {
        // The core writes a CSurface pointer, so it gets a local of that type. Assigning the local
        // to the interface pointer afterwards converts it properly, which casting the address of
        // out would not do.
        CSurface *s = nullptr;
        // A missing output is passed on as null so that the core can refuse it. The write below
        // depends on that: it tests only the result, not out.
        HRESULT hr = m_core.CreateSurface(width, height, format, usage, pool, lockable, out ? &s : nullptr);
        if (SUCCEEDED(hr))
            *out = s;
        return hr;
    }
    // Multisampling is turned down before a surface is made, in line with
    // CheckDeviceMultiSampleType, which reports only D3DMULTISAMPLE_NONE as available. The BOOL is
    // compared with 0 so that every non-zero value counts as lockable.
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, BOOL lockable,
                               IDirect3DSurface8 **out) override {
        VD_D3D_CALL("CreateRenderTarget", false,
                samples != D3DMULTISAMPLE_NONE
                    ? Refuse("CreateRenderTarget: multisampling is not supported")
                    : SurfaceImpl(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable != 0, out),
                width, height, format, samples, uint32_t(lockable), P(out));
    }
    // There is no lockable argument here, so the format decides: D3DFMT_D16_LOCKABLE gives a
    // lockable surface, and another format such as D3DFMT_D24S8 does not.
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                      IDirect3DSurface8 **out) override {
        VD_D3D_CALL("CreateDepthStencilSurface", false,
                samples != D3DMULTISAMPLE_NONE
                    ? Refuse("CreateDepthStencilSurface: multisampling is not supported")
                    : SurfaceImpl(width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                  format == D3DFMT_D16_LOCKABLE, out),
                width, height, format, samples, P(out));
    }
    // Usage 0 and the system memory pool make a plain surface, and it is always created lockable.
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8 **out) override {
        VD_D3D_CALL("CreateImageSurface", false, SurfaceImpl(width, height, format, 0, D3DPOOL_SYSTEMMEM, true, out),
                width, height, format, P(out));
    }
    HRESULT CopyRects(IDirect3DSurface8 *source, const RECT *rects, UINT count, IDirect3DSurface8 *dest,
                      const POINT *points) override {
        VD_D3D_CALL("CopyRects", false, m_core.CopyRects(SurfaceOf(source), rects, count, SurfaceOf(dest), points),
                P(source), P(rects), count, P(dest), P(points));
    }
    // Either surface may be null. The last argument tells the core that the target was left out,
    // because in Direct3D 8 a null target keeps the current colour surface, while a null depth
    // surface means drawing without one.
    HRESULT SetRenderTarget(IDirect3DSurface8 *target, IDirect3DSurface8 *depth) override {
        VD_D3D_CALL("SetRenderTarget", false, m_core.SetRenderTarget(SurfaceOf(target), SurfaceOf(depth), target == nullptr),
                P(target), P(depth));
    }
    HRESULT GetRenderTarget(IDirect3DSurface8 **out) override {
        VD_D3D_CALL("GetRenderTarget", false, HandOut(m_core.RenderTarget(), out, "GetRenderTarget"), P(out));
    }
    // The limit keeps Direct3D 9 states out of a Direct3D 8 device: state 173 still reaches the
    // core, 174 is refused.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        VD_D3D_CALL("SetRenderState", false,
                state >= kFirstNineRenderState ? Refuse("SetRenderState: state %u is not in Direct3D 8", state)
                                               : m_core.SetRenderState(state, value),
                state, value);
    }
    // Uses the same limit as SetRenderState, so a state that cannot be set cannot be read either.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) override {
        VD_D3D_CALL("GetRenderState", false,
                state >= kFirstNineRenderState ? Refuse("GetRenderState: state %u is not in Direct3D 8", state)
                                               : m_core.GetRenderState(state, value),
                state, P(value));
    }
    // Three ways out, tested in this order. Type 29 lies past RESULTARG and is refused; type 16
    // maps to kSampMagFilter and reads the sampler; type 1 maps to 0 and reads the stage. The
    // range test must come first, since SamplerOf also gives 0 for unknown types and they would
    // otherwise pass as stage states.
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *value) override {
        uint32_t sampler = SamplerOf(type);
        VD_D3D_CALL("GetTextureStageState", false,
                type > D3DTSS_RESULTARG ? Refuse("GetTextureStageState: state %u unknown", type)
                : sampler               ? m_core.GetSamplerState(stage, sampler, value)
                                        : m_core.GetStageState(stage, type, value),
                stage, type, P(value));
    }
    // Must choose between sampler and stage exactly as GetTextureStageState does, or a value set
    // here would be read back from the other place. The stage number serves as the sampler number.
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        uint32_t sampler = SamplerOf(type);
        VD_D3D_CALL("SetTextureStageState", false,
                type > D3DTSS_RESULTARG ? Refuse("SetTextureStageState: state %u unknown", type)
                : sampler               ? m_core.SetSamplerState(stage, sampler, value)
                                        : m_core.SetStageState(stage, type, value),
                stage, type, value);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
        VD_D3D_CALL("DrawPrimitive", true, m_core.Draw(type, startVertex, primitiveCount), type, startVertex,
                primitiveCount);
    }
    // Takes no base vertex, because in Direct3D 8 that belongs to SetIndices and the core keeps it
    // with the index buffer.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) override {
        VD_D3D_CALL("DrawIndexedPrimitive", true,
                m_core.DrawIndexed(type, minIndex, vertexCount, startIndex, primitiveCount), type, minIndex,
                vertexCount, startIndex, primitiveCount);
    }
    // Shares DrawUser with the indexed form: the null index pointer and D3DFMT_UNKNOWN mark the
    // draw as having no indices, and the vertex range is passed as 0, 0.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *vertices, UINT stride) override {
        VD_D3D_CALL("DrawPrimitiveUP", true,
                m_core.DrawUser(type, 0, 0, primitiveCount, nullptr, D3DFMT_UNKNOWN, vertices, stride), type,
                primitiveCount, P(vertices), stride);
    }
    // Null indices are refused here because DrawUser is given a null index pointer for unindexed
    // draws; passed on, the call would look like DrawPrimitiveUP.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void *indices, D3DFORMAT indexFormat, const void *vertices,
                                   UINT stride) override {
        VD_D3D_CALL("DrawIndexedPrimitiveUP", true,
                indices ? m_core.DrawUser(type, minIndex, vertexCount, primitiveCount, indices, indexFormat, vertices,
                                          stride)
                        : Refuse("DrawIndexedPrimitiveUP: no indices"),
                type, minIndex, vertexCount, primitiveCount, P(indices), indexFormat, P(vertices), stride);
    }
    // The interface passes token arrays without their lengths, so both are measured first, with
    // kMaxTokens as the bound. A null function is allowed and counts as length 0: the declaration
    // is then used without a shader program.
    HRESULT CreateVertexShader(const DWORD *declaration, const DWORD *function, DWORD *handle, DWORD usage) override {
        VD_D3D_CALL("CreateVertexShader", false,
                m_core.CreateVertexShader(declaration, DeclarationLength(declaration, kMaxTokens), function,
                                          function ? ShaderLength(function, kMaxTokens) : 0, handle, usage),
                P(declaration), P(function), P(handle), usage);
    }
    HRESULT SetVertexShader(DWORD handle) override {
        VD_D3D_CALL("SetVertexShader", false, m_core.SetVertexShader(handle), handle);
    }
    HRESULT GetVertexShader(DWORD *handle) override {
        VD_D3D_CALL("GetVertexShader", false,
                handle ? (*handle = m_core.VertexShader(), D3D_OK) : Refuse("GetVertexShader: no output"), P(handle));
    }
    HRESULT DeleteVertexShader(DWORD handle) override {
        VD_D3D_CALL("DeleteVertexShader", false, m_core.DeleteVertexShader(handle), handle);
    }
    // Direct3D 8 counts constants in registers of four floats, not in bytes: a count of 4 covers a
    // 4x4 matrix, or 64 bytes of data.
    HRESULT SetVertexShaderConstant(DWORD reg, const void *data, DWORD count) override {
        VD_D3D_CALL("SetVertexShaderConstant", false, m_core.SetVertexConstants(reg, data, count), reg, P(data), count);
    }
    HRESULT GetVertexShaderConstant(DWORD reg, void *data, DWORD count) override {
        VD_D3D_CALL("GetVertexShaderConstant", false, m_core.GetVertexConstants(reg, data, count), reg, P(data), count);
    }
    // The cast leaves a null buffer null, so clearing a stream takes the same path as setting one.
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8 *buffer, UINT stride) override {
        VD_D3D_CALL("SetStreamSource", false,
                m_core.SetStreamSource(stream, static_cast<CVertexBuffer8 *>(buffer), stride), stream, P(buffer),
                stride);
    }
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8 **out, UINT *stride) override {
        VD_D3D_CALL("GetStreamSource", false, GetStreamImpl(stream, out, stride), stream, P(out), P(stride));
    }
    // The core is asked first and fills in the stride; only then is the buffer handed out. A
    // stream with no buffer is a success with a null output.
    HRESULT GetStreamImpl(UINT stream, IDirect3DVertexBuffer8 **out, UINT *stride) {
        CBufferData *b = nullptr;
        HRESULT hr = m_core.GetStreamSource(stream, &b, stride);
        // One test covers two cases: the core's own error is passed on unchanged, and only a good
        // answer with nowhere to put the buffer becomes a refusal.
        if (FAILED(hr) || !out)
            return FAILED(hr) ? hr : Refuse("GetStreamSource: no output");
        // The core's pointer comes without a reference for the caller, so one is added on the
        // public count. An empty stream has nothing to count.
        if (b)
            b->PublicAddRef();
        *out = static_cast<CVertexBuffer8 *>(b);
        return D3D_OK;
    }
    // The base vertex index is stored along with the buffer, and GetIndices returns the two
    // together.
    HRESULT SetIndices(IDirect3DIndexBuffer8 *buffer, UINT baseVertexIndex) override {
        VD_D3D_CALL("SetIndices", false, m_core.SetIndices(static_cast<CIndexBuffer8 *>(buffer), baseVertexIndex),
                P(buffer), baseVertexIndex);
    }
    HRESULT GetIndices(IDirect3DIndexBuffer8 **out, UINT *baseVertexIndex) override {
        VD_D3D_CALL("GetIndices", false, GetIndicesImpl(out, baseVertexIndex), P(out), P(baseVertexIndex));
    }
    // Both outputs are checked before either is written, so a refused call leaves the caller's
    // variables as they were. With no index buffer set, the result is a null buffer and D3D_OK.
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
    // Measures the token stream as CreateVertexShader does; a null function goes to the core with
    // length 0.
    HRESULT CreatePixelShader(const DWORD *function, DWORD *handle) override {
        VD_D3D_CALL("CreatePixelShader", false,
                m_core.CreatePixelShader(function, function ? ShaderLength(function, kMaxTokens) : 0, handle),
                P(function), P(handle));
    }
    HRESULT SetPixelShader(DWORD handle) override {
        VD_D3D_CALL("SetPixelShader", false, m_core.SetPixelShader(handle), handle);
    }
    HRESULT GetPixelShader(DWORD *handle) override {
        VD_D3D_CALL("GetPixelShader", false,
                handle ? (*handle = m_core.PixelShader(), D3D_OK) : Refuse("GetPixelShader: no output"), P(handle));
    }
    HRESULT DeletePixelShader(DWORD handle) override {
        VD_D3D_CALL("DeletePixelShader", false, m_core.DeletePixelShader(handle), handle);
    }
    HRESULT SetPixelShaderConstant(DWORD reg, const void *data, DWORD count) override {
        VD_D3D_CALL("SetPixelShaderConstant", false, m_core.SetPixelConstants(reg, data, count), reg, P(data), count);
    }
    HRESULT GetPixelShaderConstant(DWORD reg, void *data, DWORD count) override {
        VD_D3D_CALL("GetPixelShaderConstant", false, m_core.GetPixelConstants(reg, data, count), reg, P(data), count);
    }
};

// ---------------------------------------------------------------------------
// The IDirect3D8 object: one adapter as the profile describes it.
// ---------------------------------------------------------------------------
class CDirect3D8 final : public CDirect3DFace<Face8, CDirect3D8> {
  public:
    // The adapter methods pass their work to Hooked as a lambda, together with the name and the
    // arguments to record. The lambda captures by reference, so it must be run before the method
    // returns.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8 *id) override {
        return Hooked("GetAdapterIdentifier", {adapter, flags, P(id)}, false,
                      [&]() -> HRESULT { return FillIdentifier(adapter, flags, id); });
    }
    // Returns a count, not an HRESULT, so it cannot go through Hooked. It begins and ends the hook
    // by hand, always reports D3D_OK, and nothing the hook does changes the count returned.
    UINT GetAdapterModeCount(UINT adapter) override {
        if (g_hooked)
            HookEnd(HookBegin("GetAdapterModeCount", {adapter}, false), D3D_OK);
        // Adapter 0 is the only one; for other numbers the count is 0, so a loop over their modes
        // ends at once.
        return adapter == 0 ? UINT(m_adapters[0].modes.size()) : 0;
    }
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE *out) override {
        return Hooked("EnumAdapterModes", {adapter, mode, P(out)}, false, [&]() -> HRESULT {
            // The output is tested along with the index, which must be below the count from
            // GetAdapterModeCount: with three modes, 0 to 2 succeed and 3 is refused.
            if (adapter != 0 || !out || mode >= m_adapters[0].modes.size())
                return Refuse("EnumAdapterModes: adapter %u mode %u", adapter, mode);
            *out = m_adapters[0].modes[mode];
            return D3D_OK;
        });
    }
    // Format and windowed are recorded but do not affect the answer.
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples) override {
        return Hooked("CheckDeviceMultiSampleType", {adapter, type, format, uint32_t(windowed), samples}, false,
                      [&]() -> HRESULT {
                          // The adapter check runs first, so a wrong adapter or device type gets
                          // its own error and not D3DERR_NOTAVAILABLE, which would read as an
                          // answer about multisampling.
                          HRESULT hr = CheckAdapter(adapter, type, "CheckDeviceMultiSampleType");
                          if (hr != D3D_OK)
                              return hr;
                          return samples == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
                      });
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8 *caps) override {
        return Hooked("GetDeviceCaps", {adapter, type, P(caps)}, false, [&]() -> HRESULT {
            HRESULT hr = FillCaps(adapter, type, caps);
            // Added only after FillCaps has succeeded, since caps may not be usable otherwise. The
            // value is 1.0 when the profile has a pixel shader version and 0.0 when that version
            // is 0.
            if (hr == D3D_OK)
                caps->MaxPixelShaderValue = caps->PixelShaderVersion ? 1.0f : 0.0f;
            return hr;
        });
    }
    // Checks the request, builds the device, starts it, and writes to the caller's variables only
    // once everything has succeeded.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, PlatWindow *focus, DWORD behaviour,
                         D3DPRESENT_PARAMETERS *params, IDirect3DDevice8 **out) override {
        return Hooked("CreateDevice", {adapter, type, P(focus), behaviour, P(params), P(out)}, true,
                      [&]() -> HRESULT {
                          // The output pointer is checked here too; the store at the end relies on
                          // that and does not test it again.
                          HRESULT hr = CheckCreate(adapter, type, behaviour, out, "no output");
                          if (hr != D3D_OK)
                              return hr;
                          // A constructor cannot return an HRESULT, so creation has two steps: the
                          // object is built with its parent and adapter, and Init then does the
                          // part that can fail.
                          CDevice8 *device = new CDevice8(this, m_adapters[0], behaviour);
                          hr = device->m_core.Init(params, focus);
                          // A device whose Init failed is given up through Release, the same way a
                          // caller would drop it, and the caller's output stays untouched.
                          if (FAILED(hr)) {
                              device->Release();
                              return hr;
                          }
                          // The parameters the core now holds are copied back, so the caller sees
                          // the values in force and not just those it asked for.
                          if (params)
                              *params = device->m_core.m_params;
                          *out = device;
                          return D3D_OK;
                      });
    }
};

}  // namespace

// Passes the caller's SDK version next to the one this code was built with, so that the shared
// CreateDirect3D can compare them.
IDirect3D8 *Direct3DCreate8(UINT sdkVersion) {
    return CreateDirect3D<CDirect3D8>("Direct3DCreate8", sdkVersion, D3D_SDK_VERSION);
}

void PlatD3dLoseDevice(IDirect3DDevice8 *device, uint32_t lostAnswers) { CDevice8::Lose(device, lostAnswers); }

uint64_t PlatD3dVideoMemoryUsed(IDirect3DDevice8 *device) { return CDevice8::VramUsed(device); }

int PlatD3dLiveObjects() { return IPlatD3d::LiveObjects(); }

// For callers that already know both token counts, so nothing is measured and kMaxTokens plays no
// part. It calls the core directly instead of through VD_D3D_CALL, which is why it tests for a
// null device and the thread itself. The device must be a CDevice8, as the cast does not check.
HRESULT PlatD3dCreateVertexShaderSized(IDirect3DDevice8 *device, const DWORD *declaration, size_t declarationCount,
                                       const DWORD *function, size_t functionCount, DWORD *handle, DWORD usage) {
    if (!device)
        return D3DERR_INVALIDCALL;
    CPlatD3dCore &core = static_cast<CDevice8 *>(device)->m_core;
    // Comes before the core is used for anything else, so a call from another thread changes no
    // device state.
    if (!core.OwnThread())
        return RefuseWrongThread("CreateVertexShader");
    return core.CreateVertexShader(declaration, declarationCount, function, functionCount, handle, usage);
}

// The pixel shader counterpart, with the same two tests in the same order; the count is in tokens,
// not bytes.
HRESULT PlatD3dCreatePixelShaderSized(IDirect3DDevice8 *device, const DWORD *function, size_t count, DWORD *handle) {
    if (!device)
        return D3DERR_INVALIDCALL;
    CPlatD3dCore &core = static_cast<CDevice8 *>(device)->m_core;
    if (!core.OwnThread())
        return RefuseWrongThread("CreatePixelShader");
    return core.CreatePixelShader(function, count, handle);
}
