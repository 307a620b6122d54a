// What the Direct3D 8 and 9 faces of the software device answer alike,
// written once over the face: a face names its interfaces and how a texture
// crosses it, and each face's device and adapter object derive from the
// templates here, adding only the calls where the two versions differ.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Platform/D3d/PlatD3dCore.h"

// A device call: refused on any thread but the device's, recorded while the
// recorder runs and subject to the injection rules; expr is the answer.
#define VD_D3D_CALL(name, throwable, expr, ...)                                                       \
    do {                                                                                              \
        if (!m_core.OwnThread())                                                                      \
            return IPlatD3d::RefuseWrongThread(name);                                                 \
        if (!IPlatD3d::g_hooked)                                                                      \
            return (expr);                                                                            \
        return IPlatD3d::Hooked(name, {__VA_ARGS__}, throwable, [&]() -> HRESULT { return (expr); }); \
    } while (0)

namespace IPlatD3d {

// Lets one set of templates serve two interface versions. Face8 and Face9 supply the interface
// types, and the concrete class passes itself as Self, so shared code reaches its overrides by
// static_cast instead of virtual calls. An adapter object answers capability questions from its
// stored profiles; a device checks the calling thread, passes the call through the recorder when
// that is on, and forwards it to m_core. CCounted holds the reference count under both, and its
// last release starts the teardown, which for a device must run in a fixed order.
struct Face8 {
    using Direct3D = IDirect3D8;
    using Device = IDirect3DDevice8;
    using Surface = IDirect3DSurface8;
    using BaseTexture = IDirect3DBaseTexture8;
    using Texture = IDirect3DTexture8;
    using VertexBuffer = IDirect3DVertexBuffer8;
    static const IID &Direct3DIid() { return IID_IDirect3D8; }
    static const IID &DeviceIid() { return IID_IDirect3DDevice8; }
    static BaseTexture *TextureOut(CTextureData *texture) { return TextureFace(texture); }
};

// The member names must stay equal to Face8's, since the templates look them up by name in
// whichever face they are given. TextureOut differs because each face has its own conversion from
// the core's texture to an interface pointer.
struct Face9 {
    using Direct3D = IDirect3D9;
    using Device = IDirect3DDevice9;
    using Surface = IDirect3DSurface9;
    using BaseTexture = IDirect3DBaseTexture9;
    using Texture = IDirect3DTexture9;
    using VertexBuffer = IDirect3DVertexBuffer9;
    static const IID &Direct3DIid() { return IID_IDirect3D9; }
    static const IID &DeviceIid() { return IID_IDirect3DDevice9; }
    static BaseTexture *TextureOut(CTextureData *texture) { return TextureFace9(texture); }
};

// A counted object of a face: QueryInterface answers Self::Iid(); at the
// last release Self::LastRelease runs (by default it deletes Self).
template <class Iface, class Self>
class CCounted : public Iface {
  public:
    // Starts at 1, so the creator already owns a reference and CreateDirect3D can return a new
    // object without AddRef. It is a plain integer, not an atomic one.
    uint32_t m_refs = 1;

    // Only Self::Iid() is passed on, so a class deriving from this one must have a static Iid.
    HRESULT QueryInterface(const IID &iid, void **out) override {
        return QueryOwn(static_cast<Iface *>(this), Self::Iid(), iid, out);
    }
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        // While LastRelease runs the count is already 0. A Release that arrives during the
        // teardown stops here, where a decrement would wrap to 0xFFFFFFFF and be answered as a
        // live count.
        if (m_refs == 0)
            return 0;
        if (--m_refs > 0)
            return m_refs;
        // The cast makes the compiler pick the most derived LastRelease, which is how CDeviceFace
        // replaces the plain delete below without a virtual function. Once it returns the object
        // may be gone, so the answer is a constant and not m_refs.
        static_cast<Self *>(this)->LastRelease();
        return 0;
    }
    void LastRelease() { delete static_cast<Self *>(this); }
};

// The adapter object: the profile's adapters (the first from the profile
// and the mode source; a face may add more) and the answers both faces
// give alike. Self is the face's own.
template <class Face, class Self>
class CDirect3DFace : public CCounted<typename Face::Direct3D, Self> {
  public:
    // Takes the profile, modes and desktop mode once, when the object is made. The entry pushed
    // here is adapter 0, and a face that adds more gets the indices from 1 up.
    CDirect3DFace() {
        CPlatD3dModeSource *source = PlatD3dGetModeSource();
        CPlatD3dCore::Adapter first;
        first.profile = PlatD3dGetProfile();
        first.modes = source->Modes();
        first.desktop = source->Desktop();
        m_adapters.push_back(std::move(first));
    }

    // The index is the adapter number callers pass. Profile hands out pointers into this vector,
    // so adapters should be added before such a pointer is kept: growth can move the elements.
    std::vector<CPlatD3dCore::Adapter> m_adapters;

    static const IID &Iid() { return Face::Direct3DIid(); }

    // Null for an index past the end. With one adapter, 0 gives its profile and 1 gives null. Code
    // that has already passed CheckAdapter dereferences the result without a test.
    const PlatD3dProfile *Profile(UINT adapter) const {
        return adapter < m_adapters.size() ? &m_adapters[adapter].profile : nullptr;
    }
    UINT GetAdapterCount() override {
        // The count cannot fail, so begin and end are recorded together as a success and the real
        // answer follows outside the record.
        if (g_hooked)
            HookEnd(HookBegin("GetAdapterCount", {}, false), D3D_OK);
        return UINT(m_adapters.size());
    }
    // The identifier's fields both faces have; Identifier is the face's.
    template <class Identifier>
    HRESULT FillIdentifier(UINT adapter, DWORD flags, Identifier *id) const {
        const PlatD3dProfile *p = Profile(adapter);
        // Any flag besides D3DENUM_NO_WHQL_LEVEL is refused. The tests come before the memset, so
        // a refused call leaves the caller's structure as it was.
        if (!p || !id || (flags & ~D3DENUM_NO_WHQL_LEVEL))
            return Refuse("GetAdapterIdentifier: adapter %u, flags 0x%x", adapter, flags);
        memset(id, 0, sizeof *id);
        // sizeof must see the array itself, so Driver and Description have to be char arrays in
        // both Identifier types. snprintf cuts a long description to fit and still ends it with a
        // zero.
        snprintf(id->Driver, sizeof id->Driver, "%s", "vd_d3d");
        snprintf(id->Description, sizeof id->Description, "%s", p->description.c_str());
        id->DriverVersion = int64_t(p->driverVersion);
        id->VendorId = p->vendorId;
        id->DeviceId = p->deviceId;
        id->WHQLLevel = (flags & D3DENUM_NO_WHQL_LEVEL) ? 0 : 1;
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *out) override {
        // The adapter calls go to Hooked directly and have no thread check, unlike the device
        // calls made through VD_D3D_CALL.
        return Hooked("GetAdapterDisplayMode", {adapter, P(out)}, false, [&]() -> HRESULT {
            if (adapter >= m_adapters.size() || !out)
                return Refuse("GetAdapterDisplayMode: adapter %u", adapter);
            *out = m_adapters[adapter].desktop;
            return D3D_OK;
        });
    }
    // D3D_OK from here means that Profile(adapter) is not null, and the callers below depend on
    // that. The call name is only for the refusal's text.
    HRESULT CheckAdapter(UINT adapter, D3DDEVTYPE type, const char *call) {
        if (adapter >= m_adapters.size())
            return Refuse("%s: adapter %u does not exist", call, adapter);
        // Reference and software devices are valid questions with the answer "not available"; a
        // type outside the known ones is a mistake by the caller and goes to Refuse.
        if (type != D3DDEVTYPE_HAL)
            return type == D3DDEVTYPE_REF || type == D3DDEVTYPE_SW ? D3DERR_NOTAVAILABLE
                                                                    : Refuse("%s: device type %u", call, type);
        return D3D_OK;
    }
    // An exact match in a linear search: formats that differ only in their unused bits count as
    // different, and an empty list matches nothing.
    static bool In(const std::vector<D3DFORMAT> &list, D3DFORMAT f) {
        return std::find(list.begin(), list.end(), f) != list.end();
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
                          // A back buffer in the display's own format is accepted even if the
                          // render-target list lacks it; any other format must be listed. The
                          // windowed flag is recorded but does not change the answer.
                          return In(Profile(adapter)->renderTargetFormats, backBufferFormat) ||
                                         backBufferFormat == displayFormat
                                     ? D3D_OK
                                     : D3DERR_NOTAVAILABLE;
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
                          const PlatD3dProfile &p = *Profile(adapter);
                          bool surface = resourceType == D3DRTYPE_SURFACE;
                          // Cube textures count as textures here. Volume textures are not
                          // included, so without a depth or render-target usage they reach the
                          // final D3DERR_NOTAVAILABLE.
                          bool texture = resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_CUBETEXTURE;
                          // Depth formats are for surfaces only: no depth textures.
                          if (usage & D3DUSAGE_DEPTHSTENCIL)
                              return surface && In(p.depthFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
                          // The order of the usage tests matters: a request with both depth and
                          // render-target usage has been answered as depth above. Usage bits other
                          // than these two have no influence on the result.
                          if (usage & D3DUSAGE_RENDERTARGET)
                              return (surface || texture) && In(p.renderTargetFormats, format) ? D3D_OK
                                                                                                : D3DERR_NOTAVAILABLE;
                          // Reached only without those two usages. A plain surface is held to the
                          // texture formats, so a format listed solely as a depth format is not
                          // available here.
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
                          const PlatD3dProfile &p = *Profile(adapter);
                          // Two separate lookups, both of which must succeed. The target gets no
                          // exemption for matching the display format, as a back buffer does in
                          // CheckDeviceType.
                          return In(p.renderTargetFormats, target) && In(p.depthFormats, depth) ? D3D_OK
                                                                                                 : D3DERR_NOTAVAILABLE;
                      });
    }
    // GetDeviceCaps: the capabilities both faces have, from the adapter's
    // profile; Caps is the face's (cleared first).
    template <class Caps>
    HRESULT FillCaps(UINT adapter, D3DDEVTYPE type, Caps *caps) {
        // The adapter is tested before the output pointer, so a call wrong in both ways gets the
        // adapter's answer. Nothing here is recorded; that is left to the calling face.
        HRESULT hr = CheckAdapter(adapter, type, "GetDeviceCaps");
        if (hr != D3D_OK)
            return hr;
        if (!caps)
            return Refuse("GetDeviceCaps: no output");
        const PlatD3dProfile &p = *Profile(adapter);
        // Fields not set below stay zero, including those only one face has. A face must therefore
        // fill its extra fields after this call, since anything written earlier is wiped.
        memset(caps, 0, sizeof *caps);
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->Caps2 = p.caps2;
        caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
        caps->DevCaps = p.devCaps;
        caps->TextureCaps = p.textureCaps;
        caps->TextureFilterCaps = p.textureFilterCaps;
        caps->CubeTextureFilterCaps = p.cubeFilterCaps;
        // Literal limits are the same for each adapter, while values read from p can differ
        // between them. With the ratio equal to the largest side, a 4096 x 1 texture is within
        // both limits.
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
        caps->MaxPointSize = 64.0f;
        caps->MaxPrimitiveCount = 0xFFFFF;
        caps->MaxVertexIndex = 0xFFFFFF;
        caps->MaxStreams = 16;
        caps->MaxStreamStride = 255;
        caps->VertexShaderVersion = p.vertexShaderVersion;
        caps->MaxVertexShaderConst = p.maxVertexShaderConst;
        caps->PixelShaderVersion = p.pixelShaderVersion;
        return D3D_OK;
    }
    // CreateDevice's checks before a device is made: the adapter and type,
    // the outputs (missing names what lacks), then exactly one vertex
    // processing, a pure device only with the hardware's, and the
    // hardware's only where the adapter has it.
    HRESULT CheckCreate(UINT adapter, D3DDEVTYPE type, DWORD behaviour, bool outputs, const char *missing) {
        // This must come first: the hardware test at the end reads Profile(adapter) without a null
        // check.
        HRESULT hr = CheckAdapter(adapter, type, "CreateDevice");
        if (hr != D3D_OK)
            return hr;
        // The caller works out beforehand whether its output pointers are there, because the faces
        // may need different ones; missing goes into the message as it is.
        if (!outputs)
            return Refuse("CreateDevice: %s", missing);
        DWORD vp = behaviour &
                   (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                    D3DCREATE_MIXED_VERTEXPROCESSING);
        // vp & (vp - 1) clears the lowest set bit, so anything left means more than one mode was
        // named. Hardware alone is 0x40, and 0x40 & 0x3F is 0, which passes. Hardware with
        // software is 0x60, and 0x60 & 0x5F is 0x40, which is refused. Zero needs its own test, as
        // it would pass the bit test.
        if (vp == 0 || (vp & (vp - 1)))
            return Refuse("CreateDevice: behaviour 0x%x names not exactly one vertex processing", behaviour);
        // By now vp holds a single mode, so a plain comparison is enough. Mixed processing does
        // not satisfy a pure device.
        if ((behaviour & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING)
            return Refuse("CreateDevice: a pure device needs hardware vertex processing");
        // Mixed processing needs the hardware capability too; only the software mode goes without
        // it.
        if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(Profile(adapter)->devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
            return Refuse("CreateDevice: the adapter has no hardware vertex processing");
        return D3D_OK;
    }
};

// The face's creation function: recorded, subject to the injection rules,
// and nothing made for another version than the face's.
template <class Made>
Made *CreateDirect3D(const char *name, UINT sdkVersion, UINT version) {
    if (g_hooked) {
        HookScope scope = HookBegin(name, {sdkVersion}, true);
        // A forced failure returns before any object exists, so there is nothing to release, and
        // HookEnd is not called on this path.
        if (scope.forced)
            return nullptr;
        // The outcome depends on the version alone, so it can be recorded before the object is
        // made. The comparison is repeated below because this block is skipped when nothing is
        // hooked.
        HookEnd(scope, sdkVersion == version ? D3D_OK : E_FAIL);
    }
    if (sdkVersion != version)
        return nullptr;
    // The caller receives the object's first reference and ends its life with Release.
    return new Made();
}

// The device calls that map onto the core the same way on both faces. Self
// is the face's own device: at the last release its DropHeld lets go of
// what it holds before the core shuts down.
template <class Face, class Self>
class CDeviceFace : public CCounted<typename Face::Device, Self> {
public:
    using Surface = typename Face::Surface;
    using BaseTexture = typename Face::BaseTexture;

    // The core is built before Self's own part of the object exists, so its constructor may store
    // the device pointer but must not call functions that Self overrides.
    CDeviceFace(typename Face::Direct3D *parent, const CPlatD3dCore::Adapter &adapter, DWORD behaviour)
        : m_core(this, parent, adapter, behaviour) {}

    CPlatD3dCore m_core;

    static const IID &Iid() { return Face::DeviceIid(); }
    // The order is fixed. What the face holds is let go while the core still works, then the core
    // shuts down, and the memory goes last because m_core is a member of the object being deleted.
    void LastRelease() {
        Self *self = static_cast<Self *>(this);
        self->DropHeld();
        m_core.Shutdown();
        delete self;
    }
    // Used when a face holds nothing. A face's own DropHeld hides this one, and LastRelease finds
    // it because it calls through Self; it must be accessible from here.
    void DropHeld() {}
    // The core behind a face's device, or null.
    static CPlatD3dCore *CoreOf(typename Face::Device *device) {
        // The cast is unchecked: the pointer must be to a device made as Self, not another
        // implementation of the same interface.
        return device ? &static_cast<Self *>(device)->m_core : nullptr;
    }
    // The test seams: the device lost with its answers, the memory used.
    static void Lose(typename Face::Device *device, uint32_t lostAnswers) {
        // A null device is ignored here, and VramUsed answers 0 for it.
        if (CPlatD3dCore *core = CoreOf(device))
            core->Lose(lostAnswers);
    }
    static uint64_t VramUsed(typename Face::Device *device) {
        CPlatD3dCore *core = CoreOf(device);
        return core ? core->VramUsed() : 0;
    }

    // A texture or cube texture (T says which) made by the core.
    template <class T>
    HRESULT CreateTextureImpl(Kind kind, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, T **out) {
        CTextureData *t = nullptr;
        // A null out is passed to the core as null, and the core has to fail it, since success
        // writes through out. On failure *out is left untouched.
        HRESULT hr = m_core.CreateTexture(kind, width, height, levels, usage, format, pool, out ? &t : nullptr);
        if (SUCCEEDED(hr)) {
            // kind and T must agree, because the casts are unchecked: a cube texture asked for as
            // Face::Texture would be cast to the wrong class. Any T other than Face::Texture takes
            // the cube branch. The branch is chosen at compile time, so only the assignment that
            // fits T has to compile.
            if constexpr (std::is_same_v<T, typename Face::Texture>)
                *out = static_cast<CTexture8 *>(t);
            else
                *out = static_cast<CCubeTexture8 *>(t);
        }
        return hr;
    }
    // A vertex or index buffer (T says which) made by the core.
    template <class T>
    HRESULT CreateBufferImpl(Kind kind, UINT length, DWORD usage, DWORD fvf, D3DFORMAT format, D3DPOOL pool,
                             T **out) {
        CBufferData *b = nullptr;
        // Follows CreateTextureImpl's rules: null is passed through, *out is written only on
        // success, and kind must fit T. Here any T other than Face::VertexBuffer is handled as an
        // index buffer.
        HRESULT hr = m_core.CreateBuffer(kind, length, usage, fvf, format, pool, out ? &b : nullptr);
        if (SUCCEEDED(hr)) {
            if constexpr (std::is_same_v<T, typename Face::VertexBuffer>)
                *out = static_cast<CVertexBuffer8 *>(b);
            else
                *out = static_cast<CIndexBuffer8 *>(b);
        }
        return hr;
    }

    HRESULT TestCooperativeLevel() override {
        // The macro returns on each of its paths, so it has to be the last thing in a method. The
        // expression appears in it twice but at most one copy is evaluated directly. The final 0
        // fills the argument list of a call that has no arguments.
        VD_D3D_CALL("TestCooperativeLevel", false, m_core.TestCooperativeLevel(), 0);
    }
    UINT GetAvailableTextureMem() override {
        // Neither checked for its thread nor recorded. The figure is worked out on each call: an
        // adapter with 64 MiB and 10 MiB in use answers 54 MiB, in bytes.
        return UINT(m_core.AdapterInfo().profile.videoMemory - m_core.VramUsed());
    }
    HRESULT Present(const RECT *source, const RECT *dest, PlatWindow *window, const void *dirty) override {
        // Only the window reaches the core. The two rectangles and the dirty region are recorded
        // but do not limit what is presented.
        VD_D3D_CALL("Present", false, m_core.Present(window), P(source), P(dest), P(window), P(dirty));
    }
    HRESULT UpdateTexture(BaseTexture *source, BaseTexture *dest) override {
        // The core works on its own texture data, so both interface pointers are converted before
        // the call.
        VD_D3D_CALL("UpdateTexture", false, m_core.UpdateTexture(TextureData(source), TextureData(dest)), P(source),
                    P(dest));
    }
    HRESULT GetDepthStencilSurface(Surface **out) override {
        // A device without a depth surface is a normal case: *out becomes null and the answer is
        // D3DERR_NOTFOUND. The comma expression does both in the one expression the macro accepts.
        // A null out is refused in either case.
        VD_D3D_CALL("GetDepthStencilSurface", false,
                    m_core.DepthSurface() ? HandOut(m_core.DepthSurface(), out, "GetDepthStencilSurface")
                                          : (out ? (*out = nullptr, D3DERR_NOTFOUND) : Refuse("no output")),
                    P(out));
    }
    // A call that answers nothing (the gamma ramp): false when refused for
    // its thread, else recorded as answered.
    bool Admit(const char *name, std::initializer_list<uint64_t> args) {
        // The comma expression discards the refusal's HRESULT and returns false, as the calls
        // served here have no result to pass it on. The caller must skip its work on false.
        if (!m_core.OwnThread())
            return (void)RefuseWrongThread(name), false;
        if (g_hooked)
            HookEnd(HookBegin(name, args, false), D3D_OK);
        return true;
    }
    // The back buffer of the one swap chain.
    HRESULT BackBufferOut(UINT index, Surface **out) {
        CSurface *s = nullptr;
        // Adds no reference of its own, unlike HandOut, so the one the caller later releases has
        // to come from GetBackBuffer.
        HRESULT hr = m_core.GetBackBuffer(index, &s);
        if (SUCCEEDED(hr))
            *out = s;
        return hr;
    }
    HRESULT HandOut(CSurface *s, Surface **out, const char *call) {
        if (!out || !s)
            return Refuse("%s: no output", call);
        // The caller gets a reference of its own and must release it; the core's hold on the
        // surface is not affected. Both pointers are tested first, so a refused call changes no
        // count.
        s->AddRef();
        *out = s;
        return D3D_OK;
    }
    HRESULT BeginScene() override { VD_D3D_CALL("BeginScene", false, m_core.BeginScene(), 0); }
    HRESULT EndScene() override { VD_D3D_CALL("EndScene", false, m_core.EndScene(), 0); }
    HRESULT Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        // The argument order differs between the two lists: the core's call comes first, then the
        // same values as they are to be recorded.
        VD_D3D_CALL("Clear", false, m_core.Clear(count, rects, flags, color, z, stencil), count, P(rects), flags, color,
                    F(z), stencil);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) override {
        VD_D3D_CALL("SetTransform", false, m_core.SetTransform(state, matrix), state, P(matrix));
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) override {
        VD_D3D_CALL("GetTransform", false, m_core.GetTransform(state, matrix), state, P(matrix));
    }
    // The viewport, material and light structures keep their version 8 names for both faces. The
    // override compiles only while both device interfaces declare exactly these parameter types.
    HRESULT SetViewport(const D3DVIEWPORT8 *viewport) override {
        VD_D3D_CALL("SetViewport", false, m_core.SetViewport(viewport), P(viewport));
    }
    HRESULT GetViewport(D3DVIEWPORT8 *viewport) override {
        VD_D3D_CALL("GetViewport", false, m_core.GetViewport(viewport), P(viewport));
    }
    HRESULT SetMaterial(const D3DMATERIAL8 *material) override {
        VD_D3D_CALL("SetMaterial", false, m_core.SetMaterial(material), P(material));
    }
    HRESULT GetMaterial(D3DMATERIAL8 *material) override {
        VD_D3D_CALL("GetMaterial", false, m_core.GetMaterial(material), P(material));
    }
    HRESULT SetLight(DWORD index, const D3DLIGHT8 *light) override {
        VD_D3D_CALL("SetLight", false, m_core.SetLight(index, light), index, P(light));
    }
    HRESULT GetLight(DWORD index, D3DLIGHT8 *light) override {
        VD_D3D_CALL("GetLight", false, m_core.GetLight(index, light), index, P(light));
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        // The recorded list holds unsigned 64-bit values, and braces forbid a narrowing conversion
        // from a signed BOOL, hence the cast. The core gets the value as it came.
        VD_D3D_CALL("LightEnable", false, m_core.LightEnable(index, enable), index, uint32_t(enable));
    }
    HRESULT GetLightEnable(DWORD index, BOOL *enable) override {
        VD_D3D_CALL("GetLightEnable", false, m_core.GetLightEnable(index, enable), index, P(enable));
    }
    HRESULT SetClipPlane(DWORD index, const float *plane) override {
        VD_D3D_CALL("SetClipPlane", false, m_core.SetClipPlane(index, plane), index, P(plane));
    }
    HRESULT GetClipPlane(DWORD index, float *plane) override {
        VD_D3D_CALL("GetClipPlane", false, m_core.GetClipPlane(index, plane), index, P(plane));
    }
    HRESULT GetTexture(DWORD stage, BaseTexture **out) override {
        // The work is in a function of its own because the macro takes a single expression, and
        // this call needs several statements.
        VD_D3D_CALL("GetTexture", false, GetTextureImpl(stage, out), stage, P(out));
    }
    HRESULT GetTextureImpl(DWORD stage, BaseTexture **out) {
        // The stage is tested before the core is asked for its texture, so an index of kStages or
        // more never gets that far.
        if (!out || stage >= kStages)
            return Refuse("GetTexture: stage %u beyond 7 or no output", stage);
        CTextureData *t = m_core.Texture(stage);
        // The reference is the caller's, taken before the pointer is handed out. A stage with no
        // texture is not an error: no count changes and the answer is still D3D_OK.
        if (t)
            t->PublicAddRef();
        *out = Face::TextureOut(t);
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, BaseTexture *texture) override {
        // The reverse of GetTexture's conversion: the face's pointer becomes the core's texture
        // data. The stage is not tested here but passed to the core as given.
        VD_D3D_CALL("SetTexture", false, m_core.SetTexture(stage, TextureData(texture)), stage, P(texture));
    }
    HRESULT ValidateDevice(DWORD *passes) override {
        VD_D3D_CALL("ValidateDevice", false, m_core.ValidateDevice(passes), P(passes));
    }
};

}  // namespace IPlatD3d
