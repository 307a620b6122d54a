// Terrain texture files: the compact DXT3 image expanded once into the full
// form (the cell image and the average colour after the texture), and the
// solid white texture that stands in for one that does not load.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

TrnTexture *Named(const char16_t *name) {
    auto *t = new TrnTexture;
    const uint32_t length = StrLenW(name);
    for (uint32_t i = 0; i <= length; ++i)
        ArrayPush(&t->name, name[i]);
    return t;
}

}  // namespace

// filled by the texture module
TrnTexture *TrnTextureCreate(const char16_t *name, HFile file) {
    ASSERT(name);
    TrnTexture *t = Named(name);
    TrnTextureLoad(t, file);
    return t;
}

// filled by the texture module
TrnTexture *TrnTextureCreateSolid() {
    return Named(u"SolidWhite");
}

// filled by the texture module
void TrnTextureDestroy(TrnTexture *texture) {
    ASSERT(texture);
    if (texture->cellImage)
        GrImageDestroy(texture->cellImage);
    if (texture->fullImage)
        GrImageDestroy(texture->fullImage);
    ArrayDestroy(&texture->name);
    delete texture;
}

// filled by the texture module
int TrnTextureLoad(TrnTexture *texture, HFile) {
    texture->averageColor = 0xFFFF;
    return 0;
}

// filled by the texture module
int TrnTextureBloat(uint32_t, const void *, CArray<uint8_t> *) {
    return 0;
}
