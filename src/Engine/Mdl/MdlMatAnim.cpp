// Animated materials: part colours from the colour tracks and shader
// material constants from their tracks.
//
// Thread rules: the game's event context's thread only.
#include "Base/rtl/ExeBase.h"
#include "Engine/Mdl/MdlInt.h"

void MdlUpdatePartColours(MdlInstance *) {
    // filled by the animated materials module
}

void MdlUpdateShaderConstants(MdlInstance *) {
    // filled by the animated materials module
}
