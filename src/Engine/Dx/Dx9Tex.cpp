// Direct3D 9 textures: one object per core texture id the device uses, in
// the first of the core's formats the device takes, filled level by level
// through the core's blits, updated by rectangles, bound to stages, and kept
// within the video-memory estimate by moving the first mip level of managed
// textures from frame to frame.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9Int.h"

namespace {

// Keeps a record per texture id in a table indexed by id and on a list ordered by last use. A
// bind, a create command or a surface request makes the record on first need; creation picks a
// format, makes the Direct3D object and lets the core write the pixels. Binding adds sizes to the
// frame's byte count, which the frame-end step compares with the budget to raise or lower first
// mip levels. Format probing must come before creation, which reads its masks. Around a device
// reset, unmanaged textures are released but their records stay, and the restore step recreates
// each record without a texture.
constexpr uint32_t kImgDxt1 = 15;
constexpr uint32_t kImgR32f = 7;
constexpr D3DFORMAT kD3dR32f = D3DFORMAT(114);
constexpr uint32_t kOneMegabyte = 1048576;

// The Direct3D format of an ImgFormat: the Direct3D 8 table, plus the float
// format only Direct3D 9 has.
D3DFORMAT D3dFormat(uint32_t imgFormat) {
    return imgFormat == kImgR32f ? kD3dR32f : DxTexD3dFormat(imgFormat);
}

// Bits per pixel of a Direct3D format, for the memory accounting.
uint32_t D3dBits(D3DFORMAT f) {
    if (f == kD3dR32f)
        return 32;
    switch (f) {
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_X8L8V8U8:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
        return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 8;
    // DXT1 stores a 4x4 block in 8 bytes, so 64 bits over 16 pixels give 4; the other DXT formats
    // use 16 bytes a block and give 8.
    case D3DFMT_DXT1:
        return 4;
    default:
        return 0;
    }
}

// ChooseFormat asks this about the display before it turns down a 16-bit render target.
bool Is16BitDisplay(uint32_t format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5 ||
           format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4;
}

bool IsTarget(const Dx9Texture *t) {
    return (t->flags & kDxTexRenderTarget) != 0;
}

// The cast holds only for kind 0, so any other kind gives null rather than a wrongly typed
// pointer. Callers that dereference the result must have ruled out cubes first.
IDirect3DTexture9 *Tex2d(const Dx9Texture *t) {
    return t->kind == 0 ? static_cast<IDirect3DTexture9 *>(t->texture) : nullptr;
}

IDirect3DCubeTexture9 *TexCube(const Dx9Texture *t) {
    return t->kind == 2 ? static_cast<IDirect3DCubeTexture9 *>(t->texture) : nullptr;
}

// The first candidate the device takes, or kDx9ImgNone.
uint32_t ChooseFormat(Dx9Device *device, Dx9Texture *t) {
    const DdiCallbacks &cb = Dx9Global().callbacks;
    const uint32_t compat = device->adapter.compatFlags;
    const bool target = IsTarget(t);
    // Walks the core's candidates in its order of preference until one passes. The loop has no
    // bound of its own: it ends when the callback returns 0 or a format at or above kDx9ImgNone,
    // which also keeps such a value out of the shift below.
    for (uint32_t i = 0;; ++i) {
        uint32_t format = kDx9ImgNone, bits = 0;
        if (!cb.textureGetFormat(t->id, i, &format, &bits) || format >= kDx9ImgNone)
            return kDx9ImgNone;
        // With this compatibility bit, DXT1 is passed over only for textures flagged as using its
        // alpha; other textures may still take it.
        if (format == kImgDxt1 && (t->flags & kDxTexDxt1Alpha) && (compat & 0x200000))
            continue;
        // With this compatibility bit, a 16-bit render target is accepted only when the display
        // itself is 16-bit; otherwise the search goes on to the next candidate.
        if (target && bits == 16 && (compat & 0x4) && !Is16BitDisplay(Dx9DeviceGetDisplayFormat(device)))
            continue;
        // Bit f of either mask stands for image format f, as set by Dx9TextureProbeFormats.
        // Targets and plain textures are tested against different masks, so a format can be good
        // for one and not for the other.
        if ((target ? device->renderTargetFormats : device->textureFormats) & (1u << format))
            return format;
    }
}

// The managed flag has to be final before CreateD3d runs, since it alone decides the pool.
// Direct3D keeps a system-memory copy of managed textures and they outlive a device reset;
// default-pool ones must be released before it.
D3DPOOL PoolOf(const Dx9Texture *t) {
    return t->managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
}

// Overwrites t->texture whether or not the call succeeds, so an earlier object must be released
// beforehand. A cube uses the width alone as its edge length.
HRESULT CreateD3d(IDirect3DDevice9 *d, Dx9Texture *t, D3DFORMAT format, DWORD usage) {
    if (t->kind == 2) {
        IDirect3DCubeTexture9 *cube = nullptr;
        const HRESULT hr = d->CreateCubeTexture(t->width, t->levels, usage, format, PoolOf(t), &cube, nullptr);
        t->texture = cube;
        return hr;
    }
    IDirect3DTexture9 *tex = nullptr;
    const HRESULT hr = d->CreateTexture(t->width, t->height, t->levels, usage, format, PoolOf(t), &tex, nullptr);
    t->texture = tex;
    return hr;
}

// Every level (every face of a cube) converted by the core; a level whose
// lock fails is skipped.
void Fill(Dx9Device *device, Dx9Texture *t, D3DFORMAT format) {
    const DdiCallbacks &cb = Dx9Global().callbacks;
    IDirect3DDevice9 *d = device->d3dDevice;
    if (IDirect3DCubeTexture9 *cube = TexCube(t)) {
        for (uint32_t face = 0; face < 6; ++face)
            for (uint32_t level = 0; level < t->levels; ++level) {
                D3DLOCKED_RECT locked{};
                if (FAILED(cube->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, 0)))
                    continue;
                // The core writes straight into the locked memory, so it needs the pitch: the
                // driver may pad rows beyond the width.
                const DdiCubeLevel l{locked.pBits, t->format, uint32_t(locked.Pitch), level};
                cb.textureCubeBlt(t->id, face, &l);
                cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
            }
    } else {
        IDirect3DTexture9 *target = Tex2d(t);
        // A plain default-pool texture cannot be locked, so the levels are written to a
        // system-memory twin with the same size, level count and format, which UpdateTexture then
        // copies over. The twin is dropped once the copy is made.
        if (!t->managed) {
            if (FAILED(d->CreateTexture(t->width, t->height, t->levels, 0, format, D3DPOOL_SYSTEMMEM, &t->sysCopy,
                                        nullptr))) {
                DxRelease(t->sysCopy);
                return;
            }
            target = t->sysCopy;
        }
        for (uint32_t level = 0; level < t->levels; ++level) {
            D3DLOCKED_RECT locked{};
            if (FAILED(target->LockRect(level, &locked, nullptr, 0)))
                continue;
            const DdiTextureLevel l{t->format, uint32_t(locked.Pitch), level};
            cb.textureBltLevel(t->id, locked.pBits, &l);
            target->UnlockRect(level);
        }
        if (t->sysCopy) {
            Dx9CheckResult(d->UpdateTexture(t->sysCopy, t->texture), "Dx9Tex", 520);
            DxRelease(t->sysCopy);
        }
    }
    // Comes after the last level is written, because the blits above read their pixels from the
    // core.
    if (t->flags & kDxTexDropCopy)
        cb.textureDropCopy(t->id);
}

// The budget's and the restore's picks, kept for the whole run.
CArray<Dx9Texture *> &Scratch() {
    static CArray<Dx9Texture *> picks(16);
    return picks;
}

CArray<Dx9Texture *> &Table(Dx9Device *device) {
    return device->textures;
}

// Only ever enlarges the table. Growing may move the storage, so entries are looked up again
// through Table() rather than kept by address.
void Grow(Dx9Device *device, uint32_t count) {
    if (Table(device).count < count)
        ArraySetCount(&Table(device), count, 1);
}

// Marks the texture used in this frame: the end of the list.
void MarkUsed(Dx9Device *device, Dx9Texture *t) {
    t->lastUsed = device->frameCounter;
    ListPushBack(&device->textureList, t);
}

// The one place where a record is deleted; any pointer to it is dead afterwards. The table entry,
// the count of reduced textures, the Direct3D objects and the list link all go together here.
void Destroy(Dx9Device *device, Dx9Texture *t) {
    DX_ASSERT(t->id < Table(device).count && Table(device).data[t->id] == t, "Dx9Tex", 538,
              "texture not in the table at its id");
    Table(device).data[t->id] = nullptr;
    // Mirrors the counting in Dx9TextureSetLod: a texture counts as reduced only while its first
    // level is beyond the device-wide reduction. With a reduction of 1, level 2 counts and level 1
    // does not.
    if (t->lod > device->reductionLevel && device->texturesReduced)
        --device->texturesReduced;
    DxRelease(t->texture);
    DxRelease(t->sysCopy);
    ListUnlink(&device->textureList, t);
    delete t;
}

}  // namespace

// Estimated bytes when lod is the first level in use. The budget step also calls it with a level
// not yet set, to learn the cost before changing anything.
uint32_t Dx9TextureSizeAt(const Dx9Texture *t, uint32_t lod) {
    return DxTexBytes(t->width, t->height, t->bitsPerPixel, t->levels, lod);
}

// Always returns a record, even when Direct3D gives no texture: t->texture is then null and users
// of the record must test it. The id must have no record yet.
Dx9Texture *Dx9TextureCreate(Dx9Device *device, uint32_t id) {
    DX_ASSERT(id >= Table(device).count || !Table(device).data[id], "Dx9Tex", 243, "the texture id has a record");
    const DdiCallbacks &cb = Dx9Global().callbacks;
    IDirect3DDevice9 *d = device->d3dDevice;
    auto *t = new Dx9Texture{};
    ListLinkInit(&t->listLink);
    t->device = device;
    // Infinity lets the first bind in the creation frame replace the priority, as that path only
    // accepts a smaller value.
    t->priority = INFINITY;
    t->managed = 1;
    t->format = kDx9ImgNone;
    t->lastUsed = device->frameCounter;
    t->id = id;
    t->kind = cb.textureGetKind(id);
    DX_ASSERT(t->kind != 1, "Dx9Tex", 373, "volume textures are not supported");
    uint32_t size[2] = {0, 0};
    cb.textureDescribe(id, size, &t->levels, &t->flags);
    t->width = size[0];
    t->height = size[1];
    // Without mip filtering for cubes, one level is enough, and the size estimate then counts only
    // that level.
    if (t->kind == 2 && !(device->adapter.capsFlags & kDxCapsCubeMipFilter))
        t->levels = 1;

    t->format = ChooseFormat(device, t);
    if (t->format == kDx9ImgNone && IsTarget(t)) {
        uint32_t first = kDx9ImgNone, bits = 0;
        cb.textureGetFormat(id, 0, &first, &bits);
        LogPrintf(2, "Format %u, BB format %u, Tex formats 0x%x, Rt formats 0x%x, devCaps 0x%x", first,
                  uint32_t(Dx9DeviceGetDisplayFormat(device)), device->textureFormats, device->renderTargetFormats,
                  device->adapter.capsFlags);
        // No render target can be had: the texture stands in as a plain
        // placeholder, so that the request for it as a target answers 7.
    }
    if (t->format != kDx9ImgNone) {
        const D3DFORMAT format = D3dFormat(t->format);
        t->bitsPerPixel = D3dBits(format);
        const bool target = IsTarget(t);
        const DWORD usage = target ? D3DUSAGE_RENDERTARGET : 0;
        t->managed = target ? 0 : 1;
        // A failed render target gets one more try after managed textures are evicted from video
        // memory. The buffers are destroyed as well, but not inside a draw batch, which may still
        // be drawing from them.
        HRESULT hr = CreateD3d(d, t, format, usage);
        if (FAILED(hr) && target) {
            d->EvictManagedResources();
            if (!device->inDrawBatch)
                Dx9BufferDestroyAll(device);
            hr = CreateD3d(d, t, format, usage);
        }
        if (t->texture && (t->flags & kDxTexResident)) {
            t->texture->SetPriority(1);
            t->texture->PreLoad();
        }
        const uint32_t r = device->reductionLevel;
        // Applies the device-wide reduction to a new texture, with the same exemptions as
        // Dx9TextureSetLod. With r = 2 a normal texture starts at level 2 and one with the bias
        // flag at 1; one with a single level is clamped to 0. The result never exceeds r, so
        // texturesReduced needs no change.
        if (t->texture && r && t->managed && !(t->flags & kDxTexNoLodSkip) && (t->width > 4 || t->height > 4)) {
            uint32_t lod = (t->flags & kDxTexLodBias) ? r - 1 : r;
            if (lod > t->levels - 1)
                lod = t->levels - 1;
            t->texture->SetLOD(lod);
            t->lod = lod;
        }
        // Render targets get their contents from drawing, so the core's pixels are copied only
        // into plain textures.
        if (t->texture && !target)
            Fill(device, t, format);
    } else {
        // Clearing the flag makes IsTarget false from here on, so the record is treated as an
        // ordinary 4x4 texture with one level. Its format stays kDx9ImgNone and its pixels are not
        // filled.
        t->flags &= ~kDxTexRenderTarget;
        t->width = t->height = 4;
        t->levels = 1;
        t->bitsPerPixel = 16;
        CreateD3d(d, t, D3DFMT_A4R4G4B4, 0);
    }
    // Needs the final dimensions, bit depth and first level, so it follows both branches.
    t->size = Dx9TextureSizeAt(t, t->lod);
    Grow(device, id + 1);
    Table(device).data[id] = t;
    ListPushBack(&device->textureList, t);
    cb.idCreated(device->deviceId, 11, id);
    return t;
}

// The command carries a bit set of texture ids: bit b of word i names id 32 * i + b, so bit 3 of
// word 2 is id 67. Named textures are created if they have no record, and all of them are marked
// used in this frame.
DdiResult Dx9CreateTextures(Dx9Device *device, const DdiCmdCreateTextures *c) {
    const DdiCommand *cmd = &c->header;
    // Only the words the record holds are read.
    const uint32_t room = cmd->size > sizeof *c ? (cmd->size - uint32_t(sizeof *c)) / 4 : 0;
    uint32_t n = c->wordCount < room ? c->wordCount : room;
    // The cap is 134217727 words, for which 32 * n + 1 is 4294967265 and still fits. A larger n
    // would wrap the table size below and leave ids outside the table.
    if (n > (0xFFFFFFFFu - 1) / 32)
        n = (0xFFFFFFFFu - 1) / 32;  // ids stay within 32 bits
    const uint32_t *words = DdiCreateTexturesWords(c);
    Grow(device, 32 * n + 1);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t b = 32; b-- > 0;) {
            if (!(words[i] >> b & 1))
                continue;
            const uint32_t id = 32 * i + b;
            Dx9Texture *t = Table(device).data[id];
            if (!t)
                t = Dx9TextureCreate(device, id);
            MarkUsed(device, t);
        }
    return kDdiOk;
}

// Rewrites one rectangle in every mip level from the core's pixels. An id without a record, or a
// record without a texture, counts as success: creating the texture later copies the whole image
// anyway.
DdiResult Dx9TextureUpdateRect(Dx9Device *device, const DdiCmdTextureOp *c) {
    if (c->textureId >= Table(device).count || !Table(device).data[c->textureId])
        return kDdiOk;
    Dx9Texture *t = Table(device).data[c->textureId];
    DX_ASSERT(t->kind != 2, "Dx9Tex", 757, "rectangle update of a cube texture");
    if (!t->texture)
        return kDdiOk;
    IDirect3DDevice9 *d = device->d3dDevice;
    // Default-pool textures are updated through a system-memory copy, which is kept in the record
    // so that later updates need not create it again.
    if (!t->managed && !t->sysCopy)
        d->CreateTexture(t->width, t->height, t->levels, 0, D3dFormat(t->format), D3DPOOL_SYSTEMMEM, &t->sysCopy,
                         nullptr);
    // Negative edges are the texture's edges.
    const uint32_t left = int32_t(c->left) < 0 ? 0 : c->left;
    const uint32_t top = int32_t(c->top) < 0 ? 0 : c->top;
    // Right and bottom are cut to the texture size, but a negative value becomes 0, which makes
    // the rectangle empty and ends the update below. For a width of 256, left -8 and right 300
    // become 0 and 256.
    const uint32_t right = int32_t(c->right) < 0 ? 0 : std::min(c->right, t->width);
    const uint32_t bottom = int32_t(c->bottom) < 0 ? 0 : std::min(c->bottom, t->height);
    if (!(left < right && top < bottom))
        return kDdiOk;
    IDirect3DTexture9 *target = t->sysCopy ? t->sysCopy : Tex2d(t);
    const uint32_t levels = std::min<uint32_t>(target->GetLevelCount(), 16);
    void *bits[16] = {};
    uint32_t pitch = 0;
    // All levels are locked together because the core writes them in a single call. The flag stops
    // each lock from marking the whole level dirty; the AddDirtyRect below then marks just the
    // changed part, so less is uploaded. Only the top level's pitch is passed on.
    for (uint32_t level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked{};
        Dx9CheckResult(target->LockRect(level, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE), "Dx9Tex", 790);
        DX_ASSERT(locked.pBits, "Dx9Tex", 791, "a locked level without an address");
        bits[level] = locked.pBits;
        if (level == 0)
            pitch = uint32_t(locked.Pitch);
    }
    const uint32_t position[2] = {left, top};
    const uint32_t size[2] = {t->width, t->height};
    const uint32_t rect[4] = {left, top, right, bottom};
    Dx9Global().callbacks.textureBltRect(t->id, bits, t->format, position, size, pitch, rect, levels);
    for (uint32_t level = 0; level < levels; ++level)
        Dx9CheckResult(target->UnlockRect(level), "Dx9Tex", 800);
    const RECT dirty{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    Dx9CheckResult(target->AddDirtyRect(&dirty), "Dx9Tex", 803);
    if (t->sysCopy)
        Dx9CheckResult(d->UpdateTexture(t->sysCopy, t->texture), "Dx9Tex", 806);
    return kDdiOk;
}

// An id without a record is ignored. The render target in use must be switched away from before
// its texture is released.
void Dx9TextureRelease(Dx9Device *device, uint32_t id) {
    if (id >= Table(device).count || !Table(device).data[id])
        return;
    Dx9Texture *t = Table(device).data[id];
    DX_ASSERT(!(IsTarget(t) && device->renderTargetId == id), "Dx9Tex", 1272,
              "the bound render target released");
    Destroy(device, t);
    DX_ASSERT(!Table(device).data[id], "Dx9Tex", 1276, "texture slot not emptied");
}

// ---------------------------------------------------------------------------
// Stages
// ---------------------------------------------------------------------------
void Dx9TextureBindStages(Dx9Device *device, uint32_t count, const uint32_t *ids, float priority) {
    DX_ASSERT(count <= kDx9MaxStages, "Dx9Tex", 1175, "more stages than the back end binds");
    IDirect3DDevice9 *d = device->d3dDevice;
    // Stages not tracked so far enter as empty. The count does not shrink here, so that a later
    // call with fewer stages still clears the upper ones; only the unbind and release paths reset
    // it.
    while (device->boundStageCount < count)
        device->boundStages[device->boundStageCount++] = kDx9None;
    for (uint32_t i = device->boundStageCount; i-- > 0;) {
        if (i < count && ids[i] != kDx9None)
            continue;
        if (device->boundStages[i] != kDx9None) {
            d->SetTexture(i, nullptr);
            device->boundStages[i] = kDx9None;
        }
    }
    const uint32_t frame = device->frameCounter;
    for (uint32_t k = count; k-- > 0;) {
        // Empty stages match here too, since the loop above has cleared them. A stage that keeps
        // its texture is passed over entirely, so lastUsed and the priority of that texture stay
        // as they were.
        if (device->boundStages[k] == ids[k])
            continue;
        DX_ASSERT(ids[k] != kDx9None, "Dx9Tex", 1196, "a stage below the count without a texture");
        Grow(device, ids[k] + 1);
        Dx9Texture *t = Table(device).data[ids[k]];
        if (!t)
            t = Dx9TextureCreate(device, ids[k]);
        // A texture last used in an earlier frame adds its size once and takes this bind's
        // priority. Further binds in the frame can only lower it: 5, then 3, then 8 leaves 3.
        // MarkUsed must come after this test, as it sets lastUsed to the current frame.
        if (t->lastUsed != frame) {
            device->frameUploadBytes += t->size;
            t->priority = priority;
        } else if (priority < t->priority) {
            t->priority = priority;
        }
        MarkUsed(device, t);
        Dx9CheckResult(d->SetTexture(k, t->texture), "Dx9Tex", 719);
        device->boundStages[k] = ids[k];
    }
}

void Dx9TextureUnbindAll(Dx9Device *device) {
    for (uint32_t i = device->boundStageCount; i-- > 0;)
        if (device->boundStages[i] != kDx9None) {
            device->d3dDevice->SetTexture(i, nullptr);
            device->boundStages[i] = kDx9None;
        }
    device->boundStageCount = 0;
}

// ---------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------
DdiResult Dx9TextureGetSurface(Dx9Device *device, uint32_t id, uint32_t readback, uint32_t renderTargetOnly,
                               uint32_t *format, uint32_t size[2], IDirect3DSurface9 **surface) {
    *surface = nullptr;
    // Format and size are written before any of the checks, so the caller gets them even when the
    // answer is a failure; the surface is then null. On success the caller owns one reference to
    // the surface and must release it.
    Grow(device, id + 1);
    Dx9Texture *t = Table(device).data[id];
    if (!t)
        t = Dx9TextureCreate(device, id);
    if (format)
        *format = t->format;
    if (size) {
        size[0] = t->width;
        size[1] = t->height;
    }
    if (renderTargetOnly && !IsTarget(t))
        return kDdiUnavailable;
    DX_ASSERT(t->kind != 2, "Dx9Tex", 610, "surface of a cube texture");
    if (!t->texture)
        return kDdiOutOfVideoMemory;
    IDirect3DSurface9 *top = nullptr;
    Dx9CheckResult(Tex2d(t)->GetSurfaceLevel(0, &top), "Dx9Tex", 620);
    // Without readback, or for a texture that is not a target, the texture's own top level is
    // returned. Only targets need the detour below, because the processor cannot lock their memory
    // directly.
    if (!readback || !IsTarget(t)) {
        *surface = top;
        return kDdiOk;
    }
    IDirect3DDevice9 *d = device->d3dDevice;
    // The copy has one level, since GetRenderTargetData fills a single surface of equal size and
    // format. It stays in the record for the next readback.
    if (!t->sysCopy && FAILED(d->CreateTexture(t->width, t->height, 1, 0, D3dFormat(t->format), D3DPOOL_SYSTEMMEM,
                                            &t->sysCopy, nullptr))) {
        DxRelease(t->sysCopy);
        DxRelease(top);
        return kDdiOutOfVideoMemory;
    }
    IDirect3DSurface9 *copyTop = nullptr;
    Dx9CheckResult(t->sysCopy->GetSurfaceLevel(0, &copyTop), "Dx9Tex", 650);
    const HRESULT hr = d->GetRenderTargetData(top, copyTop);
    DxRelease(top);
    if (SUCCEEDED(hr)) {
        *surface = copyTop;
        return kDdiOk;
    }
    DxRelease(copyTop);
    // Errors a running program can meet, such as a lost device, become result codes; other errors
    // go to Dx9CheckResult. A driver error is also recorded on the device.
    uint32_t result = kDdiFailed;
    if (hr == D3DERR_DRIVERINTERNALERROR)
        result = kDdiDriverError;
    else if (hr == D3DERR_DEVICELOST)
        result = kDdiDeviceLost;
    else if (hr == D3DERR_NOTAVAILABLE)
        result = kDdiUnavailable;
    else
        Dx9CheckResult(hr, "Dx9Tex", 670);
    if (result == kDdiDriverError)
        Dx9DeviceSetDriverError(device);
    return result;
}

// Unlike the bind and surface calls this does not create a missing texture: it returns 0 and
// leaves size untouched.
uint32_t Dx9TextureGetSize(Dx9Device *device, uint32_t id, uint32_t size[2]) {
    if (id >= Table(device).count || !Table(device).data[id])
        return 0;
    size[0] = Table(device).data[id]->width;
    size[1] = Table(device).data[id]->height;
    return 1;
}

// ---------------------------------------------------------------------------
// Level of detail and the budget
// ---------------------------------------------------------------------------
uint32_t Dx9TextureSetLod(Dx9Texture *t, uint32_t lod) {
    if (!t->texture || (t->flags & kDxTexNoLodSkip) || IsTarget(t) || (t->width <= 4 && t->height < 5))
        return 0;
    if (lod > t->levels - 1)
        lod = t->levels - 1;
    if (lod == t->lod)
        return 0;
    Dx9Device *device = t->device;
    // texturesReduced counts the textures beyond the device-wide level, so it changes only when
    // that line is crossed. With a reduction of 1, going from 1 to 2 adds one, from 2 to 3 adds
    // nothing, and from 2 to 1 takes one away.
    const bool was = t->lod > device->reductionLevel, now = lod > device->reductionLevel;
    t->texture->SetLOD(lod);
    if (was && !now && device->texturesReduced)
        --device->texturesReduced;
    else if (!was && now)
        ++device->texturesReduced;
    t->lod = lod;
    t->size = Dx9TextureSizeAt(t, lod);
    return 1;
}

void Dx9TextureSetReduction(Dx9Device *device, uint32_t level) {
    if (level == device->reductionLevel)
        return;
    device->reductionLevel = level;
    // Every texture handled below ends at or under the new level, so the count restarts at 0; the
    // test for zero in Dx9TextureSetLod stops it from wrapping on the way down. Level 2 gives 2,
    // or 1 with the bias flag. On a lost device only the two numbers change.
    device->texturesReduced = 0;
    if (device->lost)
        return;
    for (Dx9Texture *t = ListFirst(&device->textureList); t; t = ListNext(&device->textureList, t))
        Dx9TextureSetLod(t, level == 0 ? 0 : (t->flags & kDxTexLodBias) ? level - 1 : level);
}

void Dx9TextureFrameEnd(Dx9Device *device, uint32_t surfaceBytes) {
    const uint64_t budget = device->videoMemoryLeft;
    const uint32_t frame = device->frameCounter;
    // Does nothing without a known budget, or when surfaces alone take seven eighths of it, as
    // shrinking textures would gain too little: with 64 MB the limit is 56 MB. The products are
    // 64-bit because eight times a 32-bit size can overflow.
    if (!budget || uint64_t(surfaceBytes) * 8 >= budget * 7)
        return;
    uint64_t used = uint64_t(device->frameUploadBytes) + surfaceBytes;
    auto candidate = [&](const Dx9Texture *t) {
        // Only textures used in this frame are in the sum, so changing others would not bring the
        // total down. Unmanaged ones are left out because SetLOD works on managed textures only.
        return t->lastUsed == frame && t->managed && !(t->flags & (kDxTexNoLodSkip | kDxTexNoBudget));
    };
    CArray<Dx9Texture *> &picked = Scratch();
    picked.count = 0;
    if (used > budget) {
        device->lastOverBudgetFrame = frame;
        for (Dx9Texture *t = ListFirst(&device->textureList); t; t = ListNext(&device->textureList, t))
            if (candidate(t) && t->lod + 1 < t->levels)
                ArrayPush(&picked, t);
        // Textures with the most detail left come first, and among equals the larger priority
        // value gives way first. The stable sort keeps list order for ties, so the least recently
        // marked goes first.
        std::stable_sort(picked.data, picked.data + picked.count, [](const Dx9Texture *a, const Dx9Texture *b) {
            return a->lod != b->lod ? a->lod < b->lod : a->priority > b->priority;
        });
        uint32_t raised = 0;
        // At most four textures lose a level in one frame, which spreads a large overrun over
        // several frames. The total is corrected after each change so that the loop stops once the
        // budget is met.
        for (uint32_t i = 0; i < picked.count && raised < 4 && used > budget; ++i) {
            Dx9Texture *t = picked.data[i];
            const uint32_t before = t->size;
            if (Dx9TextureSetLod(t, t->lod + 1)) {
                ++raised;
                used = used - before + t->size;
            }
        }
        return;
    }
    // Detail returns only after more than 600 frames without an overrun and with over one megabyte
    // to spare, which keeps textures from flipping between levels. The last test also ensures that
    // the subtraction below cannot go under zero.
    if (!device->texturesReduced || frame - device->lastOverBudgetFrame <= 600 || used + kOneMegabyte >= budget)
        return;
    const uint64_t limit = budget - kOneMegabyte;
    for (Dx9Texture *t = ListFirst(&device->textureList); t; t = ListNext(&device->textureList, t))
        if (candidate(t) && t->lod > device->reductionLevel)
            ArrayPush(&picked, t);
    // The reverse of the order above: the most reduced texture first, then the smaller priority
    // value.
    std::stable_sort(picked.data, picked.data + picked.count, [](const Dx9Texture *a, const Dx9Texture *b) {
        return a->lod != b->lod ? a->lod > b->lod : a->priority < b->priority;
    });
    for (uint32_t i = 0; i < picked.count; ++i) {
        Dx9Texture *t = picked.data[i];
        // Swaps the texture's present size for its size one level finer and takes the first that
        // still leaves the spare megabyte. Only one texture is improved per frame. The level is
        // above the reduction here, so it is at least 1 and can be lowered.
        if (used - t->size + Dx9TextureSizeAt(t, t->lod - 1) < limit) {
            Dx9TextureSetLod(t, t->lod - 1);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// After a create or a reset
// ---------------------------------------------------------------------------
void Dx9TextureProbeFormats(Dx9Device *device) {
    IDirect3DDevice9 *d = device->d3dDevice;
    IDirect3D9 *d3d = Dx9BindGet();
    IDirect3DSurface9 *depth = nullptr;
    D3DSURFACE_DESC9 depthDesc{};
    if (SUCCEEDED(d->GetDepthStencilSurface(&depth)) && depth)
        Dx9CheckResult(depth->GetDesc(&depthDesc), "Dx9Tex", 101);
    DxRelease(depth);
    D3DDISPLAYMODE mode{};
    Dx9CheckResult(d->GetDisplayMode(0, &mode), "Dx9Tex", 104);
    const uint32_t compat = device->adapter.compatFlags;
    uint32_t &caps = device->adapter.capsFlags;
    caps &= ~(kDxCapsRenderTargets | kDxCapsAlphaRenderTargets);
    device->textureFormats = device->renderTargetFormats = 0;
    const uint32_t adapter = device->adapter.adapter;
    const D3DDEVTYPE type = D3DDEVTYPE(device->adapter.deviceType);
    for (uint32_t f = 0; f < kDx9ImgNone; ++f) {
        const D3DFORMAT format = D3dFormat(f);
        if (format == D3DFMT_UNKNOWN)
            continue;
        if ((compat & 0x8000) && (f == 0 || f == 1 || f == 4))
            continue;
        HRESULT hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, 0, D3DRTYPE_TEXTURE, format);
        DX_ASSERT(SUCCEEDED(hr) || hr == D3DERR_NOTAVAILABLE, "Dx9Tex", 136, "texture format check failed");
        if (SUCCEEDED(hr))
            device->textureFormats |= 1u << f;
        // With this compatibility bit no format is entered as a render target, so ChooseFormat
        // finds none for any texture that asks to be one.
        if (compat & 0x1000)
            continue;
        hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format);
        DX_ASSERT(SUCCEEDED(hr) || hr == D3DERR_NOTAVAILABLE, "Dx9Tex", 150, "render-target format check failed");
        if (FAILED(hr))
            continue;
        // A target format counts only if it can be used together with the depth buffer's format,
        // since the two are bound at the same time.
        hr = d3d->CheckDepthStencilMatch(adapter, type, mode.Format, format, depthDesc.Format);
        DX_ASSERT(SUCCEEDED(hr) || hr == D3DERR_NOTAVAILABLE, "Dx9Tex", 161, "depth match check failed");
        if (FAILED(hr))
            continue;
        device->renderTargetFormats |= 1u << f;
        caps |= kDxCapsRenderTargets;
        if (DxTexFormatHasAlpha(f))
            caps |= kDxCapsAlphaRenderTargets;
    }
}

void Dx9TextureRestore(Dx9Device *device) {
    CArray<Dx9Texture *> &again = Scratch();
    again.count = 0;
    for (Dx9Texture *t = ListFirst(&device->textureList); t; t = ListNext(&device->textureList, t))
        if (!t->texture)
            ArrayPush(&again, t);
    // Render targets come first, then resident textures, then the larger ones, so that the
    // allocations hardest to place are made while the most video memory is free.
    std::stable_sort(again.data, again.data + again.count, [](const Dx9Texture *a, const Dx9Texture *b) {
        const bool ta = IsTarget(a), tb = IsTarget(b);
        if (ta != tb)
            return ta;
        const bool ra = (a->flags & kDxTexResident) != 0, rb = (b->flags & kDxTexResident) != 0;
        if (ra != rb)
            return ra;
        return a->size > b->size;
    });
    // Copied out first: creation may reuse the scratch array.
    const uint32_t n = again.count;
    uint32_t *ids = new uint32_t[n ? n : 1];
    for (uint32_t i = 0; i < n; ++i)
        ids[i] = again.data[i]->id;
    for (uint32_t i = 0; i < n; ++i) {
        // The old record must go first, because creation requires an empty table entry. The new
        // one asks the core for size and flags again and starts with a fresh priority at the end
        // of the list.
        Destroy(device, Table(device).data[ids[i]]);
        Dx9TextureCreate(device, ids[i]);
    }
    delete[] ids;
}

void Dx9TextureReleaseAll(Dx9Device *device, uint32_t destroying) {
    if (destroying) {
        // Destroy unlinks the record, so taking the first entry each time runs until the list is
        // empty.
        while (Dx9Texture *t = ListFirst(&device->textureList))
            Destroy(device, t);
        ArrayDestroy(&device->textures);
        device->boundStageCount = 0;
        return;
    }
    // Before a reset only the default-pool textures are released. Their records stay in the table
    // and list with a null texture, which is how Dx9TextureRestore finds them.
    for (Dx9Texture *t = ListFirst(&device->textureList); t; t = ListNext(&device->textureList, t))
        if (!t->managed) {
            DxRelease(t->texture);
            DxRelease(t->sysCopy);
        }
}
