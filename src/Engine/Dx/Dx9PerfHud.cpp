// The performance overlay of the Direct3D 9 back end (see Dx9PerfHud.h):
// its device-bound steps for the shared routines, the two commands, the
// finish at the frame end and before a read back, and the keys.
#include "Engine/Dx/Dx9PerfHud.h"

#include "Engine/Dx/Dx9Int.h"

namespace {

void SetVertexFormat(IDirect3DDevice9 *d3d, uint32_t fvf) {
    d3d->SetFVF(fvf);
}

// Removing the graph on show when no other is left keeps its id: nothing
// shows until Tab finds a graph or a graph of that id comes back.
constexpr DxPerfHudBackEnd<IDirect3DDevice9, IDirect3DTexture9> kBackEnd{
    &Dx9PerfLabelTexture, &DxPerfHudBackBufferSize<IDirect3DSurface9, D3DSURFACE_DESC9>, &SetVertexFormat, &Dx9Core, 0};

}  // namespace

IDirect3DTexture9 *Dx9PerfLabelTexture(IDirect3DDevice9 *d3d, const char16_t *const *lines, uint32_t count) {
    if (!count || !lines)
        return nullptr;
    const uint32_t height = DxPerfHudTextHeight(count);
    IDirect3DTexture9 *texture = nullptr;
    if (FAILED(d3d->CreateTexture(kDxPerfHudTextWidth, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                  nullptr)) ||
        !texture)
        return nullptr;
    // A texture that cannot be locked is kept as it is: its quads then show
    // whatever it holds rather than nothing.
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        const uint32_t drawn = DxPerfHudRenderText(lines, count, height, locked.pBits, locked.Pitch);
        texture->UnlockRect(0);
        if (!drawn)
            DxRelease(texture);
    }
    return texture;
}

DdiResult Dx9PerfHudSwitch(Dx9Device *device, const DdiCmdPerfHud *cmd) {
    DX_ASSERT(device->d3dDevice, "Dx9Dev", 2170, "overlay switched without a Direct3D device");
    if (!device->d3dDevice)
        return kDdiNoDevice;
    if (device->lost)
        return kDdiDeviceLost;
    if (cmd->on) {
        if (!device->perfHud)
            device->perfHud = DxPerfHudCreate(&kBackEnd, device->d3dDevice);
        else
            DxPerfHudSetVisible(device->perfHud, 1);
    } else if (device->perfHud) {
        DxPerfHudSetVisible(device->perfHud, 0);
    }
    return kDdiOk;
}

DdiResult Dx9PerfHudSampleCmd(Dx9Device *device, const DdiCmdPerfHudDraw *cmd) {
    if (device->perfHud)
        Dx9PerfHudAddSample(device->perfHud, device->deviceId, cmd->graphId, cmd->values);
    return kDdiOk;
}

void Dx9PerfHudAddSample(Dx9PerfHud *hud, uint32_t deviceId, uint32_t graphId, const float *sample) {
    DxPerfHudAddSamples(hud, deviceId, graphId, sample);
}

void Dx9PerfHudFinish(Dx9Device *device) {
    Dx9PerfHud *hud = device->perfHud;
    if (!hud || device->lost || !device->d3dDevice)
        return;
    Dx9OverlayStates(device);
    // The overlay binds its label textures behind the texture binding's
    // back: every stage is emptied first (the frame lines are drawn
    // untextured) and the overlay leaves stage 0 empty, so the binding's
    // record stays true.
    Dx9TextureUnbindAll(device);
    if (device->vertexShader) {
        device->d3dDevice->SetVertexShader(nullptr);
        device->vertexShader = nullptr;
    }
    hud->d3d = device->d3dDevice;
    DxPerfHudDraw(hud);
    // SetFVF replaced the vertex format and drawing from memory emptied
    // stream 0: the next draw sets both again.
    device->bufferBinding.fvfCode = 0;
    device->bufferBinding.vertices = nullptr;
    device->bufferBinding.stride = 0;
}

void Dx9PerfHudSelect(Dx9PerfHud *hud, uint32_t backwards) {
    DxPerfHudKeyTab(hud, backwards);
}

void Dx9PerfHudKey(Dx9PerfHud *hud, uint32_t character) {
    DxPerfHudKeyAlt(hud, character);
}

void Dx9PerfHudRemoveGraph(Dx9PerfHud *hud, uint32_t graphId) {
    DxPerfHudRemoveGraph(hud, graphId);
}

void Dx9PerfHudDestroy(Dx9PerfHud *hud) {
    DxPerfHudDestroy(hud);
}
