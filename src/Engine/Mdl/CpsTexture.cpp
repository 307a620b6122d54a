// Composite textures, the component texture cache and components.
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

// filled by the texture module
HGrTexture CpsCreateCompositeTexture(uint32_t, uint32_t, uint32_t) {
    return nullptr;
}
// filled by the texture module
HGrTexture CpsCreateEmblemTexture(uint32_t) {
    return nullptr;
}
// filled by the texture module
HModel CpsCreateModel(uint32_t, uint32_t, const Vec3 &, uint32_t) {
    return nullptr;
}
// filled by the texture module
HGrTexture CpsTextureCacheGet(uint32_t, uint32_t, uint32_t *) {
    return nullptr;
}
// filled by the texture module
void CpsTextureCacheEmpty() {}
// filled by the texture module
void CompositeColorOp::Apply(HGrTexture) {}
// filled by the texture module
void CompositeComponentSet(CompositeComponent *, uint32_t, uint32_t, uint32_t, uint32_t *) {}
// filled by the texture module
void CompositeComponentClear(CompositeComponent *) {}
// filled by the texture module
uint32_t CompositeComponentRefresh(CompositeComponent *, uint32_t *) {
    return 0;
}
// filled by the texture module
uint32_t CompositeComponentGetGeometry(const CompositeComponent *, uint32_t *) {
    return 0;
}
// filled by the texture module
void CompositeComponentBlit(const CompositeComponent *, HModel, uint32_t, uint32_t, uint32_t, uint32_t) {}
// filled by the texture module
void Composite::ITextureBlit(HModel, HGrTexture, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                             CompositeColorOp *, HGrTexture) {}
