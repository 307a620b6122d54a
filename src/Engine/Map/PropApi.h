// Props: the placed models of a map (trees, walls, banners, gates). One
// props object holds every prop of the current map: placed in the map's
// spatial partition, each prop's model instance is built the first time it
// comes into view, animated and drawn once per frame, and faded while it
// stands between the camera and the watched target. The game addresses
// props by a numeric id; the map and its builders ask rays, altitudes and
// the props' path tables.
//
// The Props chunk comes in two forms: the compact one that is downloaded
// and the full one the client keeps and loads. PrBloat expands the compact
// form once (quantised orientations and scales unpacked, the props' pathing
// outlines placed in the world); PrLoad imports the full form.
//
// All operations take the props object first; a null object, a null
// required pointer or an ordinal not below the prop count is a failed
// assertion. Ordinals are the order of the chunk's placements.
//
// Thread rules: the calling event context's thread, except PrBloat and
// PrLoad during an expansion, which touch only their arguments, the archive
// and the model file cache.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Services/MsParams.h"
#include "Engine/Services/MsProgress.h"

struct PrProps;
struct PrPathPoint;

inline constexpr uint32_t kPrNoProp = 0xFFFFFFFF;

// Placement flags of a prop (one byte of the chunk's placement record).
enum : uint32_t {
    kPrFlagNoShape = 0x01,       // the model's pathing shape is not used (own path points still are)
    kPrFlagAlways = 0x02,        // always considered, never in the partition nor drawn as an impostor
    kPrFlagIdNotAddressed = 0x04,  // an id does not set kPrFlagAddressed
    kPrFlagBuild40 = 0x08,       // the model is built with build flag 0x40
    kPrFlagAddressed = 0x10,     // has an id: never drawn as an impostor
    kPrFlagCubeTexture = 0x20,   // the map's cube texture at the prop goes to texture slot 4
    kPrFlagPostTarget = 0x40,    // post-processing target 3 to slot 5; also drawn into the second list
    kPrFlagNoSight = 0x80,       // does not block sight
};

// ---------------------------------------------------------------------------
// Lifecycle and the chunk.
// ---------------------------------------------------------------------------
// An empty props object over the settings' map rectangle.
PrProps *PrCreate(const MapParams *settings);
// Closes every prop's model and frees everything of the object.
void PrDestroy(PrProps *props);
// Imports a full ("Bloated") Props chunk. dependencies: null or the chunk's
// list of terminated file names closed by an empty one; a prop names its
// model by index into it. keepPathData 1 keeps the path tables for the
// path builder. Null on malformed data (nothing is logged).
// REQUIRES: data and size not 0.
PrProps *PrLoad(const MapParams *settings, const void *data, uint32_t size, const char16_t *dependencies,
                uint32_t keepPathData);
// Expands a compact ("Stripped") Props chunk, appending the full form to
// out; 0 on malformed data or a failed pathing build (out then holds part of
// the chunk). The pathing build reads the props' models' collision streams
// and advances progress in one step per placement.
// REQUIRES: data, size and out not 0.
int PrBloat(const void *data, uint32_t size, const char16_t *dependencies, MsProgress *progress,
            CArray<uint8_t> *out);
// Process-wide; 0 is taken as 1. Affects objects made afterwards.
void PrSetViewDistanceFactor(uint32_t factor);

// ---------------------------------------------------------------------------
// The frame.
// ---------------------------------------------------------------------------
// Stores the view and rebuilds the draw list and the reflection list.
void PrSetView(PrProps *props, const Vec3 &camera, const Vec3 &target, float viewDistance);
// pass 0: the normal render into list (and second, for props with
// kPrFlagPostTarget, when not null), with the fade; any other pass: the
// reflection list into list. elapsed in seconds.
void PrRender(PrProps *props, uint32_t pass, float elapsed, uint32_t frame, CArray<void *> *list,
              CArray<void *> *second);
void PrSetFadeEnabled(PrProps *props, uint32_t on);

// ---------------------------------------------------------------------------
// Addressing by id.
// ---------------------------------------------------------------------------
// The ordinal of the prop with that id, or kPrNoProp.
uint32_t PrFindById(const PrProps *props, uint32_t id);
uint32_t PrResetTexture(PrProps *props, uint32_t ordinal, uint32_t slot);
void PrPlaySequence(PrProps *props, uint32_t ordinal, uint32_t sequenceId, uint32_t flags);
void PrSetColorAdjust(PrProps *props, uint32_t ordinal, const uint32_t *values5);
// Draws into a prop's texture: texture, key, 1 for texture slot 2 else 0.
using PrTextureProc = void (*)(HGrTexture texture, uint32_t key, uint32_t secondSlot);
// key 0 removes the prop's callback.
void PrSetTextureCallback(PrProps *props, uint32_t ordinal, uint32_t key, PrTextureProc proc);
// The next display mode (0..6, wrapping) applied to every built prop; the
// previous one.
uint32_t PrCycleDisplayMode(PrProps *props);

// ---------------------------------------------------------------------------
// Queries.
// ---------------------------------------------------------------------------
uint32_t PrGetCount(const PrProps *props);
// A new handle on the prop's model (the caller closes it), null when not
// built.
HModel PrGetModel(const PrProps *props, uint32_t ordinal);
// The bounding cylinder; *distance becomes the horizontal distance to the
// entry point on a hit.
uint32_t PrIntersectBounds(const PrProps *props, uint32_t ordinal, const Vec3 &origin, const Vec3 &direction,
                           float *distance);
// The prop's graphics models of the latest normal render.
uint32_t PrIntersectModel(const PrProps *props, uint32_t ordinal, const Vec3 &origin, const Vec3 &direction,
                          float *distance);
// The nearest collision hit over the draw list: ordinal and 1-based
// collision geoset number, both 0 without a hit.
uint32_t PrCastRay(const PrProps *props, const Vec3 &origin, const Vec3 &direction, float *distance,
                   uint32_t *ordinal, uint32_t *part);
uint32_t PrQueryAltitude(const PrProps *props, uint32_t ordinal, uint32_t plane, const Vec3 &point, float width,
                         float *result);
// The plane owners (entry p: the ordinal owning path plane p) and their count.
const uint16_t *PrGetPlaneOwners(const PrProps *props, uint32_t *count);
// Appends the path points and the link segment ends (two per segment).
void PrAppendPathData(const PrProps *props, CArray<PrPathPoint> *points, CArray<Vec2> *links);
// One record per prop, in ordinal order.
struct PrPlacementExport {
    const char16_t *modelName;
    float position[3];
    float forward[3];
    float up[3];
    float scale;
    uint32_t id;  // kPrNoProp when none
    uint32_t flags;
    uint32_t ordinal;
};
void PrExportPlacements(const PrProps *props, CArray<PrPlacementExport> *out);
