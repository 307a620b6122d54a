// Material passes: encoding, validation and application of pass state.
#include "Engine/Dx/DxInt.h"

uint32_t DxShadGetPass(DxDevice *, uint32_t, uint32_t, uint32_t, DxPassInfo *) {
    return 0;
}
uint32_t DxShadGetPassLastStageFlags(DxDevice *, uint32_t, uint32_t) {
    return 0;
}
void DxShadGetPassTexCoords(DxDevice *, uint32_t, uint32_t, uint32_t, const uint32_t **a, const uint32_t **b) {
    *a = *b = nullptr;
}
uint32_t DxShadBuildPass(DxDevice *, uint32_t, uint32_t) {
    return 0;
}
uint32_t DxShadApplyState(DxDevice *, const uint32_t *, uint32_t, uint32_t) {
    return 0;
}
DdiResult DxShadPrepareProgram(DxDevice *, const DdiCmdPrepareProgram *) {
    return kDdiOk;
}
void DxShadApplyDefaultState(DxDevice *) {}
void DxShadSetPixelConstants(DxDevice *, uint32_t, uint32_t, uint32_t, const DdiShaderConstEntry *, uint32_t) {}
void DxShadClearProgram(DxDevice *, uint32_t) {}
void DxShadReleasePixelShader(DxDevice *, uint32_t) {}
