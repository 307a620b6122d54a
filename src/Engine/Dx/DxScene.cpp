// What the back end does around the draws of a frame: scenes and clears,
// clip planes, fog and haze, the end of the frame with presentation and
// pacing, the sync ring that keeps the processor from running ahead of a
// slow card, copies and read back of the back buffer, render targets with
// their depth surfaces, the viewport and the cached shader constants.
#include <cstring>

#include "Base/os/OsInput.h"
#include "Base/exe/ExeApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Math.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxPriv.h"
#include "Platform/PlatApi.h"

namespace {

// A frame longer than 40 ms switches the sync copies on and one shorter than 28 ms switches them
// off. Times from 28 to 40 ms keep the current state, so a frame rate hovering near one limit does
// not toggle them every frame.
constexpr uint32_t kSyncOnMs = 40;
constexpr uint32_t kSyncOffMs = 28;

// Null unless a test build sets them through DxSetClockForTest. A replacement clock must count in
// 100 ns units, because DxDevEndFrame divides differences by 10000 to get milliseconds.
uint64_t (*g_now)() = nullptr;
void (*g_sleep)(uint32_t) = nullptr;

// Does nothing when no scene is open, so callers need not check first.
void EndScene(DxDevice *device) {
    if (device->inScene) {
        DxCheckResult(device->d3dDevice->EndScene(), "DxDev", 1905);
        device->inScene = 0;
    }
}

// First half of the sync. It clears a small texture at the start of the scene, and SyncEnd later
// copies that texture to system memory. The copy can't finish before the card has reached the
// clear, so the processor waits until the work queued before this frame is done.
void SyncBegin(DxDevice *device) {
    CArray<DxSyncPair> &ring = device->syncRing;
    if (!ring.count || !device->syncOn || device->mode == kDxModeHidden)
        return;
    // Both indices move in step. With the single pair made by DxDevCreateSyncRing, (0 + 1) % 1
    // stays 0, so SyncEnd copies the same texture that was cleared here.
    device->syncBegin = (device->syncBegin + 1) % ring.count;
    device->syncEnd = (device->syncEnd + 1) % ring.count;
    const DxSyncPair &pair = ring.data[device->syncBegin];
    if (!pair.target || !pair.system)
        return;
    IDirect3DDevice8 *d = device->d3dDevice;
    IDirect3DSurface8 *target = nullptr, *depth = nullptr, *ring0 = nullptr;
    // Both getters add a reference, which is dropped below after the surfaces are bound again.
    // Without depth the pointer stays null, and the restoring call then binds no depth surface
    // either.
    d->GetRenderTarget(&target);
    if (!device->noDepth)
        d->GetDepthStencilSurface(&depth);
    pair.target->GetSurfaceLevel(0, &ring0);
    d->SetRenderTarget(ring0, nullptr);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00u, 1.0f, 0);
    d->SetRenderTarget(target, depth);
    DxRelease(ring0);
    DxRelease(target);
    DxRelease(depth);
    // SetRenderTarget resets the viewport to the whole target, so the stored one has to be set
    // again after the detour through the 4 x 4 texture.
    DxDevApplyViewport(device);
}

// Second half of the sync, called by DxDevEndFrame once the scene is closed. The copied texels are
// not looked at; only the wait for the card matters. A lost device is skipped.
void SyncEnd(DxDevice *device) {
    DX_ASSERT(!device->inScene, "DxDev", 485, "sync ring copy inside a scene");
    CArray<DxSyncPair> &ring = device->syncRing;
    if (!ring.count || !device->syncOn || device->mode == kDxModeHidden || device->lost)
        return;
    const DxSyncPair &pair = ring.data[device->syncEnd];
    if (!pair.target || !pair.system)
        return;
    IDirect3DSurface8 *from = nullptr, *to = nullptr;
    pair.target->GetSurfaceLevel(0, &from);
    pair.system->GetSurfaceLevel(0, &to);
    device->d3dDevice->CopyRects(from, nullptr, 0, to, nullptr);
    DxRelease(from);
    DxRelease(to);
}

// The image format of a back buffer format.
uint32_t ImageFormatOf(uint32_t format) {
    const uint32_t image = DxImageFormatOfDisplay(format);
    DX_ASSERT(image != kDxNoImageFormat, "DxDev", 2422, "back buffer format without an image format");
    return image;
}

// Takes the references needed to return to the back buffer later. GetDepthStencilSurface gives
// whatever is bound at the moment, so this must run before the target is switched. The null tests
// keep the first references through further switches, and DxDevEndFrame releases them.
void HoldSurfaces(DxDevice *device) {
    if (!device->backBuffer)
        device->d3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &device->backBuffer);
    if (!device->autoDepth)
        device->d3dDevice->GetDepthStencilSurface(&device->autoDepth);
}

}  // namespace

uint64_t DxClockNow() {
    return g_now ? g_now() : ExeTimeGetFileTime();
}

void DxClockSleep(uint32_t ms) {
    if (g_sleep)
        g_sleep(ms);
    else
        PlatSleepMs(ms);
}

// Formats that differ only in having alpha or unused bits share one number, so the result does not
// tell whether the back buffer has alpha. Callers must handle kDxNoImageFormat for anything not
// listed.
uint32_t DxImageFormatOfDisplay(uint32_t format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 4;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 0;
    case D3DFMT_R5G6B5:
        return 5;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return 3;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return 2;
    default:
        return kDxNoImageFormat;
    }
}

// The viewport holds left, bottom, right and top as fractions with y pointing up, while Direct3D
// counts y downwards. For 640 x 480 and {0, 0.5, 1, 1}, y is 480 * (1 - 1) = 0 and lower is 480 *
// (1 - 0.5) = 240, giving the upper half. Edges are rounded before the size is taken, so two
// viewports sharing an edge meet without a gap or overlap.
D3DVIEWPORT8 DxViewportOf(uint32_t width, uint32_t height, const float viewport[4]) {
    const float w = float(width), h = float(height);
    const uint32_t x = MathRoundToUint(w * viewport[0]);
    const uint32_t right = MathRoundToUint(w * viewport[2]);
    const uint32_t y = MathRoundToUint(h * (1.0f - viewport[3]));
    const uint32_t lower = MathRoundToUint(h * (1.0f - viewport[1]));
    return D3DVIEWPORT8{x, y, right - x, lower - y, 0.0f, 1.0f};
}

// Multiplies the plane as a row vector by m. out must not be the same array as plane, since every
// column still reads all four inputs after out[0] is written.
void DxTransformPlane(const float plane[4], const float (*m)[4], float out[4]) {
    for (int j = 0; j < 4; ++j)
        out[j] = plane[0] * m[0][j] + plane[1] * m[1][j] + plane[2] * m[2][j] + plane[3] * m[3][j];
}

#if VD_TEST_BUILD
void DxSetClockForTest(uint64_t (*now)(), void (*sleepMs)(uint32_t ms)) {
    g_now = now;
    g_sleep = sleepMs;
}
#endif

uint32_t DxDevBeginScene(DxDevice *device) {
    return DxOpenScene(device, "DxDev", [&] { return DxDevApplySettings(device, 0x80) != 0; }, [&] {
        DxCheckResult(device->d3dDevice->BeginScene(), "DxDev", 1822);
        // Runs once the scene is open, so the clear that SyncEnd waits for is queued ahead of the
        // scene's draws.
        SyncBegin(device);
        return kDdiOk;
    });
}

// Opens a scene first when none is open and passes on the error if that fails. Depth is cleared to
// 1.0, the far end of the range DxViewportOf sets, and stencil to 0.
DdiResult DxDevClear(DxDevice *device, const DdiCmdClear *cmd) {
    if (DxNoDevice(device, "DxDev"))
        return kDdiNoDevice;
    if (!device->inScene) {
        const uint32_t r = DxDevBeginScene(device);
        if (r)
            return r;
    }
    // Direct3D refuses a clear that names a depth or stencil buffer the target lacks, so
    // DxClearFlags is told about both. The compat flag counts only while the back buffer is the
    // target.
    const DWORD flags =
        DxClearFlags(cmd->flags, device->renderTargetId == -1 && (device->record.compatFlags & kDxCompatClearTarget),
                     device->noDepth, device->stencil, "DxDev");
    device->d3dDevice->Clear(0, nullptr, flags, cmd->color, 1.0f, 0);
    return kDdiOk;
}

// The planes are stored in any case; applyNow only decides whether they also reach the device at
// once.
DdiResult DxDevSetClipPlanes(DxDevice *device, const DdiCmdClipPlanes *cmd) {
    DxStoreClipPlanes(device, cmd);
    return DxApplyNow(device, cmd->applyNow, "DxDev", [&] { DxDevApplyClipPlanes(device, nullptr); });
}

uint32_t DxDevApplyClipPlanes(DxDevice *device, const float (*m)[4]) {
    return DxApplyClipPlanes(device, m, device->record.compatFlags);
}

// An id of -1 may come without a matrix; any other id needs one. The id is stored before the
// planes are applied again with the new matrix.
void DxDevSetClipTransform(DxDevice *device, const float (*matrix)[4], int32_t transformId) {
    DX_ASSERT(transformId == -1 || matrix, "DxDev", 2717, "a clip transform id without its matrix");
    device->clipTransformId = transformId;
    DxDevApplyClipPlanes(device, matrix);
}

// Copies the whole back buffer into level 0 of a texture, closing an open scene first. The back
// buffer must be the current target.
DdiResult DxDevCopyToTexture(DxDevice *device, const DdiCmdCopy *cmd) {
    if (device->lost)
        return kDdiDeviceLost;
    EndScene(device);
    DX_ASSERT(device->renderTargetId == -1, "DxDev", 1931, "copy while a texture is the target");
    IDirect3DSurface8 *back = nullptr;
    DxCheckResult(device->d3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), "DxDev", 1941);
    D3DSURFACE_DESC backDesc{};
    back->GetDesc(&backDesc);
    IDirect3DSurface8 *surface = nullptr;
    uint32_t size[2] = {0, 0};
    DxTexGetSurface(device, cmd->textureId, 0, 0, nullptr, size, &surface);
    DdiResult result = kDdiUnavailable;
    // CopyRects can't stretch, so a texture of another size is left untouched and the result stays
    // kDdiUnavailable. The same result covers a missing surface and copy errors not singled out
    // below.
    if (surface && size[0] == backDesc.Width && size[1] == backDesc.Height) {
        const HRESULT hr = device->d3dDevice->CopyRects(back, nullptr, 0, surface, nullptr);
        if (SUCCEEDED(hr)) {
            result = kDdiOk;
        } else if (hr == D3DERR_DEVICELOST) {
            // Remembered on the device so that later calls return early instead of failing one by
            // one.
            device->lost = 1;
            result = kDdiDeviceLost;
        } else if (hr == D3DERR_DRIVERINTERNALERROR) {
            DxDevMarkDriverError(device);
            result = kDdiDriverError;
        } else {
            D3DSURFACE_DESC to{};
            surface->GetDesc(&to);
            LogPrintf(2, "Failed to copy %u to %u.\n", uint32_t(backDesc.Format), uint32_t(to.Format));
        }
    }
    DxRelease(back);
    DxRelease(surface);
    return result;
}

DdiResult DxDevSetFog(DxDevice *device, const DdiCmdFog *cmd) {
    if (device->lost)
        return kDdiDeviceLost;
    // Fog is on when end is not zero and not before start: 100 to 500 turns it on, 500 to 100 or
    // an end of 0 turns it off.
    const uint32_t enabled = cmd->end != 0.0f && cmd->end >= cmd->start;
    // fogDirty collects what changed until DxDevApplyFog runs: 1 colour, 2 on or off, 4 start, 8
    // end. Turning fog off keeps the old colour and range, so turning it on again with the same
    // values marks only bit 2.
    if (enabled != device->fogEnabled) {
        device->fogDirty |= 2;
        device->fogEnabled = enabled;
    }
    if (enabled) {
        if (cmd->color != device->fogColor)
            device->fogDirty |= 1;
        if (cmd->start != device->fogStart)
            device->fogDirty |= 4;
        if (cmd->end != device->fogEnd)
            device->fogDirty |= 8;
        device->fogColor = cmd->color;
        device->fogStart = cmd->start;
        device->fogEnd = cmd->end;
    }
    if (cmd->applyNow) {
        if (DxNoDevice(device, "DxDev"))
            return kDdiNoDevice;
        DxDevApplyFog(device);
    }
    return kDdiOk;
}

DdiResult DxDevSetHaze(DxDevice *device, const DdiCmdHaze *cmd) {
    if (device->record.compatFlags & kDxCompatNoHaze)
        return kDdiOk;
    // Haze reaches the card only as a shader constant, so it needs vertex shaders. Requiring near
    // below far also keeps the divisor f - n in DxDevApplyFog above zero.
    device->hazeEnabled = (device->record.capsFlags & kDxCapsVertexShaders) && cmd->hazeNear < cmd->hazeFar;
    device->hazeNear = cmd->hazeNear;
    device->hazeFar = cmd->hazeFar;
    return DxApplyNow(device, cmd->applyNow, "DxDev", [&] { DxDevApplyFog(device); });
}

// Sends the changed render states, then the shader constants. SetRenderState takes a 32-bit
// integer, so the float distances are passed as their bit patterns.
void DxDevApplyFog(DxDevice *device) {
    IDirect3DDevice8 *d = device->d3dDevice;
    if (device->fogDirty & 2)
        DxCheckResult(d->SetRenderState(D3DRS_FOGVERTEXMODE, device->fogEnabled ? D3DFOG_LINEAR : D3DFOG_NONE),
                      "DxDev", 1382);
    if (device->fogDirty & 8)
        DxCheckResult(d->SetRenderState(D3DRS_FOGEND, DxFloatBits(device->fogEnd)), "DxDev", 1393);
    if (device->fogDirty & 4)
        DxCheckResult(d->SetRenderState(D3DRS_FOGSTART, DxFloatBits(device->fogStart)), "DxDev", 1397);
    if (device->fogEnabled) {
        const float s = device->fogStart, e = device->fogEnd;
        // The last two values let a shader get the linear factor (e - d) / (e - s) with one
        // multiplication and one subtraction. For 100 to 500 they are 0.0025 and 1.25, and a
        // distance of 300 gives 1.25 - 0.75 = 0.5.
        const float range[4] = {s, e, 1.0f / (e - s), e / (e - s)};
        DxShadSetConstant(device, 67, range);
        const uint32_t c = device->fogColor;
        // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The top byte is ignored
        // and alpha is always 1.
        const float color[4] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                float(c & 0xFF) / 255.0f, 1.0f};
        DxShadSetConstant(device, 66, color);
        if (device->hazeEnabled) {
            const float n = device->hazeNear, f = device->hazeFar;
            // Same scheme as the fog range, plus a half slope in the second place. For 200 to 600
            // this gives {200, 0.00125, 0.0025, 1.5}.
            const float haze[4] = {n, 1.0f / (2.0f * (f - n)), 1.0f / (f - n), f / (f - n)};
            DxShadSetConstant(device, 68, haze);
        }
    }
    device->fogDirty = 0;
}

// Builds the ring anew, or leaves it empty when the compat flag forbids it or the card can't
// render to textures. SyncBegin and SyncEnd do nothing on an empty ring.
void DxDevCreateSyncRing(DxDevice *device) {
    DxDevReleaseSyncRing(device);
    if ((device->record.compatFlags & kDxCompatNoSyncRing) || !(device->record.capsFlags & kDxCapsRenderTargets))
        return;
    const D3DFORMAT format = (device->record.compatFlags & kDxCompatX8SyncRing) ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    ArraySetCount(&device->syncRing, 1, 1);
    for (uint32_t i = 0; i < device->syncRing.count; ++i) {
        DxSyncPair &p = device->syncRing.data[i];
        // Both textures share size and format because CopyRects neither stretches nor converts. If
        // either can't be made the whole ring goes, and the loop must stop because its array has
        // been destroyed.
        if (FAILED(device->d3dDevice->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                                    &p.target)) ||
            FAILED(device->d3dDevice->CreateTexture(4, 4, 1, 0, format, D3DPOOL_SYSTEMMEM, &p.system))) {
            DxDevReleaseSyncRing(device);
            break;
        }
    }
    device->syncBegin = device->syncEnd = 0;
}

// The targets live in the default pool, which Direct3D requires to be released before a device
// reset.
void DxDevReleaseSyncRing(DxDevice *device) {
    for (uint32_t i = 0; i < device->syncRing.count; ++i) {
        DxRelease(device->syncRing.data[i].target);
        DxRelease(device->syncRing.data[i].system);
    }
    ArrayDestroy(&device->syncRing);
}

DdiResult DxDevEndFrame(DxDevice *device, const DdiCmdEndFrame *cmd) {
    if (DxNoDevice(device, "DxDev"))
        return kDdiNoDevice;
    const uint64_t now = DxClockNow();
    // Turns 100 ns units into whole milliseconds: 333333 units give 33. A clock that went
    // backwards counts as 0, and a huge gap is capped at the largest 32-bit value instead of
    // wrapping to a small one.
    const uint64_t elapsed64 = now >= device->lastFrameTime ? (now - device->lastFrameTime) / 10000 : 0;
    const uint32_t elapsed = elapsed64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(elapsed64);
    device->lastFrameTime = now;
    if (elapsed > kSyncOnMs)
        device->syncOn = 1;
    else if (elapsed < kSyncOffMs)
        device->syncOn = 0;
    // The scene must be closed before SyncEnd, which asserts it. When no scene is open at the
    // frame's end, no sync copy is made.
    if (device->inScene) {
        EndScene(device);
        SyncEnd(device);
    }
    // Starts with one screen-sized surface worked out from the description, for example 1024 * 768
    // * 4 = 3145728 bytes. The loop adds the reported sizes of the surfaces currently held.
    uint32_t surfaceBytes = (DxIs32BitFormat(device->backBufferDesc.Format) ? 4u : 2u) *
                            device->backBufferDesc.Width * device->backBufferDesc.Height;
    for (IDirect3DSurface8 *s : {device->backBuffer, device->autoDepth, device->extraDepth}) {
        if (!s)
            continue;
        D3DSURFACE_DESC desc{};
        DxCheckResult(s->GetDesc(&desc), "DxDev", 2290);
        surfaceBytes += desc.Size;
    }
    DxCallbacks().perfAddCounter(16, device->textureBytesUsed);
    DxCallbacks().perfAddCounter(17, surfaceBytes + device->textureBytesUsed);
    // These references last no longer than the frame; the next HoldSurfaces call fetches them
    // again. The sizes above must be read before this point.
    DxRelease(device->backBuffer);
    DxRelease(device->autoDepth);
    // Drawn after the scene and the sync copy but before Present, so the overlay appears in the
    // frame being shown.
    DxDevDrawPerfHud(device);
    if (!cmd->skipPresent) {
        // An unchanged frame leaves the window its last picture, unless the
        // performance overlay drew over it.
        if ((!cmd->unchanged || device->perfHud) &&
            device->d3dDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            device->lost = 1;
        // Sleeps for the rest of the frame's time: a limit of 33 ms with 20 ms elapsed sleeps 13
        // ms. A limit of 0 never sleeps, and a frame that skips presentation is not held back
        // either.
        if (elapsed < device->frameLimitMs)
            DxClockSleep(device->frameLimitMs - elapsed);
    }
    DxBufferEndFrame(device);
    DxTexManageMemory(device, surfaceBytes);
    DxFrameClose(device->frameNumber, device->textureBytesUsed, device->driverError, device->window, true);
    return kDdiOk;
}

DdiResult DxDevReadBack(DxDevice *device, const DdiCmdReadBack *cmd) {
    if (const DdiResult r = DxUsable(device, "DxDev"))
        return r;
    EndScene(device);
    // Drawn first so that the picture read back includes the overlay.
    DxDevDrawPerfHud(device);
    IDirect3DDevice8 *d = device->d3dDevice;
    IDirect3DSurface8 *surface = nullptr;
    DdiReadBackSize size{0, 0};
    uint32_t format = 23;
    DdiResult result = kDdiOk;
    if (device->renderTargetId == -1) {
        size = {device->backBufferDesc.Width, device->backBufferDesc.Height};
        if (!size.width || !size.height)
            return kDdiOk;
        format = ImageFormatOf(device->backBufferDesc.Format);
        const D3DFORMAT d3dFormat = D3DFORMAT(device->backBufferDesc.Format);
        // The system memory surface is kept between calls and made again only when the back
        // buffer's size or format differs from the last one.
        if (!device->readBack || device->readBackWidth != size.width || device->readBackHeight != size.height ||
            device->readBackFormat != uint32_t(d3dFormat)) {
            DxRelease(device->readBack);  // released before it is replaced
            const HRESULT hr = d->CreateImageSurface(size.width, size.height, d3dFormat, &device->readBack);
            if (hr == D3DERR_INVALIDCALL)
                LogPrintf(2, "(%u, %u, %u)\n", size.width, size.height, uint32_t(d3dFormat));
            DxCheckResult(hr, "DxDev", 2441);
            device->readBackWidth = size.width;
            device->readBackHeight = size.height;
            device->readBackFormat = d3dFormat;
        }
        IDirect3DSurface8 *back = nullptr;
        DxCheckResult(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), "DxDev", 2450);
        const HRESULT hr = d->CopyRects(back, nullptr, 0, device->readBack, nullptr);
        DxRelease(back);
        if (SUCCEEDED(hr)) {
            surface = device->readBack;
            // The extra reference balances the release at the end, which both branches share.
            // Without it that release would drop the device's own reference to the cached surface.
            surface->AddRef();
        } else {
            result = hr == D3DERR_DEVICELOST ? kDdiDeviceLost : hr == D3DERR_NOTAVAILABLE ? kDdiUnavailable : kDdiFailed;
        }
    } else {
        uint32_t wh[2] = {0, 0};
        // A texture target supplies its own surface and image format, so the cached surface is not
        // used here. An empty texture returns kDdiOk without converting anything, as an empty back
        // buffer does.
        result = DxTexGetSurface(device, uint32_t(device->renderTargetId), 1, 1, &format, wh, &surface);
        if (result)
            return result;
        size = {wh[0], wh[1]};
        if (!size.width || !size.height) {
            DxRelease(surface);
            return kDdiOk;
        }
    }
    DxConvertReadBack(cmd, surface, format, size, "DxDev");
    DxRelease(surface);
    return result;
}

DdiResult DxDevSetRenderTarget(DxDevice *device, const DdiCmdSetRenderTarget *cmd) {
    if (const DdiResult r = DxUsable(device, "DxDev"))
        return r;
    IDirect3DDevice8 *d = device->d3dDevice;
    // Must come before either SetRenderTarget call below, while the back buffer's own depth
    // surface can still be fetched.
    HoldSurfaces(device);
    // Set before the viewport is applied, because DxDevApplyViewport picks the target's size by
    // this id. Elsewhere -1 means the back buffer.
    device->renderTargetId = int32_t(cmd->textureId);
    if (cmd->textureId == kDdiNoTexture) {
        device->noDepth = 0;
        d->SetRenderTarget(device->backBuffer, device->autoDepth);
        DxDevApplyViewport(device);
        return kDdiOk;
    }
    IDirect3DSurface8 *surface = nullptr;
    uint32_t size[2] = {0, 0};
    const uint32_t got = DxTexGetSurface(device, cmd->textureId, 0, 1, nullptr, size, &surface);
    if (!surface)
        return got;
    // Follows the command alone, even when the compat flag makes DxTargetDepth look for a depth
    // surface anyway. DxDevClear and SyncBegin go by this field.
    device->noDepth = cmd->withDepth == 0;
    const DxDepthSlots<IDirect3DSurface8> slots{device->autoDepth,        device->backBufferDesc.Width,
                                                device->backBufferDesc.Height, device->multisample != 0,
                                                device->extraDepth,       device->extraDepthWidth,
                                                device->extraDepthHeight, device->depthFormat};
    IDirect3DSurface8 *depth = nullptr;
    const DdiResult result = DxTargetDepth(
        d, slots, size, cmd->withDepth || (device->record.compatFlags & kDxCompatRenderTargetDepth), "DxDev", &depth);
    const HRESULT hr = d->SetRenderTarget(surface, depth);
    // The device holds its own reference to a bound target, so this one can go whether or not the
    // call succeeded.
    DxRelease(surface);
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        DxDevMarkDriverError(device);
        return kDdiDriverError;
    }
    return result;
}

DdiResult DxDevSetViewport(DxDevice *device, const DdiCmdViewport *cmd) {
    DxStoreViewport(device, cmd);
    return DxApplyNow(device, cmd->applyNow, "DxDev", [&] { DxDevApplyViewport(device); });
}

// Scales the stored fractions to the current target, so it has to run again whenever the target or
// its size changes.
uint32_t DxDevApplyViewport(DxDevice *device) {
    DX_ASSERT(device->d3dDevice, "DxDev", 1501, "viewport without a Direct3D device");
    uint32_t size[2] = {device->backBufferDesc.Width, device->backBufferDesc.Height};
    if (device->renderTargetId != -1)
        DxTexGetSize(device, uint32_t(device->renderTargetId), size);
    // The sizes are unsigned; a value of 0x80000000 or more turns negative here and is logged
    // before the assertion.
    if (int32_t(size[0]) < 0 || int32_t(size[1]) < 0) {
        LogPrintf(2, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", uint32_t(device->renderTargetId),
                  size[0], size[1], device->backBufferDesc.Width, device->backBufferDesc.Height);
        DX_ASSERT(false, "DxDev", 1530, "viewport of a negative size");
    }
    const D3DVIEWPORT8 vp = DxViewportOf(size[0], size[1], device->viewport);
    return FAILED(device->d3dDevice->SetViewport(&vp)) ? kDdiUnavailable : kDdiOk;
}

// Skips the device call when the register already holds the value. This relies on pixelConstants
// matching the device, so whatever changes or resets these registers by another way must update
// the cache too.
void DxDevSetPixelConstant(DxDevice *device, uint32_t reg, const float value[4]) {
    DX_ASSERT(reg <= 7, "DxDev", 2523, "pixel shader constant beyond register 7");
    float *cached = device->pixelConstants[reg];
    // Unordered comparisons count as equal.
    bool differs = false;
    for (int i = 0; i < 4; ++i)
        differs |= cached[i] < value[i] || cached[i] > value[i];
    if (!differs)
        return;
    memcpy(cached, value, 16);
    DxCheckResult(device->d3dDevice->SetPixelShaderConstant(reg, value, 1), "DxDev", 2530);
}

// Each register is four floats, 16 bytes. The cache rows lie one after another, so first 66 with
// count 3 compares 48 bytes covering registers 66 to 68. The comparison is bytewise, so 0.0 and
// -0.0 count as different here, unlike in DxDevSetPixelConstant.
void DxDevSetVertexConstants(DxDevice *device, uint32_t first, uint32_t count, const float *values) {
    DX_ASSERT(first + count <= 96, "DxDev", 2544, "vertex shader constants beyond register 95");
    if (memcmp(device->vertexConstants[first], values, size_t(count) * 16) == 0)
        return;
    // Checked only once the values are known to differ, so a block that matches the cache returns
    // before this test.
    DX_ASSERT(first < 75, "DxDev", 2551, "vertex shader constants from the bone registers");
    DxCheckResult(device->d3dDevice->SetVertexShaderConstant(first, values, count), "DxDev", 2553);
    memcpy(device->vertexConstants[first], values, size_t(count) * 16);
}
