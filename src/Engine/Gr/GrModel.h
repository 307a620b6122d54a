// Graphics core: render models.
//
// A render model is what the rest of the program draws: parts, each a
// geometry object (a geoset or dynamic geometry) with a material, a colour
// and an enabled flag, plus the transforms that place the geometry's blend
// groups (set from the model stack by transform index), texture and bump
// transforms, a light zone, a render class, a user value and the view it is
// drawn under. GrDeviceRenderModels queues their visible parts, sorts them
// into 17 buckets and writes draw batches.
//
// While a model is queued on a device (from a render call to the device's
// scene end) its geometry, materials, light zone and view must not change,
// and it must not be closed: each is a failed assertion.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrLight.h"

VD_DECLARE_HANDLE(HGrModel);
VD_DECLARE_HANDLE(HGrMaterial);
VD_DECLARE_HANDLE(HGrDevice);

// Geometry handles (tag "grgm": geosets and dynamic geometry); enabled and
// colors may be null (enabled, 0xFFFFFFFF). REQUIRES: an interactive context.
HGrModel GrModelCreate(uint32_t count, const HHandle *geometry, const HGrMaterial *materials,
                       const uint32_t *enabled, const uint32_t *colors);
// One part over one geoset built from n single-group geosets, each placed
// by its rows and with its texture rows; operations: a nibble per texture
// set, lowest first: 1 fills a missing set with the placement's (x, y)
// translation, 2 clears a missing set.
HGrModel GrModelCreateMerged(uint32_t count, const HGrGeoset *geosets, HGrMaterial material,
                             const float (*row0)[4], const float (*row1)[4], const float (*row2)[4],
                             const float (*texRow0)[3], const float (*texRow1)[3], uint32_t operations);
HGrModel GrModelClone(HGrModel model);
void GrModelSetGeoset(HGrModel model, uint32_t part, HHandle geometry);
void GrModelSetGeosets(HGrModel model, uint32_t count, const HHandle *geometry);
void GrModelSetMaterial(HGrModel model, uint32_t part, HGrMaterial material);
void GrModelSetMaterialAll(HGrModel model, HGrMaterial material);
void GrModelSetColor(HGrModel model, const uint32_t *color);
void GrModelSetPartColor(HGrModel model, uint32_t part, const uint32_t *color);
void GrModelSetAlpha(HGrModel model, uint32_t alpha);
uint32_t GrModelSetVisible(HGrModel model, uint32_t enabled);
void GrModelSetPartVisible(HGrModel model, uint32_t part, uint32_t enabled);
void GrModelSetPartConstant(HGrModel model, uint32_t part, uint32_t constantId, const float (*value)[4]);
void GrModelSetRenderClass(HGrModel model, uint32_t renderClass);
void GrModelSetUserValue(HGrModel model, uint32_t value);
// zone: null for none (the current zone at draw time).
void GrModelSetLightZone(uint32_t count, const HGrModel *models, HGrLightZone zone);
void GrModelSetDefaultLightZone(uint32_t count, const HGrModel *models);
// Binds the current view record; returns its reference count.
uint32_t GrModelSetView(HGrModel model);
class GrFrustum;
GrFrustum *GrModelsSetView(uint32_t count, const HGrModel *models);
// A group is the view record a set of models shares: the projection and
// camera transforms (stacks 0 and 1) current when it was made. The models
// draw under it whatever the stacks hold later; each model's previous group
// is released, the last holder's release returns the record. Models grouped
// under unchanged transforms share one record.
void GrModelGroup(uint32_t count, const HGrModel *models);
// A group of the model's own, of the current transforms, shared with none.
void GrModelUngroup(HGrModel model);
// transform[index] := the model stack's top; non-finite or far transforms
// (|t| >= 1,000,000) become the identity (the first 8 of a run are logged).
void GrModelSetTransform(HGrModel model, uint32_t index);
// The transform indices the model's parts use: 0 to this count - 1.
uint32_t GrModelGetTransformCount(HGrModel model);
// Pushes the model's transform of the index as the model stack's new top.
void GrModelLoadTransform(HGrModel model, uint32_t index);
const GrTransform *GrModelSetTextureTransform(HGrModel model, uint32_t index);
void GrModelSetBumpTransform(HGrModel model, uint32_t index);
// Nonzero when a part is hit nearer than *distance, which is lowered.
// flags bit 0: translucent parts are ignored. slope 0: a thin ray.
uint32_t GrModelIntersectRay(HGrModel model, const float *origin, const float *direction, float slope,
                             float *distance, uint32_t flags);
// The smallest vertical cylinder around point (x, y) holding every group
// sphere of the models.
void GrModelsGetExtent(uint32_t count, const HGrModel *models, const float *point, float *radius, float *zRange);

// The UI render cache's marks.
void GrModelCacheAddRef(uint32_t count, const HGrModel *models);
void GrModelCacheRelease(uint32_t count, const HGrModel *models);

// Queues the visible parts of the models on the device, sorts them into
// the 17 buckets and writes draw batches. flags: 0x1 keep the group depth
// tables of the previous call; 0x2 only sort order 16, else all others.
void GrDeviceRenderModels(HGrDevice device, uint32_t count, const HGrModel *models, uint32_t flags);
