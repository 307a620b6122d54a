// The device of the Direct3D 9 back end (being built).
#include "Engine/Dx/Dx9Int.h"

Dx9WindowGlobals &Dx9Window() {
    static Dx9WindowGlobals globals{};
    return globals;
}

DdiResult Dx9DevClear(Dx9Device *, const DdiCmdClear *) {
    return kDdiFailed;
}

DdiResult Dx9DevSetClipPlanes(Dx9Device *, const DdiCmdClipPlanes *) {
    return kDdiFailed;
}

DdiResult Dx9DevDestroyWindow(Dx9Device *, const DdiCommand *) {
    return kDdiFailed;
}

DdiResult Dx9DevCopyToTexture(Dx9Device *, const DdiCmdCopy *) {
    return kDdiFailed;
}

DdiResult Dx9DevSetCursor(Dx9Device *, const DdiCmdCursor *) {
    return kDdiFailed;
}

DdiResult Dx9DevDestroy(Dx9Device *, const DdiCommand *) {
    return kDdiFailed;
}

DdiResult Dx9DevClearWindowFlags(Dx9Device *, const DdiCmdWindowFlags *) {
    return kDdiFailed;
}

DdiResult Dx9DevGetDeviceName(Dx9Device *, const DdiCmdGetDeviceName *) {
    return kDdiFailed;
}

DdiResult Dx9DevGetWindow(Dx9Device *, const DdiCmdGetWindow *) {
    return kDdiFailed;
}

DdiResult Dx9DevSetFog(Dx9Device *, const DdiCmdFog *) {
    return kDdiFailed;
}

DdiResult Dx9DevSetHaze(Dx9Device *, const DdiCmdHaze *) {
    return kDdiFailed;
}

DdiResult Dx9DevIme(Dx9Device *, const DdiCmdIme *) {
    return kDdiFailed;
}

DdiResult Dx9DevInit(Dx9Device *, const DdiCmdInit *) {
    return kDdiFailed;
}

DdiResult Dx9DevReset(Dx9Device *, const DdiCommand *) {
    return kDdiFailed;
}

DdiResult Dx9DevEndFrame(Dx9Device *, const DdiCmdEndFrame *) {
    return kDdiFailed;
}

DdiResult Dx9DevReadBack(Dx9Device *, const DdiCmdReadBack *) {
    return kDdiFailed;
}

DdiResult Dx9DevApplySettings(Dx9Device *, const DdiCmdApplySettings *) {
    return kDdiFailed;
}

DdiResult Dx9DevSetRenderTarget(Dx9Device *, const DdiCmdSetRenderTarget *) {
    return kDdiFailed;
}

DdiResult Dx9DevSetViewport(Dx9Device *, const DdiCmdViewport *) {
    return kDdiFailed;
}

DdiResult Dx9DeviceBeginScene(Dx9Device *) {
    return kDdiFailed;
}

uint32_t Dx9DeviceApply(Dx9Device *, uint32_t) {
    return 0;
}

void Dx9DeviceSetClipTransform(Dx9Device *, const float (*)[4], uint32_t) {

}

uint32_t Dx9DeviceGetClipTransformId(const Dx9Device *) {
    return 0;
}

void Dx9DeviceSetDriverError(Dx9Device *) {

}

D3DFORMAT Dx9DeviceGetDisplayFormat(const Dx9Device *) {
    return D3DFMT_UNKNOWN;
}

uint32_t Dx9DeviceGetRenderTarget(const Dx9Device *) {
    return 0;
}

DdiResult Dx9DeviceApplyViewport(Dx9Device *) {
    return kDdiFailed;
}

uint32_t Dx9DeviceIsFormat32(D3DFORMAT) {
    return 0;
}

uint32_t Dx9DeviceCreateOrReset(Dx9Device *) {
    return 0;
}

void Dx9DeviceReleaseResources(Dx9Device *, uint32_t) {

}

void Dx9DeviceReleaseSurfaces(Dx9Device *, uint32_t) {

}

void Dx9DeviceApplyGamma(Dx9Device *) {

}

DdiResult Dx9DeviceApplyClipPlanes(Dx9Device *, const float (*)[4]) {
    return kDdiFailed;
}

void Dx9DeviceReadDesktop(Dx9Device *) {

}

void Dx9DeviceBuildCursor(Dx9Device *) {

}

void Dx9DeviceDestroyCursor(Dx9Device *) {

}

uint32_t Dx9WindowCreate(Dx9Device *) {
    return 0;
}

void Dx9WindowCloseConflicting() {

}

void Dx9DeviceSetWindowStyle(Dx9Device *) {

}

void Dx9DevicePlaceWindow(Dx9Device *, uint32_t) {

}

void Dx9DeviceMoveWindow(Dx9Device *) {

}

void Dx9StickyKeysSuspend(Dx9Device *) {

}

void Dx9StickyKeysRestore(Dx9Device *) {

}

intptr_t Dx9WindowProc(PlatWindow *, uint32_t, PlatWParam, PlatLParam) {
    return 0;
}

uint32_t Dx9DevGetParam(const Dx9Device *, uint32_t, uint32_t *) {
    return 0;
}
