// The per-device shader cache.
#include "Engine/Dx/Dx9Int.h"

Dx9ShaderCache *Dx9ShaderCacheCreate(Dx9Device *device) {
    auto *cache = new Dx9ShaderCache{};
    cache->d3dDevice = device->d3dDevice;
    return cache;
}
void Dx9ShaderCacheDestroy(Dx9ShaderCache *cache) {
    delete cache;
}
IDirect3DVertexShader9 *Dx9ShaderCacheGet(Dx9ShaderCache *, const Dx9ConstantMap **, uint32_t, uint32_t, uint32_t,
                                          uint32_t, const uint32_t *, uint32_t) {
    return nullptr;  // replaced by the cache itself in the next commits
}
uint32_t Dx9ShaderProgramAdd(Dx9ShaderCache *, const Dx9ShaderRecord *) {
    return 0;
}
void Dx9ShaderProgramRelease(Dx9ShaderCache *, uint32_t) {}
IDirect3DPixelShader9 *Dx9ShaderProgramGetPixel(Dx9ShaderCache *, const Dx9ConstantMap **, uint32_t) {
    return nullptr;
}
