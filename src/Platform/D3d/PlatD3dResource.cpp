// Resources with real memory in the published layouts: texture levels that
// halve to 1, whole 4x4 blocks for the compressed formats, six cube faces,
// buffers that DISCARD may rename, dirty regions for texture updates.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "Platform/D3d/PlatD3dCore.h"

namespace IPlatD3d {

namespace {
// Number of objects that have gone through Count() and not yet through Uncount(); LiveObjects()
// reads it. It is atomic, so changes made on several threads at once are not lost.
std::atomic<int> g_live{0};

// An object without a core passes, since there is no owner thread to compare with; callers that
// need a live device therefore test usability as well. A wrong thread is logged here, and the
// caller's own refusal follows.
bool CheckedThread(const CObject *object, const char *call) {
    if (object->m_core && !object->m_core->OwnThread()) {
        Log("%s: called from a thread that does not own the device", call);
        return false;
    }
    return true;
}

// Validates a lock rectangle against one level and turns it into the
// address of its first byte.
HRESULT LockImage(Image *image, D3DLOCKED_RECT *locked, const RECT *rect, const char *call) {
    // Every refusal comes before the lock flag is set, so a refused call changes neither the image
    // nor the caller's output.
    if (!locked)
        return Refuse("%s: no locked-rectangle output", call);
    // The flag belongs to the image and not to the interface used. A level locked through its
    // texture is thus also locked for the surface that points at the same image.
    if (image->locked)
        return Refuse("%s: the level is already locked", call);
    const LevelLayout &l = image->layout;
    size_t offset = 0;
    // A null rectangle means the whole level and leaves the offset at 0.
    if (rect) {
        // The signs of left and top are tested first. With right above left and bottom above top,
        // both far edges are then positive, and the casts to unsigned cannot turn a negative
        // number into a huge one.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            uint32_t(rect->right) > l.width || uint32_t(rect->bottom) > l.height)
            return Refuse("%s: rectangle (%d,%d)-(%d,%d) outside the %ux%u level", call, rect->left, rect->top,
                          rect->right, rect->bottom, l.width, l.height);
        if (image->format->block) {
            // A far edge may also end at the level's own edge, because small levels are not
            // multiples of 4. On a level 6 wide, right = 4 and right = 6 pass, but right = 5 is
            // refused.
            auto edge = [](int32_t v, uint32_t size) { return v % 4 == 0 || uint32_t(v) == size; };
            if (rect->left % 4 || rect->top % 4 || !edge(rect->right, l.width) || !edge(rect->bottom, l.height))
                return Refuse("%s: rectangle not on 4x4 block edges", call);
            // For block formats the pitch covers one row of blocks and bytes is the size of one
            // block. With 8-byte blocks and a pitch of 64, left = 8 and top = 4 give 1 * 64 + 2 *
            // 8 = 80.
            offset = size_t(rect->top / 4) * l.pitch + size_t(rect->left / 4) * image->format->bytes;
        } else {
            offset = size_t(rect->top) * l.pitch + size_t(rect->left) * image->format->bytes;
        }
    }
    image->locked = true;
    // The pitch is that of the full level even for a partial rectangle, so the caller steps from
    // row to row in the level's own memory.
    locked->Pitch = int32_t(l.pitch);
    locked->pBits = image->bytes.data() + offset;
    return D3D_OK;
}

}  // namespace

// Construction does not add to the live count; that takes a separate Count(). The destructor can
// call Uncount() in either case, because m_counted makes both calls harmless when repeated.
CObject::CObject(CPlatD3dCore *core, Kind kind) : m_core(core), m_kind(kind) {}
CObject::~CObject() { Uncount(); }

void CObject::Count() {
    if (!m_counted) {
        m_counted = true;
        ++g_live;
    }
}

void CObject::Uncount() {
    if (m_counted) {
        m_counted = false;
        --g_live;
    }
}

// Drops one public reference. The object goes only when the internal holds are at zero too;
// otherwise it stays until Unheld() finishes the job. An extra release is logged and returns 0, so
// the unsigned count does not wrap.
uint32_t CObject::PublicRelease() {
    if (m_refs == 0) {
        Log("Release: %s %p has no references left", Describe(), static_cast<void *>(this));
        return 0;
    }
    // The new count is kept in a local because the object may be gone after the next step, and no
    // member may be read from then on.
    uint32_t left = --m_refs;
    if (left == 0 && m_holds == 0) {
        if (m_core)
            m_core->Reclaim(this);
        else
            delete this;  // outlived its device
    }
    return left;
}

// The second way to the end of an object, for when the last hold goes after the last reference. It
// tests neither count itself, so the caller must know that both are at zero.
void CObject::Unheld() {
    if (m_core)
        m_core->Reclaim(this);
    else
        delete this;
}

// Face() is null when the device was created for the other interface version, which is refused
// just like a device that is gone. The reference added here belongs to the caller, as COM expects
// of a returned pointer.
HRESULT CObject::DeviceOf(IDirect3DDevice8 **out) {
    if (!out || !m_core || !m_core->Face())
        return Refuse("GetDevice: the device of this %s is gone or of the other face", Describe());
    m_core->Face()->AddRef();
    *out = m_core->Face();
    return D3D_OK;
}

HRESULT CObject::DeviceOf(IDirect3DDevice9 **out) {
    if (!out || !m_core || !m_core->Face9())
        return Refuse("GetDevice: the device of this %s is gone or of the other face", Describe());
    m_core->Face9()->AddRef();
    *out = m_core->Face9();
    return D3D_OK;
}

// Priority has a meaning for managed resources only; for other pools the stored value stays as it
// is and the answer is 0.
DWORD CObject::SwapPriority(DWORD value) {
    if (Pool() != D3DPOOL_MANAGED)
        return 0;
    DWORD old = m_priority;
    m_priority = value;
    return old;
}

// Keeps one bounding box, not a list, so the region can grow over texels nobody touched:
// (0,0)-(4,4) and (12,12)-(16,16) become (0,0)-(16,16).
void Dirty::Add(const RECT &r) {
    // An empty region is replaced and not merged, or its meaningless corners would stretch the
    // box.
    if (Empty()) {
        rect = r;
        return;
    }
    rect.left = std::min(rect.left, r.left);
    rect.top = std::min(rect.top, r.top);
    rect.right = std::max(rect.right, r.right);
    rect.bottom = std::max(rect.bottom, r.bottom);
}

// ---------------------------------------------------------------------------
// Textures.
// ---------------------------------------------------------------------------
CTextureData::~CTextureData() {
    // The texture owns its level surfaces. Entries for levels nobody asked for are null, which
    // delete accepts.
    for (CSurface *s : surfaces)
        delete s;
}

// Gives up the texel memory but keeps the surface objects, since callers may still hold pointers
// to them. Their image pointers lead into the images vector, so they are cleared before it is
// emptied.
void CTextureData::FreeMemory() {
    for (CSurface *s : surfaces)
        if (s)
            s->image = nullptr;
    images.clear();
    images.shrink_to_fit();
}

bool CTextureData::AnyLocked() const {
    for (const Image &image : images)
        if (image.locked)
            return true;
    return false;
}

// The common path for texture locks and for locks through a level's surface. Checks that need no
// image come first, then the flush, then LockImage() for the rectangle, and the dirty region last.
HRESULT CTextureData::Lock(uint32_t face, uint32_t level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
    if (!CheckedThread(this, "LockRect") || !Usable(m_core))
        return Refuse("LockRect: released or orphaned %s", Describe());
    // This must precede At(), which is handed both numbers as an index.
    if (face >= faces || level >= levels)
        return Refuse("LockRect: level %u of face %u beyond a %s of %u levels", level, face, Describe(), levels);
    if (flags & ~(D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE))
        return Refuse("LockRect: flags 0x%x not valid for a texture", flags);
    if (pool == D3DPOOL_DEFAULT)
        return Refuse("LockRect: a default-pool %s cannot be locked", Describe());
    Image *image = At(face, level);
    m_core->FlushFor(image);  // the lock sees every earlier draw, and no later one reads what it writes
    HRESULT hr = LockImage(image, locked, rect, "LockRect");
    if (FAILED(hr))
        return hr;
    // Reached only after a successful lock, so a refused one leaves no dirty region. Read-only
    // locks change nothing, and NO_DIRTY_UPDATE leaves the marking to AddDirty().
    if (!(flags & (D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_READONLY))) {
        RECT whole{0, 0, int32_t(image->layout.width), int32_t(image->layout.height)};
        RECT r = rect ? *rect : whole;
        // Dirty regions are kept per face in top-level coordinates, so the rectangle is scaled up
        // by the level. On level 2, (1,1)-(3,2) becomes (4,4)-(12,8).
        dirty[face].Add({r.left << level, r.top << level, r.right << level, r.bottom << level});
    }
    return D3D_OK;
}

HRESULT CTextureData::Unlock(uint32_t face, uint32_t level) {
    if (!CheckedThread(this, "UnlockRect") || !Usable(m_core))
        return Refuse("UnlockRect: released or orphaned %s", Describe());
    if (face >= faces || level >= levels)
        return Refuse("UnlockRect: level %u of face %u beyond the %s", level, face, Describe());
    Image *image = At(face, level);
    // An unlock without a lock is refused. The dirty region needs no work here because Lock() has
    // already recorded it.
    if (!image->locked)
        return Refuse("UnlockRect: level %u is not locked", level);
    image->locked = false;
    return D3D_OK;
}

// The rectangle is in top-level texels, the same space Lock() scales to, so both can be merged
// into one region. Null marks the whole face.
HRESULT CTextureData::AddDirty(uint32_t face, const RECT *rect) {
    if (!CheckedThread(this, "AddDirtyRect") || !Usable(m_core))
        return Refuse("AddDirtyRect: released or orphaned %s", Describe());
    if (face >= faces)
        return Refuse("AddDirtyRect: face %u beyond the %s", face, Describe());
    const LevelLayout &top = At(face, 0)->layout;
    RECT whole{0, 0, int32_t(top.width), int32_t(top.height)};
    // Unlike a lock, this does not ask for 4x4 block edges on compressed formats; it asks only for
    // a non-empty rectangle inside the top level.
    if (rect && (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
                 rect->right > whole.right || rect->bottom > whole.bottom))
        return Refuse("AddDirtyRect: rectangle outside the top level");
    dirty[face].Add(rect ? *rect : whole);
    return D3D_OK;
}

HRESULT CTextureData::Desc(uint32_t level, D3DSURFACE_DESC *desc) {
    if (!Usable(m_core))
        return Refuse("GetLevelDesc: released or orphaned %s", Describe());
    if (level >= levels || !desc)
        return Refuse("GetLevelDesc: level %u beyond a %s of %u levels", level, Describe(), levels);
    // Face 0 answers for all faces, since the query names only a level.
    const LevelLayout &l = At(0, level)->layout;
    *desc = {format->format, D3DRTYPE_SURFACE, usage, pool, uint32_t(l.bytes), D3DMULTISAMPLE_NONE, l.width,
             l.height};
    return D3D_OK;
}

HRESULT CTextureData::Desc9(uint32_t level, D3DSURFACE_DESC9 *desc) {
    if (!Usable(m_core))
        return Refuse("GetLevelDesc: released or orphaned %s", Describe());
    if (level >= levels || !desc)
        return Refuse("GetLevelDesc: level %u beyond a %s of %u levels", level, Describe(), levels);
    // This description has no byte size; it carries a multisample type and quality instead, which
    // are none and 0 for a texture level.
    const LevelLayout &l = At(0, level)->layout;
    *desc = {format->format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, l.width, l.height};
    return D3D_OK;
}

// Surfaces are created at the first request and then kept, so asking twice for one level gives the
// same pointer. With 5 levels, level 3 of face 2 is entry 2 * 5 + 3 = 13.
HRESULT CTextureData::Surface(uint32_t face, uint32_t level, CSurface **out) {
    if (!CheckedThread(this, "GetSurfaceLevel") || !Usable(m_core))
        return Refuse("GetSurfaceLevel: released or orphaned %s", Describe());
    if (face >= faces || level >= levels || !out)
        return Refuse("GetSurfaceLevel: level %u of face %u beyond the %s", level, face, Describe());
    // The table gets its full size at once. The reference taken into it below would dangle if the
    // vector grew while it was in use.
    if (surfaces.empty())
        surfaces.assign(size_t(faces) * levels, nullptr);
    CSurface *&s = surfaces[size_t(face) * levels + level];
    if (!s)
        s = new CSurface(m_core, this, face, level);
    // The reference goes to the texture, not to the surface, so a caller who holds only a level
    // keeps the whole texture alive.
    PublicAddRef();
    *out = s;
    return D3D_OK;
}

// One object serves both interface versions. The kind picks the flat or the cube pair of IDs, and
// QueryBoth() matches the request against them.
template <class I, class I9>
HRESULT TTexture8<I, I9>::QueryInterface(const IID &iid, void **out) {
    bool flat = this->m_kind == Kind::Texture;
    return this->QueryBoth(flat ? IID_IDirect3DTexture8 : IID_IDirect3DCubeTexture8,
                           flat ? IID_IDirect3DTexture9 : IID_IDirect3DCubeTexture9, iid, out);
}



// The result is a level number and not an HRESULT, so the hook gets a plain begin and end with
// D3D_OK instead of a wrapped call.
template <class I, class I9>
DWORD TTexture8<I, I9>::SetLOD(DWORD value) {
    if (IPlatD3d::g_hooked)
        HookEnd(HookBegin("SetLOD", {P(this), value}, false), D3D_OK);
    if (this->pool != D3DPOOL_MANAGED)
        return 0;
    DWORD old = this->lod;
    // Clamped to the smallest level: with 4 levels, a value of 9 becomes 3. The texture must have
    // at least one level, or the subtraction would wrap.
    this->lod = std::min<DWORD>(value, this->levels - 1);
    return old;
}

// The member bodies are in this source file, so the two versions in use are instantiated here for
// other files to link against.
template class TTexture8<IDirect3DTexture8, IDirect3DTexture9>;
template class TTexture8<IDirect3DCubeTexture8, IDirect3DCubeTexture9>;

HRESULT CTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) { return Desc(level, desc); }
HRESULT CTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC9 *desc) { return Desc9(level, desc); }
namespace {
// A level's surface handed out through either face's pointer.
template <class S>
HRESULT SurfaceOut(CTextureData *texture, uint32_t face, uint32_t level, S **out) {
    // The surface arrives in a local because S may be either interface, and the assignment below
    // converts the pointer to the right one. A null output is passed on as null, so Surface()
    // refuses it before anything is written.
    CSurface *s = nullptr;
    HRESULT hr = texture->Surface(face, level, out ? &s : nullptr);
    if (SUCCEEDED(hr))
        *out = s;
    return hr;
}
}  // namespace

HRESULT CTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface8 **out) {
    return Hooked("GetSurfaceLevel", {P(this), level, P(out)}, false, [&] { return SurfaceOut(this, 0, level, out); });
}
HRESULT CTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface9 **out) {
    return Hooked("GetSurfaceLevel", {P(this), level, P(out)}, false, [&] { return SurfaceOut(this, 0, level, out); });
}
HRESULT CTexture8::LockRect(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
    // Without a hook the call goes straight to Lock(), and no argument list is built. Both
    // branches do the same work.
    if (!g_hooked)
        return Lock(0, level, locked, rect, flags);
    return Hooked("LockRect", {P(this), level, P(locked), P(rect), flags}, true,
                  [&] { return Lock(0, level, locked, rect, flags); });
}
HRESULT CTexture8::UnlockRect(UINT level) {
    if (!g_hooked)
        return Unlock(0, level);
    return Hooked("UnlockRect", {P(this), level}, false, [&] { return Unlock(0, level); });
}
HRESULT CTexture8::AddDirtyRect(const RECT *rect) {
    return Hooked("AddDirtyRect", {P(this), P(rect)}, false, [&] { return AddDirty(0, rect); });
}

HRESULT CCubeTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) { return Desc(level, desc); }
HRESULT CCubeTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC9 *desc) { return Desc9(level, desc); }
// The face comes from the caller unchecked. It becomes unsigned on the way to Surface(), so a
// negative value turns into a large one and fails the range test there.
HRESULT CCubeTexture8::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8 **out) {
    return Hooked("GetCubeMapSurface", {P(this), face, level, P(out)}, false,
                  [&] { return SurfaceOut(this, face, level, out); });
}
HRESULT CCubeTexture8::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9 **out) {
    return Hooked("GetCubeMapSurface", {P(this), face, level, P(out)}, false,
                  [&] { return SurfaceOut(this, face, level, out); });
}
HRESULT CCubeTexture8::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT *locked, const RECT *rect,
                                DWORD flags) {
    return Hooked("LockRect", {P(this), face, level, P(locked), P(rect), flags}, true,
                  [&] { return Lock(face, level, locked, rect, flags); });
}
HRESULT CCubeTexture8::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    return Hooked("UnlockRect", {P(this), face, level}, false, [&] { return Unlock(face, level); });
}
HRESULT CCubeTexture8::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT *rect) {
    return Hooked("AddDirtyRect", {P(this), face, P(rect)}, false, [&] { return AddDirty(face, rect); });
}

// Goes from the base interface to the concrete interface, then to the class, because each cast may
// shift the address under multiple inheritance. Nothing verifies the object's class, so the
// pointer must come from this implementation; any type other than a flat texture is taken for a
// cube.
CTextureData *TextureData(IDirect3DBaseTexture8 *texture) {
    if (!texture)
        return nullptr;
    if (texture->GetType() == D3DRTYPE_TEXTURE)
        return static_cast<CTexture8 *>(static_cast<IDirect3DTexture8 *>(texture));
    return static_cast<CCubeTexture8 *>(static_cast<IDirect3DCubeTexture8 *>(texture));
}

// The same walk through the version 9 interfaces, which are separate bases of the object, so the
// two overloads cannot share their casts.
CTextureData *TextureData(IDirect3DBaseTexture9 *texture) {
    if (!texture)
        return nullptr;
    if (texture->GetType() == D3DRTYPE_TEXTURE)
        return static_cast<CTexture8 *>(static_cast<IDirect3DTexture9 *>(texture));
    return static_cast<CCubeTexture8 *>(static_cast<IDirect3DCubeTexture9 *>(texture));
}

// The way back from the data to an interface pointer. It reads m_kind, since no interface exists
// yet to ask for a type; null stays null.
IDirect3DBaseTexture9 *TextureFace9(CTextureData *texture) {
    if (!texture)
        return nullptr;
    if (texture->m_kind == Kind::Texture)
        return static_cast<IDirect3DTexture9 *>(static_cast<CTexture8 *>(texture));
    return static_cast<IDirect3DCubeTexture9 *>(static_cast<CCubeTexture8 *>(texture));
}

IDirect3DBaseTexture8 *TextureFace(CTextureData *texture) {
    if (!texture)
        return nullptr;
    if (texture->m_kind == Kind::Texture)
        return static_cast<IDirect3DTexture8 *>(static_cast<CTexture8 *>(texture));
    return static_cast<IDirect3DCubeTexture8 *>(static_cast<CCubeTexture8 *>(texture));
}

// ---------------------------------------------------------------------------
// Surfaces.
// ---------------------------------------------------------------------------
CSurface::CSurface(CPlatD3dCore *core, CTextureData *owner, uint32_t faceIndex, uint32_t levelIndex)
    : CObject(core, Kind::Surface), container(owner), face(faceIndex), level(levelIndex),
      image(owner ? owner->At(faceIndex, levelIndex) : &own) {
    // The initialiser list has pointed image at the texture's level, or at the surface's own image
    // when there is no owner. A level surface also reports its texture's usage.
    if (owner)
        usage = owner->usage;
}

HRESULT CSurface::QueryInterface(const IID &iid, void **out) {
    if (out && iid == IID_IDirect3DSurface9) {
        AddRef();
        *out = static_cast<IDirect3DSurface9 *>(this);
        return S_OK;
    }
    return QueryOwn(static_cast<IDirect3DSurface8 *>(this), IID_IDirect3DSurface8, iid, out);
}

// Counting is left to Owner(), which matches CTextureData::Surface(), where the reference for a
// level is added to the texture.
uint32_t CSurface::AddRef() { return Owner()->PublicAddRef(); }
uint32_t CSurface::Release() { return Owner()->PublicRelease(); }


HRESULT CSurface::GetDesc(D3DSURFACE_DESC *desc) {
    if (!UsableBy(m_core) || !desc)
        return Refuse("GetDesc: released or orphaned surface");
    *desc = {image->format->format, D3DRTYPE_SURFACE, usage, Pool(), uint32_t(image->layout.bytes),
             D3DMULTISAMPLE_NONE, image->layout.width, image->layout.height};
    return D3D_OK;
}

HRESULT CSurface::GetDesc(D3DSURFACE_DESC9 *desc) {
    if (!UsableBy(m_core) || !desc)
        return Refuse("GetDesc: released or orphaned surface");
    *desc = {image->format->format, D3DRTYPE_SURFACE, usage, Pool(), samples, quality, image->layout.width,
             image->layout.height};
    return D3D_OK;
}

HRESULT CSurface::LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
    return Hooked("LockRect", {P(this), P(locked), P(rect), flags}, true, [&]() -> HRESULT {
        if (!CheckedThread(this, "LockRect") || !UsableBy(m_core))
            return Refuse("LockRect: released or orphaned surface");
        // A level surface hands the call to its texture, so the pool rule and the dirty region
        // apply there too. The checks below are for surfaces that stand alone, for which
        // NO_DIRTY_UPDATE is not a valid flag.
        if (container)
            return container->Lock(face, level, locked, rect, flags);
        if (flags & ~(D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK))
            return Refuse("LockRect: flags 0x%x not valid for a surface", flags);
        if (!lockable)
            return Refuse("LockRect: the surface is not lockable");
        // Flushed before the pointer goes out, for the same reason as in a texture lock.
        m_core->FlushFor(image);
        return LockImage(image, locked, rect, "LockRect");
    });
}

HRESULT CSurface::UnlockRect() {
    return Hooked("UnlockRect", {P(this)}, false, [&]() -> HRESULT {
        if (!UsableBy(m_core))
            return Refuse("UnlockRect: released or orphaned surface");
        if (container)
            return container->Unlock(face, level);
        if (!image->locked)
            return Refuse("UnlockRect: the surface is not locked");
        image->locked = false;
        return D3D_OK;
    });
}

// Only a surface that stands alone loses its image pointer here; for a level surface the texture
// clears it in its own FreeMemory().
void CSurface::FreeMemory() {
    own.bytes.clear();
    own.bytes.shrink_to_fit();
    if (!container)
        image = nullptr;
}

// ---------------------------------------------------------------------------
// Buffers.
// ---------------------------------------------------------------------------
HRESULT CBufferData::Lock(UINT offset, UINT size, BYTE **data, DWORD flags) {
    if (!CheckedThread(this, "Lock") || !Usable(m_core))
        return Refuse("Lock: released or orphaned %s", Describe());
    if (!data)
        return Refuse("Lock: no data output");
    if (locked)
        return Refuse("Lock: the %s is already locked", Describe());
    if (flags & ~(D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NOOVERWRITE | D3DLOCK_DISCARD))
        return Refuse("Lock: flags 0x%x not valid for a buffer", flags);
    if ((flags & D3DLOCK_DISCARD) && !(usage & D3DUSAGE_DYNAMIC))
        return Refuse("Lock: DISCARD on a %s without dynamic usage", Describe());
    if ((flags & D3DLOCK_DISCARD) && (flags & D3DLOCK_READONLY))
        return Refuse("Lock: DISCARD with READONLY");
    // Written as a subtraction because offset + size could wrap. With length 100, offset 60 and
    // size 0xFFFFFFF0 the sum would be 44 and pass, while size > 40 refuses it. Offset 100 with
    // size 0 is allowed.
    if (offset > length || size > length - offset)
        return Refuse("Lock: bytes %u+%u beyond a %s of %u bytes", offset, size, Describe(), length);
    // All checks are done by now, so a refused lock cannot swap the memory. Index 0 and 1 take
    // turns.
    if ((flags & D3DLOCK_DISCARD) && drawnSinceLock) {
        // The drawn contents may still be in use: hand out the other memory.
        current ^= 1;
        // The second block is allocated, filled with zeros, when a DISCARD first follows a draw;
        // buffers that never get there keep to one.
        if (memory[current].size() != length)
            memory[current].assign(length, 0);
    }
    // A second DISCARD with no draw between finds the flag clear and reuses the same block. A lock
    // without DISCARD leaves the flag set, so a later DISCARD still swaps.
    if (flags & D3DLOCK_DISCARD)
        drawnSinceLock = false;
    locked = true;
    *data = memory[current].data() + offset;
    return D3D_OK;
}

HRESULT CBufferData::Unlock() {
    if (!Usable(m_core))
        return Refuse("Unlock: released or orphaned %s", Describe());
    if (!locked)
        return Refuse("Unlock: the %s is not locked", Describe());
    locked = false;
    return D3D_OK;
}

// Empties both blocks, including the one not current.
void CBufferData::FreeMemory() {
    for (auto &m : memory) {
        m.clear();
        m.shrink_to_fit();
    }
}

template <class I, class I9, class Desc>
HRESULT TBuffer8<I, I9, Desc>::QueryInterface(const IID &iid, void **out) {
    bool vertices = this->m_kind == Kind::VertexBuffer;
    return this->QueryBoth(vertices ? IID_IDirect3DVertexBuffer8 : IID_IDirect3DIndexBuffer8,
                           vertices ? IID_IDirect3DVertexBuffer9 : IID_IDirect3DIndexBuffer9, iid, out);
}



template <class I, class I9, class Desc>
HRESULT TBuffer8<I, I9, Desc>::Lock(UINT offset, UINT size, BYTE **data, DWORD flags) {
    if (!g_hooked)
        return CBufferData::Lock(offset, size, data, flags);
    return Hooked("Lock", {P(this), offset, size, P(data), flags}, true,
                  [&] { return CBufferData::Lock(offset, size, data, flags); });
}

template <class I, class I9, class Desc>
HRESULT TBuffer8<I, I9, Desc>::Unlock() {
    if (!g_hooked)
        return CBufferData::Unlock();
    return Hooked("Unlock", {P(this)}, false, [&] { return CBufferData::Unlock(); });
}

// Specialised per buffer type because the descriptions differ: a vertex buffer reports its size
// and vertex format code, an index buffer the format of its indices.
template <>
HRESULT TBuffer8<IDirect3DVertexBuffer8, IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>::GetDesc(D3DVERTEXBUFFER_DESC *desc) {
    if (!desc || !Usable(m_core))
        return Refuse("GetDesc: released buffer or no output");
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    return D3D_OK;
}

template <>
HRESULT TBuffer8<IDirect3DIndexBuffer8, IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>::GetDesc(D3DINDEXBUFFER_DESC *desc) {
    if (!desc || !Usable(m_core))
        return Refuse("GetDesc: released buffer or no output");
    *desc = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    return D3D_OK;
}

// These follow the GetDesc() specialisations, which must be declared before anything instantiates
// the class.
template class TBuffer8<IDirect3DVertexBuffer8, IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class TBuffer8<IDirect3DIndexBuffer8, IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

int LiveObjects() { return g_live.load(); }

}  // namespace IPlatD3d
