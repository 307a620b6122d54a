// Emblems and the item icon textures of the user interface.
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

// filled by the texture module
void CpsDrawEmblem(HGrTexture, uint32_t, const CpsEmblem *, uint32_t) {}
// filled by the texture module
HGrTexture LoadUiTexture(uint32_t, uint32_t, uint32_t, uint32_t) {
    return nullptr;
}
// filled by the texture module
HGrTexture CpsLoadItemUiTexture(uint32_t) {
    return nullptr;
}
// filled by the texture module
HGrTexture CpsLoadUiTexture(uint32_t) {
    return nullptr;
}
// filled by the texture module
HGrTexture CpsLoadUiTextureFlags(uint32_t, uint32_t) {
    return nullptr;
}
// filled by the texture module
HGrTexture CpsLoadUiTextureDyed(uint32_t, uint32_t, uint32_t, uint32_t) {
    return nullptr;
}
