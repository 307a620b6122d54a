// The frontier between the two sides of a two-sided continent on the world
// map: every location is a source of influence for its side; a side's
// border is the zero line of its own influence minus the other side's over
// a grid, drawn as a textured band 32 units wide whose opacity follows how
// strong the other side is there. The layer feeds the sources from the map
// table and hands out one model a side, rebuilt only when something changed.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrApi.h"

struct GmMapFrontier;
struct GmMapFrontierLayer;

// The border strip's vertices: position (z 0), colour (alpha from the other
// side's weight, white), texture u along the border and v across it.
inline constexpr uint32_t kGmMapFrontierVertexFormat = 265;
struct GmMapFrontierVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(GmMapFrontierVertex) == 24, "the vertex format's 24 bytes");

// ---------------------------------------------------------------------------
// The frontier: sources, settings and the borders' geometry.
// ---------------------------------------------------------------------------
GmMapFrontier *GmMapFrontierCreate();
// Closes the sides' materials and models.
void GmMapFrontierDestroy(GmMapFrontier *frontier);
// Each setter marks every side dirty unless the new values lie within 0.01
// of the stored ones (the offset within 0.0001). falloff x gives k = 1 / x.
// An inner radius not below the outer one is refused (logged).
void GmMapFrontierSetField(GmMapFrontier *frontier, float falloff, float inner, float outer, float offset);
// A size that would make a grid of more than 4,194,304 cells builds no
// border (logged) rather than a huge grid.
void GmMapFrontierSetCellSize(GmMapFrontier *frontier, float size);
void GmMapFrontierSetAlphaRange(GmMapFrontier *frontier, float low, float high);
// A source that keeps its side and moves less than 0.001 changes nothing.
void GmMapFrontierSetSource(GmMapFrontier *frontier, uint32_t map, uint32_t side, Vec2 position);
void GmMapFrontierRemoveSource(GmMapFrontier *frontier, uint32_t map);
uint32_t GmMapFrontierSourceCount(const GmMapFrontier *frontier);
// The side's material (a duplicate is kept) and its texture's stretch: u
// advances 1 / falloff a band's width.
void GmMapFrontierSetSideMaterial(GmMapFrontier *frontier, uint32_t side, HGrMaterial material, float falloff);
// Whether the side's border waits for a rebuild.
uint32_t GmMapFrontierIsDirty(const GmMapFrontier *frontier, uint32_t side);
// The side's field at a point: its value (the zero line is the border), the
// gradient and the other side's summed influence (the weight).
float GmMapFrontierField(const GmMapFrontier *frontier, uint32_t side, Vec2 point, Vec2 *gradient, float *weight);
// The side's border strip, rebuilt from the sources (appended).
void GmMapFrontierBuildStrip(const GmMapFrontier *frontier, uint32_t side, CArray<GmMapFrontierVertex> *vertices,
                             CArray<uint16_t> *indices);
// The side's model (built when dirty; a new handle each call) or null when
// the side has no border.
HGrModel GmMapFrontierGetModel(GmMapFrontier *frontier, uint32_t side);
// The band's material over a border texture.
HGrMaterial GmMapFrontierMaterial(HGrTexture texture);

// ---------------------------------------------------------------------------
// The layer the map window holds for one continent (a world row): only
// continent 2 has two sides.
// ---------------------------------------------------------------------------
GmMapFrontierLayer *GmMapFrontierLayerCreate(uint32_t continent);
void GmMapFrontierLayerDestroy(GmMapFrontierLayer *layer);
// The sources again from the continent's maps: a map's world map position
// (table words 16 and 17, both non-zero) and its side; side 4 removes it.
void GmMapFrontierLayerUpdate(GmMapFrontierLayer *layer);
// Appends each side's model (a new handle, the caller's to close).
// REQUIRES: out is empty.
void GmMapFrontierLayerGetModels(GmMapFrontierLayer *layer, CArray<HGrModel> *out);
GmMapFrontier *GmMapFrontierLayerGetFrontier(GmMapFrontierLayer *layer);
