// The textures of a Direct3D 9 device.
#include "Engine/Dx/Dx9Int.h"

Dx9Texture *Dx9TextureCreate(Dx9Device *, uint32_t) {
    return nullptr;  // filled by the texture module
}

DdiResult Dx9CreateTextures(Dx9Device *, const DdiCmdCreateTextures *) {
    return kDdiOk;  // filled by the texture module
}

DdiResult Dx9TextureUpdateRect(Dx9Device *, const DdiCmdTextureOp *) {
    return kDdiOk;  // filled by the texture module
}

void Dx9TextureRelease(Dx9Device *device, uint32_t textureId) {
    // filled by the texture module
    if (textureId >= device->textures.count)
        return;
    delete device->textures.data[textureId];
    device->textures.data[textureId] = nullptr;
}

void Dx9TextureBindStages(Dx9Device *, uint32_t, const uint32_t *, float) {
    // filled by the texture module
}

void Dx9TextureUnbindAll(Dx9Device *) {
    // filled by the texture module
}

DdiResult Dx9TextureGetSurface(Dx9Device *, uint32_t, uint32_t, uint32_t, uint32_t *, uint32_t size[2],
                               IDirect3DSurface9 **surface) {
    // filled by the texture module
    size[0] = size[1] = 0;
    *surface = nullptr;
    return kDdiUnavailable;
}

uint32_t Dx9TextureGetSize(Dx9Device *, uint32_t, uint32_t size[2]) {
    size[0] = size[1] = 0;
    return 0;  // filled by the texture module
}

void Dx9TextureSetReduction(Dx9Device *device, uint32_t level) {
    device->reductionLevel = level;  // filled by the texture module
}

void Dx9TextureFrameEnd(Dx9Device *, uint32_t) {
    // filled by the texture module
}

void Dx9TextureProbeFormats(Dx9Device *) {
    // filled by the texture module
}

void Dx9TextureRestore(Dx9Device *) {
    // filled by the texture module
}

void Dx9TextureReleaseAll(Dx9Device *device, uint32_t destroying) {
    // filled by the texture module
    if (!destroying)
        return;
    for (uint32_t id = 0; id < device->textures.count; ++id)
        Dx9TextureRelease(device, id);
    ArrayDestroy(&device->textures);
}
