// Device textures: one object per texture id of the core, created when the
// core wants the texture or a draw, copy or render target needs it; the
// format chosen from the core's candidates, every level filled through the
// core's blits, rectangles updated on request, stages bound, and the detail
// level of managed textures moved each frame to stay within video memory.
#include <algorithm>
#include <cmath>

#include "Engine/Dx/DxInt.h"

namespace {

// One core format: its Direct3D counterpart and whether it counts as having alpha. The flag is
// kept apart because one Direct3D format can serve both cases: DXT5 is in row 19 with alpha and in
// rows 21 and 22 without. D3DFMT_UNKNOWN keeps a row out of the supported sets built by
// DxTexRecreateAll.
struct FormatRow {
    D3DFORMAT d3d;
    bool alpha;
};
// By ImgFormat 0..23.
constexpr FormatRow kFormats[24] = {
    {D3DFMT_A8R8G8B8, true},  {D3DFMT_X8R8G8B8, false}, {D3DFMT_A4R4G4B4, true}, {D3DFMT_A1R5G5B5, true},
    {D3DFMT_R8G8B8, false},   {D3DFMT_R5G6B5, false},   {D3DFMT_X1R5G5B5, false}, {D3DFMT_UNKNOWN, false},
    {D3DFMT_A8L8, true},      {D3DFMT_A4L4, true},      {D3DFMT_UNKNOWN, false}, {D3DFMT_L8, false},
    {D3DFMT_A8, true},        {D3DFMT_UNKNOWN, false},  {D3DFMT_V8U8, false},    {D3DFMT_DXT1, true},
    {D3DFMT_DXT2, true},      {D3DFMT_DXT3, true},      {D3DFMT_DXT4, true},     {D3DFMT_DXT5, true},
    {D3DFMT_UNKNOWN, true},   {D3DFMT_DXT5, false},     {D3DFMT_DXT5, false},    {D3DFMT_UNKNOWN, false},
};
constexpr uint32_t kImgDxt1 = 15;
constexpr uint32_t kImgNone = 23;

// Textures are pushed to the back on creation and on use, so the front holds those unused for
// longest. The link lives inside DxTexture, so a texture must be unlinked before it is deleted.
CList<DxTexture> &UseList(DxDevice *device) {
    if (!device->textureUse)
        device->textureUse = new CList<DxTexture>(offsetof(DxTexture, useLink));
    return *device->textureUse;
}

// Null when creation failed or the default-pool objects are released; callers test for that.
IDirect3DBaseTexture8 *BaseOf(const DxTexture *t) {
    if (t->texture)
        return t->texture;
    return t->cube;
}

bool Is16BitTarget(uint32_t format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5 ||
           format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4;
}

// Takes the first of the core's candidates that passes the tests, so their order is the
// preference. The walk ends when the core has no more or names a format from kImgNone up; the
// texture then gets kImgNone and DxTexCreate makes a placeholder.
void ChooseFormat(DxTexture *t, DxDevice *device) {
    const DdiCallbacks &cb = DxCallbacks();
    const bool target = (t->flags & kDxTexRenderTarget) != 0;
    const uint32_t compat = device->record.compatFlags;
    const uint32_t backFormat = device->backBufferDesc.Format;
    bool firstHasAlpha = false;
    for (uint32_t i = 0;; ++i) {
        uint32_t format = kImgNone, bits = 0;
        if (!cb.textureGetFormat(t->id, i, &format, &bits) || format >= kImgNone)
            break;
        // Taken from the first candidate even if that one is rejected below, and it holds for the
        // rest of the walk.
        if (i == 0)
            firstHasAlpha = kFormats[format].alpha;
        if (format == kImgDxt1 && (t->flags & kDxTexDxt1Alpha) && (compat & kDxCompatNoDxt1Alpha))
            continue;
        if (target && bits == 16 && (compat & kDxCompatX8SyncRing) && !Is16BitTarget(backFormat))
            continue;
        // A render target whose first candidate is opaque must have the back buffer's format. With
        // a R5G6B5 back buffer, X8R8G8B8 is passed over and a later R5G6B5 candidate can be taken.
        if (!firstHasAlpha && target && uint32_t(kFormats[format].d3d) != backFormat)
            continue;
        // Bit n stands for core format n, so R5G6B5, format 5, is tested with 0x20.
        // DxTexRecreateAll fills both sets and has to run before textures are created.
        const uint32_t set = target ? device->renderTargetFormats : device->textureFormats;
        if (set & (1u << format)) {
            t->format = format;
            t->bitsPerPixel = bits;
            return;
        }
    }
    t->format = kImgNone;
}

// The core writes straight into the locked memory, using the pitch the driver reports, which can
// be wider than a row of pixels. A level that cannot be locked is left out and the others are
// still filled.
void Upload(DxTexture *t) {
    const DdiCallbacks &cb = DxCallbacks();
    if (t->kind == 0) {
        for (uint32_t level = 0; level < t->levels; ++level) {
            D3DLOCKED_RECT locked{};
            if (FAILED(t->texture->LockRect(level, &locked, nullptr, 0)))
                continue;
            const DdiTextureLevel l{t->format, uint32_t(locked.Pitch), level};
            cb.textureBltLevel(t->id, locked.pBits, &l);
            t->texture->UnlockRect(level);
        }
    } else {
        DX_ASSERT(t->kind == 2, "DxTex", 476, "volume textures are not supported");
        for (uint32_t face = 0; face < 6; ++face)
            for (uint32_t level = 0; level < t->levels; ++level) {
                D3DLOCKED_RECT locked{};
                if (FAILED(t->cube->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, 0)))
                    continue;
                const DdiCubeLevel l{locked.pBits, t->format, uint32_t(locked.Pitch), level};
                cb.textureCubeBlt(t->id, face, &l);
                t->cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
            }
    }
}

}  // namespace

D3DFORMAT DxTexD3dFormat(uint32_t imgFormat) {
    return imgFormat < 24 ? kFormats[imgFormat].d3d : D3DFMT_UNKNOWN;
}

bool DxTexFormatHasAlpha(uint32_t imgFormat) {
    return imgFormat < 24 && kFormats[imgFormat].alpha;
}

// Estimates the memory of a texture whose top `detail` levels are dropped. 256x128 at 16 bits with
// several levels and detail 1 counts as 128x64, 16384 bytes, and a third more for the smaller
// levels makes 21845.
uint32_t DxTexBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t levels, uint32_t detail) {
    // A texture with one level has nothing to drop, so detail is ignored.
    const uint32_t shift = levels <= 1 ? 0 : detail;
    const uint32_t w = (width >> shift) ? width >> shift : 1;
    const uint32_t h = (height >> shift) ? height >> shift : 1;
    // The product is formed in 64 bits because width times height times bits can pass 32 bits
    // before the division by 8.
    uint32_t bytes = uint32_t(uint64_t(w) * h * bitsPerPixel / 8);
    if (levels >= 2)
        bytes = uint32_t(uint64_t(bytes) * 4 / 3);
    return bytes;
}

uint32_t DxTexMemorySize(const DxTexture *t, uint32_t detail) {
    return DxTexBytes(t->width, t->height, t->bitsPerPixel, t->levels, detail);
}

// Fills a DxTexture from the core's description and registers it. The object is overwritten
// without releasing anything, so one that is used again must go through DxTexDestroy first, as in
// DxTexRecreateAll.
void DxTexCreate(DxTexture *t, DxDevice *device, uint32_t id) {
    DX_ASSERT(id >= device->textures.count || !device->textures.data[id], "DxTex", 243,
              "a texture object exists for the id");
    const DdiCallbacks &cb = DxCallbacks();
    *t = DxTexture{};
    t->device = device;
    // Any value from a bind is smaller, and a texture not yet bound counts as the farthest in
    // DxTexManageMemory.
    t->nearest = INFINITY;
    t->pool = D3DPOOL_MANAGED;
    t->format = kImgNone;
    t->lastUsed = device->frameNumber;
    t->id = id;
    t->kind = cb.textureGetKind(id);
    uint32_t size[2] = {0, 0};
    cb.textureDescribe(id, size, &t->levels, &t->flags);
    t->width = size[0];
    t->height = size[1];
    // Without mip filtering for cubes on the device, only the top level is made.
    if (t->kind == 2 && !(device->record.capsFlags & kDxCapsCubeMipFilter))
        t->levels = 1;

    IDirect3DDevice8 *d = device->d3dDevice;
    ChooseFormat(t, device);
    if (t->format != kImgNone) {
        const bool target = (t->flags & kDxTexRenderTarget) != 0;
        const D3DFORMAT format = kFormats[t->format].d3d;
        if (target) {
            t->pool = D3DPOOL_DEFAULT;
            // Zero evicts every managed texture from video memory, which makes room for the
            // target. Direct3D loads them again when they are used.
            d->ResourceManagerDiscardBytes(0);
            // Buffers and shaders may be in use by an open batch, so they are given up only
            // outside one. DxShadReleaseAll also clears the cached entry, and the next draw
            // creates its shader again.
            if (!device->drawBatchInProgress) {
                DxBufferReleaseAll(device);
                DxShadReleaseAll(device);
            }
        }
        const DWORD usage = target ? D3DUSAGE_RENDERTARGET : 0;
        if (t->kind == 0)
            d->CreateTexture(t->width, t->height, t->levels, usage, format, D3DPOOL(t->pool), &t->texture);
        else if (t->kind == 2)
            d->CreateCubeTexture(t->width, t->levels, usage, format, D3DPOOL(t->pool), &t->cube);
        else
            DX_ASSERT(false, "DxTex", 373, "volume textures are not supported");
        IDirect3DBaseTexture8 *base = BaseOf(t);
        // Managed resources start at priority 0, so priority 1 makes these the later ones to be
        // evicted.
        if (base && (t->flags & kDxTexResident)) {
            base->SetPriority(1);
            base->PreLoad();
        }
        // The device-wide reduction applies from the start. With r = 2 a texture drops two levels,
        // or one with kDxTexLodBias, but keeps at least its last level. Only managed textures
        // qualify, because SetLOD has no effect in other pools.
        const uint32_t r = device->detailReduction;
        if (base && r && t->pool == D3DPOOL_MANAGED && !(t->flags & kDxTexNoLodSkip) &&
            (t->width > 4 || t->height > 4)) {
            uint32_t detail = (t->flags & kDxTexLodBias) ? r - 1 : r;
            if (detail > t->levels - 1)
                detail = t->levels - 1;
            t->detail = detail;
            base->SetLOD(detail);
        }
        // A render target gets its contents from drawing, so the core is not asked for pixels.
        if (base && !target)
            Upload(t);
    } else {
        // Nothing the device takes: a placeholder so the id can still be bound.
        t->flags &= ~kDxTexRenderTarget;
        t->levels = 1;
        t->width = t->height = 4;
        t->bitsPerPixel = 16;
        if (t->kind == 0)
            d->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &t->texture);
        else if (t->kind == 2)
            d->CreateCubeTexture(4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &t->cube);
        else
            DX_ASSERT(false, "DxTex", 415, "volume textures are not supported");
    }
    // Comes after Upload, which still reads the pixels through the core.
    if (t->flags & kDxTexDropCopy)
        cb.textureDropCopy(id);
    // Uses the final size, bits and detail, so it has to follow both branches; the placeholder
    // counts as 4 * 4 * 16 / 8 = 32 bytes.
    t->memorySize = DxTexMemorySize(t, t->detail);
    if (device->textures.count < id + 1)
        ArraySetCount(&device->textures, id + 1, 1);
    device->textures.data[id] = t;
    ListPushBack(&UseList(device), t);
    cb.idCreated(device->id, 11, id);
}

// Creates the texture on first request, so the result is not null. Its Direct3D object can still
// be missing if the device refused it.
DxTexture *DxTexFind(DxDevice *device, uint32_t id) {
    if (device->textures.count < id + 1)
        ArraySetCount(&device->textures, id + 1, 1);
    if (!device->textures.data[id]) {
        auto *t = new DxTexture;
        DxTexCreate(t, device, id);
    }
    return device->textures.data[id];
}

// Releases the Direct3D objects and takes the texture out of the id table and the use list, but
// does not free it. The caller deletes it or hands it to DxTexCreate again.
void DxTexDestroy(DxTexture *t) {
    DxDevice *device = t->device;
    DX_ASSERT(t->id < device->textures.count && device->textures.data[t->id] == t, "DxTex", 538,
              "texture object not registered at its id");
    device->textures.data[t->id] = nullptr;
    // Keeps the count that DxTexSetLevel maintains in step; the second test stops it from wrapping
    // below zero.
    if (t->detail > device->detailReduction && device->texturesAboveReduction)
        --device->texturesAboveReduction;
    DxRelease(t->texture);
    DxRelease(t->cube);
    DxRelease(t->staging);
    ListUnlink(&UseList(device), t);
}

// A texture's size is added once per frame, however often it is used, so textureBytesUsed measures
// distinct textures.
void DxTexTouch(DxTexture *t) {
    DxDevice *device = t->device;
    if (t->lastUsed != device->frameNumber) {
        t->lastUsed = device->frameNumber;
        device->textureBytesUsed += t->memorySize;
    }
    ListPushBack(&UseList(device), t);
}

// The command carries a bit set: bit b of word i stands for id 32 * i + b, so bit 5 of word 2 is
// texture 69. Wanted textures are created if needed and marked as used in this frame.
DdiResult DxTexWanted(DxDevice *device, const DdiCmdCreateTextures *cmd) {
    DX_ASSERT(device && device->d3dDevice, "DxTex", 1119, "textures wanted without a device");
    if (device->lost)
        return kDdiOk;
    const uint32_t *words = DdiCreateTexturesWords(const_cast<DdiCmdCreateTextures *>(cmd));
    const uint32_t n = cmd->wordCount;
    // Grown once for the highest id the words can name, rather than step by step in DxTexFind.
    if (device->textures.count < 32 * n + 1)
        ArraySetCount(&device->textures, 32 * n + 1, 1);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t b = 32; b-- > 0;)
            if (words[i] & (1u << b))
                DxTexTouch(DxTexFind(device, 32 * i + b));
    return kDdiOk;
}

// A texture that does not exist yet needs no update, since DxTexCreate fetches its full contents
// later.
DdiResult DxTexUpdate(DxDevice *device, const DdiCmdTextureOp *cmd) {
    if (device->lost || cmd->textureId >= device->textures.count || !device->textures.data[cmd->textureId])
        return kDdiOk;
    const uint32_t rect[4] = {cmd->left, cmd->top, cmd->right, cmd->bottom};
    DxTexUpdateRect(device->textures.data[cmd->textureId], rect);
    return kDdiOk;
}

// Creates the texture if needed. Format and size are filled in even when the call then fails; the
// surface is null in that case. On success the caller holds a reference and must release it.
uint32_t DxTexGetSurface(DxDevice *device, uint32_t id, uint32_t copy, uint32_t renderTargetRequired,
                         uint32_t *format, uint32_t size[2], IDirect3DSurface8 **surface) {
    DxTexture *t = DxTexFind(device, id);
    if (format)
        *format = t->format;
    if (size) {
        size[0] = t->width;
        size[1] = t->height;
    }
    *surface = nullptr;
    if (renderTargetRequired && !(t->flags & kDxTexRenderTarget))
        return kDdiUnavailable;
    const uint32_t result = DxTexSurface(t, copy, surface);
    if (result == kDdiDriverError)
        DxDevMarkDriverError(device);
    return result;
}

// Unlike DxTexFind this creates nothing: for an unknown id it returns 0 and leaves size untouched.
uint32_t DxTexGetSize(DxDevice *device, uint32_t id, uint32_t size[2]) {
    if (id >= device->textures.count || !device->textures.data[id])
        return 0;
    size[0] = device->textures.data[id]->width;
    size[1] = device->textures.data[id]->height;
    return 1;
}

uint32_t DxTexSurface(DxTexture *t, uint32_t copy, IDirect3DSurface8 **surface) {
    DxDevice *device = t->device;
    DX_ASSERT(t->id < device->textures.count && device->textures.data[t->id] == t, "DxTex", 609,
              "texture object not registered");
    DX_ASSERT(t->kind == 0, "DxTex", 610, "surface of a texture that is not 2D");
    *surface = nullptr;
    if (!t->texture)
        return kDdiOutOfVideoMemory;
    IDirect3DSurface8 *level0 = nullptr;
    DxCheckResult(t->texture->GetSurfaceLevel(0, &level0), "DxTex", 620);
    // A plain texture is handed out directly even when a copy is asked for. Only a render target,
    // which lives in video memory and cannot be locked as created here, needs the detour through
    // system memory.
    if (!copy || !(t->flags & kDxTexRenderTarget)) {
        *surface = level0;
        return kDdiOk;
    }
    // The staging texture is kept for the next copy. It has the same format as the target because
    // CopyRects does not convert.
    if (!t->staging &&
        FAILED(device->d3dDevice->CreateTexture(t->width, t->height, 1, 0, kFormats[t->format].d3d,
                                                D3DPOOL_SYSTEMMEM, &t->staging))) {
        DxRelease(t->staging);
        DxRelease(level0);
        return kDdiOutOfVideoMemory;
    }
    IDirect3DSurface8 *copy0 = nullptr;
    DxCheckResult(t->staging->GetSurfaceLevel(0, &copy0), "DxTex", 650);
    const HRESULT hr = device->d3dDevice->CopyRects(level0, nullptr, 0, copy0, nullptr);
    DxRelease(level0);
    if (SUCCEEDED(hr)) {
        *surface = copy0;
        return kDdiOk;
    }
    DxRelease(copy0);
    // Expected failures become result codes. DxTexGetSurface also marks the device when it sees
    // the driver error.
    if (hr == D3DERR_DRIVERINTERNALERROR)
        return kDdiDriverError;
    if (hr == D3DERR_DEVICELOST)
        return kDdiDeviceLost;
    if (hr == D3DERR_NOTAVAILABLE)
        return kDdiUnavailable;
    DxCheckResult(hr, "DxTex", 670);
    return kDdiFailed;
}

// Keeps the smallest value seen in a frame: binds with 30, 12 and 50 leave nearest at 12.
// DxTexManageMemory lowers textures with large values first.
void DxTexBindToStage(DxTexture *t, uint32_t stage, float value) {
    DxDevice *device = t->device;
    if (t->lastUsed != device->frameNumber) {
        t->lastUsed = device->frameNumber;
        t->nearest = value;
        device->textureBytesUsed += t->memorySize;
    } else if (value < t->nearest) {
        t->nearest = value;
    }
    ListPushBack(&UseList(device), t);
    if (IDirect3DBaseTexture8 *base = BaseOf(t))
        DxCheckResult(device->d3dDevice->SetTexture(stage, base), "DxTex", 719);
}

// Compares the wanted ids with those bound and changes only what differs. With 5, 7, 9 bound and
// 5, 8 wanted, stage 2 is cleared, stage 0 stays and stage 1 gets texture 8.
void DxTexBindStages(DxDevice *device, uint32_t count, const int32_t *ids, float value) {
    DX_ASSERT(count <= kDxMaxStages, "DxTex", 1175, "more stages than the back end binds");
    // Stages not used before start as -1, which means nothing is bound.
    while (device->boundStageCount < count)
        device->boundStages[device->boundStageCount++] = -1;
    for (uint32_t i = device->boundStageCount; i-- > 0;) {
        if (i < count && ids[i] != -1)
            continue;
        if (device->boundStages[i] != -1) {
            device->d3dDevice->SetTexture(i, nullptr);
            device->boundStages[i] = -1;
        }
    }
    for (uint32_t k = 0; k < count; ++k) {
        if (device->boundStages[k] == ids[k])
            continue;
        // An id of -1 does not get this far: the loop above has left such a stage at -1, and the
        // comparison skips it.
        DX_ASSERT(ids[k] != -1, "DxTex", 1196, "a stage below the count without a texture");
        DxTexBindToStage(DxTexFind(device, uint32_t(ids[k])), k, value);
        device->boundStages[k] = ids[k];
    }
}

void DxTexUnbindStages(DxDevice *device) {
    for (uint32_t i = 0; i < device->boundStageCount; ++i)
        if (device->boundStages[i] != -1) {
            device->d3dDevice->SetTexture(i, nullptr);
            device->boundStages[i] = -1;
        }
    device->boundStageCount = 0;
}

// Lets the core redraw part of a texture in every level. A managed texture is written in place;
// one in the default pool is written in a system-memory twin and copied over with UpdateTexture.
void DxTexUpdateRect(DxTexture *t, const uint32_t rectIn[4]) {
    if (!t->texture && !t->cube)
        return;
    DX_ASSERT(t->kind != 2, "DxTex", 757, "rectangle update of a cube texture");
    DxDevice *device = t->device;
    if (t->pool == D3DPOOL_DEFAULT && !t->staging)
        device->d3dDevice->CreateTexture(t->width, t->height, t->levels, 0, kFormats[t->format].d3d,
                                         D3DPOOL_SYSTEMMEM, &t->staging);
    // Right and bottom are exclusive and cut to the texture: on a width of 64, columns 48 to 80
    // become 48 to 64. A rectangle that is empty after this ends the update.
    uint32_t rect[4] = {rectIn[0], rectIn[1], rectIn[2] < t->width ? rectIn[2] : t->width,
                        rectIn[3] < t->height ? rectIn[3] : t->height};
    if (!(rect[0] < rect[2] && rect[1] < rect[3]))
        return;
    IDirect3DTexture8 *target = t->staging ? t->staging : t->texture;
    const uint32_t levels = target->GetLevelCount();
    void *bits[16] = {};
    uint32_t pitch = 0;
    for (uint32_t level = 0; level < levels && level < 16; ++level) {
        D3DLOCKED_RECT locked{};
        // All levels stay locked together because the core takes their addresses in one call. The
        // flag stops these whole-level locks from marking the entire texture as changed.
        DxCheckResult(target->LockRect(level, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE), "DxTex", 790);
        DX_ASSERT(locked.pBits, "DxTex", 791, "a locked level without an address");
        bits[level] = locked.pBits;
        if (level == 0)
            pitch = uint32_t(locked.Pitch);
    }
    const uint32_t position[2] = {rect[0], rect[1]};
    const uint32_t size[2] = {t->width, t->height};
    DxCallbacks().textureBltRect(t->id, bits, t->format, position, size, pitch, rect, levels);
    for (uint32_t level = 0; level < levels && level < 16; ++level)
        DxCheckResult(target->UnlockRect(level), "DxTex", 800);
    // Reports only the changed part, so Direct3D sends just this area to video memory. Without it
    // the writes above would go unnoticed.
    const RECT dirty{int32_t(rect[0]), int32_t(rect[1]), int32_t(rect[2]), int32_t(rect[3])};
    DxCheckResult(target->AddDirtyRect(&dirty), "DxTex", 803);
    if (t->staging)
        DxCheckResult(device->d3dDevice->UpdateTexture(t->staging, t->texture), "DxTex", 806);
}

// Changes how many top levels a managed texture leaves out, and keeps its size and the device's
// count in step. Returns 1 only if the level changed; textures outside the pool, exempt ones and
// those of 4x4 or less return 0.
uint32_t DxTexSetLevel(DxTexture *t, uint32_t detail) {
    IDirect3DBaseTexture8 *base = BaseOf(t);
    if (!base || (t->flags & kDxTexNoLodSkip) || t->pool != D3DPOOL_MANAGED || (t->width <= 4 && t->height <= 4))
        return 0;
    if (detail > t->levels - 1)
        detail = t->levels - 1;
    if (detail == t->detail)
        return 0;
    DxDevice *device = t->device;
    const uint32_t r = device->detailReduction;
    // Only crossing the reduction changes the count: with r = 1, going from 1 to 2 adds one, 2 to
    // 1 takes one away and 2 to 3 does nothing.
    const bool wasAbove = t->detail > r, isAbove = detail > r;
    base->SetLOD(detail);
    if (wasAbove && !isAbove && device->texturesAboveReduction)
        --device->texturesAboveReduction;
    else if (!wasAbove && isAbove)
        ++device->texturesAboveReduction;
    t->detail = detail;
    t->memorySize = DxTexMemorySize(t, detail);
    return 1;
}

void DxTexSetDetailReduction(DxDevice *device, uint32_t r) {
    if (r == device->detailReduction)
        return;
    device->detailReduction = r;
    // The old count was measured against the old reduction. The loop below moves no texture above
    // the new one, so zero is right afterwards.
    device->texturesAboveReduction = 0;
    if (device->lost)
        return;
    CList<DxTexture> &list = UseList(device);
    // Zero is handled first because r - 1 would wrap around.
    for (DxTexture *t = ListFirst(&list); t; t = ListNext(&list, t))
        DxTexSetLevel(t, r == 0 ? 0 : (t->flags & kDxTexLodBias) ? r - 1 : r);
}

// Keeps the textures used in this frame within the budget by changing their detail. Over budget it
// lowers up to four by one level; after a long quiet stretch it raises one. It relies on the sizes
// that DxTexTouch and DxTexBindToStage have added up for the frame.
void DxTexManageMemory(DxDevice *device, uint32_t surfaceBytes) {
    const uint64_t budget = device->textureBudget;
    // A zero budget turns this off. So do surfaces that fill seven eighths or more, such as 56 MB
    // of 64, where textures could save little.
    if (!budget || uint64_t(surfaceBytes) * 8 >= budget * 7)
        return;
    uint64_t used = uint64_t(device->textureBytesUsed) + surfaceBytes;
    CList<DxTexture> &list = UseList(device);
    const uint32_t frame = device->frameNumber;
    auto eligible = [&](const DxTexture *t) {
        return t->lastUsed == frame && !(t->flags & (kDxTexNoLodSkip | kDxTexNoBudget)) &&
               t->pool == D3DPOOL_MANAGED;
    };
    if (used > budget) {
        device->lastOverBudgetFrame = frame;
        // Up to four lowered, the least reduced and then the farthest first;
        // picked one at a time, so no list is kept.
        DxTexture *done[4] = {};
        for (uint32_t lowered = 0; lowered < 4 && used > budget;) {
            DxTexture *best = nullptr;
            for (DxTexture *t = ListFirst(&list); t; t = ListNext(&list, t)) {
                if (!eligible(t) || t->detail + 1 >= t->levels || t == done[0] || t == done[1] || t == done[2] ||
                    t == done[3])
                    continue;
                // Lower detail numbers go first, which spreads the loss over many textures; on a
                // tie the one with the larger nearest value is chosen.
                if (!best || t->detail < best->detail || (t->detail == best->detail && t->nearest > best->nearest))
                    best = t;
            }
            if (!best)
                break;
            // Recorded even if the level then does not change, so each pass uses up a candidate
            // and the loop ends.
            done[lowered++] = best;
            const uint32_t before = best->memorySize;
            // A 256x256 texture at 32 bits with mip levels goes from 349525 to 87381 bytes, a
            // saving of 262144.
            if (DxTexSetLevel(best, best->detail + 1))
                used = used + best->memorySize - before;
        }
        return;
    }
    // Raising waits until more than 600 frames have passed since the budget was exceeded and over
    // 1 MB is free. This keeps textures from switching back and forth between two levels.
    if (!device->texturesAboveReduction || frame - device->lastOverBudgetFrame <= 600 ||
        used + 0x100000 >= budget)
        return;
    const uint64_t limit = budget - 0x100000;
    // Candidates by detail descending, then nearest first, walked by
    // repeated selection (no list is kept): the first that fits is raised.
    const DxTexture *previous = nullptr;
    // Each round picks the next candidate after the previous one. Detail, nearest and finally the
    // address give a strict order, so no texture comes up twice and the loop ends.
    for (;;) {
        DxTexture *best = nullptr;
        for (DxTexture *t = ListFirst(&list); t; t = ListNext(&list, t)) {
            if (!eligible(t) || t->detail <= device->detailReduction)
                continue;
            if (previous) {
                // Only candidates after the previous one in the order.
                const bool after = t->detail < previous->detail ||
                                   (t->detail == previous->detail &&
                                    (t->nearest > previous->nearest ||
                                     (t->nearest == previous->nearest && t > previous)));
                if (!after)
                    continue;
            }
            if (!best || t->detail > best->detail ||
                (t->detail == best->detail && (t->nearest < best->nearest || (t->nearest == best->nearest && t < best))))
                best = t;
        }
        if (!best)
            return;
        // Detail is above the reduction here, hence at least 1, and the subtraction cannot wrap.
        const uint64_t grown = used - best->memorySize + DxTexMemorySize(best, best->detail - 1);
        if (grown < limit) {
            DxTexSetLevel(best, best->detail - 1);
            return;
        }
        // Too large to fit, but a smaller texture further on may still do.
        previous = best;
    }
}

// With destroyAll everything goes, the list included. Otherwise only default-pool objects are
// released, as Direct3D demands before a device reset, while their DxTexture stays listed for
// DxTexRecreateAll; managed textures survive a reset.
void DxTexReleaseDefaultPool(DxDevice *device, uint32_t destroyAll) {
    if (!device->textureUse)
        return;
    CList<DxTexture> &list = *device->textureUse;
    if (destroyAll) {
        // DxTexDestroy unlinks the texture, so the list is read from the front each time instead
        // of stepping on from a deleted node.
        while (DxTexture *t = ListFirst(&list)) {
            DxTexDestroy(t);
            delete t;
        }
        ArrayDestroy(&device->textures);
        delete device->textureUse;
        device->textureUse = nullptr;
        device->boundStageCount = 0;
        return;
    }
    for (DxTexture *t = ListFirst(&list); t; t = ListNext(&list, t))
        if (t->pool == D3DPOOL_DEFAULT) {
            DxRelease(t->texture);
            DxRelease(t->cube);
            DxRelease(t->staging);
        }
}

// Finds out which formats the device takes in the current display mode and with the current depth
// buffer, then makes missing texture objects again. The order matters, since DxTexCreate chooses
// from the sets built here.
void DxTexRecreateAll(DxDevice *device) {
    IDirect3DDevice8 *d = device->d3dDevice;
    IDirect3D8 *d3d = DxBindGet();
    IDirect3DSurface8 *depth = nullptr;
    d->GetDepthStencilSurface(&depth);
    DX_ASSERT(depth, "DxTex", 99, "no depth surface");
    D3DSURFACE_DESC depthDesc{};
    DxCheckResult(depth->GetDesc(&depthDesc), "DxTex", 101);
    DxRelease(depth);
    D3DDISPLAYMODE mode{};
    DxCheckResult(d->GetDisplayMode(&mode), "DxTex", 104);
    const uint32_t compat = device->record.compatFlags;
    // Both capability bits and both sets are built from nothing, because a new mode can support
    // less than the old one.
    device->record.capsFlags &= ~(kDxCapsRenderTargets | kDxCapsAlphaRenderTargets);
    device->textureFormats = device->renderTargetFormats = 0;
    const uint32_t adapter = device->record.adapter;
    const D3DDEVTYPE type = D3DDEVTYPE(device->record.deviceType);
    for (uint32_t f = 0; f < kImgNone; ++f) {
        const D3DFORMAT format = kFormats[f].d3d;
        if (format == D3DFMT_UNKNOWN)
            continue;
        if ((compat & kDxCompatNo32BitTextures) && (f == 0 || f == 1 || f == 4))
            continue;
        HRESULT hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, 0, D3DRTYPE_TEXTURE, format);
        DX_ASSERT(SUCCEEDED(hr) || hr == D3DERR_NOTAVAILABLE, "DxTex", 136, "texture format check failed");
        if (SUCCEEDED(hr))
            device->textureFormats |= 1u << f;
        // With this bit set, formats can still serve as textures but none is entered as a render
        // target.
        if (compat & 0x1000)
            continue;
        hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format);
        DX_ASSERT(SUCCEEDED(hr) || hr == D3DERR_NOTAVAILABLE, "DxTex", 150, "render-target format check failed");
        if (FAILED(hr))
            continue;
        // A format counts as a target only if it also works with the depth buffer in use, because
        // drawing needs both together.
        hr = d3d->CheckDepthStencilMatch(adapter, type, mode.Format, format, depthDesc.Format);
        DX_ASSERT(SUCCEEDED(hr) || hr == D3DERR_NOTAVAILABLE, "DxTex", 161, "depth match check failed");
        if (FAILED(hr))
            continue;
        device->renderTargetFormats |= 1u << f;
        device->record.capsFlags |= kDxCapsRenderTargets;
        if (kFormats[f].alpha)
            device->record.capsFlags |= kDxCapsAlphaRenderTargets;
    }
    // Released objects are made again: render targets first, then the
    // largest.
    if (!device->textureUse)
        return;
    CList<DxTexture> &list = *device->textureUse;
    // Collected first because destroying and creating move a texture to the back of the use list,
    // which would upset a walk in progress.
    CArray<DxTexture *> again;
    for (DxTexture *t = ListFirst(&list); t; t = ListNext(&list, t))
        if (!t->texture && !t->cube)
            ArrayPush(&again, t);
    // Targets need default-pool memory, which is best claimed before managed textures fill it.
    // Large ones come before small ones, and the id settles ties so that the order is the same
    // each time.
    std::sort(again.data, again.data + again.count, [](const DxTexture *a, const DxTexture *b) {
        const bool ra = (a->flags & kDxTexRenderTarget) != 0, rb = (b->flags & kDxTexRenderTarget) != 0;
        if (ra != rb)
            return ra;
        if (a->memorySize != b->memorySize)
            return a->memorySize > b->memorySize;
        return a->id < b->id;
    });
    for (uint32_t i = 0; i < again.count; ++i) {
        DxTexture *t = again.data[i];
        const uint32_t id = t->id;
        // Empties the id's slot, as DxTexCreate asserts. The same object is then filled again, so
        // pointers to it stay valid.
        DxTexDestroy(t);
        DxTexCreate(t, device, id);
    }
}

// An unknown id is ignored. DxTexDestroy needs the object for its bookkeeping, so the delete
// follows it.
void DxTexRelease(DxDevice *device, uint32_t id) {
    if (id >= device->textures.count || !device->textures.data[id])
        return;
    DxTexture *t = device->textures.data[id];
    DX_ASSERT(!((t->flags & kDxTexRenderTarget) && device->renderTargetId == int32_t(id)), "DxTex", 1272,
              "the current render target released");
    DxTexDestroy(t);
    delete t;
    DX_ASSERT(!device->textures.data[id], "DxTex", 1276, "texture slot not emptied");
}
