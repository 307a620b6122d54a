// Import of the full-form terrain payload.
#include "Engine/Terrain/TrnInt.h"

CTerrain *TrnDataImport(const float[4], uint32_t, const void *, uint32_t, const char16_t *, MsProgress *) {
    return nullptr;  // filled by the trn2 module
}

void TrnTilesToRows(uint32_t, uint32_t, const float *, float *) {
    // filled by the trn2 module
}

void TrnRowsToTiles(uint32_t, uint32_t, const float *, float *) {
    // filled by the trn2 module
}
