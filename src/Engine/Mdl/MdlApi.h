// Models: model instances and their handles, placement, the view stack and
// level of detail, the shared records of model files and their caches, the
// switches the application shell drives.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"

// The archive file that holds the composite data file.
inline constexpr uint32_t kMdlCompositeFileId = 13290;

// While nonzero, destroying the last model instance keeps the idle shared
// records and the built-in materials (the main routine sets it at start-up).
void ModelSetKeepCaches(uint32_t flag);
uint32_t ModelGetKeepCaches();
// Counted switches: raise with true, lower with false; on while the count is
// nonzero. REQUIRES: never lowered below zero.
void ModelForceHighestLod(bool on);
void ModelSuppressImpostors(bool on);
uint32_t ModelIsHighestLodForced();
uint32_t ModelAreImpostorsSuppressed();
// The impostor sheets: made once the graphics device exists (nothing on a
// device that does not allow impostors), released before it goes.
void ImpostorSystemInit();
void ImpostorSystemShutdown();

// ---------------------------------------------------------------------------
// Model instances: one placed copy of a model file, built into one graphics
// model from the file's shared records. Handles (key 'mdl ') and the link
// locations of parents each hold a reference; HandleClose releases one.
// Every entry point taking an HModel treats a null or foreign handle as a
// failed assertion.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HModel);
VD_DECLARE_HANDLE(HGrTexture);

inline constexpr HandleAccessKey kModelKey = HandleKey("mdl ");

// Never fails: a file that cannot be loaded gives an unbuilt instance that
// shows a placeholder quad. textures: null or six slot textures (null
// entries allowed), duplicated. REQUIRES: name not null.
HModel ModelCreate(FileName name, const Vec3 &position, uint32_t flags, const HGrTexture *textures);
HModel ModelCreateDefault(FileName name, const Vec3 &position);
// An instance over a clone of the file's skeleton record and a new empty
// mesh record (flag 0x2 added), for meshes combined into it later.
HModel ModelCreateFromSkeleton(FileName name, const Vec3 &position, uint32_t flags, const HGrTexture *textures);
// Rebuilds the instance's mesh from the named files' meshes. Until the
// combiner exists the combined mesh stays empty, so the instance is unbuilt.
// REQUIRES: count >= 1; the skeleton record has flag 4 or no sequences.
void ModelSetCombinedMesh(HModel model, uint32_t count, const FileName *names, uint32_t *scratch);
void ModelSetCombinedMeshIds(HModel model, uint32_t count, const uint32_t *ids, uint32_t *scratch);

uint32_t ModelIsLoaded(HModel model);
uint32_t ModelHasUpdated(HModel model);
// Bounded, always terminated copy of the file name. REQUIRES: buffer.
void ModelGetName(HModel model, uint32_t length, char16_t *buffer);
// Extent triple which (0..2): radius, top, bottom.
void ModelGetExtents(HModel model, uint32_t which, float *radius, float *top, float *bottom);
uint32_t ModelGetFileFlags(HModel model);
uint32_t ModelGetSkeletonFlags(HModel model);
// The default scale, 1.0 when the file gives 0.
float ModelGetDefaultScale(HModel model);
// Kind 2 only: the world position of the one link location 0x64B0B3FA and
// the third extent's radius; 0 otherwise.
uint32_t ModelGetViewAnchor(HModel model, uint32_t kind, Vec3 *position, float *radius);
// Closes the preloaded models, then flushes the idle records and caches.
void ModelFlushCaches();

// ---------------------------------------------------------------------------
// Placement, the view stack and level of detail.
// ---------------------------------------------------------------------------
// Places with forward and the default up; a forward whose squared length is
// 0.01 or more from 1 is logged and used anyway.
void ModelSetPosition(HModel model, const Vec3 &position, const Vec3 &forward);
// Places with both vectors; either off unit length is logged and the
// defaults are used instead.
void ModelSetPositionUp(HModel model, const Vec3 &position, const Vec3 &forward, const Vec3 &up);
// Translation only, with the default forward and up.
void ModelSetPositionOnly(HModel model, const Vec3 &position);
// REQUIRES: 0 < scale < 10000.
void ModelSetScale(HModel model, float scale);
float ModelGetScale(HModel model);
// The camera position and unit view direction into the top view record; a
// vertical camera keeps the two facing matrices.
void ModelViewChanged(float x, float y, float z, float dx, float dy, float dz);
// REQUIRES: at most 9 records; never pops the last one.
void ModelViewPush();
void ModelViewPop();
// The top view record: position (3 floats), facing and upright facing
// matrices (3 rows of 4 floats each).
struct ModelView {
    float position[3];
    float facing[3][4];
    float upright[3][4];
};
const ModelView *ModelGetView();
// 0 takes the file's distance; +infinity turns impostors off for the instance.
void ModelSetImpostorDistance(HModel model, float distance);
void ModelSetLayer(HModel model, uint32_t renderClass);
// The material variant switch (0 or 1), process-wide: the map sets 1 for a
// map of level 3 or more, the pre-game scene while it shows. Idle material
// sets are built for one value; they come with the model module, so a change
// has nothing to destroy yet.
void ModelSetMaterialVariant(uint32_t value);
uint32_t ModelGetMaterialVariant();
// The capture counter: nonzero raises it, 0 lowers it; the one-off renders
// of a map hold it above 0 so that materials count as ready at once.
// REQUIRES: never lowered below zero.
void ModelSetCaptureMode(uint32_t flag);
uint32_t ModelGetCaptureCount();
// Closes the preloaded models and purges the model build cache; value is
// what CpsShutdown returned.
void ModelShutdown(uint32_t value);

// Expands a compact model file (chunk-file types 2 and 5) of archive file
// fileId into its bloated stream (2) and collision stream (11); a type-5
// file also gives its two UI impostor images (streams 1 and 12). Without
// pending (null) the expansion runs to the end. With pending, the first call
// of a type-5 file stops after streams 2 and 11 and keeps its work record in
// *pending; the second call writes the images, frees it and clears
// *pending. Returns 0 when a chunk failed (it is logged and left out, the
// others are written); another container type or an output stream that
// cannot be opened writes nothing and returns 1.
int MdlBloat(uint32_t fileId, uint32_t size, const void *data, void **pending);

// ---------------------------------------------------------------------------
// Collision data: the collision stream of a model file and the geometry
// queries on the collision geosets of a placed instance.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HGrGeoset);
// A point of the path shape (chunk 4004): plane (0 the ground), point flags,
// link number, link target plane, position.
struct ModelPathPoint {
    uint8_t plane, flags, link, targetPlane;
    float x, y, z;
};
// An extent record (chunk 4007): kind 0..2, radius, top, bottom.
struct ModelExtentRecord {
    uint32_t kind;
    float radius, top, bottom;
};
// The collision stream of an archive model (expanding its compact stream
// once when the stream is missing), or the file of a path; null (logged at
// level 2 with the open error) when nothing opens. The caller closes it.
HFile ModelOpenCollision(FileName name, uint32_t *error);
// Reads the whole file when it is a chunk file of type 2: the skeleton and
// mesh file flags (both set to 0 first when either is asked for), the path
// shape points and the extent records (appended). Short chunks and chunks of
// another version are passed over; a null file reads nothing.
void ModelReadCollisionInfo(HFile file, uint32_t *skeletonFlags, uint32_t *meshFlags, CArray<ModelPathPoint> *points,
                            CArray<ModelExtentRecord> *extents);
// Appends each collision shape's kind (file types 0..4 become 12, 13, 14, 4
// and 8; a shape of another type is stepped over), its plane count and its
// planes. Reading stops at a shape whose head or planes pass the chunk end.
// REQUIRES: the three arrays.
void ModelReadCollisionShapes(HFile file, CArray<uint32_t> *kinds, CArray<uint32_t> *counts, CArray<Plane> *planes);
// The altitude (z) of collision geoset number (1-based) under position,
// from a vertical query starting 12000 units above it (width 0: a thin
// ray); 0 when nothing is hit or the model has no such geoset.
// REQUIRES: number >= 1; height.
uint32_t ModelQueryAltitude(HModel model, const Vec3 &position, uint32_t number, float width, float *height);
// The first collision geoset, in order, that the ray (unit direction, at
// most *distance long) meets: its 1-based number and the distance to the
// hit; else number 0 and result 0. REQUIRES: distance and number.
uint32_t ModelIntersectRay(HModel model, const Vec3 &origin, const Vec3 &direction, float width, float *distance,
                           uint32_t *number);
// The triangles of collision geoset number that the vertical query at
// position meets, in world space, as *geoset (replaced when they changed;
// *hash identifies them). changed: 0 when the hash is unchanged. Nothing
// met (or a number past the model's geosets) closes *geoset and sets hash 0
// and changed 1. REQUIRES: number >= 1; geoset, hash and changed.
void ModelBuildFootprint(HModel model, const Vec3 &position, uint32_t number, float width, HGrGeoset *geoset,
                         uint32_t *hash, uint32_t *changed);

// ---------------------------------------------------------------------------
// Model files: the shared records of a model file, parsed once per run and
// kept in one cache by kind and name (ASCII case folded). A name is an
// archive file name (stream 0) or an ordinary path to a bloated file.
// ---------------------------------------------------------------------------
struct MdlMeshRecord;
struct MdlSkelRecord;

inline constexpr uint32_t kMdlKindSkeleton = 0;
inline constexpr uint32_t kMdlKindMesh = 1;

// Fills the requested records from the cache, or creates, caches and loads
// them from the file's bloated form; a record whose file fails stays cached,
// empty. fileOut (when given) is set to null first and receives the open
// bloated file when one was read; the caller closes it.
void MdlLoad(FileName name, MdlMeshRecord **meshOut, MdlSkelRecord **skeletonOut, HFile *fileOut);
// 1 when the cache holds a record of the kind and name.
uint32_t MdlIsLoaded(uint32_t kind, FileName name);
// The bloated form: stream 2 of an archive file (expanding stream 0 into it
// first unless flags ask for writing), or the ordinary file of a path.
HFile MdlOpenBloated(FileName name, uint32_t flags);
// Logs the load failure of name with its result code.
void MdlLoadReportError(FileName name, uint32_t result);

// ---------------------------------------------------------------------------
// Cluster models: small decoration models (one geoset, one material, one
// texture) that their caller draws itself, in batches.
// ---------------------------------------------------------------------------
// Caller's arrays of the cluster load, one entry per model unless noted.
struct ModelClusterOut {
    HGrGeoset *geosets;     // a new reference on the model's geoset; null when missing or not a cluster
    uint32_t *textureCount; // one word: the distinct textures
    uint32_t *textureIndex; // the model's index into textures (0 when it has none)
    HGrTexture *textures;   // the distinct textures (new references); null past textureCount
    uint32_t *flags;        // bit 0 translucent variant (file flag 0x1000), bit 1 format bits 0x300
};
// Loads the named models once and hands out what a batch needs of each.
// Models that share a texture name in the same directory share one texture.
// A model that is missing or fails the cluster test keeps a null geoset
// and leaves its flags entry untouched. REQUIRES: count >= 1, names and
// every array of out.
void ModelLoadClusters(uint32_t count, const FileName *names, const ModelClusterOut &out);

// ---------------------------------------------------------------------------
// Model preloading: callers announce a model they will soon need and poll
// until it is ready; the archive fetches the data in the background.
// ---------------------------------------------------------------------------
// Nonzero when the model is ready or need not be preloaded (a path name, a
// model already loaded, an archive file without a bloated stream); 0 while
// its data are on their way.
uint32_t ModelPreload(FileName name);
// Finishes entries whose data have arrived, then drops the least recently
// requested finished entries beyond 32. Run once a frame by ModelAdvanceTime.
void ModelPreloadPump();
// Closes and frees every preload entry.
void ModelPreloadFlush();
// Advances the model clock by the frame's elapsed seconds (in units of
// 1e-5 s, truncated), runs the preload step and, every ten seconds of
// clock, sweeps the idle shared records. Once a frame, before the updates.
void ModelAdvanceTime(float seconds);
// The model clock in units of 1e-5 s. 64 bits: a 32-bit count would run out
// after about six hours.
uint64_t ModelGetTime();

// ---------------------------------------------------------------------------
// The per-frame update.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HGrModel);
// Update flags.
inline constexpr uint32_t kModelUpdateImpostorAlone = 0x1;  // no cross-fade of impostor and model
inline constexpr uint32_t kModelUpdateKeepLod = 0x2;        // keep level of detail and cloth form
inline constexpr uint32_t kModelUpdateHideClouds = 0x4;
inline constexpr uint32_t kModelUpdateNoAppend = 0x8;       // animate only
inline constexpr uint32_t kModelUpdateHideGeosets = 0x10;
// Animates the instance and its linked children by the elapsed seconds and
// appends the graphics models to draw to list; a null list only chooses the
// level of detail and advances the sequences (firing their events).
void ModelUpdate(HModel model, CArray<HGrModel> *list, float seconds, uint32_t flags);
// A group of instances drawn together every frame (the map's props): its
// update appends what ModelUpdate of each member in order would, and keeps
// the graphics models of the members at rest as one block that it appends
// whole while none of them changed. A member changes, for the group, when
// anything uses its handle; a closed member leaves its group.
struct ModelGroup;
ModelGroup *ModelGroupCreate();
// The members stay open.
void ModelGroupDestroy(ModelGroup *group);
// Adds the instance after the others; false when it is in a group already.
bool ModelGroupAdd(ModelGroup *group, HModel model);
// Takes a member out (nothing when it is not one).
void ModelGroupRemove(ModelGroup *group, HModel model);
uint32_t ModelGroupGetCount(const ModelGroup *group);
// ModelUpdate of every member in order with these arguments.
void ModelGroupUpdate(ModelGroup *group, CArray<HGrModel> *list, float seconds, uint32_t flags);
// The caller's alpha (low 8 bits used), in effect from the next update.
void ModelSetAlpha(HModel model, uint32_t alpha);
// hide: the geometry of the instance and its children is hidden from the
// next update on while their particles live on. Returns the longest
// remaining particle life in seconds (0 when none).
float ModelStopEffects(HModel model, uint32_t hide);
// Mode 1 (the only one): the model starts finishing what it shows, its
// particle emitters stopping while the particles in flight live on; the
// answer is the seconds until those particles and a clamped current sequence
// have run out (0: at once; a looping sequence never ends on its own, so it
// adds nothing).
float ModelGetFinishTime(HModel model, uint32_t mode);

// ---------------------------------------------------------------------------
// Sequences: named stretches of the skeleton's animation, played with a
// cross-fade, laid over the current one for a while, or driving a few
// bones (deformers).
// ---------------------------------------------------------------------------
// Sequence state flags.
inline constexpr uint32_t kModelSeqAtEnd = 0x1;
inline constexpr uint32_t kModelSeqNoFade = 0x2;
inline constexpr uint32_t kModelSeqClamp = 0x4;
inline constexpr uint32_t kModelSeqPaused = 0x8;
inline constexpr uint32_t kModelSeqFlagsOnly = 0x10;  // when already current, replace the flags only
struct ModelSequenceInfo {
    uint32_t id;
    float duration;  // seconds
    uint32_t data;
};
struct ModelSequenceFallback {
    uint32_t id;
    uint32_t fallback;  // 0xFFFFFFFF ends the search
};
// The records of id: *count of them from *first (count 0 when absent).
void ModelFindSequences(HModel model, uint32_t id, uint32_t *count, uint32_t *first);
// An index past the table logs and answers for sequence 0; a model without
// sequences leaves *info untouched.
void ModelGetSequenceInfo(HModel model, uint32_t index, ModelSequenceInfo *info);
void ModelGetSequenceIds(HModel model, CArray<uint32_t> *ids);
// The marker keys of the record {u32 value, f32 seconds}; null and 0 for an
// index out of range.
const void *ModelGetSequenceData(HModel model, uint32_t index, uint32_t *count);
// REQUIRES: index below the sequence count (nothing without sequences).
void ModelPlaySequence(HModel model, uint32_t index, uint32_t flags);
void ModelPlaySequenceById(HModel model, uint32_t id, uint32_t flags);
// Ignored while an overlay plays. REQUIRES: 0 < weight <= 1; duration >=
// fadeIn + fadeOut.
void ModelPlaySequenceOverlay(HModel model, uint32_t index, float offset, float duration, float fadeIn,
                              float fadeOut, float weight);
void ModelAddDeformer(HModel model, uint32_t id, float weight, uint32_t flags);
void ModelRemoveDeformer(HModel model, uint32_t id);
void ModelSetDeformerPhase(HModel model, uint32_t id, float fraction);
// Built once per run. REQUIRES: not built yet.
void ModelSetSequenceFallbacks(uint32_t count, const ModelSequenceFallback *fallbacks);
// An id the model lacks plays its alias's sequence when the model has that
// one (before the fallbacks are asked). A later pair for the same alias
// replaces the earlier.
struct ModelSequenceAlias {
    uint32_t alias;
    uint32_t id;
};
void ModelRegisterSequenceAliases(uint32_t count, const ModelSequenceAlias *pairs);

// ---------------------------------------------------------------------------
// Link locations and linked models.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kModelLinkOneShot = 0x1;
inline constexpr uint32_t kModelLinkOwnAlpha = 0x2;
inline constexpr uint32_t kModelLinkShownHidden = 0x4;
inline constexpr uint32_t kModelLinkPlaced = 0x8;
inline constexpr uint32_t kModelLinkOwnSequence = 0x10;
void ModelLink(HModel parent, uint32_t id, HModel child, uint32_t options);
void ModelUnlink(HModel parent, uint32_t id, HModel child);
// One entry per link location of the id; directions may be null.
void ModelGetLinkLocations(HModel model, uint32_t id, CArray<Vec3> *positions, CArray<Vec3> *directions);
void ModelGetLinkLocationIds(HModel model, CArray<uint32_t> *ids);
// The link location id at which this model wants to hang (0 none).
uint32_t ModelGetAttachLocation(HModel model);

// ---------------------------------------------------------------------------
// Sounds, wind and constants.
// ---------------------------------------------------------------------------
// The program-wide wind that cloth and particle clouds feel.
void ModelSetWind(const Vec3 &wind);
// Keeps the variable with the instance and hands a changed value to every
// sound of the instance; the same value again sends nothing.
void ModelSetSoundVar(HModel model, uint32_t id, int32_t value);
// Appends the sound names of the sequence's sound events in table order.
void ModelGetSequenceSoundNames(HModel model, uint32_t sequence, CArray<const char16_t *> *names);
// Appends the sound names of every sequence record of the event id (the
// sequence id that carries the sounds), in table order.
void ModelGetSounds(HModel model, uint32_t eventId, CArray<const char16_t *> *names);
// ---------------------------------------------------------------------------
// Textures, material effects and the model effect files.
// ---------------------------------------------------------------------------
// The archive file of the model effect file the user interface loads.
inline constexpr uint32_t kMdlEffectFileId = 206255;
// Replaces the instance's texture of slot 0..5 (null: the file's own) and
// rebuilds its material sets.
void ModelSetTexture(HModel model, uint32_t slot, HGrTexture texture);
// New references on the slot's texture and on the file's second texture of
// that slot (either out may be null); null where there is none.
void ModelGetTexture(HModel model, uint32_t slot, HGrTexture *texture, HGrTexture *second);
// Copies the file's own texture of the slot back into the slot's texture
// (undoing colour changes and drawings); 1 when the slot holds a texture
// and the file has one for it, else 0.
uint32_t ModelResetTexture(HModel model, uint32_t slot);
// Effect ids 1..255, at most four per instance (the largest kept); nothing
// for an unbuilt instance or an id it already has (add) or lacks (remove).
void ModelAddEffect(HModel model, uint32_t id);
void ModelRemoveEffect(HModel model, uint32_t id);
// Empties both effect sets, then loads the archive set from archive file
// fileId (0: none) and the disk set from diskPath (null: none). A file that
// fails is logged and leaves its set empty.
void ModelEffectsLoad(uint32_t fileId, const char16_t *diskPath);
// Diagnostic views: material mode 0 (the effect key's materials), 1 (the
// textures' mip levels recoloured red, green, blue) or 2 (every part
// coloured by the mesh's part count); 0 for any other mode. Overlay kind 0
// (none) or 1..10: a model drawn with the instance showing collision
// shapes, path walls and markers, normals, bone weights, extents, the light
// table or the sound events. ModelRefreshOverlay builds the stored kind
// again.
uint32_t ModelSetMaterialMode(HModel model, uint32_t mode);
void ModelSetOverlayMode(HModel model, uint32_t kind);
void ModelRefreshOverlay(HModel model);
// Constant index 0..3 (4 floats): 0 the diagnostic part colour, 1 and 2 the
// lightning end points in the world, 3 the part colour {red, green, blue}.
void ModelSetConstant(HModel model, uint32_t index, const float *value);
// The effects' name for the same store: index 0 the colour of material
// effect 10 ({red, green, blue, 1}), 1 and 2 the ends of a stretched model
// ({x, y, z, 0}, which its bolts run between).
inline void ModelSetEndPoint(HModel model, uint32_t index, const float value[4]) {
    ModelSetConstant(model, index, value);
}

// ---------------------------------------------------------------------------
// UI impostor images: the two pictures a type-5 model file carries for the
// user interface.
// ---------------------------------------------------------------------------
// Sets the requested outputs (either may be null) to null, then fills them.
// An archive model's pictures come from streams 1 and 12 (unpacked from the
// compact stream when stream 1 is missing; when that fails both stay null).
// A model on disk fills only the first: its chunk 4003 must hold the head
// {1, any, 1, offset >= 16} with the offset within the chunk, else it stays
// null; picture bytes that do not decode (or whose sides are not powers of
// two of at least 4) give the 4 x 4 placeholder. Returns the outputs filled.
uint32_t UiImpostorLoad(FileName name, HGrTexture *first, uint32_t firstFlags, HGrTexture *second,
                        uint32_t secondFlags);
