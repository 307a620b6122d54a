// The terrain object: the flat default terrain and its destruction.
#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnInt.h"

CTerrain *TrnTerrainCreate(const float[4], uint32_t) {
    return nullptr;  // filled by the trn2 module
}

CTerrain *TrnTerrainImport(const float[4], uint32_t, uint32_t, const void *, const char16_t *, MsProgress *) {
    return nullptr;  // filled by the trn2 module
}

void TrnTerrainDestroy(CTerrain *) {
    // filled by the trn2 module
}
