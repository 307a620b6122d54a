// The performance overlay: the core's performance graphs drawn over the
// frame, one at a time, as line series over a grid with value labels, a
// legend and a list of labels with check boxes. Text is rendered once into
// textures through the system's text calls; everything else is drawn as
// pre-transformed vertices.
//
// Thread rules: the render thread only (the game window's procedure runs on
// it too); nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Platform/D3d/PlatD3d8.h"

struct DxDevice;

// A point of a line list or strip: x, y, z = 0, rhw = 1, colour (20 bytes).
struct DxPerfHudPoint {
    float x, y, z, rhw;
    uint32_t colour;
};
// A vertex of a textured quad (28 bytes).
struct DxPerfHudTexVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(DxPerfHudPoint) == 20 && sizeof(DxPerfHudTexVertex) == 28);

inline constexpr uint32_t kDxPerfHudFvfLine = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
inline constexpr uint32_t kDxPerfHudFvfText = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
inline constexpr uint32_t kDxPerfHudLineHeight = 16;
// Text textures are this wide: a line of the overlay's font up to 32
// characters.
inline constexpr uint32_t kDxPerfHudTextWidth = 256;
inline constexpr uint32_t kDxPerfHudValueLabels = 10;

struct DxPerfHudGraph {
    uint32_t id;
    float minimum, maximum;
    uint32_t labelBits;  // bit i set: label i ticked
    uint32_t relayout;   // a label flipped since the last layout
    uint32_t seriesCount;
    uint32_t *colours;  // ARGB, one per series (copied)
    uint32_t labelCount;
    uint32_t legendWidth;            // the legend's and the toggles' boxes: their widest line fits
    float left, bottom, right, top;  // the graph rectangle; y grows downwards
    uint32_t width, height;          // the back buffer it was laid out for (0: never)
    CArray<DxPerfHudPoint> *points;  // one list per series
    uint32_t cursor;                 // the point written next
    IDirect3DTexture8 *titles;       // graph name, "Legend", "Toggles"
    IDirect3DTexture8 *seriesNames;
    IDirect3DTexture8 *labelNames;   // only with labels
    IDirect3DTexture8 *valueLabels;  // built on first draw
    CArray<DxPerfHudPoint> lines;    // frame, grid, boxes, check marks
    CArray<DxPerfHudTexVertex> titleQuads;
    CArray<DxPerfHudTexVertex> valueQuads;
    CArray<DxPerfHudTexVertex> legendQuads;
    CArray<DxPerfHudTexVertex> labelQuads;
};

struct DxPerfHud {
    IDirect3DDevice8 *d3d;
    uint32_t current;  // 0: none
    CArray<DxPerfHudGraph *> graphs{64};  // by graph id; slot 0 stays empty
    uint32_t visible;
};

// Shared by the back ends.
void DxPerfHudInit(DxPerfHud *hud, IDirect3DDevice8 *d3d);
void DxPerfHudRemoveGraph(DxPerfHud *hud, uint32_t graphId);
void DxPerfHudGraphDestroy(DxPerfHudGraph *graph);
// Appends a tick inside box {left, bottom, right, top}.
void DxPerfHudAddCheckMark(CArray<DxPerfHudPoint> *lines, const float box[4], uint32_t colour);
void DxPerfHudKeyTab(DxPerfHud *hud, uint32_t shift);
void DxPerfHudKeyAlt(DxPerfHud *hud, uint32_t character);

DxPerfHud *DxPerfHudCreate(IDirect3DDevice8 *d3d);
void DxPerfHudDestroy(DxPerfHud *hud);
void DxPerfHudSetVisible(DxPerfHud *hud, uint32_t visible);
void DxPerfHudSelectGraph(DxPerfHud *hud, uint32_t backward);
void DxPerfHudAddSamples(DxPerfHud *hud, uint32_t deviceId, uint32_t graphId, const float *samples);
DxPerfHudGraph *DxPerfHudGraphCreate(uint32_t graphId, const char16_t *title, uint32_t seriesCount,
                                     const char16_t *const *seriesNames, const uint32_t *colours, const float range[2],
                                     uint32_t labelCount, const char16_t *const *labels, uint32_t tag,
                                     IDirect3DDevice8 *d3d);
void DxPerfHudGraphAddSamples(DxPerfHudGraph *graph, const float *samples);
void DxPerfHudDraw(DxPerfHud *hud, IDirect3DDevice8 *d3d);
void DxPerfHudDrawGraph(DxPerfHudGraph *graph, IDirect3DDevice8 *d3d);
// A texture 128 pixels wide of lines of text, white with the ink as alpha;
// null when it cannot be made.
IDirect3DTexture8 *DxPerfHudTextTexture(IDirect3DDevice8 *d3d, const char16_t *const *lines, uint32_t count);

// The device's steps: DDI_CMD_PERF_HUD, DDI_CMD_PERF_HUD_DRAW, the frame
// end's and read back's drawing (default state, overlay, drawing state
// forgotten) and the release of a graph id.
struct DdiCmdPerfHud;
struct DdiCmdPerfHudDraw;
uint32_t DxDevSetPerfHud(DxDevice *device, const DdiCmdPerfHud *cmd);
uint32_t DxPerfHudDrawCommand(DxDevice *device, const DdiCmdPerfHudDraw *cmd);
void DxDevDrawPerfHud(DxDevice *device);
void DxPerfHudRelease(DxDevice *device, uint32_t graphId);
