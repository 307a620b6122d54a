// Draw batches of the Direct3D 8 back end: the core's batch of material,
// texture-set and draw records becomes a list of draw items, reordered
// inside each group by vertex buffer, then drawn run by run and pass by pass
// with only the device state that differs from the drawing state's cache.
//
// Thread rules: the render thread only. The item list is one array of the
// back end, valid during one call.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrDdi.h"

struct DxDevice;
struct DxBufferAlloc;
struct DxPassInfo;

struct DxDrawItem {
    const DdiCmdDraw *draw;
    const DdiCmdDrawTextureSet *textureSet;  // or null
    const DdiCmdDrawMaterial *material;
    uint32_t worldSpace;  // vertices already in world space: no world matrix
    DxBufferAlloc *vertices;  // null when their allocation failed
    DxBufferAlloc *indices;   // or null
    uint32_t vertexShader;    // drawn on the vertex-shader path
    uint32_t vertexCount;     // the vertices the index range spans
    int32_t next;             // the next item in drawing order, -1 at the end
};

// Draw flags and material implementation flags the batch reads.
enum : uint32_t {
    kDxDrawDepthEqual = 0x4,
    kDxDrawKeepLessEqual = 0x40,
    kDxDrawFogOff = 0x100,
    kDxDrawMultisampleOff = 0x200,
    kDxDrawTranslucentNoDepth = 0xE0000,
};
enum : uint32_t {
    kDxImplNoColor = 0x20,
    kDxImplAlphaOnly = 0x40,
    kDxImplNoDepthTest = 0x80,
    kDxImplNoDepthWrite = 0x100,
    kDxImplBumpEnv = 0x4000,
    kDxImplColorFactor = 0x20000,
    kDxImplZeroFactor = 0x40000,
    kDxImplLighting = 0x80000,
    kDxImplTranslucentDepth = 0x400000,
    kDxImplColorOff = 0x1800000,
    kDxImplDepthWriteOff = 0x3800000,
    kDxImplTranslucent = 0x4000000,
    kDxImplLessEqual = 0x44000000,
    kDxImplVertexShader = 0x20000000,
};

// Results: 0 done, 2 lost, 3 driver error, 4 no Direct3D device, or the
// begin-scene step's own.
uint32_t DxDrawBatch(DxDevice *device, const DdiCmdDrawBatch *batch);
void DxDrawParseBatch(DxDevice *device, const DdiCmdDrawBatch *batch);
// The drawing state's starting values (device creation and reset).
void DxDrawResetState(DxDevice *device);
// Drawing without the batch's own vertex format (the overlay, read back):
// the cache forgets the vertex shader and the stream.
void DxDrawForgetStream(DxDevice *device);
uint32_t DxDrawSelectVertexShader(DxDevice *device, const DxDrawItem *item, const DxPassInfo *pass,
                                  uint32_t passIndex);
void DxDrawSetShaderConstants(DxDevice *device, const DxDrawItem *item, uint32_t constantFlags, uint32_t passIndex);
void DxDrawAddShaderLight(DxDevice *device, uint32_t light);

#if VD_TEST_BUILD
// Tests read the parsed list: the items and the first in drawing order.
const CArray<DxDrawItem> &DxDrawItemsForTest();
int32_t DxDrawFirstItemForTest();
#endif
