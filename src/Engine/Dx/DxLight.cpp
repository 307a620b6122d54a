// Engine lights as device lights: the fixed-function light and the cached
// copy that the shader path reads.
#include <cstring>

#include "Engine/Dx/DxInt.h"

namespace {

// The range of a light that reaches everything: the core sends +infinity,
// the device takes the largest range it understands.
constexpr float kUnboundedRange = 1e19f;

}  // namespace

D3DLIGHT8 DxLightFromCommand(const DdiCmdSetLight *cmd) {
    D3DLIGHT8 light;
    memset(&light, 0, sizeof light);
    light.Type = cmd->type == 0 ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT;
    // The record's colours are blue, green, red.
    light.Diffuse = {cmd->diffuse[2], cmd->diffuse[1], cmd->diffuse[0], 0.0f};
    light.Ambient = {cmd->ambient[2], cmd->ambient[1], cmd->ambient[0], 0.0f};
    const D3DVECTOR v{cmd->vector[0], cmd->vector[1], cmd->vector[2]};
    if (light.Type == D3DLIGHT_DIRECTIONAL) {
        DX_ASSERT(v.x != 0.0f || v.y != 0.0f || v.z != 0.0f, "DxLight", 47, "directional light without direction");
        light.Direction = v;
    } else {
        light.Position = v;
    }
    if (light.Type == D3DLIGHT_DIRECTIONAL || cmd->rangeStart >= kUnboundedRange) {
        light.Attenuation0 = 1.0f;
        light.Range = kUnboundedRange;
    } else {
        light.Attenuation1 = 32.0f / cmd->rangeEnd;
        light.Range = cmd->rangeEnd > kUnboundedRange ? kUnboundedRange : cmd->rangeEnd;
    }
    return light;
}

DdiResult DxLightSet(DxDevice *device, const DdiCmdSetLight *cmd) {
    DX_ASSERT(device->d3dDevice, "DxLight", 24, "light set without a Direct3D device");
    if (!device->d3dDevice)
        return kDdiNoDevice;
    if (device->lost)
        return kDdiDeviceLost;
    const D3DLIGHT8 light = DxLightFromCommand(cmd);
    if (device->record.compatFlags & kDxCompatIdentityBeforeLight) {
        // Not restored: the drawing forgets its cached view after every
        // batch, so the next batch sets both again.
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        DxCheckResult(device->d3dDevice->SetTransform(D3DTS_VIEW, &identity), "DxLight", 85);
        DxCheckResult(device->d3dDevice->SetTransform(D3DTS_PROJECTION, &identity), "DxLight", 86);
    }
    DxCheckResult(device->d3dDevice->SetLight(cmd->slot, &light), "DxLight", 91);
    DX_ASSERT(cmd->slot < kDxLightSlots, "DxLight", 94, "light slot beyond 32");
    device->lights[cmd->slot] = light;
    device->lightsUploaded &= ~(1u << cmd->slot);
    return kDdiOk;
}
