// The device core: resources, bindings (which hold what they bind), scene,
// loss and reset, state with its defaults, shaders, and the checks a draw
// makes before anything would read vertex or index memory.
#include <algorithm>
#include <cstring>

#include "Platform/D3d/PlatD3dCore.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"

using namespace IPlatD3d;

namespace {
// Being constexpr, it is evaluated while compiling to fill the table below. A number in no range
// and not in the list is unknown: 138 and 144, for instance, fall between ranges.
constexpr bool ListedRenderState(uint32_t s) {
    constexpr uint8_t kValid[] = {7,  8,  9,  10, 14, 15, 16, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 34,
                                     35, 36, 37, 38, 40, 47, 48, 52, 53, 54, 55, 56, 57, 58, 59, 60};
    if (s >= 128 && s <= 137)
        return true;
    if ((s >= 139 && s <= 143) || (s >= 145 && s <= 148) || (s >= 151 && s <= 168) || (s >= 170 && s <= 173))
        return true;
    // Direct3D 9's (the Direct3D 8 face refuses them).
    if ((s >= 174 && s <= 176) || (s >= 178 && s <= 195) || (s >= 198 && s <= 209))
        return true;
    for (uint8_t v : kValid)
        if (v == s)
            return true;
    return false;
}

// One bit per render state number the interface knows.
struct RenderStateTable {
    uint64_t bits[4] = {};
    // State s is bit s & 63 of word s >> 6: state 137 is bit 9 of word 2. Four words cover 0..255,
    // so a lookup has to keep the state below 256.
    constexpr RenderStateTable() {
        for (uint32_t s = 0; s < 256; ++s)
            if (ListedRenderState(s))
                bits[s >> 6] |= uint64_t(1) << (s & 63);
    }
};
constexpr RenderStateTable kRenderStates;

// Float-valued states are stored as the bits of the float: 1.0f becomes 0x3F800000, where a cast
// would give 1. Copying the bytes avoids reading a float through a pointer of another type.
DWORD FloatBits(float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}

// Vertices a primitive count needs.
uint64_t VertexCount(D3DPRIMITIVETYPE type, uint64_t primitives) {
    // Four triangles need 12 vertices as a list and 6 as a strip or fan. The 64-bit result keeps
    // large counts from wrapping: 2,000,000,000 listed triangles need 6,000,000,000. An unknown
    // type gives 0, which the draws refuse; zero primitives of a strip still give 1 or 2, so the
    // draws test the primitive count as well.
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    }
    return 0;
}

bool InList(const std::vector<D3DFORMAT> &list, D3DFORMAT format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

// v & (v - 1) clears the lowest set bit, leaving 0 only when there was a single one: 64 & 63 is 0,
// 96 & 95 is 64. Zero itself needs the extra test.
bool IsPow2(uint32_t v) { return v && !(v & (v - 1)); }

// True when the ramp shows every level as it is (what the read-back's
// conversion would leave unchanged).
bool IdentityRamp(const D3DGAMMARAMP &ramp) {
    // Only the high byte of each 16-bit entry counts, so the default ramp of i * 257 passes, and
    // so would i * 256.
    for (uint32_t i = 0; i < 256; ++i)
        if (ramp.red[i] >> 8 != i || ramp.green[i] >> 8 != i || ramp.blue[i] >> 8 != i)
            return false;
    return true;
}

// A shader into the first slot of its table that holds no live one (a new
// slot at the end when every one does); its index.
template <class Shader>
size_t PlaceShader(std::vector<Shader> &table, Shader shader) {
    // With slots live, empty, live the answer is 1. Live entries keep their index, because handles
    // are made from it, but a new slot may reallocate the table, so pointers into it do not
    // outlast a creation. A deleted handle must not be used again either: its slot goes to the
    // next shader.
    size_t index = 0;
    while (index < table.size() && table[index].live)
        ++index;
    if (index == table.size())
        table.push_back(std::move(shader));
    else
        table[index] = std::move(shader);
    return index;
}

// Constant registers reg..reg+count-1 of a file of `size` copied in or out
// (16 bytes each); a range past the file's end or no data is refused.
template <DWORD size>
HRESULT CopyConstants(const char *call, float (&file)[size][4], DWORD reg, const void *in, void *out, DWORD count) {
    // The sum is taken in 64 bits, since register 0xFFFFFFFF plus 2 would wrap to 1 and pass. In a
    // file of 96, registers 94+2 just fit and 95+2 are refused. Callers pass either in or out and
    // leave the other null, which sets the direction; a count of 0 copies nothing and succeeds.
    if (!(in || out) || uint64_t(reg) + count > size)
        return Refuse("%s: registers %u+%u beyond %u", call, reg, count, size);
    if (in)
        memcpy(file[reg], in, size_t(count) * 16);
    else if (out)
        memcpy(out, file[reg], size_t(count) * 16);
    return D3D_OK;
}

}  // namespace

// What matters is the address, which differs between live threads; the constructors keep it in
// m_thread as the mark of the thread that created the device.
__thread char IPlatD3d::t_threadToken;

// Makes the table, which is private to this file, readable under a name declared outside it. The
// values are constant expressions, so the array is filled before any start-up code runs.
const uint64_t IPlatD3d::g_renderStateBits[4] = {kRenderStates.bits[0], kRenderStates.bits[1],
                                                 kRenderStates.bits[2], kRenderStates.bits[3]};

HRESULT CPlatD3dCore::RefuseState(const char *call, uint32_t stage, uint32_t state) {
    return Refuse("%s: stage %u state %u unknown", call, stage, state);
}

// Takes a reference on the parent, which the destructor gives back, so the parent outlives the
// device. No surface exists yet: the device has no render target until Init has succeeded.
CPlatD3dCore::CPlatD3dCore(IDirect3DDevice8 *face, IDirect3D8 *parent, const Adapter &adapter, DWORD behaviour)
    : m_face(face), m_parent(parent), m_adapter(adapter), m_behaviour(behaviour), m_thread(&t_threadToken) {
    m_parent->AddRef();
    // Multiplying by 257 repeats the byte in both halves of the word: 0 stays 0, 128 becomes 32896
    // and 255 becomes 65535, the full range.
    for (DWORD i = 0; i < 256; ++i)
        m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = WORD(i * 257);
}

// Same set-up as for the Direct3D 8 face, but fills m_face9 in place of m_face; one core serves
// both interfaces.
CPlatD3dCore::CPlatD3dCore(IDirect3DDevice9 *face, IDirect3D9 *parent, const Adapter &adapter, DWORD behaviour)
    : m_face9(face), m_parent(parent), m_adapter(adapter), m_behaviour(behaviour), m_thread(&t_threadToken) {
    m_parent->AddRef();
    for (DWORD i = 0; i < 256; ++i)
        m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = WORD(i * 257);
}

// Returns just the parent's reference. The tracked objects are the business of Shutdown.
CPlatD3dCore::~CPlatD3dCore() { m_parent->Release(); }


// The create methods all end here, so that Reset and Shutdown can find each object by walking
// m_objects. An object missing from the list would neither block a Reset nor be detached when the
// device goes.
void CPlatD3dCore::Track(CObject *object) {
    m_objects.push_back(object);
    object->Count();
}

// Frees an object's memory but not the object, which stays in m_objects marked dead; the loops
// over that list test the mark. The early return makes a second call harmless, so the video memory
// is refunded once.
void CPlatD3dCore::Reclaim(CObject *object) {
    if (object->m_dead)
        return;
    if (object->m_kind != Kind::VertexBuffer && object->m_kind != Kind::IndexBuffer)
        Flush();  // pending pixel work may still read or write its memory
    // The engine has to let go of the object while its memory still exists, so this precedes
    // FreeMemory.
    if (m_engine)
        m_engine->Forget(object);
    object->FreeMemory();
    object->m_dead = true;
    object->Uncount();
    // Gives back exactly what creation charged. Objects outside the default pool have 0 here and
    // refund nothing.
    RefundVram(object->m_vram);
    object->m_vram = 0;
}

// Charges all or nothing. With 60 MB of 64 in use, a request of 4 MB fits exactly and one byte
// more is refused with the total unchanged. Callers must refund through Reclaim, which relies on
// the amount kept in the object's m_vram.
bool CPlatD3dCore::ChargeVram(uint64_t bytes) {
    if (m_vramUsed + bytes > m_adapter.profile.videoMemory)
        return false;
    m_vramUsed += bytes;
    return true;
}

// ---------------------------------------------------------------------------
// Creation, presentation parameters and the implicit surfaces.
// ---------------------------------------------------------------------------
HRESULT CPlatD3dCore::CheckParams(D3DPRESENT_PARAMETERS *p, PlatWindow *focus) {
    // Besides checking, this fills in the caller's blanks in *p (format, size, buffer count) and
    // sets m_mode. Both may have changed by the time a later check fails, which is why Reset
    // passes a copy and puts the old mode back.
    if (!p)
        return Refuse("no presentation parameters");
    // The device window wins over the focus window, the same choice Window makes later.
    PlatWindow *window = p->hDeviceWindow ? p->hDeviceWindow : focus;
    if (!window)
        return Refuse("neither a focus nor a device window");
    if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
        return Refuse("swap effect %u unknown", p->SwapEffect);
    if (p->BackBufferCount > 3)
        return Refuse("%u back buffers (at most 3)", p->BackBufferCount);
    if (p->MultiSampleType != D3DMULTISAMPLE_NONE)
        return Refuse("multisample type %u not supported", p->MultiSampleType);
    // Bit 0 is the one flag accepted; MakeImplicitSurfaces passes it on as the back buffer's
    // lockable setting.
    if (p->Flags & ~1u)
        return Refuse("presentation flags 0x%x unknown", p->Flags);
    D3DDISPLAYMODE desktop = m_adapter.desktop;
    if (p->Windowed) {
        if (!(m_adapter.profile.caps2 & D3DCAPS2_CANRENDERWINDOWED))
            return Refuse("the adapter cannot render windowed");
        // An unknown format means the desktop's. Any other value has to equal it, since a windowed
        // frame is shown in the desktop's mode.
        if (p->BackBufferFormat == D3DFMT_UNKNOWN)
            p->BackBufferFormat = desktop.Format;
        if (p->BackBufferFormat != desktop.Format)
            return Refuse("windowed back buffer format %u differs from the desktop's %u", p->BackBufferFormat,
                          desktop.Format);
        if (p->FullScreen_RefreshRateInHz != 0 || p->FullScreen_PresentationInterval != 0)
            return Refuse("windowed devices take no refresh rate or presentation interval");
        if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
            // Each missing dimension is taken from the client area on its own. The minimum of 1
            // covers a window with an empty client area, as CreateSurface refuses a size of 0.
            PlatRect client{0, 0, 0, 0};
            PlatWindowGetClientRect(window, &client);
            if (p->BackBufferWidth == 0)
                p->BackBufferWidth = std::max(1, client.right - client.left);
            if (p->BackBufferHeight == 0)
                p->BackBufferHeight = std::max(1, client.bottom - client.top);
        }
        m_mode = desktop;
    } else {
        bool found = false;
        // Size and format must match a listed mode exactly. A refresh rate of 0 accepts any rate,
        // so the first fitting entry wins and the order of the list decides which rate is used.
        for (const D3DDISPLAYMODE &m : m_adapter.modes) {
            if (m.Width == p->BackBufferWidth && m.Height == p->BackBufferHeight &&
                m.Format == p->BackBufferFormat &&
                (p->FullScreen_RefreshRateInHz == 0 || p->FullScreen_RefreshRateInHz == m.RefreshRate)) {
                m_mode = m;
                found = true;
                break;
            }
        }
        if (!found)
            return Refuse("no display mode %ux%u format %u at %u Hz", p->BackBufferWidth, p->BackBufferHeight,
                          p->BackBufferFormat, p->FullScreen_RefreshRateInHz);
        DWORD interval = p->FullScreen_PresentationInterval;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return Refuse("presentation interval 0x%x not supported", interval);
    }
    // The display mode's own format is accepted even when the profile does not list it as a render
    // target. CreateSurface makes the same exception, and the two must agree or a device would
    // pass here and fail there.
    if (!InList(m_adapter.profile.renderTargetFormats, p->BackBufferFormat) &&
        p->BackBufferFormat != m_mode.Format)
        return Refuse("back buffer format %u cannot be rendered to", p->BackBufferFormat);
    if (p->EnableAutoDepthStencil && !InList(m_adapter.profile.depthFormats, p->AutoDepthStencilFormat))
        return Refuse("depth format %u not supported", p->AutoDepthStencilFormat);
    if (p->BackBufferCount == 0)
        p->BackBufferCount = 1;
    return D3D_OK;
}

// Builds the back buffer and the optional depth surface from m_params, which must already have
// passed CheckParams. Both are created before any member is set, so a failure leaves the device's
// pointers alone; if the depth surface fails, the back buffer is released so that its video memory
// comes back.
HRESULT CPlatD3dCore::MakeImplicitSurfaces() {
    CSurface *back = nullptr;
    HRESULT hr = CreateSurface(m_params.BackBufferWidth, m_params.BackBufferHeight, m_params.BackBufferFormat,
                               D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, (m_params.Flags & 1) != 0, &back);
    if (FAILED(hr))
        return hr;
    CSurface *depth = nullptr;
    if (m_params.EnableAutoDepthStencil) {
        hr = CreateSurface(m_params.BackBufferWidth, m_params.BackBufferHeight, m_params.AutoDepthStencilFormat,
                           D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false, &depth);
        if (FAILED(hr)) {
            back->PublicRelease();
            return hr;
        }
    }
    // The device holds them; the program's references start at 0.
    m_backBuffer = back;
    // Two counts are at work: Hold is the device's own, m_refs is what the program holds. The
    // device's hold is taken first, then the creation reference is wiped, because the program
    // never asked for this surface. Reset later reads m_refs to see whether the program still
    // keeps one.
    back->Hold();
    back->m_refs = 0;
    m_autoDepth = depth;
    if (depth) {
        depth->Hold();
        depth->m_refs = 0;
    }
    BindTarget(back);
    Bind(m_depth, depth);
    return D3D_OK;
}

// Holds the new texture before dropping the old one. In the other order, rebinding the same
// target, or moving to another level of the same texture, could let the last hold go and free
// memory that is about to be used. A null target only unbinds.
void CPlatD3dCore::BindTarget(CSurface *target) {
    // A texture level keeps its texture alive while it is the target.
    if (target && target->container)
        target->container->Hold();
    if (m_target && m_target->container)
        m_target->container->Drop();
    Bind(m_target, target);
}

// Unbinds whatever target and depth are current, which may be the program's own, and then drops
// the device's holds on the implicit pair. Afterwards the device has no target until
// MakeImplicitSurfaces runs again.
void CPlatD3dCore::DropImplicitSurfaces() {
    BindTarget(nullptr);
    Bind(m_depth, static_cast<CSurface *>(nullptr));
    if (m_backBuffer)
        m_backBuffer->Drop();
    if (m_autoDepth)
        m_autoDepth->Drop();
    m_backBuffer = m_autoDepth = nullptr;
}

// The order matters: the parameters are resolved before they are copied, the surfaces are made
// from the copy, and DefaultState needs it for the viewport and the depth test. On success the
// caller's structure holds the resolved values, such as the real back buffer size.
HRESULT CPlatD3dCore::Init(D3DPRESENT_PARAMETERS *params, PlatWindow *focus) {
    HRESULT hr = CheckParams(params, focus);
    if (FAILED(hr))
        return hr;
    m_params = *params;
    m_focus = focus;
    hr = MakeImplicitSurfaces();
    if (FAILED(hr))
        return hr;
    DefaultState();
    ChooseEngine();
    return D3D_OK;
}


// Lets go of textures, vertex streams and indices, and clears the strides, offsets and base vertex
// that belong to them. Render target, depth surface and shaders are not touched.
void CPlatD3dCore::UnbindAll() {
    for (auto &t : m_textures)
        Bind(t, static_cast<CTextureData *>(nullptr));
    for (auto &s : m_streams)
        Bind(s, static_cast<CBufferData *>(nullptr));
    Bind(m_indices, static_cast<CBufferData *>(nullptr));
    memset(m_strides, 0, sizeof m_strides);
    memset(m_streamOffsets, 0, sizeof m_streamOffsets);
    m_baseVertex = 0;
}

// Teardown runs from users to used: pending work first, then the engine and the window's
// presenter, then the bindings, and the objects last. Deleting objects any earlier would leave
// bindings or queued work pointing at freed memory.
void CPlatD3dCore::Shutdown() {
    Flush();
    m_engine.reset();  // objects that outlive the device keep their memory only
    if (PlatWindow *window = Window())
        PlatD3dGetPresenter()->Unbind(window);
    UnbindAll();
    DropImplicitSurfaces();
    for (CObject *object : m_objects) {
        // With the device's own bindings gone, a positive m_refs means the program still has the
        // object. Deleting it would break the program's later Release, so it is detached instead;
        // everything else is deleted.
        if (!object->m_dead && object->m_refs > 0) {
            Log("device destroyed while the %s at %p still has %u references", object->Describe(),
                static_cast<void *>(object), object->m_refs);
            object->m_core = nullptr;  // it now lives on its own
            // A texture's surfaces carry their own pointer to the core, so clearing the texture's
            // alone would leave them pointing at a device that is gone. Entries may be null.
            if (object->m_kind == Kind::Texture || object->m_kind == Kind::CubeTexture)
                for (CSurface *s : static_cast<CTextureData *>(object)->surfaces)
                    if (s)
                        s->m_core = nullptr;
        } else {
            delete object;
        }
    }
    m_objects.clear();
}

// Shared by Init and by both endings of Reset, after the surfaces exist. Clears everything and
// then writes the defaults that are not zero. The gamma ramp, the bound target and the created
// shaders are left alone, so shader handles stay good across a Reset while the program's other
// state has to be set again.
void CPlatD3dCore::DefaultState() {
    memset(m_renderStates, 0, sizeof m_renderStates);
    static const std::pair<uint32_t, DWORD> kRenderDefaults[] = {
        {D3DRS_FILLMODE, 3},          {D3DRS_SHADEMODE, 2},          {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_LASTPIXEL, 1},         {D3DRS_SRCBLEND, 2},           {D3DRS_DESTBLEND, 1},
        {D3DRS_CULLMODE, 3},          {D3DRS_ZFUNC, 4},              {D3DRS_ALPHAFUNC, 8},
        {D3DRS_FOGEND, FloatBits(1)}, {D3DRS_FOGDENSITY, FloatBits(1)}, {D3DRS_STENCILFAIL, 1},
        {D3DRS_STENCILZFAIL, 1},      {D3DRS_STENCILPASS, 1},        {D3DRS_STENCILFUNC, 8},
        {D3DRS_STENCILMASK, ~0u},     {D3DRS_STENCILWRITEMASK, ~0u}, {D3DRS_TEXTUREFACTOR, ~0u},
        {D3DRS_CLIPPING, 1},          {D3DRS_LIGHTING, 1},           {D3DRS_COLORVERTEX, 1},
        {D3DRS_LOCALVIEWER, 1},       {D3DRS_DIFFUSEMATERIALSOURCE, 1}, {D3DRS_SPECULARMATERIALSOURCE, 2},
        {D3DRS_POINTSIZE, FloatBits(1)}, {D3DRS_POINTSIZE_MIN, FloatBits(1)}, {D3DRS_POINTSCALE_A, FloatBits(1)},
        {D3DRS_MULTISAMPLEANTIALIAS, 1}, {D3DRS_MULTISAMPLEMASK, ~0u}, {D3DRS_PATCHSEGMENTS, FloatBits(1)},
        {D3DRS_POINTSIZE_MAX, FloatBits(64)}, {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_BLENDOP, 1},
        {D3DRS_POSITIONORDER, 3},     {D3DRS_NORMALORDER, 1},
    };
    for (const auto &[state, value] : kRenderDefaults)
        m_renderStates[state] = value;
    // These two depend on how the device was made: depth testing starts on only with an automatic
    // depth surface, and software vertex processing follows the creation flag.
    m_renderStates[D3DRS_ZENABLE] = m_params.EnableAutoDepthStencil ? 1 : 0;
    m_renderStates[D3DRS_SOFTWAREVERTEXPROCESSING] = (m_behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? 1 : 0;
    // Stage 0 starts by multiplying texture and current colour, and the later stages start
    // disabled, so a default device uses one texture. Each stage reads the coordinate set of its
    // own number.
    for (uint32_t s = 0; s < kStages; ++s) {
        DWORD *st = m_stageStates[s];
        memset(st, 0, sizeof m_stageStates[s]);
        st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        st[D3DTSS_TEXCOORDINDEX] = s;
        st[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Address modes and filters live in a separate table from the stage states, indexed by the
        // kSamp constants and not by stage state numbers.
        DWORD *sa = m_samplerStates[s];
        memset(sa, 0, sizeof m_samplerStates[s]);
        sa[kSampAddressU] = sa[kSampAddressV] = sa[kSampAddressW] = 1;
        sa[kSampMagFilter] = sa[kSampMinFilter] = 1;
        sa[kSampMaxAnisotropy] = 1;
    }
    m_transforms.clear();
    m_lights.clear();
    memset(m_clipPlanes, 0, sizeof m_clipPlanes);
    m_material = D3DMATERIAL8{};
    // Covers the whole back buffer with the full depth range. It is taken from m_params, so a new
    // size must be stored there before this runs.
    m_viewport = {0, 0, m_params.BackBufferWidth, m_params.BackBufferHeight, 0.0f, 1.0f};
    UnbindAll();
    // Zero means nothing is selected: a draw is refused for want of a vertex format until the
    // program sets one. For pixels, zero simply means no pixel shader.
    m_vertexShader = 0;
    m_pixelShader = 0;
    m_fvfDeclaration = Declaration{};
    memset(m_vertexConstants, 0, sizeof m_vertexConstants);
    memset(m_pixelConstants, 0, sizeof m_pixelConstants);
}

// ---------------------------------------------------------------------------
// Resources.
// ---------------------------------------------------------------------------
HRESULT CPlatD3dCore::CreateTexture(Kind kind, UINT width, UINT height, UINT levels, DWORD usage,
                                    D3DFORMAT format, D3DPOOL pool, CTextureData **out) {
    // One path for flat and cube textures. Every refusal comes before the video memory charge, so
    // a refused call leaves nothing to undo.
    const char *call = kind == Kind::Texture ? "CreateTexture" : "CreateCubeTexture";
    const PlatD3dProfile &p = m_adapter.profile;
    if (!out)
        return Refuse("%s: no output", call);
    if (width == 0 || height == 0 || width > 4096 || height > 4096)
        return Refuse("%s: size %ux%u outside 1..4096", call, width, height);
    if (usage & ~D3DUSAGE_RENDERTARGET)
        return Refuse("%s: usage 0x%x not supported", call, usage);
    if (pool > D3DPOOL_SYSTEMMEM)
        return Refuse("%s: pool %u unknown", call, pool);
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)
        return Refuse("%s: render targets live in the default pool", call);
    const FormatInfo *info = FindFormat(format);
    // Render targets and plain textures are checked against different lists, so a format may be
    // good for one use and refused for the other.
    bool supported = (usage & D3DUSAGE_RENDERTARGET) ? InList(p.renderTargetFormats, format)
                                                     : InList(p.textureFormats, format);
    if (!info || !supported)
        return Refuse("%s: format %u not supported", call, format);
    // Zero levels asks for the whole chain, and more than the chain holds is refused.
    uint32_t full = FullLevelCount(width, height);
    if (levels == 0)
        levels = full;
    if (levels > full)
        return Refuse("%s: %u levels for %ux%u (at most %u)", call, levels, width, height, full);
    if (kind == Kind::CubeTexture && !IsPow2(width))
        return Refuse("%s: cube edge %u is not a power of two", call, width);
    // Runs after 0 has been replaced by the full count, so a 100x100 texture has to be asked for
    // with exactly one level: 0 stands for the full chain and is refused here.
    if ((!IsPow2(width) || !IsPow2(height)) && levels != 1)
        return Refuse("%s: a %ux%u texture (not powers of two) can only have one level", call, width, height);
    uint32_t faces = kind == Kind::CubeTexture ? 6 : 1;
    uint64_t bytes = 0;
    // Each level halves both sides but never goes below 1: level 7 of 256x64 is 2x1. The loop that
    // allocates the images further down uses the same expressions, and must, or the charge would
    // not match the memory.
    for (uint32_t l = 0; l < levels; ++l)
        bytes += Layout(*info, std::max(1u, width >> l), std::max(1u, height >> l)).bytes * faces;
    // Only the default pool counts against video memory. The amount is remembered in m_vram so
    // that Reclaim refunds the same number.
    if (pool == D3DPOOL_DEFAULT && !ChargeVram(bytes))
        return D3DERR_OUTOFVIDEOMEMORY;
    CTextureData *t = kind == Kind::Texture ? static_cast<CTextureData *>(new CTexture8(this))
                                            : static_cast<CTextureData *>(new CCubeTexture8(this));
    t->faces = faces;
    t->levels = levels;
    t->usage = usage;
    t->pool = pool;
    t->format = info;
    t->m_vram = pool == D3DPOOL_DEFAULT ? bytes : 0;
    // Sized in one go before At is used, because growing the vector later would move the images At
    // points to.
    t->images.resize(size_t(faces) * levels);
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t l = 0; l < levels; ++l) {
            Image &image = *t->At(f, l);
            image.format = info;
            image.layout = Layout(*info, std::max(1u, width >> l), std::max(1u, height >> l));
            image.bytes.assign(image.layout.bytes, 0);
        }
        t->dirty[f].Add({0, 0, int32_t(width), int32_t(height)});  // new textures are wholly dirty
    }
    Track(t);
    *out = t;
    return D3D_OK;
}

// Creates both vertex and index buffers; fvf matters for the first kind and format for the second.
// As with textures, all checks run before video memory is charged.
HRESULT CPlatD3dCore::CreateBuffer(Kind kind, UINT length, DWORD usage, DWORD fvf, D3DFORMAT format, D3DPOOL pool,
                                   CBufferData **out) {
    const char *call = kind == Kind::VertexBuffer ? "CreateVertexBuffer" : "CreateIndexBuffer";
    const DWORD allowed = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS |
                          D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;
    if (!out)
        return Refuse("%s: no output", call);
    if (length == 0)
        return Refuse("%s: zero length", call);
    if (usage & ~allowed)
        return Refuse("%s: usage 0x%x not valid", call, usage);
    if (pool > D3DPOOL_SYSTEMMEM)
        return Refuse("%s: pool %u unknown", call, pool);
    // A managed buffer may not be dynamic; the other two pools accept the flag.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return Refuse("%s: dynamic buffers cannot be managed", call);
    if (kind == Kind::IndexBuffer && format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return Refuse("%s: format %u is not an index format", call, format);
    // A vertex format of 0 leaves the layout open, and it is then checked at draw time against the
    // declaration in use. With a format given, the buffer must hold at least one vertex: position
    // plus diffuse colour takes 16 bytes, so a length of 12 is refused.
    if (kind == Kind::VertexBuffer && fvf != 0) {
        Declaration d;
        std::string why;
        if (!FvfDeclaration(fvf, &d, &why))
            return Refuse("%s: vertex format 0x%x: %s", call, fvf, why.c_str());
        if (length < d.stride[0])
            return Refuse("%s: %u bytes hold no vertex of %u bytes", call, length, d.stride[0]);
    }
    if (pool == D3DPOOL_DEFAULT && !ChargeVram(length))
        return D3DERR_OUTOFVIDEOMEMORY;
    CBufferData *b = kind == Kind::VertexBuffer ? static_cast<CBufferData *>(new CVertexBuffer8(this, kind))
                                                : static_cast<CBufferData *>(new CIndexBuffer8(this, kind));
    b->length = length;
    b->usage = usage;
    b->pool = pool;
    b->fvf = fvf;
    // Vertex buffers report the vertex data format whatever the caller passed. DrawIndexed relies
    // on this field to tell 2-byte from 4-byte indices.
    b->format = kind == Kind::VertexBuffer ? D3DFMT_VERTEXDATA : format;
    b->m_vram = pool == D3DPOOL_DEFAULT ? length : 0;
    b->memory[0].assign(length, 0);
    Track(b);
    *out = b;
    return D3D_OK;
}

// Makes a surface that belongs to no texture and holds its own image. Also used for the back
// buffer and the automatic depth surface, so m_mode must be set before it runs.
HRESULT CPlatD3dCore::CreateSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                    bool lockable, CSurface **out) {
    const PlatD3dProfile &p = m_adapter.profile;
    if (!out)
        return Refuse("CreateSurface: no output");
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return Refuse("CreateSurface: size %ux%u not valid", width, height);
    const FormatInfo *info = FindFormat(format);
    // The usage picks the rule, with depth tested first: depth surfaces and render targets need a
    // listed format, the display mode's own also counting as a target, and a plain surface takes
    // any known format that is not depth.
    bool ok = info != nullptr;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        ok = ok && InList(p.depthFormats, format);
    else if (usage & D3DUSAGE_RENDERTARGET)
        ok = ok && (InList(p.renderTargetFormats, format) || format == m_mode.Format);
    else
        ok = ok && !info->depth;
    if (!ok)
        return Refuse("CreateSurface: format %u not supported for usage 0x%x", format, usage);
    LevelLayout layout = Layout(*info, width, height);
    if (pool == D3DPOOL_DEFAULT && !ChargeVram(layout.bytes))
        return D3DERR_OUTOFVIDEOMEMORY;
    CSurface *s = new CSurface(this, nullptr, 0, 0);
    s->own.format = info;
    s->own.layout = layout;
    s->own.bytes.assign(layout.bytes, 0);
    s->usage = usage;
    s->pool = pool;
    s->lockable = lockable;
    s->m_vram = pool == D3DPOOL_DEFAULT ? layout.bytes : 0;
    Track(s);
    *out = s;
    return D3D_OK;
}

// Copies pixels between surfaces of the same format, with no scaling or conversion. Without
// rectangles the whole source is copied; without points each rectangle lands at its own position.
// A lost device answers so only when a default-pool surface takes part, so system-memory copies go
// on working.
HRESULT CPlatD3dCore::CopyRects(CSurface *src, const RECT *rects, UINT count, CSurface *dst, const POINT *points) {
    if (!src || !dst || !src->UsableBy(this) || !dst->UsableBy(this))
        return Refuse("CopyRects: released, foreign or missing surface");
    if (src == dst)
        return Refuse("CopyRects: source and destination are the same surface");
    if (src->image->format != dst->image->format)
        return Refuse("CopyRects: formats %u and %u differ", src->image->format->format,
                      dst->image->format->format);
    if (src->image->format->depth)
        return Refuse("CopyRects: depth surfaces cannot be copied");
    if (src->image->locked || dst->image->locked)
        return Refuse("CopyRects: a surface is locked");
    if (m_lost && (src->Pool() == D3DPOOL_DEFAULT || dst->Pool() == D3DPOOL_DEFAULT))
        return D3DERR_DEVICELOST;
    // Earlier draws touching either surface must finish first: those into the source so that their
    // pixels are copied, those into the destination so that they do not land on top of the copy.
    FlushFor(src->image);
    FlushFor(dst->image);
    const Image &s = *src->image;
    Image &d = *dst->image;
    RECT whole{0, 0, int32_t(s.layout.width), int32_t(s.layout.height)};
    // Without rectangles the count is ignored and one pass over the whole surface is made; a point
    // array, if given, then supplies its first entry.
    UINT n = rects ? count : 1;
    if (rects && count == 0)
        return Refuse("CopyRects: rectangles given with a count of 0");
    const FormatInfo &f = *s.format;
    // Block formats are addressed in units of 4x4 pixels, the others pixel by pixel. Below,
    // f.bytes is the size of one such unit.
    uint32_t unit = f.block ? 4 : 1;
    // Check every rectangle before copying any, so a refusal changes nothing.
    for (int pass = 0; pass < 2; ++pass) {
        for (UINT i = 0; i < n; ++i) {
            RECT r = rects ? rects[i] : whole;
            POINT at = points ? points[i] : POINT{r.left, r.top};
            if (pass == 0) {
                // Edges are half open, so right and bottom may equal the surface size. An empty or
                // reversed rectangle is refused, not skipped.
                if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
                    r.bottom > whole.bottom)
                    return Refuse("CopyRects: source rectangle %u outside the surface", i);
                if (at.x < 0 || at.y < 0 || uint32_t(at.x + (r.right - r.left)) > d.layout.width ||
                    uint32_t(at.y + (r.bottom - r.top)) > d.layout.height)
                    return Refuse("CopyRects: rectangle %u does not fit the destination", i);
                // Both corners must start on a block, but the size need not be a multiple of 4:
                // the copy rounds it up to whole blocks.
                if (f.block && (r.left % 4 || r.top % 4 || at.x % 4 || at.y % 4))
                    return Refuse("CopyRects: rectangle %u not on block edges", i);
                continue;
            }
            // Width and height in units, rounded up: 6 pixels of a format with 8-byte blocks are 2
            // blocks, hence 16 bytes a row, and 6 pixel rows are 2 block rows.
            uint32_t rowBytes = (uint32_t(r.right - r.left) + unit - 1) / unit * f.bytes;
            uint32_t rows = (uint32_t(r.bottom - r.top) + unit - 1) / unit;
            for (uint32_t y = 0; y < rows; ++y) {
                size_t so = size_t(r.top / unit + y) * s.layout.pitch + size_t(r.left / unit) * f.bytes;
                size_t dof = size_t(at.y / unit + y) * d.layout.pitch + size_t(at.x / unit) * f.bytes;
                // Caps the copy at the bytes left in either image from these offsets, so a row at
                // the very end does not run past the buffer.
                rowBytes = uint32_t(std::min<size_t>({rowBytes, s.bytes.size() - so, d.bytes.size() - dof}));
                memcpy(d.bytes.data() + dof, s.bytes.data() + so, rowBytes);
            }
        }
    }
    return D3D_OK;
}

// Uploads from a system-memory texture just the areas marked dirty, then clears the marks, so a
// second call with no change in between copies nothing.
HRESULT CPlatD3dCore::UpdateTexture(CTextureData *src, CTextureData *dst) {
    if (!src || !dst || !src->Usable(this) || !dst->Usable(this))
        return Refuse("UpdateTexture: released, foreign or missing texture");
    if (src->pool != D3DPOOL_SYSTEMMEM || dst->pool != D3DPOOL_DEFAULT)
        return Refuse("UpdateTexture: needs a system-memory source and a default-pool destination");
    if (src->m_kind != dst->m_kind || src->format != dst->format)
        return Refuse("UpdateTexture: the textures differ in type or format");
    if (src->AnyLocked() || dst->AnyLocked())
        return Refuse("UpdateTexture: a texture is locked");
    // The source level whose size is the destination's top level.
    uint32_t first = 0;
    const LevelLayout &top = dst->At(0, 0)->layout;
    // Skips the source's larger levels. A 256x256 source of 9 levels feeding a 64x64 destination
    // starts at level 2, which leaves 7, so the destination may have at most 7 levels.
    while (first < src->levels &&
           (src->At(0, first)->layout.width != top.width || src->At(0, first)->layout.height != top.height))
        ++first;
    if (first == src->levels || src->levels - first < dst->levels)
        return Refuse("UpdateTexture: the source has no levels matching the destination");
    // Succeeds without copying while the device is lost. The dirty marks are kept, so the change
    // is still uploaded by a later call.
    if (m_lost)
        return D3D_OK;
    FlushFor(src);
    FlushFor(dst);
    for (uint32_t f = 0; f < src->faces; ++f) {
        if (src->dirty[f].Empty())
            continue;
        // Dirty rectangles are in pixels of the source's top level and are scaled down for each
        // level. Left and top round down, right and bottom round up, so no touched pixel is
        // missed: 5..9 at shift 2 becomes 1..3.
        RECT r = src->dirty[f].rect;
        for (uint32_t l = 0; l < dst->levels; ++l) {
            uint32_t shift = first + l;
            const Image &s = *src->At(f, shift);
            Image &d = *dst->At(f, l);
            uint32_t unit = s.format->block ? 4 : 1;
            uint32_t x0 = uint32_t(r.left) >> shift, y0 = uint32_t(r.top) >> shift;
            uint32_t x1 = std::min(s.layout.width, (uint32_t(r.right) + (1u << shift) - 1) >> shift);
            uint32_t y1 = std::min(s.layout.height, (uint32_t(r.bottom) + (1u << shift) - 1) >> shift);
            // From here the coordinates count blocks for block formats and are unchanged for the
            // others, rounded outwards again: pixels 1..3 become block 0..1.
            x0 = x0 / unit;
            y0 = y0 / unit;
            x1 = (x1 + unit - 1) / unit;
            y1 = (y1 + unit - 1) / unit;
            for (uint32_t y = y0; y < y1 && y < s.layout.rows; ++y) {
                // One offset serves both images: the matched levels have the same size and format,
                // and so the same row layout.
                size_t o = size_t(y) * s.layout.pitch + size_t(x0) * s.format->bytes;
                size_t n = size_t(x1 - x0) * s.format->bytes;
                memcpy(d.bytes.data() + o, s.bytes.data() + o, std::min(n, s.bytes.size() - o));
            }
        }
        // Cleared after all levels of the face are done, since each level reads the same
        // rectangle.
        src->dirty[f] = Dirty{};
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Device life.
// ---------------------------------------------------------------------------
void CPlatD3dCore::Lose(uint32_t lostAnswers) {
    // Queued work is finished while the device still counts as ready.
    Flush();
    // m_lost is 0 when ready, 1 when lost and 2 when a Reset would be accepted. With lostAnswers
    // 3, TestCooperativeLevel reports the loss three times and then asks for the Reset; with 0 it
    // asks at once.
    m_lost = lostAnswers ? 1 : 2;
    m_lostAnswers = lostAnswers;
}

// Chooses the window as CheckParams does, so checks, presentation and teardown agree on it.
PlatWindow *CPlatD3dCore::Window() const {
    return m_params.hDeviceWindow ? m_params.hDeviceWindow : m_focus;
}

// A full-screen device is lost while its window is minimised or the
// application is not the active one, and ready for Reset once that ends.
bool CPlatD3dCore::CheckWindowLoss() {
    // Answers whether the window keeps the device lost right now, which is not the same as m_lost.
    // m_lostByWindow remembers the cause: without it, a loss set by Lose would be taken for one
    // that ends when the window returns. Windowed devices are not affected.
    const bool hidden = !m_params.Windowed && (PlatIsIconic(Window()) || !PlatIsAppActive());
    if (hidden) {
        m_lost = 1;
        m_lostByWindow = true;
    } else if (m_lostByWindow) {
        m_lostByWindow = false;
        m_lost = 2;
    }
    return hidden;
}

// Polling moves the state on: each call in state 1 uses up one of the answers set by Lose, and the
// last still reports a loss before the state becomes 2. The test for a positive count keeps an
// unsigned 0 from wrapping.
HRESULT CPlatD3dCore::TestCooperativeLevel() {
    if (CheckWindowLoss())
        return D3DERR_DEVICELOST;
    if (m_lost == 1) {
        if (m_lostAnswers > 0 && --m_lostAnswers == 0)
            m_lost = 2;
        return D3DERR_DEVICELOST;
    }
    return m_lost == 2 ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// Shows the back buffer in the given window, or in the device's own without one. Drawing is
// flushed first so the frame is complete, and the window state is checked before the loss test so
// that a minimised full-screen window is noticed here too.
HRESULT CPlatD3dCore::Present(PlatWindow *override) {
    Flush();
    CheckWindowLoss();
    if (m_lost)
        return D3DERR_DEVICELOST;
    if (!m_backBuffer || !m_backBuffer->image)
        return D3D_OK;
    PlatWindow *window = override ? override : Window();
    CPlatD3dPresenter *presenter = PlatD3dGetPresenter();
    const Image &image = *m_backBuffer->image;
    // An engine with a surface in the window shows the frame there itself,
    // without reading it back; a full screen with a ramp that changes the
    // colours goes through the read-back, which applies it.
    if (m_engine && m_engine->ShowsIn(window) && (m_params.Windowed || IdentityRamp(m_gamma))) {
        // The pixel pointer is null because nothing has been read back; only sizes, format and
        // timing are passed. Windowed frames ask for no waiting, full-screen ones use the interval
        // the program chose.
        PlatD3dFrame own{window, nullptr, image.layout.pitch, image.layout.width, image.layout.height,
                         image.format->format, !m_params.Windowed,
                         m_params.Windowed ? D3DPRESENT_INTERVAL_IMMEDIATE : m_params.FullScreen_PresentationInterval,
                         &m_gamma};
        uint32_t width = 0, height = 0;
        CPlatD3dOwnFrames *host = PlatD3dGetOwnFrames();
        // If any of the three steps fails, control falls through to the read-back below, so the
        // frame still reaches the presenter.
        if (host && host->Prepare(own, &width, &height) && m_engine->Show(own, width, height))
            return D3D_OK;
    }
    // image.bytes may be older than what the engine has drawn, so it is brought up to date before
    // its address goes into the frame.
    if (m_engine)
        m_engine->Sync(m_backBuffer->image, false);
    PlatD3dFrame frame{window,
                       image.bytes.data(),
                       image.layout.pitch,
                       image.layout.width,
                       image.layout.height,
                       image.format->format,
                       !m_params.Windowed,
                       m_params.Windowed ? D3DPRESENT_INTERVAL_IMMEDIATE : m_params.FullScreen_PresentationInterval,
                       &m_gamma};
    presenter->Present(frame);
    return D3D_OK;
}

// Tests everything that can be refused before it changes anything, so a refused Reset leaves
// surfaces and state as they were. It works from state 2 and also on a device that is not lost;
// state 1 is turned away.
HRESULT CPlatD3dCore::Reset(D3DPRESENT_PARAMETERS *params) {
    Flush();
    CheckWindowLoss();
    if (m_lost == 1)
        return D3DERR_DEVICELOST;
    if (m_backBuffer && m_backBuffer->m_refs > 0)
        return Refuse("Reset: the program still holds %u references to the back buffer", m_backBuffer->m_refs);
    if (m_autoDepth && m_autoDepth->m_refs > 0)
        return Refuse("Reset: the program still holds %u references to the depth surface", m_autoDepth->m_refs);
    // Default-pool objects do not survive a Reset, so the program has to release its own first.
    // Managed and system-memory objects may stay. The implicit surfaces are in this list too, but
    // with a count of 0 they do not block.
    for (CObject *object : m_objects) {
        if (!object->m_dead && object->m_refs > 0 && object->Pool() == D3DPOOL_DEFAULT)
            return Refuse("Reset: the default-pool %s at %p is still alive", object->Describe(),
                          static_cast<void *>(object));
    }
    if (!params)
        return Refuse("Reset: no presentation parameters");
    // CheckParams fills in blanks, so it works on a copy; the caller's structure is written only
    // once the Reset has succeeded.
    D3DPRESENT_PARAMETERS copy = *params;
    D3DDISPLAYMODE oldMode = m_mode;
    HRESULT hr = CheckParams(&copy, m_focus);
    if (FAILED(hr)) {
        // CheckParams may already have switched m_mode before it failed.
        m_mode = oldMode;
        return hr;
    }
    // Free the old surfaces first so the new ones fit the video memory.
    m_inScene = false;
    UnbindAll();
    DropImplicitSurfaces();
    D3DPRESENT_PARAMETERS old = m_params;
    m_params = copy;
    hr = MakeImplicitSurfaces();
    if (FAILED(hr)) {
        // The device stays lost until a Reset succeeds; the old surfaces
        // fit where they were, so the device keeps a target meanwhile.
        m_params = old;
        m_mode = oldMode;
        if (FAILED(MakeImplicitSurfaces()))
            Log("Reset: the previous back buffer could not be made again");
        // Needed on this path too: the bindings are gone and the viewport must fit the surfaces
        // made again. With m_lost at 2 the program is told to try once more.
        DefaultState();
        m_lost = 2;
        return hr;
    }
    *params = copy;
    // Runs after m_params has the new size, which sets the viewport, and before the device is
    // declared ready.
    DefaultState();
    m_lost = 0;
    return D3D_OK;
}

// There is one surface behind all indices: with three back buffers, 0, 1 and 2 return the same
// one. The reference given here belongs to the program, and Reset is refused until it is released.
HRESULT CPlatD3dCore::GetBackBuffer(UINT index, CSurface **out) {
    if (!out || !m_backBuffer)
        return Refuse("GetBackBuffer: no output or no back buffer");
    if (index >= m_params.BackBufferCount)
        return Refuse("GetBackBuffer: index %u beyond %u back buffers", index, m_params.BackBufferCount);
    m_backBuffer->PublicAddRef();
    *out = m_backBuffer;
    return D3D_OK;
}

// Scenes do not nest. Draws require an open scene, while Clear and Present do not look at the
// flag.
HRESULT CPlatD3dCore::BeginScene() {
    if (m_inScene)
        return Refuse("BeginScene: a scene is already open");
    m_inScene = true;
    return D3D_OK;
}

HRESULT CPlatD3dCore::EndScene() {
    if (!m_inScene)
        return Refuse("EndScene: no scene is open");
    m_inScene = false;
    return D3D_OK;
}

HRESULT CPlatD3dCore::Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z,
                            DWORD stencil) {
    // Accepts the three clear bits in any mix, but at least one. All arguments are checked before
    // the loss test, so a wrong call is refused even on a lost device.
    if (flags == 0 || (flags & ~7u))
        return Refuse("Clear: flags 0x%x not valid", flags);
    if (count > 0 && !rects)
        return Refuse("Clear: %u rectangles without an array", count);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depth)
        return Refuse("Clear: no depth surface is bound");
    if ((flags & D3DCLEAR_STENCIL) && !m_depth->image->format->stencil)
        return Refuse("Clear: the depth surface has no stencil");
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(z >= 0.0f && z <= 1.0f))
        return Refuse("Clear: depth %g outside 0..1", double(z));
    if (m_lost || !m_target)
        return D3D_OK;
    // An engine does its own clearing; the rest of the method works directly on the image bytes in
    // memory.
    if (m_engine) {
        m_engine->Clear(count, rects, flags, color, z, stencil);
        return D3D_OK;
    }
    // Earlier draws into these surfaces come first.
    if (flags & D3DCLEAR_TARGET)
        FlushFor(m_target->image);
    if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
        FlushFor(m_depth->image);
    RECT view{int32_t(m_viewport.X), int32_t(m_viewport.Y), int32_t(m_viewport.X + m_viewport.Width),
              int32_t(m_viewport.Y + m_viewport.Height)};
    // Visits every row of the viewport, or of the rectangles clipped to it:
    // its first pixel and its width in pixels.
    auto rows = [&](Image &image, auto &&visit) {
        // With a count of 0 the whole viewport is cleared. Otherwise each rectangle is cut to it:
        // 10,10..500,500 in a 320x240 viewport at the origin becomes 10,10..320,240. One that lies
        // wholly outside ends up reversed, and the loop condition skips it.
        UINT n = count ? count : 1;
        for (UINT i = 0; i < n; ++i) {
            RECT r = view;
            if (count)
                r = {std::max(view.left, rects[i].x1), std::max(view.top, rects[i].y1),
                     std::min(view.right, rects[i].x2), std::min(view.bottom, rects[i].y2)};
            // The viewport was checked against the colour target, while this also runs on the
            // depth image, so each image limits the rectangle by its own size.
            r.right = std::min<int32_t>(r.right, int32_t(image.layout.width));
            r.bottom = std::min<int32_t>(r.bottom, int32_t(image.layout.height));
            for (int32_t y = r.top; y < r.bottom && r.left < r.right; ++y)
                visit(image.bytes.data() + size_t(y) * image.layout.pitch + size_t(r.left) * image.format->bytes,
                      size_t(r.right - r.left));
        }
    };
    // A row as copies of its start that double in length: frames begin with
    // a clear of the whole target, on the calling thread.
    auto fill = [&](Image &image, uint32_t value) {
        rows(image, [&](uint8_t *row, size_t width) {
            // Writes one pixel and then copies the finished part behind itself, so source and
            // destination never overlap. Five 2-byte pixels are filled by copies of 2, 4 and 2
            // bytes. The first pixel takes the low bytes of value, which assumes a little-endian
            // machine.
            size_t size = width * image.format->bytes;
            memcpy(row, &value, image.format->bytes);
            for (size_t done = image.format->bytes; done < size; done *= 2)
                memcpy(row + done, row, std::min(done, size - done));
        });
    };
    if ((flags & D3DCLEAR_TARGET) && m_target) {
        // Narrow formats keep the top bits of each channel: 0xFFFF8000 becomes 31, 32 and 0 in
        // R5G6B5, which packs to 0xFC00. Formats not named in the switch store the colour as it
        // came.
        uint32_t r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF, a = color >> 24;
        uint32_t value = color;
        switch (m_target->image->format->format) {
        case D3DFMT_R5G6B5: value = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: value = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: value = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4; break;
        default: break;
        }
        // The unused top byte is set to full, so reading it as alpha gives opaque.
        if (m_target->image->format->format == D3DFMT_X8R8G8B8)
            value |= 0xFF000000u;
        fill(*m_target->image, value);
    }
    if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
        // Clears of depth alone keep the stencil and the other way round.
        Image &d = *m_depth->image;
        const bool d24 = d.format->bytes == 4, depthToo = flags & D3DCLEAR_ZBUFFER,
                   stencilToo = flags & D3DCLEAR_STENCIL;
        // Scales 0..1 to the full integer range, rounding to nearest: 0.5 becomes 32768 in 16
        // bits. Double is needed because a float cannot hold 0xFFFFFF plus a half. In the 4-byte
        // formats depth takes the upper 24 bits and stencil the low 8.
        const uint32_t depth = d24 ? uint32_t(double(z) * 0xFFFFFF + 0.5) : uint32_t(double(z) * 0xFFFF + 0.5);
        if (!d24) {
            if (depthToo)
                fill(d, depth);
        } else if (depthToo && stencilToo) {
            // Both parts at once need no reading back: depth 1 with stencil 5 fills the texels
            // with 0xFFFFFF05.
            fill(d, depth << 8 | (stencil & 0xFF));
        } else {
            // One part of each texel: the rest kept, a word at a time.
            const uint32_t keep = depthToo ? 0xFFu : ~0xFFu, set = depthToo ? depth << 8 : stencil & 0xFF;
            rows(d, [&](uint8_t *row, size_t width) {
                for (size_t x = 0; x < width; ++x) {
                    uint32_t v;
                    memcpy(&v, row + 4 * x, 4);
                    v = (v & keep) | set;
                    memcpy(row + 4 * x, &v, 4);
                }
            });
        }
    }
    return D3D_OK;
}

// Changes target, depth surface or both; a keep flag means the current one stays and the matching
// argument is ignored. Nothing is bound until all checks have passed, so a refused call leaves the
// old pair in place.
HRESULT CPlatD3dCore::SetRenderTarget(CSurface *target, CSurface *depth, bool keepTarget, bool keepDepth) {
    // What stays bound is checked no further: it may be an implicit surface
    // the program holds no reference to.
    if (!keepTarget && (!target || !target->UsableBy(this)))
        return Refuse("SetRenderTarget: released, foreign or missing surface");
    if (!keepDepth && depth && !depth->UsableBy(this))
        return Refuse("SetRenderTarget: released or foreign depth surface");
    if (keepTarget)
        target = m_target;
    if (keepDepth)
        depth = m_depth;
    if (!target)
        return Refuse("SetRenderTarget: no render target");
    if (!(target->usage & D3DUSAGE_RENDERTARGET))
        return Refuse("SetRenderTarget: the surface is not a render target");
    // No depth surface at all is allowed. One that is given may be larger than the target but not
    // smaller in either direction, as every target pixel needs a depth texel.
    if (depth) {
        if (!(depth->usage & D3DUSAGE_DEPTHSTENCIL))
            return Refuse("SetRenderTarget: the depth surface is not a depth surface");
        const LevelLayout &t = target->image->layout, &d = depth->image->layout;
        if (d.width < t.width || d.height < t.height)
            return Refuse("SetRenderTarget: depth surface %ux%u smaller than the %ux%u target", d.width, d.height,
                          t.width, t.height);
    }
    BindTarget(target);
    Bind(m_depth, depth);
    // Every successful call resets the viewport to the whole target, even when the target was
    // kept, so a program sets its own viewport afterwards.
    m_viewport = {0, 0, target->image->layout.width, target->image->layout.height, 0.0f, 1.0f};
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// State.
// ---------------------------------------------------------------------------

HRESULT CPlatD3dCore::GetRenderState(uint32_t state, DWORD *value) {
    // The test for a known state comes first because it also guards the array index below.
    if (!KnownRenderState(state) || !value)
        return Refuse("GetRenderState: unknown state %u", state);
    *value = m_renderStates[state];
    return D3D_OK;
}


HRESULT CPlatD3dCore::GetStageState(DWORD stage, uint32_t state, DWORD *value) {
    // States 0 and 12 lie inside the array but are not stage states, so they are refused by
    // number.
    if (stage >= kStages || state == 0 || state >= kStageStates || state == 12 || !value)
        return Refuse("GetTextureStageState: stage %u state %u unknown", stage, state);
    *value = m_stageStates[stage][state];
    return D3D_OK;
}


HRESULT CPlatD3dCore::GetSamplerState(DWORD sampler, uint32_t state, DWORD *value) {
    if (sampler >= kStages || state == 0 || state >= kSamplerStates || !value)
        return Refuse("sampler %u state %u unknown", sampler, state);
    *value = m_samplerStates[sampler][state];
    return D3D_OK;
}

// Accepts view, projection, the eight texture matrices and the 256 world matrices, where world
// matrix i has the number 256 + i. The map behind SetTransform can thus hold at most 266 entries.
static bool ValidTransform(uint32_t state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= 256 && state < 512);
}

HRESULT CPlatD3dCore::SetTransform(uint32_t state, const D3DMATRIX *matrix) {
    if (!ValidTransform(state) || !matrix)
        return Refuse("SetTransform: state %u unknown or no matrix", state);
    m_transforms[state] = *matrix;
    return D3D_OK;
}

// A matrix that was never set reads as identity. It is looked up with find so that asking does not
// add an entry.
HRESULT CPlatD3dCore::GetTransform(uint32_t state, D3DMATRIX *matrix) {
    if (!ValidTransform(state) || !matrix)
        return Refuse("GetTransform: state %u unknown or no matrix", state);
    auto it = m_transforms.find(state);
    if (it != m_transforms.end()) {
        *matrix = it->second;
    } else {
        *matrix = D3DMATRIX{};
        for (int i = 0; i < 4; ++i)
            matrix->m[i][i] = 1.0f;
    }
    return D3D_OK;
}

// The viewport must lie wholly inside the current target, so a target has to be bound first. On a
// 640 wide target, X 100 with width 540 just fits. The 64-bit sums keep a huge X from wrapping
// round to a small value.
HRESULT CPlatD3dCore::SetViewport(const D3DVIEWPORT8 *v) {
    if (!v || !m_target)
        return Refuse("SetViewport: no viewport or no render target");
    const LevelLayout &t = m_target->image->layout;
    if (uint64_t(v->X) + v->Width > t.width || uint64_t(v->Y) + v->Height > t.height || v->Width == 0 ||
        v->Height == 0)
        return Refuse("SetViewport: %u,%u %ux%u outside the %ux%u target", v->X, v->Y, v->Width, v->Height, t.width,
                      t.height);
    // The negated form refuses NaN as well. MinZ above MaxZ is accepted, since each is checked
    // only against 0..1.
    if (!(v->MinZ >= 0.0f && v->MinZ <= 1.0f && v->MaxZ >= 0.0f && v->MaxZ <= 1.0f))
        return Refuse("SetViewport: depth range outside 0..1");
    m_viewport = *v;
    return D3D_OK;
}

HRESULT CPlatD3dCore::GetViewport(D3DVIEWPORT8 *v) {
    if (!v)
        return Refuse("GetViewport: no output");
    *v = m_viewport;
    return D3D_OK;
}

HRESULT CPlatD3dCore::SetMaterial(const D3DMATERIAL8 *m) {
    if (!m)
        return Refuse("SetMaterial: no material");
    m_material = *m;
    return D3D_OK;
}

HRESULT CPlatD3dCore::GetMaterial(D3DMATERIAL8 *m) {
    if (!m)
        return Refuse("GetMaterial: no output");
    *m = m_material;
    return D3D_OK;
}

// What is checked depends on the type: point lights need no direction, and directional lights need
// neither range nor attenuation, so those fields may hold anything.
HRESULT CPlatD3dCore::SetLight(DWORD index, const D3DLIGHT8 *l) {
    if (!l)
        return Refuse("SetLight: no light");
    if (l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL)
        return Refuse("SetLight: light type %u unknown", l->Type);
    if (l->Type != D3DLIGHT_POINT &&
        l->Direction.x == 0.0f && l->Direction.y == 0.0f && l->Direction.z == 0.0f)
        return Refuse("SetLight: light %u has no direction", index);
    if (l->Type != D3DLIGHT_DIRECTIONAL && !(l->Range >= 0.0f && l->Range <= 1.8446742e19f))
        return Refuse("SetLight: light %u range outside 0..sqrt(FLT_MAX)", index);
    // Brightness is divided by the sum of the three terms weighted by distance, so all zero would
    // mean a division by zero.
    if (l->Type != D3DLIGHT_DIRECTIONAL &&
        (l->Attenuation0 < 0 || l->Attenuation1 < 0 || l->Attenuation2 < 0 ||
         (l->Attenuation0 == 0 && l->Attenuation1 == 0 && l->Attenuation2 == 0)))
        return Refuse("SetLight: light %u attenuation not valid", index);
    // The index may be any number, as the map makes the slot when it is first named. The enabled
    // flag is not touched, so a light can be changed while it is on.
    Light &slot = m_lights[index];
    slot.set = true;
    slot.light = *l;
    return D3D_OK;
}

HRESULT CPlatD3dCore::GetLight(DWORD index, D3DLIGHT8 *l) {
    auto it = m_lights.find(index);
    if (!l || it == m_lights.end() || !it->second.set)
        return Refuse("GetLight: light %u was never set", index);
    *l = it->second.light;
    return D3D_OK;
}

// Naming a light that was never set creates it, even when the call turns it off. From then on
// GetLight answers with the default light.
HRESULT CPlatD3dCore::LightEnable(DWORD index, BOOL enable) {
    Light &slot = m_lights[index];
    if (!slot.set) {
        // A light enabled before it was set is the default white light
        // shining along +z.
        slot.set = true;
        slot.light = D3DLIGHT8{};
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1, 1, 1, 0};
        slot.light.Direction = {0, 0, 1};
    }
    slot.enabled = enable != 0;
    return D3D_OK;
}

HRESULT CPlatD3dCore::GetLightEnable(DWORD index, BOOL *enable) {
    auto it = m_lights.find(index);
    if (!enable || it == m_lights.end())
        return Refuse("GetLightEnable: light %u was never set", index);
    *enable = it->second.enabled ? 1 : 0;
    return D3D_OK;
}

HRESULT CPlatD3dCore::SetClipPlane(DWORD index, const float *plane) {
    // The limit is the profile's number or 6, the size of the array, whichever is smaller. A plane
    // is four floats, hence the 16 bytes copied below.
    if (!plane || index >= m_adapter.profile.maxUserClipPlanes || index >= 6)
        return Refuse("SetClipPlane: plane %u beyond %u", index, m_adapter.profile.maxUserClipPlanes);
    memcpy(m_clipPlanes[index], plane, 16);
    return D3D_OK;
}

HRESULT CPlatD3dCore::GetClipPlane(DWORD index, float *plane) {
    if (!plane || index >= m_adapter.profile.maxUserClipPlanes || index >= 6)
        return Refuse("GetClipPlane: plane %u beyond %u", index, m_adapter.profile.maxUserClipPlanes);
    memcpy(plane, m_clipPlanes[index], 16);
    return D3D_OK;
}

// Only picks the message for a SetTexture that has already been turned down: it fails for any
// argument, and blames the texture when the stage is in range.
HRESULT CPlatD3dCore::RefuseTexture(DWORD stage) {
    if (stage >= kStages)
        return Refuse("SetTexture: stage %u beyond 7", stage);
    return Refuse("SetTexture: released or foreign texture");
}

// A null buffer unbinds the stream and zeroes its offset. The stride is only checked for being
// non-zero here; whether it covers a vertex depends on the declaration, which may still change, so
// CheckStreams tests that at each draw.
HRESULT CPlatD3dCore::SetStreamSource(UINT stream, CBufferData *buffer, UINT stride, UINT offset) {
    if (stream >= 16)
        return Refuse("SetStreamSource: stream %u beyond 15", stream);
    if (buffer && offset >= buffer->length)
        return Refuse("SetStreamSource: offset %u beyond the %u bytes of the buffer", offset, buffer->length);
    if (buffer && (!buffer->Usable(this) || buffer->m_kind != Kind::VertexBuffer))
        return Refuse("SetStreamSource: released or foreign vertex buffer");
    if (buffer && stride == 0)
        return Refuse("SetStreamSource: stride 0");
    Bind(m_streams[stream], buffer);
    m_strides[stream] = stride;
    m_streamOffsets[stream] = buffer ? offset : 0;
    return D3D_OK;
}

// The buffer comes back without an added reference, and is null when the stream is unbound.
HRESULT CPlatD3dCore::GetStreamSource(UINT stream, CBufferData **out, UINT *stride) {
    if (stream >= 16 || !out || !stride)
        return Refuse("GetStreamSource: stream %u beyond 15 or no output", stream);
    *out = m_streams[stream];
    *stride = m_strides[stream];
    return D3D_OK;
}

// The base vertex is kept signed and in 64 bits so that DrawIndexed can add the smallest index
// without wrapping and can see when the sum is negative.
HRESULT CPlatD3dCore::SetIndices(CBufferData *buffer, int64_t baseVertexIndex) {
    if (buffer && (!buffer->Usable(this) || buffer->m_kind != Kind::IndexBuffer))
        return Refuse("SetIndices: released or foreign index buffer");
    Bind(m_indices, buffer);
    m_baseVertex = baseVertexIndex;
    return D3D_OK;
}

HRESULT CPlatD3dCore::ValidateDevice(DWORD *passes) {
    if (!passes)
        return Refuse("ValidateDevice: no output");
    // Stages count up to the first disabled one; whatever is set beyond it plays no part in the
    // operation checks.
    uint32_t enabled = 0;
    while (enabled < kStages && m_stageStates[enabled][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        ++enabled;
    for (uint32_t s = 0; s < enabled; ++s) {
        DWORD op = m_stageStates[s][D3DTSS_COLOROP], aop = m_stageStates[s][D3DTSS_ALPHAOP];
        if (op < 1 || op > D3DTOP_LERP)
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (aop < 1 || aop > D3DTOP_LERP)
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
        if (m_textures[s] && m_textures[s]->AnyLocked())
            return Refuse("ValidateDevice: the texture of stage %u is locked", s);
    }
    // Counts every bound texture, including those on stages past the enabled ones, so leftover
    // textures can push the total over the limit.
    uint32_t textures = 0;
    for (uint32_t s = 0; s < kStages; ++s)
        textures += m_textures[s] ? 1 : 0;
    const PlatD3dProfile &p = m_adapter.profile;
    // The number of passes is written only on success and is always 1: a set-up that does not fit
    // in one pass is refused, not split.
    if (enabled > std::min(p.maxBlendStages, p.validStages) || textures > p.maxSimultaneousTextures)
        return D3DERR_TOOMANYOPERATIONS;
    *passes = 1;
    return D3D_OK;
}

// A null ramp is ignored. The new one shows from the next Present on, which passes m_gamma along
// with the frame.
void CPlatD3dCore::SetGammaRamp(const D3DGAMMARAMP *ramp) {
    if (ramp)
        m_gamma = *ramp;
}

void CPlatD3dCore::GetGammaRamp(D3DGAMMARAMP *ramp) {
    if (ramp)
        *ramp = m_gamma;
}

// ---------------------------------------------------------------------------
// Shaders.
// ---------------------------------------------------------------------------
HRESULT CPlatD3dCore::CreateVertexShader(const DWORD *declaration, size_t declarationCount, const DWORD *function,
                                         size_t functionCount, DWORD *handle, DWORD usage) {
    const PlatD3dProfile &p = m_adapter.profile;
    if (!declaration || !handle)
        return Refuse("CreateVertexShader: no declaration or no handle output");
    if (usage & ~D3DUSAGE_SOFTWAREPROCESSING)
        return Refuse("CreateVertexShader: usage 0x%x not valid", usage);
    // Software processing can come from the device or from this one shader's usage. It lifts the
    // adapter's limits: byte vectors are allowed and 96 constants are available whatever the
    // profile says.
    bool software = (m_behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0 ||
                    (usage & D3DUSAGE_SOFTWAREPROCESSING) != 0;
    bool ubyte4 = software || !(p.vertexProcessingCaps & D3DVTXPCAPS_NO_VSDT_UBYTE4);
    uint32_t constants = software ? 96 : p.maxVertexShaderConst;
    Shader shader;
    std::string why;
    if (!ParseDeclaration(declaration, declarationCount, ubyte4, constants, &shader.declaration, &why))
        return Refuse("CreateVertexShader: declaration: %s", why.c_str());
    // Without a function this is only a declaration for the fixed pipeline: it still gets a slot
    // and a handle, with an empty token list.
    if (function) {
        if (!software && p.vertexShaderVersion < D3DVS_VERSION(1, 0))
            return Refuse("CreateVertexShader: the adapter runs no vertex shaders");
        if (!ValidateVertexShader(function, functionCount, constants, &shader.info, &why))
            return Refuse("CreateVertexShader: %s", why.c_str());
        // Copies the tokens, so the program may free its array. The length is what validation
        // found, not the count that was passed in.
        shader.tokens.assign(function, function + shader.info.tokens);
    }
    shader.live = true;
    // Slot 0 gives handle 3 and slot 1 gives handle 5. Adding 1 to the index means handle 1 is
    // never issued, and SetVertexShader refuses it.
    const size_t index = PlaceShader(m_vertexShaders, std::move(shader));
    // Bit 0 set tells a created shader from a vertex format code.
    *handle = DWORD(index + 1) << 1 | 1;
    return D3D_OK;
}

// One number carries three meanings: odd is a created shader, even and non-zero a vertex format
// code, and 0 selects nothing. The current selection changes only after the handle has been
// accepted.
HRESULT CPlatD3dCore::SetVertexShader(DWORD handle) {
    if (handle & 1) {
        size_t index = (handle >> 1) - 1;
        if ((handle >> 1) == 0 || index >= m_vertexShaders.size() || !m_vertexShaders[index].live)
            return Refuse("SetVertexShader: handle 0x%x is not a live shader", handle);
        // Constants embedded in the declaration are loaded on each selection and overwrite what
        // the program had put in those registers.
        for (const auto &[reg, value] : m_vertexShaders[index].declaration.constants)
            memcpy(m_vertexConstants[reg], value.data(), 16);
    } else if (handle != 0) {
        Declaration d;
        std::string why;
        if (!FvfDeclaration(handle, &d, &why))
            return Refuse("SetVertexShader: vertex format 0x%x: %s", handle, why.c_str());
        // Parsed into a local first, so a refused code leaves the previous format in force.
        m_fvfDeclaration = std::move(d);
    }
    m_vertexShader = handle;
    return D3D_OK;
}

// Makes a shader from a function alone, for callers that supply the vertex layout separately. The
// shader arrives by value with whatever the caller put in it, and SetVertexInput replaces its
// declaration later. Handles are built as in CreateVertexShader, so both kinds share one table.
HRESULT CPlatD3dCore::CreateVertexProgram(const DWORD *function, size_t count, Shader shader, DWORD *handle) {
    const PlatD3dProfile &p = m_adapter.profile;
    bool software = (m_behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    if (!software && p.vertexShaderVersion < D3DVS_VERSION(1, 0))
        return Refuse("CreateVertexShader: the adapter runs no vertex shaders");
    std::string why;
    if (!ValidateVertexShader(function, count, software ? 96 : p.maxVertexShaderConst, &shader.info, &why))
        return Refuse("CreateVertexShader: %s", why.c_str());
    shader.tokens.assign(function, function + shader.info.tokens);
    shader.live = true;
    const size_t index = PlaceShader(m_vertexShaders, std::move(shader));
    *handle = DWORD(index + 1) << 1 | 1;
    return D3D_OK;
}

// Joins a vertex layout with a program. An odd program must be a live handle, because the index is
// used without a check. The layout is stored in the shader itself, so this has to be called again
// whenever either of the two changes.
void CPlatD3dCore::SetVertexInput(Declaration input, DWORD program) {
    if (program & 1) {
        m_vertexShaders[(program >> 1) - 1].declaration = std::move(input);
        m_vertexShader = program;
        return;
    }
    // Any even non-zero value selects the fixed function over m_fvfDeclaration.
    m_vertexShader = input.elements.empty() ? 0 : (input.pretransformed ? D3DFVF_XYZRHW : D3DFVF_XYZ);
    // Moved last, because the line above still reads the elements.
    m_fvfDeclaration = std::move(input);
}

// Empties the slot without erasing it, since erasing would shift the later shaders and change what
// their handles mean. Deleting the selected shader deselects it, so CurrentDeclaration cannot be
// left with a handle to an empty slot.
HRESULT CPlatD3dCore::DeleteVertexShader(DWORD handle) {
    // Handles 0 and 1 wrap round to a huge index here; the test below refuses both before the
    // index is used.
    size_t index = (handle >> 1) - 1;
    if (!(handle & 1) || (handle >> 1) == 0 || index >= m_vertexShaders.size() || !m_vertexShaders[index].live)
        return Refuse("DeleteVertexShader: handle 0x%x is not a live shader", handle);
    m_vertexShaders[index] = Shader{};
    if (m_vertexShader == handle)
        m_vertexShader = 0;
    return D3D_OK;
}

// Registers are four floats each, so count is in units of 16 bytes, not in floats.
HRESULT CPlatD3dCore::SetVertexConstants(DWORD reg, const void *data, DWORD count) {
    return CopyConstants("SetVertexShaderConstant", m_vertexConstants, reg, data, nullptr, count);
}

HRESULT CPlatD3dCore::GetVertexConstants(DWORD reg, void *data, DWORD count) {
    return CopyConstants("GetVertexShaderConstant", m_vertexConstants, reg, nullptr, data, count);
}

HRESULT CPlatD3dCore::CreatePixelShader(const DWORD *function, size_t count, DWORD *handle) {
    if (!function || !handle)
        return Refuse("CreatePixelShader: no function or no handle output");
    if (m_adapter.profile.pixelShaderVersion < D3DPS_VERSION(1, 0))
        return Refuse("CreatePixelShader: the adapter runs no pixel shaders");
    Shader shader;
    std::string why;
    if (!ValidatePixelShader(function, count, &shader.info, &why))
        return Refuse("CreatePixelShader: %s", why.c_str());
    // Keeps its own copy of the tokens, cut to the length found by validation.
    shader.tokens.assign(function, function + shader.info.tokens);
    shader.pixel = true;
    shader.live = true;
    // Pixel handles are simply the index plus 1, with 0 left to mean none. They have their own
    // table, so a pixel handle and a vertex handle may be the same number.
    const size_t index = PlaceShader(m_pixelShaders, std::move(shader));
    *handle = DWORD(index + 1);
    return D3D_OK;
}

HRESULT CPlatD3dCore::SetPixelShader(DWORD handle) {
    // Zero is tested first because handle - 1 would otherwise wrap round; it selects no shader and
    // always succeeds.
    if (handle != 0 && (handle > m_pixelShaders.size() || !m_pixelShaders[handle - 1].live))
        return Refuse("SetPixelShader: handle %u is not a live shader", handle);
    m_pixelShader = handle;
    return D3D_OK;
}

HRESULT CPlatD3dCore::DeletePixelShader(DWORD handle) {
    if (handle == 0 || handle > m_pixelShaders.size() || !m_pixelShaders[handle - 1].live)
        return Refuse("DeletePixelShader: handle %u is not a live shader", handle);
    // The slot stays in place, empty, so other handles keep their meaning, and a selected shader
    // is deselected with it.
    m_pixelShaders[handle - 1] = Shader{};
    if (m_pixelShader == handle)
        m_pixelShader = 0;
    return D3D_OK;
}

HRESULT CPlatD3dCore::SetPixelConstants(DWORD reg, const void *data, DWORD count) {
    return CopyConstants("SetPixelShaderConstant", m_pixelConstants, reg, data, nullptr, count);
}

HRESULT CPlatD3dCore::GetPixelConstants(DWORD reg, void *data, DWORD count) {
    return CopyConstants("GetPixelShaderConstant", m_pixelConstants, reg, nullptr, data, count);
}

// ---------------------------------------------------------------------------
// Draws.
// ---------------------------------------------------------------------------
const Declaration *CPlatD3dCore::CurrentDeclaration(std::string *why) {
    // An odd handle is used without a check for liveness, because DeleteVertexShader deselects
    // what it deletes. The pointer returned leads into the table or to m_fvfDeclaration, so it is
    // good only until a shader is created or another format is set.
    if (m_vertexShader == 0) {
        *why = "no vertex shader or format is set";
        return nullptr;
    }
    if (m_vertexShader & 1)
        return &m_vertexShaders[(m_vertexShader >> 1) - 1].declaration;
    return &m_fvfDeclaration;
}

HRESULT CPlatD3dCore::CheckDrawCommon(const char *call) {
    if (!m_inScene)
        return Refuse("%s: outside a scene", call);
    // Looks at all stages, including disabled ones: a locked texture left on any of them blocks
    // the draw.
    for (uint32_t s = 0; s < kStages; ++s)
        if (m_textures[s] && (m_textures[s]->AnyLocked() || m_textures[s]->m_dead))
            return Refuse("%s: the texture of stage %u is locked", call, s);
    return D3D_OK;
}

// Checks that every vertex from firstVertex on, vertexCount of them, lies inside the bound
// buffers. The first vertex is signed because a negative base index can put it before the buffer.
HRESULT CPlatD3dCore::CheckStreams(const char *call, int64_t firstVertex, uint64_t vertexCount) {
    if (firstVertex < 0)
        return Refuse("%s: the base vertex index puts vertex %lld before the buffer", call,
                      static_cast<long long>(firstVertex));
    std::string why;
    const Declaration *d = CurrentDeclaration(&why);
    if (!d)
        return Refuse("%s: %s", call, why.c_str());
    for (uint32_t s = 0; s < 16; ++s) {
        // Streams the declaration does not read are skipped and may be unset, locked or too short.
        if (!(d->streams & (1u << s)))
            continue;
        CBufferData *b = m_streams[s];
        if (!b)
            return Refuse("%s: stream %u is not set", call, s);
        if (b->locked)
            return Refuse("%s: the vertex buffer of stream %u is locked", call, s);
        if (m_strides[s] < d->stride[s])
            return Refuse("%s: stride %u of stream %u below the vertex size %u", call, m_strides[s], s, d->stride[s]);
        // The last vertex needs only its own size, not a full stride. First 10, count 3, stride 32
        // and size 24 end at 12 * 32 + 24 = 408 bytes, plus the offset. A count of 0 would wrap
        // here, so the next line tests for it before trusting the result.
        uint64_t end = m_streamOffsets[s] + (uint64_t(firstVertex) + vertexCount - 1) * m_strides[s] + d->stride[s];
        if (vertexCount == 0 || end > b->length)
            return Refuse("%s: vertices %llu..%llu beyond the %u bytes of stream %u", call,
                          static_cast<unsigned long long>(firstVertex),
                          static_cast<unsigned long long>(firstVertex + vertexCount),
                          b->length, s);
    }
    return D3D_OK;
}

// Hands over raw pointers with the stream offset already added, so vertex numbers count from
// there. The input owns none of this memory; it is the buffers' own.
void CPlatD3dCore::StreamsInto(DrawInput *input) const {
    for (uint32_t s = 0; s < 16; ++s)
        if (m_streams[s]) {
            input->streams[s] = m_streams[s]->Data() + m_streamOffsets[s];
            input->strides[s] = m_strides[s];
        }
}

// All checks run even on a lost device, so a wrong call fails the same way in every state; only
// the drawing itself is skipped and the call then succeeds.
HRESULT CPlatD3dCore::Draw(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    HRESULT hr = CheckDrawCommon("DrawPrimitive");
    if (FAILED(hr))
        return hr;
    uint64_t n = VertexCount(type, primitiveCount);
    if (n == 0 || primitiveCount == 0)
        return Refuse("DrawPrimitive: type %u with %u primitives", type, primitiveCount);
    hr = CheckStreams("DrawPrimitive", startVertex, n);
    if (FAILED(hr))
        return hr;
    if (!m_lost) {
        DrawInput input;
        input.type = type;
        input.primitives = primitiveCount;
        StreamsInto(&input);
        input.first = startVertex;
        Execute(input);
    }
    // Marks all bound buffers, including streams the declaration does not read, and does so on a
    // lost device too.
    for (CBufferData *b : m_streams)
        if (b)
            b->drawnSinceLock = true;
    return D3D_OK;
}

// Checks two ranges: the indices must lie inside the index buffer, and the vertices the caller
// named must lie inside the streams. Then each index is held to the named range, which ties the
// two together.
HRESULT CPlatD3dCore::DrawIndexed(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                  UINT primitiveCount) {
    const char *call = "DrawIndexedPrimitive";
    HRESULT hr = CheckDrawCommon(call);
    if (FAILED(hr))
        return hr;
    uint64_t n = VertexCount(type, primitiveCount);
    if (n == 0 || primitiveCount == 0 || vertexCount == 0)
        return Refuse("%s: type %u with %u primitives over %u vertices", call, type, primitiveCount, vertexCount);
    if (!m_indices)
        return Refuse("%s: no index buffer is set", call);
    if (m_indices->locked)
        return Refuse("%s: the index buffer is locked", call);
    uint32_t size = m_indices->format == D3DFMT_INDEX32 ? 4 : 2;
    // Starting at index 6, two listed triangles of 16-bit indices need (6 + 6) * 2 = 24 bytes.
    // Unlike vertices, indices have no offset or stride of their own.
    if ((uint64_t(startIndex) + n) * size > m_indices->length)
        return Refuse("%s: indices %u+%llu beyond the %u bytes of the index buffer", call, startIndex,
                      static_cast<unsigned long long>(n), m_indices->length);
    // Base -4 with a smallest index of 4 starts at vertex 0 and is accepted; base -5 would start
    // at -1 and is refused inside.
    hr = CheckStreams(call, m_baseVertex + minIndex, vertexCount);
    if (FAILED(hr))
        return hr;
    // Every index must stay within the range the caller named, so nothing
    // outside the bound buffers is ever read.
    const uint8_t *data = m_indices->Data() + size_t(startIndex) * size;
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t index;
        if (size == 2) {
            uint16_t v;
            memcpy(&v, data + i * 2, 2);
            index = v;
        } else {
            memcpy(&index, data + i * 4, 4);
        }
        // Compares the index as stored, before the base vertex is added: with minIndex 4 and
        // vertexCount 8, 4..11 pass. The sum is taken in 64 bits so that a range near the top does
        // not wrap.
        if (index < minIndex || uint64_t(index) >= uint64_t(minIndex) + vertexCount)
            return Refuse("%s: index %u at %llu outside %u..%u", call, index,
                          static_cast<unsigned long long>(startIndex + i), minIndex, minIndex + vertexCount - 1);
    }
    if (!m_lost) {
        DrawInput input;
        input.type = type;
        input.primitives = primitiveCount;
        StreamsInto(&input);
        // The indices are passed unchanged and the base vertex separately, so Execute has to add
        // it.
        input.indices = m_indices->Data() + size_t(startIndex) * size;
        input.indexSize = size;
        input.baseVertex = m_baseVertex;
        input.minIndex = minIndex;
        input.vertexCount = vertexCount;
        Execute(input);
    }
    for (CBufferData *b : m_streams)
        if (b)
            b->drawnSinceLock = true;
    m_indices->drawnSinceLock = true;
    return D3D_OK;
}

// Draws from the program's own memory in place of bound buffers. That memory comes without a
// length, so the caller answers for its holding every vertex up to minIndex + vertexCount - 1;
// only the indices can be checked against that range.
HRESULT CPlatD3dCore::DrawUser(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                               const void *indices, D3DFORMAT indexFormat, const void *vertices, UINT stride) {
    const char *call = indices ? "DrawIndexedPrimitiveUP" : "DrawPrimitiveUP";
    HRESULT hr = CheckDrawCommon(call);
    if (FAILED(hr))
        return hr;
    uint64_t n = VertexCount(type, primitiveCount);
    if (n == 0 || primitiveCount == 0 || !vertices)
        return Refuse("%s: type %u with %u primitives, vertices %p", call, type, primitiveCount, vertices);
    std::string why;
    const Declaration *d = CurrentDeclaration(&why);
    if (!d)
        return Refuse("%s: %s", call, why.c_str());
    // The field is a bit mask, and 1 means stream 0 and no other. There is just one pointer to
    // read from, so a declaration using more streams, or none, is refused.
    if (d->streams != 1)
        return Refuse("%s: the declaration reads streams other than 0", call);
    if (stride < d->stride[0])
        return Refuse("%s: stride %u below the vertex size %u", call, stride, d->stride[0]);
    if (indices) {
        if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)
            return Refuse("%s: index format %u", call, indexFormat);
        if (vertexCount == 0)
            return Refuse("%s: no vertices", call);
        for (uint64_t i = 0; i < n; ++i) {
            uint32_t index = indexFormat == D3DFMT_INDEX16 ? static_cast<const uint16_t *>(indices)[i]
                                                          : static_cast<const uint32_t *>(indices)[i];
            if (index < minIndex || uint64_t(index) >= uint64_t(minIndex) + vertexCount)
                return Refuse("%s: index %u outside %u..%u", call, index, minIndex, minIndex + vertexCount - 1);
        }
    }
    // The pointers in the input lead to the program's memory, which on this interface need only
    // stay valid until the call returns.
    if (!m_lost) {
        DrawInput input;
        input.type = type;
        input.primitives = primitiveCount;
        input.streams[0] = static_cast<const uint8_t *>(vertices);
        input.strides[0] = stride;
        if (indices) {
            input.indices = static_cast<const uint8_t *>(indices);
            input.indexSize = indexFormat == D3DFMT_INDEX16 ? 2 : 4;
            input.minIndex = minIndex;
            input.vertexCount = vertexCount;
        }
        Execute(input);
    }
    // As on the platform, user-pointer draws leave stream 0 and the indices
    // unset.
    Bind(m_streams[0], static_cast<CBufferData *>(nullptr));
    // Cleared with the buffer so that no old stride or offset is left behind. This happens on a
    // lost device too, so the bindings come out the same either way.
    m_strides[0] = 0;
    m_streamOffsets[0] = 0;
    if (indices)
        Bind(m_indices, static_cast<CBufferData *>(nullptr));
    return D3D_OK;
}
