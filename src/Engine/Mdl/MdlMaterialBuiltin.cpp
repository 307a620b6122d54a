// The built-in material program and material descriptions of the program
// builder.
//
// Thread rules: the game's event context's thread only.
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlInt.h"

void MdlReleaseBuiltinMaterials() {}

HGrMaterial MdlBuiltinProgramMaterial(const HGrTexture *, const uint32_t *, const int32_t *, const int32_t *, uint32_t,
                                      uint32_t, uint32_t) {
    return nullptr;
}

HGrMaterial MdlBuiltinDescriptionMaterial(uint32_t, uint32_t, const HGrTexture *, uint32_t) {
    return nullptr;
}

const uint8_t *MdlBuiltinDescription(uint32_t, uint32_t, uint32_t *size) {
    *size = 0;
    return nullptr;
}
