// Expansion of the compact terrain payload into its full form.
#include "Engine/Terrain/TrnInt.h"

int TrnDataBloat(const float[4], uint32_t, const void *, MsProgress *, CArray<uint8_t> *) {
    return 0;  // filled by the trn2 module
}
