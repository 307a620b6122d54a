// The shader token generator.
#include "Engine/Dx/DxInt.h"

void DxShaderGenCreate(uint32_t, const DxShaderKey *, uint32_t, CArray<uint32_t> *, CArray<uint32_t> *,
                       uint32_t *flags) {
    *flags = 0;
}
uint32_t DxShadAsmRelinkPixel(uint32_t, const uint32_t *, uint32_t, const char *const *, CArray<uint32_t> *,
                              CArray<uint32_t> *) {
    return 1;
}
uint32_t DxShadAsmRelink(uint32_t, const uint32_t *, uint32_t, const char *const *, uint32_t, CArray<uint32_t> *,
                         CArray<uint32_t> *) {
    return 1;
}
