// What the Direct3D 9 device does around the draws of a frame: scenes and
// clears, clip planes, fog and haze values, the end of the frame with
// presentation and pacing, read back and copies of the back buffer, render
// targets with their depth surfaces, and the viewport.
#include <cstring>

#include "Base/os/OsInput.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/Dx9PerfHud.h"

namespace {

// Bits a pixel of the display, back buffer and depth formats.
uint32_t SurfaceBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D32:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_D16:
        return 16;
    // A format outside the list counts as 0 bits, so SurfaceBytes reports 0 bytes for it and the
    // memory counter leaves it out.
    default:
        return 0;
    }
}

// A null surface counts as 0, which lets the frame end add up surfaces that may not be held. A
// 1024 x 768 surface of 32 bits gives 1024 * 768 * 32 / 8 = 3145728 bytes.
uint32_t SurfaceBytes(IDirect3DSurface9 *surface) {
    if (!surface)
        return 0;
    D3DSURFACE_DESC9 desc{};
    Dx9CheckResult(surface->GetDesc(&desc), "Dx9Dev", 2290);
    // The product is taken in 64 bits because it counts bits before the division: 16384 x 16384 at
    // 32 bits is 2^33, which would wrap to 0 in 32 bits, while the result of 2^30 bytes fits.
    return uint32_t(uint64_t(desc.Width) * desc.Height * SurfaceBits(desc.Format) / 8);
}

// Takes references to the back buffer and to the depth surface bound at the moment, each only when
// not held yet. It has to run before the target changes: GetDepthStencilSurface returns whatever
// is bound, which afterwards would be the depth surface of a texture target. Dx9DevEndFrame drops
// both references.
void HoldSurfaces(Dx9Device *device) {
    if (!device->backBuffer)
        device->d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &device->backBuffer);
    if (!device->depthSurface)
        device->d3dDevice->GetDepthStencilSurface(&device->depthSurface);
}

// A multisampled back buffer resolved into a plain render target of its
// size and format; null (with the log line) when none could be made or the
// copy failed, and the back buffer is read instead.
IDirect3DSurface9 *Resolve(Dx9Device *device, IDirect3DSurface9 *back, uint32_t width, uint32_t height,
                           D3DFORMAT format) {
    IDirect3DDevice9 *d = device->d3dDevice;
    IDirect3DSurface9 *temp = nullptr;
    HRESULT hr = d->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, 0, &temp, nullptr);
    if (FAILED(hr)) {
        // Managed textures and buffers have copies in system memory, so evicting them can free
        // video memory without losing content. The creation is tried once more after that and then
        // given up.
        d->EvictManagedResources();
        hr = d->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, 0, &temp, nullptr);
    }
    if (FAILED(hr)) {
        LogPrintfW(2, u"Unable to create temp resolving surface for anti-aliased back buffer. (%u, %u) %u 0x%08x",
                   width, height, uint32_t(format), uint32_t(hr));
        return nullptr;
    }
    // Source and target have the same size, so nothing is scaled; the copy only merges the samples
    // of each pixel into one.
    hr = d->StretchRect(back, nullptr, temp, nullptr, D3DTEXF_POINT);
    if (FAILED(hr)) {
        LogPrintfW(2, u"StretchRect to resolve surface failed. (%u, %u) %u 0x%08x", width, height, uint32_t(format),
                   uint32_t(hr));
        ComRelease(temp);
    }
    return temp;
}

// The back buffer into the kept system-memory surface; the result and, on
// success, the surface to read (a reference).
DdiResult ReadBackBuffer(Dx9Device *device, D3DFORMAT format, uint32_t width, uint32_t height,
                         IDirect3DSurface9 **surface) {
    IDirect3DDevice9 *d = device->d3dDevice;
    // The surface is kept between calls and made anew only when width, height or format changes,
    // so repeated captures of one size reuse it. GetRenderTargetData needs a system memory target
    // that matches its source in size and format, hence the test of all three.
    if (!device->resolveSurface || device->resolveWidth != width || device->resolveHeight != height ||
        device->resolveFormat != uint32_t(format)) {
        ComRelease(device->resolveSurface);
        const HRESULT hr =
            d->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, &device->resolveSurface, nullptr);
        if (hr == D3DERR_INVALIDCALL)
            LogPrintf(2, "(%u, %u, %u)\n", width, height, uint32_t(format));
        Dx9CheckResult(hr, "Dx9Dev", 2441);
        device->resolveWidth = width;
        device->resolveHeight = height;
        device->resolveFormat = format;
    }
    IDirect3DSurface9 *back = nullptr;
    Dx9CheckResult(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), "Dx9Dev", 2450);
    // GetRenderTargetData does not accept a multisampled source, so such a back buffer goes
    // through Resolve first. Without multisampling there is no extra copy.
    IDirect3DSurface9 *resolved = device->msType ? Resolve(device, back, width, height, format) : nullptr;
    const HRESULT hr = d->GetRenderTargetData(resolved ? resolved : back, device->resolveSurface);
    ComRelease(resolved);
    ComRelease(back);
    // On each of these failures *surface stays as the caller set it, and the kept system memory
    // surface remains for the next call. On success the caller gets a reference of its own, so its
    // release does not end the kept surface.
    if (hr == D3DERR_DEVICELOST)
        return kDdiDeviceLost;
    if (hr == D3DERR_NOTAVAILABLE)
        return kDdiUnavailable;
    if (FAILED(hr))
        return kDdiFailed;
    *surface = device->resolveSurface;
    (*surface)->AddRef();
    return kDdiOk;
}

}  // namespace

// Gives the shared DxOpenScene the two steps that belong to this device: applying its settings and
// the BeginScene call. A refused BeginScene is reported as a lost device whatever error code came
// back.
DdiResult Dx9DeviceBeginScene(Dx9Device *device) {
    return DxOpenScene(
        device, "Dx9Dev", [&] { return Dx9DeviceApply(device, 0x80) != 0; },
        [&] { return FAILED(device->d3dDevice->BeginScene()) ? kDdiDeviceLost : kDdiOk; });
}

// The scene is opened first, and its failure is returned before anything is cleared. Clear without
// rectangles covers the current viewport, not the whole target, so the viewport in force decides
// what is wiped. Depth goes to 1.0 and stencil to 0.
DdiResult Dx9DevClear(Dx9Device *device, const DdiCmdClear *cmd) {
    if (DxNoDevice(device, "Dx9Dev"))
        return kDdiNoDevice;
    if (const DdiResult r = Dx9DeviceBeginScene(device))
        return r;
    // The compatibility flag counts only while the back buffer is the target. targetWithoutDepth
    // comes from Dx9DevSetRenderTarget and tells the shared routine that the bound target has no
    // depth asked for.
    const DWORD flags = DxClearFlags(
        cmd->flags, device->renderTargetId == kDx9None && (device->adapter.compatFlags & kDx9CompatClearTarget),
        device->targetWithoutDepth, device->hasStencil, "Dx9Dev");
    // Nothing left to clear (stencil asked for without a stencil part): the
    // device would refuse an empty clear.
    if (flags)
        device->d3dDevice->Clear(0, nullptr, flags, cmd->color, 1.0f, 0);
    return kDdiOk;
}

// The planes are stored in either case; applyNow decides whether they also go to the device in
// this call. That path passes no matrix, unlike Dx9DeviceSetClipTransform.
DdiResult Dx9DevSetClipPlanes(Dx9Device *device, const DdiCmdClipPlanes *cmd) {
    DxStoreClipPlanes(device, cmd);
    return DxApplyNow(device, cmd->applyNow, "Dx9Dev", [&] { Dx9DeviceApplyClipPlanes(device, nullptr); });
}

DdiResult Dx9DeviceApplyClipPlanes(Dx9Device *device, const float (*m)[4]) {
    // Flag 0x1 is set on every hardware adapter: the count is all that is kept.
    return DdiResult(DxApplyClipPlanes(device, m, device->adapter.compatFlags));
}

// Records which transform the planes are applied under and applies them again with its matrix.
// Only kDx9None may come without a matrix; Dx9DeviceGetClipTransformId returns the recorded id.
void Dx9DeviceSetClipTransform(Dx9Device *device, const float (*matrix)[4], uint32_t transformId) {
    DX_ASSERT(transformId == kDx9None || matrix, "Dx9Dev", 2717, "a clip transform id without its matrix");
    device->clipTransformId = transformId;
    Dx9DeviceApplyClipPlanes(device, matrix);
}

uint32_t Dx9DeviceGetClipTransformId(const Dx9Device *device) {
    return device->clipTransformId;
}

DdiResult Dx9DevSetFog(Dx9Device *device, const DdiCmdFog *cmd) {
    // An end of 0 or one before the start turns fog off. The other fog fields then keep their old
    // values, so fogEnabled has to be tested before they are used.
    device->fogEnabled = cmd->end != 0.0f && cmd->end >= cmd->start;
    if (!device->fogEnabled)
        return kDdiOk;
    const uint32_t c = cmd->color;
    device->fogColourArgb = c;
    device->fogStart = cmd->start;
    device->fogEnd = cmd->end;
    // The two quotients save a division later: a linear factor is fogEndOverRange - depth *
    // fogInvRange. With start 100 and end 500 they are 1.25 and 0.0025, which gives 1 at depth 100
    // and 0 at depth 500.
    device->fogInvRange = 1.0f / (cmd->end - cmd->start);
    device->fogEndOverRange = cmd->end / (cmd->end - cmd->start);
    // The colour is taken apart as red, green, blue from the high byte down, each scaled to 0..1,
    // and alpha is fixed at 1 whatever the command's top byte holds. 0x00FF0080 becomes 1.0, 0.0,
    // about 0.502.
    device->fogColour[0] = float((c >> 16) & 0xFF) / 255.0f;
    device->fogColour[1] = float((c >> 8) & 0xFF) / 255.0f;
    device->fogColour[2] = float(c & 0xFF) / 255.0f;
    device->fogColour[3] = 1.0f;
    return kDdiOk;
}

DdiResult Dx9DevSetHaze(Dx9Device *device, const DdiCmdHaze *cmd) {
    // An adapter with this flag ignores the command altogether: hazeEnabled is not touched either.
    if (device->adapter.compatFlags & kDxCompatNoHaze)
        return kDdiOk;
    const float n = cmd->hazeNear, f = cmd->hazeFar;
    // The strict comparison also guards the divisions below, since equal distances switch haze
    // off. Near 100 and far 500 give 0.00125 for half the inverse range, 0.0025 for the inverse
    // range and 1.25 for far over range.
    device->hazeEnabled = n < f;
    if (!device->hazeEnabled)
        return kDdiOk;
    device->hazeNear = n;
    device->hazeHalfInvRange = 1.0f / (2.0f * (f - n));
    device->hazeInvRange = 1.0f / (f - n);
    device->hazeFarOverRange = f / (f - n);
    return kDdiOk;
}

DdiResult Dx9DevEndFrame(Dx9Device *device, const DdiCmdEndFrame *cmd) {
    if (DxNoDevice(device, "Dx9Dev"))
        return kDdiNoDevice;
    // Without a window nothing is presented, counted or closed, and the call still succeeds.
    if (!device->hwnd)
        return kDdiOk;
    // The scene must be closed here: Present is refused inside an open scene, and the overlay
    // below opens a scene of its own, which cannot be nested in another.
    Dx9EndOpenScene(device);
    const D3DDISPLAYMODE &display = device->displayMode;
    // The estimate starts with the displayed picture at 4 or 2 bytes a pixel, then adds the back
    // buffer and both depth surfaces. It must be taken before the references are released below,
    // because a surface not held adds 0.
    uint32_t surfaceMemory =
        (Dx9DeviceIsFormat32(display.Format) ? 4u : 2u) * display.Width * display.Height;
    surfaceMemory += SurfaceBytes(device->backBuffer) + SurfaceBytes(device->depthSurface) +
                     SurfaceBytes(device->rtDepthSurface);
    const DdiCallbacks &core = Dx9Global().callbacks;
    // Counter 16 gets the frame's uploads alone, counter 17 the same uploads plus the surface
    // memory.
    core.perfAddCounter(16, device->frameUploadBytes);
    core.perfAddCounter(17, device->frameUploadBytes + surfaceMemory);
    ComRelease(device->backBuffer);
    ComRelease(device->depthSurface);
    if (device->perfHud && !device->lost)
        Dx9PerfHudFinish(device);

    // A loss found by Present is only recorded in device->lost, and this call still returns
    // kDdiOk; later commands that test the flag report it. With skipPresent the pacing below is
    // left out as well.
    if (!cmd->skipPresent) {
        // An unchanged frame leaves the window its last picture, unless the
        // performance overlay drew over it.
        if ((!cmd->unchanged || device->perfHud) &&
            device->d3dDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            device->lost = 1;
        // Clock values are in units of 100 ns, so dividing by 10000 gives milliseconds. With a
        // minimum of 16 ms, 50000 units since the last present are 5 ms and the thread sleeps 11
        // ms. A minimum of 0 turns pacing off.
        if (device->minFrameMs) {
            const uint64_t now = DxClockNow();
            // A clock that went back counts as no time at all.
            const uint64_t elapsed = now >= device->lastPresentTime ? (now - device->lastPresentTime) / 10000 : 0;
            if (elapsed < device->minFrameMs)
                DxClockSleep(device->minFrameMs - uint32_t(elapsed));
            device->lastPresentTime = now;
        }
    }
    Dx9BufferFrameEnd(device);
    Dx9TextureFrameEnd(device, surfaceMemory);
    DxFrameClose(device->frameCounter, device->frameUploadBytes, device->driverError, device->hwnd, false);
    return kDdiOk;
}

DdiResult Dx9DevReadBack(Dx9Device *device, const DdiCmdReadBack *cmd) {
    if (const DdiResult r = DxUsable(device, "Dx9Dev"))
        return r;
    // The overlay's step draws in its own scene, so the open one ends first. The overlay is drawn
    // before the pixels are fetched.
    Dx9EndOpenScene(device);
    if (device->perfHud)
        Dx9PerfHudFinish(device);
    IDirect3DSurface9 *surface = nullptr;
    DdiReadBackSize size{0, 0};
    uint32_t format = kDxNoImageFormat;
    DdiResult result = kDdiOk;
    if (device->renderTargetId != kDx9None) {
        uint32_t wh[2] = {0, 0};
        result = Dx9TextureGetSurface(device, device->renderTargetId, 1, 0, &format, wh, &surface);
        // For a texture target, a failure returns without calling DxConvertReadBack. An empty
        // target also returns before it, but with kDdiOk.
        if (result) {
            ComRelease(surface);
            return result;
        }
        size = {wh[0], wh[1]};
        if (!size.width || !size.height) {
            ComRelease(surface);
            return kDdiOk;
        }
    } else {
        // The back buffer path differs from the texture path on failure: it goes on to
        // DxConvertReadBack with a null surface and returns the error afterwards.
        size = {device->backBufferDesc.Width, device->backBufferDesc.Height};
        if (!size.width || !size.height)
            return kDdiOk;
        const D3DFORMAT display = device->displayMode.Format;
        format = DxImageFormatOfDisplay(display);
        // A display format without an image format cannot be described to
        // the core: the read back is unavailable and the callback hears of
        // no pixels.
        if (format == kDxNoImageFormat)
            result = kDdiUnavailable;
        else
            result = ReadBackBuffer(device, display, size.width, size.height, &surface);
    }
    DxConvertReadBack(cmd, surface, format, size, "Dx9Dev");
    ComRelease(surface);
    return result;
}

DdiResult Dx9DevCopyToTexture(Dx9Device *device, const DdiCmdCopy *cmd) {
    if (device->lost)
        return kDdiDeviceLost;
    // Before the first apply there is nothing to copy from.
    if (!device->d3dDevice)
        return kDdiNoDevice;
    Dx9EndOpenScene(device);
    DX_ASSERT(device->renderTargetId == kDx9None, "Dx9Dev", 1931, "copy while a texture is the target");
    IDirect3DDevice9 *d = device->d3dDevice;
    IDirect3DSurface9 *back = nullptr;
    Dx9CheckResult(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), "Dx9Dev", 1941);
    IDirect3DSurface9 *surface = nullptr;
    uint32_t size[2] = {0, 0};
    uint32_t imgFormat = kDxNoImageFormat;
    // The result code is not looked at; a texture that yields no surface leaves the pointer null,
    // and the command ends as kDdiUnavailable.
    Dx9TextureGetSurface(device, cmd->textureId, 0, 0, &imgFormat, size, &surface);
    DdiResult result = kDdiUnavailable;
    // The copy never scales. The texture must match the back buffer in both dimensions, so a 1024
    // x 768 back buffer and a 512 x 512 texture give kDdiUnavailable.
    if (surface && size[0] == device->backBufferDesc.Width && size[1] == device->backBufferDesc.Height) {
        const HRESULT hr = d->StretchRect(back, nullptr, surface, nullptr, D3DTEXF_NONE);
        if (SUCCEEDED(hr)) {
            result = kDdiOk;
        } else if (hr == D3DERR_DEVICELOST) {
            result = kDdiDeviceLost;
        } else {
            // The formats are logged because a pair the driver cannot convert is one way for the
            // copy to fail at matching sizes. The result stays kDdiUnavailable.
            D3DSURFACE_DESC9 to{};
            surface->GetDesc(&to);
            LogPrintf(2, "Failed to copy %u to %u.\n", uint32_t(device->displayMode.Format), uint32_t(to.Format));
            Dx9CheckResult(hr, "Dx9Dev", 1968);
        }
    }
    ComRelease(back);
    ComRelease(surface);
    return result;
}

DdiResult Dx9DevSetRenderTarget(Dx9Device *device, const DdiCmdSetRenderTarget *cmd) {
    if (const DdiResult r = DxUsable(device, "Dx9Dev"))
        return r;
    IDirect3DDevice9 *d = device->d3dDevice;
    // Must come before any target change, so that the surfaces taken are the device's own and the
    // branch below can return to them.
    HoldSurfaces(device);
    // Recorded before the branches because Dx9DeviceApplyViewport reads it to pick the size of the
    // target.
    device->renderTargetId = cmd->textureId;
    if (cmd->textureId == kDx9None) {
        device->targetWithoutDepth = 0;
        d->SetRenderTarget(0, device->backBuffer);
        d->SetDepthStencilSurface(device->depthSurface);
        // SetRenderTarget resets the device's viewport to the full target, so the stored viewport
        // has to be set again.
        Dx9DeviceApplyViewport(device);
        return kDdiOk;
    }
    IDirect3DSurface9 *surface = nullptr;
    uint32_t size[2] = {0, 0};
    uint32_t imgFormat = kDxNoImageFormat;
    DdiResult result = Dx9TextureGetSurface(device, cmd->textureId, 0, 1, &imgFormat, size, &surface);
    if (!surface)
        return result;
    device->targetWithoutDepth = cmd->withDepth == 0;
    const D3DSURFACE_DESC9 &bb = device->backBufferDesc;
    const DxDepthSlots<IDirect3DSurface9> slots{device->depthSurface, bb.Width,          bb.Height,
                                                device->msType != 0,  device->rtDepthSurface, device->rtDepthWidth,
                                                device->rtDepthHeight, device->depthFormat};
    IDirect3DSurface9 *depth = nullptr;
    // Depth is prepared when the command asks for it or the adapter needs it with each texture
    // target. A failure here does not stop the switch: the target is still set and the error is
    // returned at the end.
    if (const DdiResult r = DxTargetDepth(
            d, slots, size, cmd->withDepth || (device->adapter.compatFlags & kDx9CompatRenderTargetDepth), "Dx9Dev",
            &depth))
        result = r;
    // No depth while the target changes: the depth surface still bound may
    // be smaller than the new target, which the driver refuses to pair.
    d->SetDepthStencilSurface(nullptr);
    if (d->SetRenderTarget(0, surface) == D3DERR_DRIVERINTERNALERROR) {
        ComRelease(surface);
        Dx9DeviceSetDriverError(device);
        return kDdiDriverError;
    }
    d->SetDepthStencilSurface(depth);
    // The device keeps its own reference to a bound target, so the one from Dx9TextureGetSurface
    // is dropped once the target is set, as on the error path above.
    ComRelease(surface);
    return result;
}

// The viewport is stored whether or not it is applied now, so that later calls of
// Dx9DeviceApplyViewport find it.
DdiResult Dx9DevSetViewport(Dx9Device *device, const DdiCmdViewport *cmd) {
    DxStoreViewport(device, cmd);
    return DxApplyNow(device, cmd->applyNow, "Dx9Dev", [&] { Dx9DeviceApplyViewport(device); });
}

DdiResult Dx9DeviceApplyViewport(Dx9Device *device) {
    if (DxNoDevice(device, "Dx9Dev"))
        return kDdiNoDevice;
    // Starts from the back buffer's size and replaces it with the texture's when one is the
    // target, because DxViewportOf works the stored viewport out against the target's size.
    uint32_t size[2] = {device->backBufferDesc.Width, device->backBufferDesc.Height};
    if (device->renderTargetId != kDx9None)
        Dx9TextureGetSize(device, device->renderTargetId, size);
    // The sizes are unsigned, so the test catches values of 0x80000000 and above, such as a
    // subtraction that went below zero. The numbers are logged before the assertion to show which
    // source was bad.
    if (int32_t(size[0]) < 0 || int32_t(size[1]) < 0) {
        LogPrintf(2, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", device->renderTargetId, size[0],
                  size[1], device->backBufferDesc.Width, device->backBufferDesc.Height);
        DX_ASSERT(false, "Dx9Dev", 1530, "viewport of a negative size");
    }
    const D3DVIEWPORT9 vp = DxViewportOf(size[0], size[1], device->viewport);
    return FAILED(device->d3dDevice->SetViewport(&vp)) ? kDdiUnavailable : kDdiOk;
}
