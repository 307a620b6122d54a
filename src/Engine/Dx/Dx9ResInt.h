// Inside the Direct3D 9 back end: the records of its vertex and index
// buffers (Dx9Buffer.cpp) and of its textures (Dx9Tex.cpp), and the calls
// the device, the dispatcher and the draws make of them.
//
// Thread rules: everything runs on the render thread the entry records;
// nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Pool.h"
#include "Engine/Gr/GrDdi.h"
#include "Platform/D3d/PlatD3d9.h"

struct Dx9Device;

// ---------------------------------------------------------------------------
// Vertex and index buffers (Dx9Buffer.cpp)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDx9BufferSharedSize = 262144;
// Two thirds of a shared buffer: a request this large gets its own buffer.
inline constexpr uint32_t kDx9BufferDedicatedSize = 174762;
inline constexpr uint32_t kDx9BufferIdleFrames = 600;
inline constexpr uint32_t kDx9BufferLive = 0xBFFBB0F0u;
inline constexpr uint32_t kDx9BufferDead = 0xDEADBEEFu;

struct Dx9BufferObject;
namespace IDx9 {
// A range of one buffer handed to a draw or kept for a geoset.
struct DxBufferAlloc {
    CListLink ring;          // the allocations of one buffer
    Dx9BufferObject *owner;  // null once orphaned by compaction or destruction
    uint32_t code;           // vertex format code; 0 for index space
    uint32_t magic;
    uint32_t offset;
    uint32_t reserved;  // data plus the padding before it
    uint32_t stride;
    uint32_t size;  // stride x count
    CListLink freeLink;  // the deferred-free list
    CListLink allLink;
};
}  // namespace IDx9
using Dx9BufferAlloc = IDx9::DxBufferAlloc;

struct Dx9BufferObject {
    IDirect3DIndexBuffer9 *indexBuffer;
    IDirect3DVertexBuffer9 *vertexBuffer;
    uint32_t fill;
    uint32_t live;
    uint32_t dynamic;
    CListLink allLink;   // least recently used first
    CListLink kindLink;  // its size-class list
    uint32_t lastUsed;
    uint32_t lastLocked;
    uint32_t size;
    CList<Dx9BufferAlloc> ring{offsetof(Dx9BufferAlloc, ring)};
};

enum : uint32_t {
    kDx9SharedIndices = 0,
    kDx9DedicatedIndices = 1,
    kDx9SharedVertices = 2,
    kDx9DedicatedVertices = 3,
};

struct Dx9BufferMgr {
    CList<Dx9BufferAlloc> allocs{offsetof(Dx9BufferAlloc, allLink)};  // newest first
    CList<Dx9BufferObject> buffers{offsetof(Dx9BufferObject, allLink)};
    CList<Dx9BufferObject> kinds[4] = {
        CList<Dx9BufferObject>{offsetof(Dx9BufferObject, kindLink)},
        CList<Dx9BufferObject>{offsetof(Dx9BufferObject, kindLink)},
        CList<Dx9BufferObject>{offsetof(Dx9BufferObject, kindLink)},
        CList<Dx9BufferObject>{offsetof(Dx9BufferObject, kindLink)},
    };
    CList<Dx9BufferAlloc> freeLater{offsetof(Dx9BufferAlloc, freeLink)};
    uint32_t frame = 1;
    TNodePool<Dx9BufferAlloc> pool;
    Dx9Device *device;  // whose bindings forget a destroyed buffer
};

// Per-set caches of the device, indexed by set id.
struct Dx9IndexSetEntry {
    Dx9BufferAlloc *alloc;
    uint32_t vertexCount;  // vertices the index set references
};
struct Dx9VertexSetEntry {
    Dx9BufferAlloc *alloc;
    uint32_t code;
    uint32_t skinned;  // skinned on the processor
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
void Dx9BufferDeferFree(Dx9BufferMgr *manager, Dx9BufferAlloc *alloc);
// A geoset draw's vertex and index space, reused from the caches or
// uploaded; null allocations when space could not be had.
void Dx9BufferPrepareGeoset(Dx9Device *device, uint32_t requirements, const DdiCmdDraw *draw, uint32_t *skinned,
                            uint32_t *code, Dx9BufferAlloc **vertices, Dx9BufferAlloc **indices,
                            uint32_t *vertexCount);
void Dx9BufferFillDynaset(Dx9Device *device, const DdiCmdDraw *draw, uint32_t *entryFlags, uint32_t *code,
                          Dx9BufferAlloc **vertices, Dx9BufferAlloc **indices, uint32_t *vertexCount);
void Dx9BufferFrameEnd(Dx9Device *device);
void Dx9BufferDestroyAll(Dx9Device *device);
// Orders a sorted geoset draw's triangles (index data of the set, in place)
// back to front by the depths the core computes for the draw.
void Dx9BufferSortTriangles(Dx9Device *device, const DdiCmdDraw *draw, uint32_t indexCount, uint16_t *indices,
                            uint32_t vertexCount);

// ---------------------------------------------------------------------------
// Textures (Dx9Tex.cpp)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDx9MaxStages = 7;
inline constexpr uint32_t kDx9NoTexture = 0xFFFFFFFFu;
inline constexpr uint32_t kDx9ImgNone = 23;

struct Dx9Texture {
    IDirect3DBaseTexture9 *texture;  // 2D or cube, or none
    IDirect3DTexture9 *copy;         // system memory: fills the default pool, reads render targets
    Dx9Device *device;
    float priority;
    uint32_t managed;
    uint32_t width;
    uint32_t height;
    uint32_t flags;
    uint32_t format;  // ImgFormat; kDx9ImgNone
    uint32_t bitsPerPixel;
    uint32_t lastUsed;
    uint32_t levels;
    uint32_t lod;
    uint32_t id;
    uint32_t kind;  // 0 2D, 1 volume, 2 cube
    uint32_t size;
    CListLink link;
};

// The textures' part of the device record.
struct Dx9TextureState {
    CList<Dx9Texture> list{offsetof(Dx9Texture, link)};  // least recently used first
    uint32_t textureFormats;       // bit i: ImgFormat i usable as a texture
    uint32_t renderTargetFormats;  // ... as a render target
    uint32_t lastOverBudgetFrame;
    uint32_t beyondReduction;  // textures whose level is beyond the reduction
    uint32_t reduction;        // device parameter 13
    uint32_t stageIds[kDx9MaxStages];
    uint32_t stageCount;
    uint32_t uploadBytes;  // sizes of the textures first bound this frame
    uint32_t displayFormat;  // as the last format probe read it
    CArray<Dx9Texture *> scratch{16};  // the budget's and the restore's picks
};

Dx9Texture *Dx9TextureCreate(Dx9Device *device, uint32_t textureId);
DdiResult Dx9CreateTextures(Dx9Device *device, const DdiCommand *cmd);
DdiResult Dx9TextureUpdateRect(Dx9Device *device, const DdiCommand *cmd);
void Dx9TextureBindStages(Dx9Device *device, uint32_t count, const uint32_t *ids, float priority);
void Dx9TextureUnbindAll(Dx9Device *device);
uint32_t Dx9TextureGetSurface(Dx9Device *device, uint32_t textureId, uint32_t readback, uint32_t renderTargetOnly,
                              uint32_t *format, uint32_t size[2], IDirect3DSurface9 **surface);
uint32_t Dx9TextureGetSize(Dx9Device *device, uint32_t textureId, uint32_t size[2]);
void Dx9TextureSetReduction(Dx9Device *device, uint32_t level);
void Dx9TextureFrameEnd(Dx9Device *device, uint32_t surfaceBytes);
void Dx9TextureProbeFormats(Dx9Device *device);
void Dx9TextureRestore(Dx9Device *device);
void Dx9TextureReleaseAll(Dx9Device *device, uint32_t destroying);
// The level-of-detail rule: 1 when the level changed.
uint32_t Dx9TextureSetLod(Dx9Texture *texture, uint32_t level);
// Bytes of a texture at a level of detail.
uint32_t Dx9TextureSizeAt(const Dx9Texture *texture, uint32_t lod);
