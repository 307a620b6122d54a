// The vertex and index buffers of a Direct3D 9 device.
#include "Engine/Dx/Dx9Int.h"

void Dx9BufferDeferFree(Dx9BufferMgr *mgr, IDx9::DxBufferAlloc *alloc) {
    // filled by the buffer module
    ArrayPush(&mgr->freeLater, alloc);
}

void Dx9BufferFrameEnd(Dx9Device *device) {
    // filled by the buffer module
    if (device->bufferMgr)
        ArrayDestroy(&device->bufferMgr->freeLater);
}

void Dx9BufferDestroyAll(Dx9Device *device) {
    // filled by the buffer module
    delete device->bufferMgr;
    device->bufferMgr = nullptr;
}
