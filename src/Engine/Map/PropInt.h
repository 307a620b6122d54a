// The props object's inside, shared by the chunk (PropChunk.cpp), the
// pathing build (PropPathBuild.cpp), the module (PropModule.cpp) and the
// queries (PropQuery.cpp).
//
// Thread rules: as PropApi.h.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Pool.h"
#include "Engine/Map/MapCollision.h"
#include "Engine/Map/PropApi.h"
#include "Engine/Services/Partition.h"

// ---------------------------------------------------------------------------
// The chunk.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kPrMagic = 0x39583392;
inline constexpr uint8_t kPrVersion = 17;      // the version the expansion writes
inline constexpr uint8_t kPrVersionNewer = 18;  // also accepted
inline constexpr uint32_t kPrHeaderSize = 5;
inline constexpr uint32_t kPrCompactRecord = 20;
inline constexpr uint32_t kPrFullRecord = 48;

enum : uint32_t {
    kPrTagPlacements = 0,
    kPrTagPathPoints = 1,
    kPrTagPlaneOwners = 2,
    kPrTagLinks = 3,
    kPrTagIds = 4,
    kPrTagTextures = 6,
};

// Point flags of a path point.
inline constexpr uint32_t kPrPointLink = 0x4;

// A full placement record as read (the 48 bytes).
struct PrPlacement {
    uint16_t nameIndex;
    Vec3 position;
    Vec3 up;
    Vec3 forward;
    float scale;
    float radius;  // the pathing radius times the scale; 0: none known
    uint8_t flags;
    uint8_t pointCount;
};

// Decodes the 48-byte record at p. REQUIRES: 48 readable bytes.
PrPlacement PrReadPlacement(const uint8_t *p);

// ---------------------------------------------------------------------------
// The pathing build (PropPathBuild.cpp).
// ---------------------------------------------------------------------------
// Over the count full placement records (each followed by its own path
// points) at data: writes each record's radius in place and yields the path
// points (the ground's, then the planes'), the plane owners and the link
// segment ends. 0 when a record, its points or its name does not fit or
// resolve, when a model file id names no archive file, or when a placement
// lies beyond the whole-unit range of world coordinates.
int PrPathBuild(uint32_t count, uint8_t *data, uint32_t size, const char16_t *dependencies, MsProgress *progress,
                CArray<PrPathPoint> *points, CArray<uint16_t> *owners, CArray<Vec3> *links);

// ---------------------------------------------------------------------------
// The props object.
// ---------------------------------------------------------------------------
struct PrIdEntry {
    uint32_t id;
    uint32_t ordinal;
    CHashLink link;
};

struct PrColorAdjust {
    uint32_t key;  // exclusive-or of the five values
    uint32_t values[5];
};

struct PrTextureCallback {
    uint32_t key;
    PrTextureProc proc;
};

namespace IProps {

enum : uint32_t {
    kClassExtentsRead = 0x1,
    kClassNeverFade = 0x2,
};

// One per distinct model file name, for the object's life.
struct PropClass {
    char16_t *name;  // owned
    float radius, top, bottom;
    uint32_t flags;
    CHashLink link;
};

struct Prop {
    uint16_t colorIndex;     // 0: none
    uint16_t callbackIndex;  // 0: none
    IPartition::Entry entry;
    uint32_t ordinal;
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float scale;
    PropClass *cls;
    HModel model;  // null until built
    uint32_t lastFrame;
    uint32_t lastRender;
    uint32_t firstDraw;
    uint32_t drawCount;
    uint32_t sequenceId;
    uint32_t sequenceFlags;
    uint32_t flags;  // placement flags
    float alpha;     // 1 at creation
    float hold;      // seconds; 1.5 at creation
    PrIdEntry *idEntry;     // null: no id
    char16_t *textureName;  // owned; null: none
};

}  // namespace IProps

struct PrProps {
    CArray<PrIdEntry *> ids{64};
    CHashTable<PrIdEntry> idTable;
    CHashTable<IProps::PropClass> classes;
    CArray<PrColorAdjust> colorAdjust{10};
    CArray<PrTextureCallback> callbacks{32};
    float distance;
    Vec3 camera;
    Vec3 toTarget;
    Vec3 direction;
    float maxViewDistance;
    uint32_t fadeDisabled;
    uint32_t displayMode;
    CArray<IProps::Prop *> always{64};
    CPartition partition;
    CArray<IProps::Prop *> props{64};
    TNodePool<IProps::Prop> pool;
    CArray<HGrModel> drawModels{64};
    CArray<HGrModel> reflectionModels{64};  // one prop's models of the reflection pass
    // Props (IProps::Prop *), as the partition collects them.
    CArray<void *> reflectionList{64};
    CArray<void *> drawList{64};
    uint32_t renderCounter;
    CArray<PrPathPoint> pathPoints{10};
    CArray<uint16_t> planeOwners{128};
    CArray<Vec2> links{64};
    HGrTexture storedTarget;
};

// The prop of an ordinal (below the count).
inline IProps::Prop *PrPropAt(const PrProps *props, uint32_t ordinal) {
    ASSERTMSG(props && ordinal < props->props.count, "a prop of the object");
    return props->props.data[ordinal];
}

// Prop creation during the import: the prop of ordinal props->props.count
// from its placement record and model file name.
// REQUIRES: name not null.
IProps::Prop *PrCreateProp(PrProps *props, const PrPlacement &record, const char16_t *name);
// The class of a model file name (made at its first use), and the creation
// with it found already: an import looks each name of its table up once.
IProps::PropClass *PrClassFor(PrProps *props, const char16_t *name);
IProps::Prop *PrCreatePropOfClass(PrProps *props, const PrPlacement &record, IProps::PropClass *cls);
// Adds the id entry {id, ordinal}; the prop refers to it and, unless its
// flags have kPrFlagIdNotAddressed, becomes addressed.
// REQUIRES: ordinal < count.
void PrAddId(PrProps *props, uint32_t id, uint32_t ordinal);

// One step of a prop's fade: alpha and hold time (seconds) move by dt for a
// prop that hides the watched target (occluding) or not. 1 when alpha
// changed.
uint32_t PrFadeStep(float *alpha, float *hold, uint32_t occluding, float dt);
// The overlay kind (ModelSetOverlayMode) of display mode 0..6 for a prop of
// these placement flags.
uint32_t PrOverlayForMode(uint32_t mode, uint32_t flags);
