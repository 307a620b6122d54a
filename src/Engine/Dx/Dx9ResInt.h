// Inside the Direct3D 9 back end: the records of its vertex and index
// buffers (Dx9Buffer.cpp) and the calls the draws make of them and of the
// textures (Dx9Tex.cpp), beyond the device's entry points (Dx9Int.h), which
// includes this header.
//
// Thread rules: everything runs on the render thread the entry records;
// nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Pool.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrDdi.h"
#include "Platform/D3d/PlatD3d9.h"

struct Dx9Device;

// ---------------------------------------------------------------------------
// Vertex and index buffers (Dx9Buffer.cpp)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDx9BufferSharedSize = 262144;
// Two thirds of a shared buffer: a request this large gets its own buffer.
inline constexpr uint32_t kDx9BufferDedicatedSize = 174762;
// Live and freed records carry the Direct3D 8 manager's magic words
// (kDxBufferLive, kDxBufferDead, DxInt.h).

// The sub-allocator's records are the Direct3D 8 back end's (DxInt.h) over
// the Direct3D 9 buffers.
struct Dx9BufferObject;
struct Dx9BufferAlloc : DxBufferAllocOf<Dx9BufferObject> {};
struct Dx9BufferObject : DxBufferBlockOf<Dx9BufferAlloc, IDirect3DIndexBuffer9, IDirect3DVertexBuffer9> {};

enum : uint32_t {
    kDx9SharedIndices = DxBufferKind(0, 0),
    kDx9DedicatedIndices = DxBufferKind(0, 1),
    kDx9SharedVertices = DxBufferKind(1, 0),
    kDx9DedicatedVertices = DxBufferKind(1, 1),
};

// The shared manager (DxInt.h); its allocations newest first, dynamic space
// only on the deferred-free list.
struct Dx9BufferMgr : DxBufferManagerOf<Dx9BufferAlloc, Dx9BufferObject> {
    Dx9Device *device;  // whose bindings forget a destroyed buffer
};

// What the draws last bound, so that an unchanged binding is not set again.
struct Dx9BufferBinding {
    IDirect3DIndexBuffer9 *indices;
    IDirect3DVertexBuffer9 *vertices;
    uint32_t stride;
    uint32_t fvfCode;  // the vertex format code last set; 0 none
};

// Draw flag bits that ask for the triangle sort.
enum : uint32_t {
    kDx9SortMin = 0x20000,
    kDx9SortSum = 0x40000,
    kDx9SortMax = 0x80000,
    kDx9SortMask = 0xE0000,
};

Dx9BufferAlloc *Dx9BufferAllocate(Dx9Device *device, uint32_t vertex, uint32_t stride, uint32_t count,
                                  uint32_t dynamic);
Dx9BufferAlloc *Dx9BufferAllocIndices(Dx9Device *device, uint32_t count, uint32_t dynamic);
Dx9BufferAlloc *Dx9BufferAllocVertices(Dx9Device *device, uint32_t code, uint32_t stride, uint32_t count,
                                       uint32_t *outCode, uint32_t dynamic);
void *Dx9BufferLock(Dx9Device *device, Dx9BufferAlloc *alloc);
void Dx9BufferUnlock(Dx9BufferAlloc *alloc);
void Dx9BufferSetIndices(Dx9Device *device, Dx9BufferBinding *binding, Dx9BufferAlloc *alloc);
void Dx9BufferSetStream(Dx9Device *device, Dx9BufferBinding *binding, Dx9BufferAlloc *alloc);
void Dx9BufferGetRange(const Dx9BufferAlloc *alloc, uint32_t *first, uint32_t *count);
void Dx9BufferFree(Dx9BufferMgr *manager, Dx9BufferAlloc *alloc);
// A geoset draw's vertex and index space, reused from the caches or
// uploaded; null allocations when space could not be had.
void Dx9BufferPrepareGeoset(Dx9Device *device, uint32_t requirements, const DdiCmdDraw *draw, uint32_t *skinned,
                            uint32_t *code, Dx9BufferAlloc **vertices, Dx9BufferAlloc **indices,
                            uint32_t *vertexCount);
void Dx9BufferFillDynaset(Dx9Device *device, const DdiCmdDraw *draw, uint32_t *entryFlags, uint32_t *code,
                          Dx9BufferAlloc **vertices, Dx9BufferAlloc **indices, uint32_t *vertexCount);
// Orders a sorted geoset draw's triangles (index data of the set, in place)
// back to front by the depths the core computes for the draw.
void Dx9BufferSortTriangles(Dx9Device *device, const DdiCmdDraw *draw, uint32_t indexCount, uint16_t *indices,
                            uint32_t vertexCount);

// ---------------------------------------------------------------------------
// Textures (Dx9Tex.cpp), beyond the entry points in Dx9Int.h
// ---------------------------------------------------------------------------
struct Dx9Texture;
inline constexpr uint32_t kDx9ImgNone = 23;
// The level-of-detail rule: 1 when the level changed.
uint32_t Dx9TextureSetLod(Dx9Texture *texture, uint32_t level);
// Bytes of a texture at a level of detail.
uint32_t Dx9TextureSizeAt(const Dx9Texture *texture, uint32_t lod);
