// The Direct3D 9 façade: the IDirect3D9 object and its device over the same
// core as the Direct3D 8 face. Vertex declarations and shaders are objects
// here; before a draw the face composes what the core reads: the elements
// of the declaration (or of the FVF) bound to the program's inputs by usage,
// or to the fixed function's registers.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Platform/D3d/PlatD3dFace.h"

using namespace IPlatD3d;

// Translates Direct3D 9 calls into calls on a shared core: the object from Direct3DCreate9 checks
// requests and makes devices, and a device adapts arguments where the two sides differ before it
// forwards them to m_core. Binding a declaration, a vertex format or a vertex shader records it
// and sets m_inputDirty; the next draw runs PrepareInput, which hands the core the combined layout
// first. Declarations, shaders and swap chains register in the device's m_children and point back
// to it without a count, so they may outlive it. Successful creation and Reset write the core's
// resulting present parameters back to the caller and keep them in m_params.
const IID IID_IDirect3D9 = {0x81BDCBCA, 0x64D4, 0x426D, {0xAE, 0x8D, 0xAD, 0x01, 0x47, 0xF4, 0x27, 0x5C}};
const IID IID_IDirect3DDevice9 = {0xD0223B96, 0xBF7A, 0x43FD, {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
const IID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
const IID IID_IDirect3DCubeTexture9 = {0xFFF32F81, 0xD953, 0x473A, {0x92, 0x23, 0x93, 0xD6, 0x52, 0xAB, 0xA9, 0x3F}};
const IID IID_IDirect3DSurface9 = {0x0CFBAF3A, 0x9FF6, 0x429A, {0x99, 0xB3, 0xA2, 0x79, 0x6A, 0xF8, 0xB8, 0x9B}};
const IID IID_IDirect3DVertexBuffer9 = {0xB64BB1B5, 0xFD70, 0x4DF6, {0xBF, 0x91, 0x19, 0xD0, 0xA1, 0x24, 0x55, 0xE3}};
const IID IID_IDirect3DIndexBuffer9 = {0x7C9DD65E, 0xD3F7, 0x4529, {0xAC, 0xEE, 0x78, 0x58, 0x30, 0xAC, 0xDE, 0x35}};
const IID IID_IDirect3DVertexDeclaration9 = {0xDD13C59C, 0x36FA, 0x4098,
                                              {0xA8, 0xFB, 0xC7, 0xED, 0x39, 0xDC, 0x85, 0x46}};
const IID IID_IDirect3DVertexShader9 = {0xEFC5557E, 0x6265, 0x4613, {0x8A, 0x94, 0x43, 0x85, 0x78, 0x89, 0xEB, 0x36}};
const IID IID_IDirect3DPixelShader9 = {0x6D3BDBDC, 0x5B02, 0x4415, {0xB8, 0x52, 0xCE, 0x5E, 0x8B, 0xCC, 0xB2, 0x89}};
const IID IID_IDirect3DSwapChain9 = {0x794950F2, 0xADFC, 0x458A, {0x90, 0x5E, 0x10, 0xA1, 0x0B, 0x0B, 0x50, 0x3B}};

namespace IPlatD3d {
int LiveObjects();
}

namespace {

// An unchecked downcast: the surface must be one that this implementation made. Null stays null,
// so callers can test the result for a missing surface.
CSurface *SurfaceOf(IDirect3DSurface9 *s) { return static_cast<CSurface *>(s); }

// The stage states that Direct3D 9 moved into the sampler states.
bool IsSamplingStageState(uint32_t state) { return (state >= 13 && state <= 21) || state == 25; }

// Render states Direct3D 9 dropped against Direct3D 8 (the Direct3D 8 face
// refuses those Direct3D 9 added by number).
bool IsEightOnlyRenderState(uint32_t state) {
    // The setter and the getter both ask this before they forward, because the core takes states
    // by number and would otherwise be handed these four from a Direct3D 9 caller.
    return state == D3DRS_LINEPATTERN || state == D3DRS_ZVISIBLE || state == D3DRS_EDGEANTIALIAS ||
           state == D3DRS_ZBIAS;
}

// ---------------------------------------------------------------------------
// Vertex declarations.
// ---------------------------------------------------------------------------
class CDevice9;

// What declarations, shaders and swap chains share beside their count: the
// device they came from (null once it is gone).
class CChild9 {
  public:
    explicit CChild9(CDevice9 *device);
    virtual ~CChild9();
    HRESULT DeviceOut(IDirect3DDevice9 **out);
    // A plain pointer, not a counted reference. The device holds counted references to the bound
    // declaration and shaders, so a counted pointer back would form a cycle in which neither side
    // could reach zero.
    CDevice9 *m_device;
};

// A shader's tokens copied out (GetFunction).
HRESULT FunctionOut(const std::vector<DWORD> &tokens, void *data, UINT *size) {
    // The size is both input and output, so it is required even when the caller merely asks how
    // much room is needed.
    if (!size)
        return Refuse("GetFunction: no size output");
    // A null buffer is a size query. A shader of 10 tokens answers 40 bytes; a second call with a
    // buffer must then pass at least 40, and a smaller size is refused with nothing copied and the
    // size left as it was.
    if (data) {
        if (*size < tokens.size() * 4)
            return Refuse("GetFunction: %u bytes for %zu", *size, tokens.size() * 4);
        memcpy(data, tokens.data(), tokens.size() * 4);
    }
    *size = UINT(tokens.size() * 4);
    return D3D_OK;
}

// An immutable list of elements that SetVertexDeclaration binds. Both ways of describing vertices
// end up here: CreateVertexDeclaration makes one from the caller's list, and SetFVF makes one from
// a format code, so PrepareInput has a single source to read.
class CDeclaration9 final : public CCounted<IDirect3DVertexDeclaration9, CDeclaration9>, public CChild9 {
  public:
    CDeclaration9(CDevice9 *device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf)
        : CChild9(device), m_elements(std::move(elements)), m_fvf(fvf) {}
    static const IID &Iid() { return IID_IDirect3DVertexDeclaration9; }
    HRESULT GetDevice(IDirect3DDevice9 **out) override { return DeviceOut(out); }
    // Returns the list as the application would have written it. The end marker is not stored, so
    // the count is one more than m_elements holds: three elements answer 4, and the buffer needs
    // room for all four because its size cannot be checked here.
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 *elements, UINT *count) override {
        if (!count)
            return Refuse("GetDeclaration: no count output");
        *count = UINT(m_elements.size() + 1);
        if (elements) {
            std::copy(m_elements.begin(), m_elements.end(), elements);
            elements[m_elements.size()] = D3DDECL_END();
        }
        return D3D_OK;
    }
    // Kept without the end marker, since PrepareInput and GetDeclaration go by the vector's size.
    std::vector<D3DVERTEXELEMENT9> m_elements;
    DWORD m_fvf;  // the code SetFVF made it from, else 0
};

// Checks a list of elements (without the end marker) as creation does.
bool CheckElements(const D3DVERTEXELEMENT9 *elements, size_t count, bool ubyte4, std::string *why) {
    // CreateVertexDeclaration counts at most one past the limit, so a list that lacks its end
    // marker arrives here with a count of 65 and is refused before its elements are looked at.
    if (count > MAXD3DDECLLENGTH)
        return *why = "more than 64 elements", false;
    for (size_t i = 0; i < count; ++i) {
        const D3DVERTEXELEMENT9 &e = elements[i];
        char text[96];
        snprintf(text, sizeof text, "element %zu: ", i);
        // PrepareInput uses the stream number as a shift count for a 16-bit mask and as an index
        // into the strides, so nothing above 15 may get past this check.
        if (e.Stream >= 16)
            return *why = std::string(text) + "stream beyond 15", false;
        // The types are numbered in order from FLOAT1 at 0 to SHORT4 at 7, so one comparison turns
        // away all the later packed and half-float types.
        if (e.Type > D3DDECLTYPE_SHORT4)
            return *why = std::string(text) + "type the adapter does not read", false;
        // UBYTE4 depends on the adapter: the caller derives the flag from the profile's vertex
        // processing caps.
        if (e.Type == D3DDECLTYPE_UBYTE4 && !ubyte4)
            return *why = std::string(text) + "UBYTE4 without the adapter's support", false;
        if (e.Method != D3DDECLMETHOD_DEFAULT)
            return *why = std::string(text) + "method other than DEFAULT", false;
        if (e.Usage > D3DDECLUSAGE_SAMPLE || e.UsageIndex >= 16)
            return *why = std::string(text) + "unknown usage", false;
        if (e.Offset & 3)
            return *why = std::string(text) + "offset not a multiple of 4", false;
        // PrepareInput finds a shader input by usage and index and takes the first match, so a
        // second element with the same pair would be ambiguous. Comparing with all earlier
        // elements is quadratic, but with 64 elements at the most that is 2016 comparisons.
        for (size_t k = 0; k < i; ++k)
            if (elements[k].Usage == e.Usage && elements[k].UsageIndex == e.UsageIndex)
                return *why = std::string(text) + "usage and index declared twice", false;
    }
    return true;
}

// The elements a vertex format code stands for, in its published order.
bool ElementsOfFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9> *out, std::string *why) {
    // Direct3D 9 also takes the indices as a colour; checked as UBYTE4.
    const bool colourIndices = (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
    // The last beta can hold one kind of index. Without this test the replacement of the colour
    // bit below would merge the two flags and hide the contradiction.
    if (colourIndices && (fvf & D3DFVF_LASTBETA_UBYTE4))
        return *why = "both kinds of last beta", false;
    // Filled and then discarded: the shared converter is called for its verdict on the code, while
    // the Direct3D 9 elements are built separately below. The output vector stays untouched when
    // the verdict is no.
    Declaration check;
    if (!FvfDeclaration(colourIndices ? (fvf & ~D3DFVF_LASTBETA_D3DCOLOR) | D3DFVF_LASTBETA_UBYTE4 : fvf, &check,
                        why))
        return false;
    std::vector<D3DVERTEXELEMENT9> e;
    WORD offset = 0;
    // Appends an element of stream 0 at the running offset and moves the offset past it, so the
    // order of the calls below is the memory layout. For position, normal and one two-component
    // texture set the offsets are 0, 12 and 24, and the vertex ends at 32.
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        e.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = WORD(offset + DeclTypeSize(type));
    };
    uint32_t position = fvf & D3DFVF_POSITION_MASK;
    // A transformed position has its own usage, POSITIONT, which PrepareInput later reads to mark
    // the whole layout as pretransformed.
    if (position == D3DFVF_XYZRHW) {
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    } else {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        if (position != D3DFVF_XYZ) {
            // The blended position codes go up in steps of 2 from XYZB1, so half the distance plus
            // one is the number of betas. XYZB4 is 12 and XYZB1 is 6, which gives (12 - 6) / 2 + 1
            // = 4.
            uint32_t betas = (position - D3DFVF_XYZB1) / 2 + 1;
            bool lastIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
            // When the last beta carries indices it is not a weight. XYZB4 with a last-beta flag
            // has 3 weights and one index element; XYZB1 with such a flag has no weights at all,
            // which is why the next step tests for zero.
            uint32_t weights = lastIndices ? betas - 1 : betas;
            if (weights > 0)
                add(BYTE(weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
            // Both index types take 4 bytes, so the elements that follow sit at the same offsets
            // whichever flag was set.
            if (lastIndices)
                add(colourIndices ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0);
        }
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // Indexed by the two format bits of a texture set. Their values do not follow the component
    // count: 0 means two components, 1 three, 2 four and 3 one, so the order of this table must
    // stay as it is.
    static const BYTE kTexType[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
    // The count says how many sets exist; the size of set i is in the two bits from 16 + 2 * i.
    // With bits 16 and 17 equal to 1 and the next two equal to 0, set 0 has three floats and set 1
    // has two.
    uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (uint32_t i = 0; i < sets; ++i)
        add(kTexType[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, BYTE(i));
    *out = std::move(e);
    return true;
}

// The fixed function's input register of a usage, or -1 when it reads none.
int FixedRegister(BYTE usage, BYTE index) {
    // The registers are consecutive: colours 0 and 1 go to 5 and 6, and texture coordinates 0 to 7
    // go to 7 to 14. An index beyond its range gives -1, and PrepareInput leaves such an element
    // out instead of failing.
    switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return index == 0 ? 1 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return index == 0 ? 2 : -1;
    case D3DDECLUSAGE_NORMAL: return index == 0 ? 3 : -1;
    case D3DDECLUSAGE_PSIZE: return index == 0 ? 4 : -1;
    case D3DDECLUSAGE_COLOR: return index < 2 ? 5 + index : -1;
    case D3DDECLUSAGE_TEXCOORD: return index < 8 ? 7 + index : -1;
    default: return -1;
    }
}

// ---------------------------------------------------------------------------
// Shaders: a core handle behind a reference-counted object.
// ---------------------------------------------------------------------------
class CVertexShader9 final : public CCounted<IDirect3DVertexShader9, CVertexShader9>, public CChild9 {
  public:
    CVertexShader9(CDevice9 *device, DWORD handle, std::vector<VsBinding> inputs, std::vector<DWORD> tokens)
        : CChild9(device), m_handle(handle), m_inputs(std::move(inputs)), m_tokens(std::move(tokens)) {}
    ~CVertexShader9() override;
    static const IID &Iid() { return IID_IDirect3DVertexShader9; }
    HRESULT GetDevice(IDirect3DDevice9 **out) override { return DeviceOut(out); }
    HRESULT GetFunction(void *data, UINT *size) override { return FunctionOut(m_tokens, data, size); }
    DWORD m_handle;
    // Which register each declared usage and index feeds, taken from the tokens at creation.
    std::vector<VsBinding> m_inputs;
    // The tokens as the application passed them, not the rewritten program the core received, so
    // GetFunction returns the original.
    std::vector<DWORD> m_tokens;
};

// Owns a core pixel shader handle and the tokens for GetFunction. It needs no input list, since it
// has no part in the vertex layout.
class CPixelShader9 final : public CCounted<IDirect3DPixelShader9, CPixelShader9>, public CChild9 {
  public:
    CPixelShader9(CDevice9 *device, DWORD handle, std::vector<DWORD> tokens)
        : CChild9(device), m_handle(handle), m_tokens(std::move(tokens)) {}
    ~CPixelShader9() override;
    static const IID &Iid() { return IID_IDirect3DPixelShader9; }
    HRESULT GetDevice(IDirect3DDevice9 **out) override { return DeviceOut(out); }
    HRESULT GetFunction(void *data, UINT *size) override { return FunctionOut(m_tokens, data, size); }
    DWORD m_handle;
    std::vector<DWORD> m_tokens;
};

// A stateless view of the device's one swap chain: the methods forward to the device with chain 0
// or read its parameters, and refuse once the device is gone. GetSwapChain makes a new object on
// each successful call, so two results differ as pointers but act alike.
class CSwapChain9 final : public CCounted<IDirect3DSwapChain9, CSwapChain9>, public CChild9 {
  public:
    explicit CSwapChain9(CDevice9 *device) : CChild9(device) {}
    static const IID &Iid() { return IID_IDirect3DSwapChain9; }
    HRESULT Present(const RECT *source, const RECT *dest, PlatWindow *window, const void *dirty,
                    DWORD flags) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9 **out) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE *mode) override;
    HRESULT GetDevice(IDirect3DDevice9 **out) override { return DeviceOut(out); }
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS9 *params) override;
};

// ---------------------------------------------------------------------------
// The device.
// ---------------------------------------------------------------------------
D3DPRESENT_PARAMETERS ToEight(const D3DPRESENT_PARAMETERS9 &p) {
    D3DPRESENT_PARAMETERS e{};
    e.BackBufferWidth = p.BackBufferWidth;
    e.BackBufferHeight = p.BackBufferHeight;
    e.BackBufferFormat = p.BackBufferFormat;
    e.BackBufferCount = p.BackBufferCount;
    e.MultiSampleType = D3DMULTISAMPLE_NONE;  // one sample is kept; the type is the face's
    e.SwapEffect = p.SwapEffect;
    e.hDeviceWindow = p.hDeviceWindow;
    e.Windowed = p.Windowed;
    e.EnableAutoDepthStencil = p.EnableAutoDepthStencil;
    e.AutoDepthStencilFormat = p.AutoDepthStencilFormat;
    e.Flags = p.Flags;
    e.FullScreen_RefreshRateInHz = p.FullScreen_RefreshRateInHz;
    // Direct3D 9 names DEFAULT for the windowed case too, where Direct3D 8
    // wanted it left at 0.
    e.FullScreen_PresentationInterval = p.Windowed ? 0 : p.PresentationInterval;
    return e;
}

// Copies the core's values back over the caller's structure. MultiSampleType, MultiSampleQuality
// and PresentationInterval are deliberately not written: ToEight drops or changes them on the way
// in, so the core's values would overwrite what the application asked for.
void FromEight(const D3DPRESENT_PARAMETERS &e, D3DPRESENT_PARAMETERS9 *p) {
    p->BackBufferWidth = e.BackBufferWidth;
    p->BackBufferHeight = e.BackBufferHeight;
    p->BackBufferFormat = e.BackBufferFormat;
    p->BackBufferCount = e.BackBufferCount;
    p->SwapEffect = e.SwapEffect;
    p->hDeviceWindow = e.hDeviceWindow;
    p->Windowed = e.Windowed;
    p->EnableAutoDepthStencil = e.EnableAutoDepthStencil;
    p->AutoDepthStencilFormat = e.AutoDepthStencilFormat;
    p->Flags = e.Flags;
    p->FullScreen_RefreshRateInHz = e.FullScreen_RefreshRateInHz;
}

}  // namespace

// The IDirect3D9 object: the profile's adapters.
class CDirect3D9;

namespace {

// The Direct3D 9 device. Most public methods wrap their work in VD_D3D_CALL together with the
// call's name and arguments; work that needs several statements or has a second caller sits in an
// Impl method beside it. State that the core does not keep in Direct3D 9 form lives in the fields
// here.
class CDevice9 final : public CDeviceFace<Face9, CDevice9> {
  public:
    CDevice9(IDirect3D9 *parent, const CPlatD3dCore::Adapter &adapter, DWORD behaviour, UINT adapterIndex)
        : CDeviceFace(parent, adapter, behaviour), m_adapterIndex(adapterIndex) {}

    // The adapter's ordinal in the parent, needed because GetDeviceCaps is answered by the parent.
    UINT m_adapterIndex;
    // The parameters of the last successful creation or Reset, after the core's values were
    // written back. Swap chains hand out a copy.
    D3DPRESENT_PARAMETERS9 m_params{};
    // Not counted: children add themselves on construction and remove themselves on destruction.
    // The device uses the list to clear their pointers when it goes.
    std::vector<CChild9 *> m_children;
    CDeclaration9 *m_declaration = nullptr;  // held
    CVertexShader9 *m_vertexShader = nullptr;  // held
    CPixelShader9 *m_pixelShader = nullptr;    // held
    // What GetFVF answers: the code of the bound declaration if SetFVF made it, else 0. It has to
    // change together with m_declaration.
    DWORD m_fvf = 0;
    // Set whenever the declaration or the vertex shader changes, cleared once PrepareInput has
    // handed the result to the core. A new path that changes either must set it, or draws go on
    // with the old layout.
    bool m_inputDirty = true;
    bool m_dialogBoxMode = false;

    // At the last release: the held objects go and the children outlive
    // the device, refusing work.
    void DropHeld() {
        // The releases come first on purpose. A held object may be destroyed here, and its
        // destructor needs the device pointer to delete its core handle and leaves m_children by
        // itself; clearing the pointers first would skip both.
        Hold(m_declaration, nullptr);
        Hold(m_vertexShader, nullptr);
        Hold(m_pixelShader, nullptr);
        for (CChild9 *c : m_children)
            c->m_device = nullptr;
    }
    // Replaces a held reference. The second parameter is a non-deduced type, so T comes from the
    // slot alone and nullptr can be passed to empty it.
    template <class T>
    void Hold(T *&slot, std::type_identity_t<T> *object) {
        // The new object gains its reference before the old one loses its own. When both are the
        // same object and the slot has the last reference, the opposite order would destroy it
        // while it is being bound.
        if (object)
            object->AddRef();
        // The slot already has its new value when the old object is released, so a destructor that
        // runs here does not find itself still bound.
        T *old = slot;
        slot = object;
        if (old)
            old->Release();
    }
    template <class T>
    bool Mine(T *object) const {
        // Null passes because it means unbind. An object of another device fails the comparison,
        // and so does one whose device is gone, since its pointer was cleared.
        return !object || (object->m_device == this && object->m_refs > 0);
    }

    // Composes the declaration or FVF with the program's inputs into what
    // the core's draws read.
    HRESULT PrepareInput(const char *call) {
        // Draws with unchanged bindings stop here, so the layout is composed once per change and
        // not once per draw.
        if (!m_inputDirty)
            return D3D_OK;
        const std::vector<D3DVERTEXELEMENT9> *elements = m_declaration ? &m_declaration->m_elements : nullptr;
        if (!elements) {
            // With no declaration the core is given an empty layout, which replaces the earlier
            // one; otherwise a draw after unbinding would still use the old elements.
            m_core.SetVertexInput(Declaration{}, 0);
            m_inputDirty = false;
            return D3D_OK;  // the core refuses the draw: no format
        }
        Declaration d;
        d.fvf = m_declaration->m_fvf;
        // Adds one element to the layout and keeps the stream data in step. Elements in streams 0
        // and 2 give the mask binary 101, which is 5.
        auto place = [&](const D3DVERTEXELEMENT9 &e, uint32_t reg) {
            d.elements.push_back({uint8_t(e.Stream), e.Type, uint8_t(reg), e.Offset});
            d.streams = uint16_t(d.streams | 1u << e.Stream);
            // The value kept is the end of the furthest element placed in the stream, not the
            // stride the application binds. A FLOAT3 at 0 and a D3DCOLOR at 12 give max(12, 16) =
            // 16, whatever the order of the elements.
            d.stride[e.Stream] = std::max<uint32_t>(d.stride[e.Stream], e.Offset + DeclTypeSize(e.Type));
        };
        if (m_vertexShader) {
            // The shader's inputs drive the search, so elements the shader does not read are left
            // out and do not count towards the stream mask or the extent.
            for (const VsBinding &b : m_vertexShader->m_inputs) {
                auto it = std::find_if(elements->begin(), elements->end(), [&](const D3DVERTEXELEMENT9 &e) {
                    return e.Usage == b.usage && e.UsageIndex == b.index;
                });
                // An input the declaration leaves out reads (0, 0, 0, 1).
                if (it != elements->end())
                    place(*it, b.reg);
            }
        } else {
            // Without a shader the elements drive the search, and the usage decides the register.
            // Elements with no fixed register are skipped without an error.
            for (const D3DVERTEXELEMENT9 &e : *elements) {
                int reg = FixedRegister(e.Usage, e.UsageIndex);
                if (reg >= 0)
                    place(e, uint32_t(reg));
                d.pretransformed = d.pretransformed || e.Usage == D3DDECLUSAGE_POSITIONT;
            }
            // The refusal leaves m_inputDirty set, so the next draw composes again and is refused
            // again until the application binds something usable.
            if (d.elements.empty())
                return Refuse("%s: the declaration has nothing the fixed function reads", call);
        }
        // The layout and the program handle go to the core in one call, since the registers in the
        // layout make sense for that program alone. Handle 0 selects the fixed function.
        m_core.SetVertexInput(std::move(d), m_vertexShader ? m_vertexShader->m_handle : 0);
        m_inputDirty = false;
        return D3D_OK;
    }

    HRESULT EvictManagedResources() override {
        // Managed resources have one copy here: nothing to evict.
        VD_D3D_CALL("EvictManagedResources", false, D3D_OK, 0);
    }
    // The caller receives its own reference, so the parent is counted before its pointer is handed
    // out.
    HRESULT GetDirect3D(IDirect3D9 **out) override {
        VD_D3D_CALL("GetDirect3D", false,
                out ? (m_core.Parent9()->AddRef(), *out = m_core.Parent9(), D3D_OK) : Refuse("GetDirect3D: no output"),
                P(out));
    }
    HRESULT GetDeviceCaps(D3DCAPS9 *caps) override {
        VD_D3D_CALL("GetDeviceCaps", false, m_core.Parent9()->GetDeviceCaps(m_adapterIndex, D3DDEVTYPE_HAL, caps),
                P(caps));
    }
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE *mode) override {
        VD_D3D_CALL("GetDisplayMode", false,
                swapChain != 0 || !mode ? Refuse("GetDisplayMode: swap chain %u or no output", swapChain)
                                        : (*mode = m_core.m_mode, D3D_OK),
                swapChain, P(mode));
    }
    HRESULT SetDialogBoxMode(BOOL enable) override {
        VD_D3D_CALL("SetDialogBoxMode", false, SetDialogBoxModeImpl(enable), uint32_t(enable));
    }
    HRESULT SetDialogBoxModeImpl(BOOL enable) {
        // Dialogs over full screen need a lockable back buffer, as the
        // platform demands.
        if (enable && !m_params.Windowed && !(m_params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return Refuse("SetDialogBoxMode: the back buffer is not lockable");
        // Stored after the check, so a refused request leaves the previous mode in place.
        // Switching the mode off needs no lockable buffer.
        m_dialogBoxMode = enable != 0;
        return D3D_OK;
    }
    HRESULT GetSwapChain(UINT swapChain, IDirect3DSwapChain9 **out) override {
        VD_D3D_CALL("GetSwapChain", false,
                swapChain != 0 || !out ? Refuse("GetSwapChain: swap chain %u or no output", swapChain)
                                       : (*out = new CSwapChain9(this), D3D_OK),
                swapChain, P(out));
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS9 *params) override { VD_D3D_CALL("Reset", false, ResetImpl(params), P(params)); }
    HRESULT ResetImpl(D3DPRESENT_PARAMETERS9 *params) {
        if (!params)
            return Refuse("Reset: no parameters");
        // The core gets a converted copy, so a failed Reset leaves the caller's structure,
        // m_params and the bound objects as they were.
        D3DPRESENT_PARAMETERS eight = ToEight(*params);
        HRESULT hr = m_core.Reset(&eight);
        if (FAILED(hr))
            return hr;
        // The core's resulting values go to the caller first and are then copied to m_params, so
        // both hold the same structure.
        FromEight(m_core.m_params, params);
        m_params = *params;
        // The state went back to its defaults with the core's.
        Hold(m_declaration, nullptr);
        // The shaders go with the declaration: the core has dropped its bindings, and a pointer
        // kept here would make the getters report an object that draws no longer use.
        Hold(m_vertexShader, nullptr);
        Hold(m_pixelShader, nullptr);
        m_fvf = 0;
        m_inputDirty = true;
        return hr;
    }
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9 **out) override {
        VD_D3D_CALL("GetBackBuffer", false, GetBackBufferImpl(swapChain, index, type, out), swapChain, index, type,
                P(out));
    }
    // Chain 0 and the mono type are the one combination accepted; the index is passed on to
    // BackBufferOut. Swap chains reach this method too, with chain 0 filled in.
    HRESULT GetBackBufferImpl(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9 **out) {
        if (swapChain != 0 || type != D3DBACKBUFFER_TYPE_MONO || !out)
            return Refuse("GetBackBuffer: swap chain %u, type %u", swapChain, type);
        return BackBufferOut(index, out);
    }
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP *ramp) override {
        // The method returns nothing, so a chain other than 0 is ignored without a report.
        if (Admit("SetGammaRamp", {swapChain, flags, P(ramp)}) && swapChain == 0)
            m_core.SetGammaRamp(ramp);
    }
    void GetGammaRamp(UINT swapChain, D3DGAMMARAMP *ramp) override {
        if (Admit("GetGammaRamp", {swapChain, P(ramp)}) && swapChain == 0)
            m_core.GetGammaRamp(ramp);
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9 **out, void *shared) override {
        // The three texture and buffer families share this pattern: a non-null shared pointer is
        // refused before anything is created. A cube texture passes its edge as both width and
        // height.
        VD_D3D_CALL("CreateTexture", false,
                shared ? Refuse("CreateTexture: shared handles are not supported")
                       : CreateTextureImpl(Kind::Texture, width, height, levels, usage, format, pool, out),
                width, height, levels, usage, format, pool, P(out));
    }
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9 **out, void *shared) override {
        VD_D3D_CALL("CreateCubeTexture", false,
                shared ? Refuse("CreateCubeTexture: shared handles are not supported")
                       : CreateTextureImpl(Kind::CubeTexture, edge, edge, levels, usage, format, pool, out),
                edge, levels, usage, format, pool, P(out));
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9 **out,
                               void *shared) override {
        VD_D3D_CALL("CreateVertexBuffer", false,
                shared ? Refuse("CreateVertexBuffer: shared handles are not supported")
                       : CreateBufferImpl(Kind::VertexBuffer, length, usage, fvf, D3DFMT_VERTEXDATA, pool, out),
                length, usage, fvf, pool, P(out));
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9 **out,
                              void *shared) override {
        VD_D3D_CALL("CreateIndexBuffer", false,
                shared ? Refuse("CreateIndexBuffer: shared handles are not supported")
                       : CreateBufferImpl(Kind::IndexBuffer, length, usage, 0, format, pool, out),
                length, usage, format, pool, P(out));
    }
    // Multisample types the adapter offers for render targets and depth
    // surfaces (one sample is kept; StretchRect resolves by copying it).
    HRESULT CheckSamples(const char *call, D3DMULTISAMPLE_TYPE samples, DWORD quality) {
        const PlatD3dProfile &p = m_core.AdapterInfo().profile;
        if (samples == D3DMULTISAMPLE_NONE)
            return quality == 0 ? D3D_OK : Refuse("%s: quality %u without multisampling", call, quality);
        // The profile's number is a count of levels, so valid qualities run from 0 to one below
        // it: with 2 levels, 0 and 1 pass and 2 is refused. With a count of 0 no quality passes.
        // CheckDeviceMultiSampleType reports the same count.
        if (samples == D3DMULTISAMPLE_NONMASKABLE)
            return quality < p.nonmaskableQualities ? D3D_OK
                                                     : Refuse("%s: nonmaskable quality %u beyond %u", call, quality,
                                                              p.nonmaskableQualities);
        bool offered = std::find(p.multisampleTypes.begin(), p.multisampleTypes.end(), uint32_t(samples)) !=
                       p.multisampleTypes.end();
        // The counted sample types have a single quality level, so any quality but 0 is refused
        // even for a type on the list.
        if (!offered || quality != 0)
            return Refuse("%s: %u samples (quality %u) not offered", call, samples, quality);
        return D3D_OK;
    }
    // Shared by the three calls that create plain surfaces. The core is not told the sample type
    // or quality; they are noted on the surface afterwards, where StretchRect and
    // GetRenderTargetData check the type.
    HRESULT SurfaceImpl(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool lockable,
                        D3DMULTISAMPLE_TYPE samples, DWORD quality, IDirect3DSurface9 **out) {
        CSurface *s = nullptr;
        // A missing output is passed on as null for the core to judge. The block below writes
        // through out, so it depends on the core returning a failure in that case.
        HRESULT hr = m_core.CreateSurface(width, height, format, usage, pool, lockable, out ? &s : nullptr);
        if (SUCCEEDED(hr)) {
            s->samples = samples;
            s->quality = quality;
            *out = s;
        }
        return hr;
    }
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality,
                               BOOL lockable, IDirect3DSurface9 **out, void *shared) override {
        // The checks run from the outside in: shared handle, sample type, then lockable with
        // samples. CheckSamples has already reported its own reason, so its failure is returned
        // here as a bare code.
        VD_D3D_CALL("CreateRenderTarget", false,
                shared ? Refuse("CreateRenderTarget: shared handles are not supported")
                : FAILED(CheckSamples("CreateRenderTarget", samples, quality))
                    ? D3DERR_INVALIDCALL
                    : (samples != D3DMULTISAMPLE_NONE && lockable)
                          ? Refuse("CreateRenderTarget: a multisampled target cannot be lockable")
                          : SurfaceImpl(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable != 0,
                                        samples, quality, out),
                width, height, format, samples, quality, uint32_t(lockable), P(out));
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                      DWORD quality, BOOL discard, IDirect3DSurface9 **out, void *shared) override {
        // Depth surfaces follow the same path as render targets. Whether the surface can be locked
        // is not a parameter but follows from the format: D16_LOCKABLE can, the others cannot.
        VD_D3D_CALL("CreateDepthStencilSurface", false,
                shared ? Refuse("CreateDepthStencilSurface: shared handles are not supported")
                : FAILED(CheckSamples("CreateDepthStencilSurface", samples, quality))
                    ? D3DERR_INVALIDCALL
                    : SurfaceImpl(width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                  format == D3DFMT_D16_LOCKABLE, samples, quality, out),
                width, height, format, samples, quality, uint32_t(discard), P(out));
    }
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9 **out, void *shared) override {
        // A plain surface has usage 0, is lockable and carries no samples. The managed pool is
        // turned away here before the core sees it.
        VD_D3D_CALL("CreateOffscreenPlainSurface", false,
                shared ? Refuse("CreateOffscreenPlainSurface: shared handles are not supported")
                : pool == D3DPOOL_MANAGED
                    ? Refuse("CreateOffscreenPlainSurface: no managed plain surfaces")
                    : SurfaceImpl(width, height, format, 0, pool, true, D3DMULTISAMPLE_NONE, 0, out),
                width, height, format, pool, P(out));
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9 *target, IDirect3DSurface9 *dest) override {
        VD_D3D_CALL("GetRenderTargetData", false, GetRenderTargetDataImpl(SurfaceOf(target), SurfaceOf(dest)), P(target),
                P(dest));
    }
    // Copies a whole render target into a system memory surface of the same size and format, so
    // CopyImage takes its row path and never scales.
    HRESULT GetRenderTargetDataImpl(CSurface *source, CSurface *dest) {
        if (!source || !dest || !source->UsableBy(&m_core) || !dest->UsableBy(&m_core))
            return Refuse("GetRenderTargetData: released, foreign or missing surface");
        if (!(source->usage & D3DUSAGE_RENDERTARGET))
            return Refuse("GetRenderTargetData: the source is not a render target");
        if (source->samples != D3DMULTISAMPLE_NONE)
            return Refuse("GetRenderTargetData: the source is multisampled");
        if (dest->Pool() != D3DPOOL_SYSTEMMEM)
            return Refuse("GetRenderTargetData: the destination is not in system memory");
        // The formats are compared as pointers to their descriptions, which works as long as a
        // format has one description that its images share.
        const LevelLayout &a = source->image->layout, &b = dest->image->layout;
        if (a.width != b.width || a.height != b.height || source->image->format != dest->image->format)
            return Refuse("GetRenderTargetData: sizes or formats differ");
        // The loss of the device is tested after the arguments, so a wrong call is refused as
        // wrong even while the device is lost.
        if (m_core.Lost())
            return D3DERR_DEVICELOST;
        return CopyImage(source, {0, 0, int32_t(a.width), int32_t(a.height)}, dest,
                         {0, 0, int32_t(b.width), int32_t(b.height)});
    }
    // Copies a rectangle into another, by the nearest source pixel when the
    // sizes differ (both already checked against their surfaces).
    HRESULT CopyImage(CSurface *source, const RECT &from, CSurface *dest, const RECT &to) {
        // A locked image may be in use through the pointer its lock gave out, so neither side may
        // be locked. The test comes before the flushes, and a refused call therefore causes none.
        if (source->image->locked || dest->image->locked)
            return Refuse("the surface is locked");
        // The loop below works directly on the images' bytes. Both are flushed first, so that
        // drawing still queued for them does not land after the copy or go missing from it.
        m_core.FlushFor(source->image);
        m_core.FlushFor(dest->image);
        const FormatInfo &f = *source->image->format;
        // The arithmetic below addresses single pixels by a fixed number of bytes, which a format
        // stored in blocks does not have.
        if (f.block)
            return Refuse("block formats are not stretched");
        const uint32_t bpp = f.bytes;
        // The rectangles must not be empty, because the destination sizes are divisors below.
        // Inside ensures this for StretchRect, and GetRenderTargetData passes whole surfaces.
        const uint32_t sw = uint32_t(from.right - from.left), sh = uint32_t(from.bottom - from.top);
        const uint32_t dw = uint32_t(to.right - to.left), dh = uint32_t(to.bottom - to.top);
        const LevelLayout &sl = source->image->layout, &dl = dest->image->layout;
        for (uint32_t y = 0; y < dh; ++y) {
            // Maps a destination row to a source row by rounding down. From 2 rows to 4, rows 0 to
            // 3 read 0, 0, 1, 1; from 4 rows to 2 they read 0 and 2. The product is taken in 64
            // bits so that large sizes do not overflow it.
            uint32_t sy = uint32_t(from.top) + uint32_t(uint64_t(y) * sh / dh);
            uint8_t *row = dest->image->bytes.data() + size_t(to.top + y) * dl.pitch + size_t(to.left) * bpp;
            const uint8_t *src = source->image->bytes.data() + size_t(sy) * sl.pitch;
            // With equal widths the columns map one to one, so a row is copied in one piece.
            // Heights may still differ, as the row was chosen above.
            if (sw == dw) {
                memmove(row, src + size_t(from.left) * bpp, size_t(dw) * bpp);
                continue;
            }
            for (uint32_t x = 0; x < dw; ++x) {
                // The same rounding as for the rows: going from 3 columns to 2, x = 0 reads column
                // 0 and x = 1 reads 1 * 3 / 2 = 1. The result stays below sw because x stays below
                // dw.
                uint32_t sx = uint32_t(from.left) + uint32_t(uint64_t(x) * sw / dw);
                memcpy(row + size_t(x) * bpp, src + size_t(sx) * bpp, bpp);
            }
        }
        return D3D_OK;
    }
    static bool Inside(const RECT &r, const LevelLayout &l) {
        // Requires a rectangle of at least one pixel within the level. The comparisons with left
        // and top come first, so right and bottom are known to be positive before they are cast to
        // unsigned; a negative value would turn into a huge one.
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= l.width &&
               uint32_t(r.bottom) <= l.height;
    }
    HRESULT StretchRect(IDirect3DSurface9 *source, const RECT *sourceRect, IDirect3DSurface9 *dest,
                        const RECT *destRect, D3DTEXTUREFILTERTYPE filter) override {
        VD_D3D_CALL("StretchRect", false, StretchRectImpl(SurfaceOf(source), sourceRect, SurfaceOf(dest), destRect, filter),
                P(source), P(sourceRect), P(dest), P(destRect), filter);
    }
    // Does all the checking for CopyImage, which trusts its rectangles. The sample type is tested
    // on both sides, but with different results: a multisampled destination is refused, a
    // multisampled source is accepted at equal size.
    HRESULT StretchRectImpl(CSurface *source, const RECT *sourceRect, CSurface *dest, const RECT *destRect,
                            D3DTEXTUREFILTERTYPE filter) {
        if (!source || !dest || !source->UsableBy(&m_core) || !dest->UsableBy(&m_core))
            return Refuse("StretchRect: released, foreign or missing surface");
        if (source == dest)
            return Refuse("StretchRect: source and destination are one surface");
        if (filter > D3DTEXF_LINEAR)
            return Refuse("StretchRect: filter %u", filter);
        if (source->Pool() != D3DPOOL_DEFAULT || dest->Pool() != D3DPOOL_DEFAULT)
            return Refuse("StretchRect: both surfaces must be in the default pool");
        if (!(dest->usage & D3DUSAGE_RENDERTARGET))
            return Refuse("StretchRect: the destination is not a render target");
        if (dest->samples != D3DMULTISAMPLE_NONE)
            return Refuse("StretchRect: the destination is multisampled");
        if (source->image->format != dest->image->format)
            return Refuse("StretchRect: formats differ");
        const LevelLayout &sl = source->image->layout, &dl = dest->image->layout;
        // A null rectangle stands for the whole surface. It goes through the same bounds check as
        // a given one.
        RECT from = sourceRect ? *sourceRect : RECT{0, 0, int32_t(sl.width), int32_t(sl.height)};
        RECT to = destRect ? *destRect : RECT{0, 0, int32_t(dl.width), int32_t(dl.height)};
        if (!Inside(from, sl) || !Inside(to, dl))
            return Refuse("StretchRect: rectangle outside its surface");
        // A multisampled source is resolved: it keeps one sample here.
        if (source->samples != D3DMULTISAMPLE_NONE &&
            (from.right - from.left != to.right - to.left || from.bottom - from.top != to.bottom - to.top))
            return Refuse("StretchRect: a multisampled source is only resolved, not stretched");
        return CopyImage(source, from, dest, to);
    }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9 *target) override {
        // Colour target and depth surface are set by separate calls here but share one call in the
        // core. This one passes no depth surface and SetDepthStencilSurface passes no target; the
        // flags that follow tell the core which case it has, so they must be kept matched to the
        // method.
        VD_D3D_CALL("SetRenderTarget", false,
                index != 0 ? Refuse("SetRenderTarget: target %u beyond the one the adapter has", index)
                : !target  ? Refuse("SetRenderTarget: target 0 cannot be unset")
                           : m_core.SetRenderTarget(SurfaceOf(target), nullptr, false, true),
                index, P(target));
    }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9 **out) override {
        VD_D3D_CALL("GetRenderTarget", false,
                index != 0 ? Refuse("GetRenderTarget: target %u", index)
                           : HandOut(m_core.RenderTarget(), out, "GetRenderTarget"),
                index, P(out));
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9 *depth) override {
        // Null is passed on without a refusal here, in contrast to target 0, which cannot be
        // unset.
        VD_D3D_CALL("SetDepthStencilSurface", false, m_core.SetRenderTarget(nullptr, SurfaceOf(depth), true), P(depth));
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        VD_D3D_CALL("SetRenderState", false,
                IsEightOnlyRenderState(state) ? Refuse("SetRenderState: state %u is not in Direct3D 9", state)
                                              : m_core.SetRenderState(state, value),
                state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) override {
        VD_D3D_CALL("GetRenderState", false,
                IsEightOnlyRenderState(state) ? Refuse("GetRenderState: state %u is not in Direct3D 9", state)
                                              : m_core.GetRenderState(state, value),
                state, P(value));
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *value) override {
        // Sampling states have their own pair of methods below. States 22 to 24 lie between the
        // two refused ranges and are forwarded like the rest.
        VD_D3D_CALL("GetTextureStageState", false,
                IsSamplingStageState(type) ? Refuse("GetTextureStageState: state %u is a sampler state", type)
                                           : m_core.GetStageState(stage, type, value),
                stage, type, P(value));
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        VD_D3D_CALL("SetTextureStageState", false,
                IsSamplingStageState(type) ? Refuse("SetTextureStageState: state %u is a sampler state", type)
                                           : m_core.SetStageState(stage, type, value),
                stage, type, value);
    }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD *value) override {
        VD_D3D_CALL("GetSamplerState", false, m_core.GetSamplerState(sampler, type, value), sampler, type, P(value));
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
        VD_D3D_CALL("SetSamplerState", false, m_core.SetSamplerState(sampler, type, value), sampler, type, value);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
        VD_D3D_CALL("DrawPrimitive", true, DrawImpl(type, startVertex, primitiveCount), type, startVertex,
                primitiveCount);
    }
    HRESULT DrawImpl(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
        // The layout must reach the core before the draw, which takes it from there. If composing
        // it fails, nothing is drawn and that error is returned.
        HRESULT hr = PrepareInput("DrawPrimitive");
        return FAILED(hr) ? hr : m_core.Draw(type, startVertex, primitiveCount);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override {
        VD_D3D_CALL("DrawIndexedPrimitive", true,
                DrawIndexedImpl(type, baseVertexIndex, minIndex, vertexCount, startIndex, primitiveCount), type,
                uint32_t(baseVertexIndex), minIndex, vertexCount, startIndex, primitiveCount);
    }
    HRESULT DrawIndexedImpl(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, UINT minIndex, UINT vertexCount,
                            UINT startIndex, UINT primitiveCount) {
        HRESULT hr = PrepareInput("DrawIndexedPrimitive");
        if (FAILED(hr))
            return hr;
        // Here the base vertex is an argument of the draw, while the core keeps it as state. It is
        // therefore set before each indexed draw, and SetIndices passes 0 for it.
        m_core.SetBaseVertex(baseVertexIndex);
        return m_core.DrawIndexed(type, minIndex, vertexCount, startIndex, primitiveCount);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *vertices, UINT stride) override {
        VD_D3D_CALL("DrawPrimitiveUP", true, DrawUserImpl(type, 0, 0, primitiveCount, nullptr, D3DFMT_UNKNOWN, vertices,
                                                      stride),
                type, primitiveCount, P(vertices), stride);
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void *indices, D3DFORMAT indexFormat, const void *vertices,
                                   UINT stride) override {
        // DrawUserImpl takes null indices to mean a draw without them, so a missing index pointer
        // has to be refused here or it would turn into the other kind of draw.
        VD_D3D_CALL("DrawIndexedPrimitiveUP", true,
                indices ? DrawUserImpl(type, minIndex, vertexCount, primitiveCount, indices, indexFormat, vertices,
                                       stride)
                        : Refuse("DrawIndexedPrimitiveUP: no indices"),
                type, minIndex, vertexCount, primitiveCount, P(indices), indexFormat, P(vertices), stride);
    }
    // Serves both draws from caller memory. The draw without indices passes 0 for the index range
    // and null for the indices.
    HRESULT DrawUserImpl(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                         const void *indices, D3DFORMAT indexFormat, const void *vertices, UINT stride) {
        HRESULT hr = PrepareInput("DrawPrimitiveUP");
        if (FAILED(hr))
            return hr;
        // An earlier DrawIndexedPrimitive leaves its base vertex in the core. The interface has no
        // such argument for this call, so the base is cleared, or indices into the caller's array
        // would be shifted by the old value.
        if (indices)
            m_core.SetBaseVertex(0);
        return m_core.DrawUser(type, minIndex, vertexCount, primitiveCount, indices, indexFormat, vertices, stride);
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9 *elements, IDirect3DVertexDeclaration9 **out) override {
        // Counts the elements before the end marker, whose stream is 0xFF. The test of the count
        // comes first in the condition, so at most 65 elements are read; reaching 65 means no
        // marker was found in time, and CheckElements refuses it.
        size_t count = 0;
        if (elements)
            while (count <= MAXD3DDECLLENGTH && elements[count].Stream != 0xFF)
                ++count;
        VD_D3D_CALL("CreateVertexDeclaration", false, CreateDeclarationImpl(elements, count, out), P(elements), P(out));
    }
    // Shared with the sized entry point at the end, which supplies its own count. The count does
    // not include an end marker. The output is written on success alone.
    HRESULT CreateDeclarationImpl(const D3DVERTEXELEMENT9 *elements, size_t count,
                                  IDirect3DVertexDeclaration9 **out) {
        if (!elements || !out)
            return Refuse("CreateVertexDeclaration: no elements or no output");
        const PlatD3dProfile &p = m_core.AdapterInfo().profile;
        // The cap bit states an absence, so it is inverted to say that UBYTE4 is supported.
        bool ubyte4 = !(p.vertexProcessingCaps & D3DVTXPCAPS_NO_VSDT_UBYTE4);
        std::string why;
        if (!CheckElements(elements, count, ubyte4, &why))
            return Refuse("CreateVertexDeclaration: %s", why.c_str());
        *out = new CDeclaration9(this, std::vector<D3DVERTEXELEMENT9>(elements, elements + count), 0);
        return D3D_OK;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9 *declaration) override {
        VD_D3D_CALL("SetVertexDeclaration", false, SetDeclarationImpl(static_cast<CDeclaration9 *>(declaration)),
                P(declaration));
    }
    // A declaration that came from SetFVF and was fetched with GetVertexDeclaration can be set
    // again later, and GetFVF then returns its code again. Any other declaration, or null, makes
    // it 0.
    HRESULT SetDeclarationImpl(CDeclaration9 *declaration) {
        if (!Mine(declaration))
            return Refuse("SetVertexDeclaration: released or foreign declaration");
        Hold(m_declaration, declaration);
        m_fvf = declaration ? declaration->m_fvf : 0;
        m_inputDirty = true;
        return D3D_OK;
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9 **out) override {
        VD_D3D_CALL("GetVertexDeclaration", false,
                !out ? Refuse("GetVertexDeclaration: no output")
                     : (*out = m_declaration, m_declaration ? (void)m_declaration->AddRef() : (void)0, D3D_OK),
                P(out));
    }
    HRESULT SetFVF(DWORD fvf) override { VD_D3D_CALL("SetFVF", false, SetFvfImpl(fvf), fvf); }
    HRESULT SetFvfImpl(DWORD fvf) {
        if (fvf == 0)
            return D3D_OK;  // as on the platform: the declaration stays
        std::vector<D3DVERTEXELEMENT9> elements;
        std::string why;
        if (!ElementsOfFvf(fvf, &elements, &why))
            return Refuse("SetFVF: vertex format 0x%x: %s", fvf, why.c_str());
        // The new declaration starts with its creator's reference and Hold adds the device's.
        // Releasing the first leaves the device as the owner, so the object goes away when another
        // declaration replaces it, unless the application fetched it.
        CDeclaration9 *made = new CDeclaration9(this, std::move(elements), fvf);
        Hold(m_declaration, made);
        made->Release();
        m_fvf = fvf;
        m_inputDirty = true;
        return D3D_OK;
    }
    HRESULT GetFVF(DWORD *fvf) override {
        VD_D3D_CALL("GetFVF", false, fvf ? (*fvf = m_fvf, D3D_OK) : Refuse("GetFVF: no output"), P(fvf));
    }
    HRESULT CreateVertexShader(const DWORD *function, IDirect3DVertexShader9 **out) override {
        VD_D3D_CALL("CreateVertexShader", false,
                CreateVertexShaderImpl(function, function ? ShaderLength(function, kMaxTokens) : 0, out),
                P(function), P(out));
    }
    // Both entry points lead here. The count is the limit of what may be read from the tokens,
    // found by scanning for the normal call and given by the caller for the sized one.
    HRESULT CreateVertexShaderImpl(const DWORD *function, size_t count, IDirect3DVertexShader9 **out) {
        if (!function || !out)
            return Refuse("CreateVertexShader: no function or no output");
        std::vector<DWORD> plain;
        Shader shader;
        std::vector<VsBinding> inputs;
        std::string why;
        // Separates the Direct3D 9 program into the plain tokens the core compiles, the input
        // usages this object keeps and the constant definitions that travel with the core's
        // shader. A failure here has created nothing.
        if (!SplitVertexShader9(function, count, &plain, &inputs, &shader.defs, &why))
            return Refuse("CreateVertexShader: %s", why.c_str());
        DWORD handle = 0;
        HRESULT hr = m_core.CreateVertexProgram(plain.data(), plain.size(), std::move(shader), &handle);
        if (FAILED(hr))
            return hr;
        // The length is measured again within the count, because a sized caller may pass a buffer
        // longer than its program. GetFunction then returns the program without what follows it.
        size_t length = ShaderLength(function, count);
        *out = new CVertexShader9(this, handle, std::move(inputs), std::vector<DWORD>(function, function + length));
        return D3D_OK;
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9 *shader) override {
        VD_D3D_CALL("SetVertexShader", false, SetVertexShaderImpl(static_cast<CVertexShader9 *>(shader)), P(shader));
    }
    // Nothing is sent to the core yet: the handle goes along with the layout at the next draw.
    // Null selects the fixed function, which needs the layout composed anew just as another shader
    // does.
    HRESULT SetVertexShaderImpl(CVertexShader9 *shader) {
        if (!Mine(shader))
            return Refuse("SetVertexShader: released or foreign shader");
        Hold(m_vertexShader, shader);
        m_inputDirty = true;
        return D3D_OK;
    }
    HRESULT GetVertexShader(IDirect3DVertexShader9 **out) override {
        VD_D3D_CALL("GetVertexShader", false,
                !out ? Refuse("GetVertexShader: no output")
                     : (*out = m_vertexShader, m_vertexShader ? (void)m_vertexShader->AddRef() : (void)0, D3D_OK),
                P(out));
    }
    HRESULT SetVertexShaderConstantF(UINT reg, const float *data, UINT count) override {
        VD_D3D_CALL("SetVertexShaderConstantF", false, m_core.SetVertexConstants(reg, data, count), reg, P(data), count);
    }
    HRESULT GetVertexShaderConstantF(UINT reg, float *data, UINT count) override {
        VD_D3D_CALL("GetVertexShaderConstantF", false, m_core.GetVertexConstants(reg, data, count), reg, P(data), count);
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *buffer, UINT offset, UINT stride) override {
        // The arguments change places here: the application passes offset before stride, the core
        // takes stride before offset. The buffer class has an 8 in its name but serves as the
        // Direct3D 9 buffer in this build of the face.
        VD_D3D_CALL("SetStreamSource", false,
                m_core.SetStreamSource(stream, static_cast<CVertexBuffer8 *>(buffer), stride, offset), stream,
                P(buffer), offset, stride);
    }
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9 **out, UINT *offset, UINT *stride) override {
        VD_D3D_CALL("GetStreamSource", false, GetStreamImpl(stream, out, offset, stride), stream, P(out), P(offset),
                P(stride));
    }
    HRESULT GetStreamImpl(UINT stream, IDirect3DVertexBuffer9 **out, UINT *offset, UINT *stride) {
        CBufferData *b = nullptr;
        // Checked before the core is asked, since both are written below. The stride pointer goes
        // straight to the core.
        if (!out || !offset)
            return Refuse("GetStreamSource: no output");
        HRESULT hr = m_core.GetStreamSource(stream, &b, stride);
        if (FAILED(hr))
            return hr;
        // The caller gets its own reference to the buffer. An empty stream is no error and answers
        // null.
        if (b)
            b->PublicAddRef();
        *out = b ? static_cast<CVertexBuffer8 *>(b) : nullptr;
        *offset = m_core.StreamOffset(stream);
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9 *buffer) override {
        VD_D3D_CALL("SetIndices", false, m_core.SetIndices(static_cast<CIndexBuffer8 *>(buffer), 0), P(buffer));
    }
    HRESULT GetIndices(IDirect3DIndexBuffer9 **out) override {
        VD_D3D_CALL("GetIndices", false, GetIndicesImpl(out), P(out));
    }
    HRESULT GetIndicesImpl(IDirect3DIndexBuffer9 **out) {
        if (!out)
            return Refuse("GetIndices: no output");
        CBufferData *b = m_core.Indices();
        if (b)
            b->PublicAddRef();
        *out = b ? static_cast<CIndexBuffer8 *>(b) : nullptr;
        return D3D_OK;
    }
    HRESULT CreatePixelShader(const DWORD *function, IDirect3DPixelShader9 **out) override {
        VD_D3D_CALL("CreatePixelShader", false,
                CreatePixelShaderImpl(function, function ? ShaderLength(function, kMaxTokens) : 0, out), P(function),
                P(out));
    }
    HRESULT CreatePixelShaderImpl(const DWORD *function, size_t count, IDirect3DPixelShader9 **out) {
        // A count of 0 is refused with the missing pointers because the version test below reads
        // the first token.
        if (!function || !out || count == 0)
            return Refuse("CreatePixelShader: no function or no output");
        if (function[0] != D3DPS_VERSION(1, 1))
            return Refuse("CreatePixelShader: version 0x%x is not ps_1_1", function[0]);
        // Unlike a vertex program, the tokens go to the core unchanged, and the same ones are kept
        // for GetFunction.
        DWORD handle = 0;
        HRESULT hr = m_core.CreatePixelShader(function, count, &handle);
        if (FAILED(hr))
            return hr;
        *out = new CPixelShader9(this, handle, std::vector<DWORD>(function, function + count));
        return D3D_OK;
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9 *shader) override {
        VD_D3D_CALL("SetPixelShader", false, SetPixelShaderImpl(static_cast<CPixelShader9 *>(shader)), P(shader));
    }
    HRESULT SetPixelShaderImpl(CPixelShader9 *shader) {
        if (!Mine(shader))
            return Refuse("SetPixelShader: released or foreign shader");
        // The core is asked first and the reference changes on success alone, so m_pixelShader and
        // the core agree after a refusal. Pixel shaders do not affect the vertex layout, so
        // nothing is marked for composing.
        HRESULT hr = m_core.SetPixelShader(shader ? shader->m_handle : 0);
        if (SUCCEEDED(hr))
            Hold(m_pixelShader, shader);
        return hr;
    }
    HRESULT GetPixelShader(IDirect3DPixelShader9 **out) override {
        VD_D3D_CALL("GetPixelShader", false,
                !out ? Refuse("GetPixelShader: no output")
                     : (*out = m_pixelShader, m_pixelShader ? (void)m_pixelShader->AddRef() : (void)0, D3D_OK),
                P(out));
    }
    HRESULT SetPixelShaderConstantF(UINT reg, const float *data, UINT count) override {
        VD_D3D_CALL("SetPixelShaderConstantF", false, m_core.SetPixelConstants(reg, data, count), reg, P(data), count);
    }
    HRESULT GetPixelShaderConstantF(UINT reg, float *data, UINT count) override {
        VD_D3D_CALL("GetPixelShaderConstantF", false, m_core.GetPixelConstants(reg, data, count), reg, P(data), count);
    }
};

// The device must exist and must outlast this constructor; from here on the device is responsible
// for clearing the pointer.
CChild9::CChild9(CDevice9 *device) : m_device(device) {
    device->m_children.push_back(this);
}

// Takes the object off the device's list, or DropHeld would later write to freed memory. With the
// device already gone there is no list left to leave.
CChild9::~CChild9() {
    if (m_device) {
        auto &c = m_device->m_children;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
}

// Hands out a counted reference although the child's own is not counted. A missing output and a
// missing device get the same refusal.
HRESULT CChild9::DeviceOut(IDirect3DDevice9 **out) {
    if (!out || !m_device)
        return Refuse("GetDevice: the device is gone");
    m_device->AddRef();
    *out = m_device;
    return D3D_OK;
}

// Runs before the CChild9 destructor, so the device pointer is still usable. A null pointer means
// the device has gone, and its core must not be touched.
CVertexShader9::~CVertexShader9() {
    if (m_device)
        m_device->m_core.DeleteVertexShader(m_handle);
}

CPixelShader9::~CPixelShader9() {
    if (m_device)
        m_device->m_core.DeletePixelShader(m_handle);
}

// The last parameter, the flags, is unnamed and not passed on, since the device's Present takes
// four arguments.
HRESULT CSwapChain9::Present(const RECT *source, const RECT *dest, PlatWindow *window, const void *dirty, DWORD) {
    return m_device ? m_device->Present(source, dest, window, dirty) : Refuse("Present: the device is gone");
}
HRESULT CSwapChain9::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9 **out) {
    return m_device ? m_device->GetBackBuffer(0, index, type, out) : Refuse("GetBackBuffer: the device is gone");
}
HRESULT CSwapChain9::GetDisplayMode(D3DDISPLAYMODE *mode) {
    return m_device ? m_device->GetDisplayMode(0, mode) : Refuse("GetDisplayMode: the device is gone");
}
HRESULT CSwapChain9::GetPresentParameters(D3DPRESENT_PARAMETERS9 *params) {
    if (!m_device || !params)
        return Refuse("GetPresentParameters: the device is gone or no output");
    *params = m_device->m_params;
    return D3D_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// The IDirect3D9 object.
// ---------------------------------------------------------------------------
class CDirect3D9 final : public CDirect3DFace<Face9, CDirect3D9> {
  public:
    // Optionally adds a second adapter that copies the first, modes included, and differs in
    // vendor, device and description.
    CDirect3D9() {
        const CPlatD3dCore::Adapter &first = m_adapters[0];
        if (first.profile.secondAdapter) {
            CPlatD3dCore::Adapter second = first;
            second.profile.vendorId = first.profile.secondVendorId;
            second.profile.deviceId = first.profile.secondDeviceId;
            second.profile.description = first.profile.description + " (second)";
            // Nothing may use the reference to the first adapter after this: growing the vector
            // can move its elements. That is why the copy is completed beforehand.
            m_adapters.push_back(std::move(second));
        }
    }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9 *id) override {
        return Hooked("GetAdapterIdentifier", {adapter, flags, P(id)}, false, [&]() -> HRESULT {
            HRESULT hr = FillIdentifier(adapter, flags, id);
            // Only success shows that the adapter and the output are usable, so the name is
            // written after the test. Windows numbers displays from 1, so adapter 0 becomes
            // \\.\DISPLAY1.
            if (hr == D3D_OK)
                snprintf(id->DeviceName, sizeof id->DeviceName, "\\\\.\\DISPLAY%u", adapter + 1);
            return hr;
        });
    }
    // The modes of one format (Direct3D 9 lists them per format).
    std::vector<D3DDISPLAYMODE> ModesOf(UINT adapter, D3DFORMAT format) const {
        // An unknown adapter gives an empty list and not an error, so GetAdapterModeCount answers
        // 0 for it. Mode numbers in EnumAdapterModes are positions in this filtered list, not in
        // the adapter's own.
        std::vector<D3DDISPLAYMODE> out;
        if (adapter < m_adapters.size())
            for (const D3DDISPLAYMODE &m : m_adapters[adapter].modes)
                if (m.Format == format)
                    out.push_back(m);
        return out;
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        // Returns a count instead of a result code, so it cannot go through Hooked like its
        // neighbours and reports the call by hand with a fixed success.
        if (g_hooked)
            HookEnd(HookBegin("GetAdapterModeCount", {adapter, format}, false), D3D_OK);
        return UINT(ModesOf(adapter, format).size());
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE *out) override {
        return Hooked("EnumAdapterModes", {adapter, format, mode, P(out)}, false, [&]() -> HRESULT {
            std::vector<D3DDISPLAYMODE> modes = ModesOf(adapter, format);
            if (adapter >= m_adapters.size() || !out || mode >= modes.size())
                return Refuse("EnumAdapterModes: adapter %u format %u mode %u", adapter, format, mode);
            *out = modes[mode];
            return D3D_OK;
        });
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples, DWORD *qualityLevels) override {
        return Hooked("CheckDeviceMultiSampleType", {adapter, type, format, uint32_t(windowed), samples,
                                                     P(qualityLevels)},
                      false, [&]() -> HRESULT {
                          HRESULT hr = CheckAdapter(adapter, type, "CheckDeviceMultiSampleType");
                          if (hr != D3D_OK)
                              return hr;
                          const PlatD3dProfile &p = *Profile(adapter);
                          // Starts at 0, which means not offered. No multisampling and a listed
                          // sample type have one level, the nonmaskable type as many as the
                          // profile says.
                          DWORD levels = 0;
                          if (samples == D3DMULTISAMPLE_NONE)
                              levels = 1;
                          else if (samples == D3DMULTISAMPLE_NONMASKABLE)
                              levels = p.nonmaskableQualities;
                          else if (std::find(p.multisampleTypes.begin(), p.multisampleTypes.end(),
                                             uint32_t(samples)) != p.multisampleTypes.end())
                              levels = 1;
                          // Applied last so that it overrides the levels found above: a format
                          // that is neither a render target nor a depth format has none, even
                          // without multisampling.
                          if (!In(p.renderTargetFormats, format) && !In(p.depthFormats, format))
                              levels = 0;
                          // Written for an unavailable combination too, where it is 0. The pointer
                          // is optional.
                          if (qualityLevels)
                              *qualityLevels = levels;
                          return levels ? D3D_OK : D3DERR_NOTAVAILABLE;
                      });
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9 *caps) override {
        return Hooked("GetDeviceCaps", {adapter, type, P(caps)}, false, [&]() -> HRESULT {
            // Fills the part shared with the other face; the fields set below are those that
            // Direct3D 9 added.
            HRESULT hr = FillCaps(adapter, type, caps);
            if (hr != D3D_OK)
                return hr;
            caps->AdapterOrdinal = adapter;
            // Follows from the shader version just filled in: 1.0 with pixel shaders, 0.0 without.
            caps->PixelShader1xMaxValue = caps->PixelShaderVersion ? 1.0f : 0.0f;
            caps->MasterAdapterOrdinal = adapter;
            caps->NumberOfAdaptersInGroup = 1;
            caps->NumSimultaneousRTs = 1;
            // StretchRect picks the nearest source pixel, so point filtering is what it can
            // report.
            caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
            return D3D_OK;
        });
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, PlatWindow *focus, DWORD behaviour,
                         D3DPRESENT_PARAMETERS9 *params, IDirect3DDevice9 **out) override {
        return Hooked("CreateDevice", {adapter, type, P(focus), behaviour, P(params), P(out)}, true,
                      [&]() -> HRESULT {
                          // Must come before the device is made: it vouches for the adapter number
                          // used as an index and for the two pointers used without a test
                          // afterwards.
                          HRESULT hr = CheckCreate(adapter, type, behaviour, out && params,
                                                   "no output or no parameters");
                          if (hr != D3D_OK)
                              return hr;
                          CDevice9 *device = new CDevice9(this, m_adapters[adapter], behaviour, adapter);
                          // Asked of the new device, because the check reads the profile from the
                          // device's core. The core itself is not initialised unless this
                          // succeeds.
                          hr = device->CheckSamples("CreateDevice", params->MultiSampleType,
                                                    params->MultiSampleQuality);
                          D3DPRESENT_PARAMETERS eight = ToEight(*params);
                          if (SUCCEEDED(hr))
                              hr = device->m_core.Init(&eight, focus);
                          if (FAILED(hr)) {
                              // One exit for both failures. Releasing the creator's reference
                              // disposes of the unfinished device, and the caller's output and
                              // parameters stay unwritten.
                              device->Release();
                              return hr;
                          }
                          // Same order as in Reset: the caller's structure receives the core's
                          // values, then m_params copies it, keeping the requested sample type and
                          // interval.
                          FromEight(device->m_core.m_params, params);
                          device->m_params = *params;
                          *out = device;
                          return D3D_OK;
                      });
    }
};

IDirect3D9 *Direct3DCreate9(UINT sdkVersion) {
    return CreateDirect3D<CDirect3D9>("Direct3DCreate9", sdkVersion, D3D9_SDK_VERSION);
}

void PlatD3dLoseDevice9(IDirect3DDevice9 *device, uint32_t lostAnswers) { CDevice9::Lose(device, lostAnswers); }

uint64_t PlatD3dVideoMemoryUsed9(IDirect3DDevice9 *device) { return CDevice9::VramUsed(device); }

// Creates a shader from tokens whose length the caller knows, so no scan runs past its buffer in
// search of an end token.
HRESULT PlatD3dCreateVertexShader9Sized(IDirect3DDevice9 *device, const DWORD *function, size_t count,
                                        IDirect3DVertexShader9 **out) {
    if (!device)
        return D3DERR_INVALIDCALL;
    CDevice9 *d = static_cast<CDevice9 *>(device);
    // The normal method goes through VD_D3D_CALL, which this entry point bypasses by calling the
    // Impl method. The thread is therefore checked here by hand, before the core is used.
    if (!d->m_core.OwnThread())
        return RefuseWrongThread("CreateVertexShader");
    return d->CreateVertexShaderImpl(function, count, out);
}

// The counterpart for declarations: the caller gives the number of elements, so no end marker is
// needed, and one must not be included in the count because its stream of 0xFF would be refused.
HRESULT PlatD3dCreateVertexDeclaration9Sized(IDirect3DDevice9 *device, const D3DVERTEXELEMENT9 *elements,
                                             size_t count, IDirect3DVertexDeclaration9 **out) {
    if (!device)
        return D3DERR_INVALIDCALL;
    CDevice9 *d = static_cast<CDevice9 *>(device);
    if (!d->m_core.OwnThread())
        return RefuseWrongThread("CreateVertexDeclaration");
    return d->CreateDeclarationImpl(elements, count, out);
}
