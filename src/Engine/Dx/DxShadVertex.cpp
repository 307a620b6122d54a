// Vertex shaders by key and the shadow of shader constants.
#include <cstring>

#include "Engine/Dx/DxInt.h"

uint32_t DxShadGetVertexShader(DxDevice *, DxDrawState *, uint32_t, uint32_t, uint32_t, int32_t) {
    return 0;
}
void DxShadBuildDeclaration(DxDevice *, uint32_t, CArray<uint32_t> *) {}

void DxShadSetConstant(DxDevice *device, uint32_t reg, const float value[4]) {
    if (device->shaderShadow.count < 96 || reg >= device->shaderShadow.count)
        ArraySetCount(&device->shaderShadow, reg + 1 > 96 ? reg + 1 : 96, 1);
    memcpy(device->shaderShadow.data[reg].v, value, 16);
}
void DxShadSetConstants(DxDevice *device, uint32_t reg, uint32_t count, const float *values) {
    for (uint32_t i = 0; i < count; ++i)
        DxShadSetConstant(device, reg + i, values + 4 * i);
}
void DxShadReset(DxDevice *) {}
void DxShadSetVertexConstants(DxDevice *, const DxDrawState *, const DdiShaderConstEntry *, uint32_t) {}
void DxShadLookupConstant(uint32_t, const float (*)[4], const DdiShaderConstEntry *, uint32_t, uint32_t,
                          const DdiVec4 *, float out[4]) {
    memset(out, 0, 16);
}
void DxShadReleaseProgramShaders(DxDevice *, uint32_t) {}
void DxShadReleaseAll(DxDevice *) {}
