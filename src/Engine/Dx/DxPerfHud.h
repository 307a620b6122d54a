// The performance overlay: the core's performance graphs drawn over the
// frame, one at a time, as line series over a grid with value labels, a
// legend and a list of labels with check boxes. Text is rendered once into
// textures through the system's text calls; everything else is drawn as
// pre-transformed vertices.
//
// Both back ends share the graph records, the layout, the check marks, the
// samples, the Tab and Alt keys and the removal; what needs their own
// Direct3D device (label textures, the back buffer's size, drawing) sits
// behind a small table per back end (DxPerfHudBackEnd).
//
// Thread rules: the render thread only (the game window's procedure runs on
// it too); nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Platform/D3d/PlatD3d8.h"
#include "Platform/D3d/PlatD3d9.h"

struct DxDevice;
struct DdiCallbacks;
struct IDirect3DDevice9;
struct IDirect3DTexture9;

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

// One graph, with the label textures of its back end.
template <typename Texture>
struct DxPerfGraphOf {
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
    Texture *titles;                 // graph name, "Legend", "Toggles"
    Texture *seriesNames;
    Texture *labelNames;   // only with labels
    Texture *valueLabels;  // built on first draw
    CArray<DxPerfHudPoint> lines;    // frame, grid, boxes, check marks
    CArray<DxPerfHudTexVertex> titleQuads;
    CArray<DxPerfHudTexVertex> valueQuads;
    CArray<DxPerfHudTexVertex> legendQuads;
    CArray<DxPerfHudTexVertex> labelQuads;
};

// The steps of one back end that need its Direct3D device.
template <typename Device, typename Texture>
struct DxPerfHudBackEnd {
    // A texture kDxPerfHudTextWidth wide of lines of text, white with the
    // ink as alpha; null when it cannot be made.
    Texture *(*textTexture)(Device *d3d, const char16_t *const *lines, uint32_t count);
    // The back buffer's size; 0 when it cannot be read (nothing is drawn).
    uint32_t (*backBufferSize)(Device *d3d, uint32_t *width, uint32_t *height);
    // Sets the format of the pre-transformed vertices drawn next.
    void (*setVertexFormat)(Device *d3d, uint32_t fvf);
    // The back end's copy of the core's services.
    const DdiCallbacks &(*core)();
    // Where the graph on show goes when it is removed and no other graph
    // is left: 1 to none (the next graph to arrive shows by itself), 0 it
    // stays on the emptied id (nothing shows until Tab or until that id
    // comes back).
    uint32_t noneWhenLastRemoved;
};

// The back buffer of either back end's device, and its size for a back
// end's backBufferSize.
inline HRESULT DxPerfHudBackBuffer(IDirect3DDevice8 *d3d, IDirect3DSurface8 **back) {
    return d3d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back);
}
inline HRESULT DxPerfHudBackBuffer(IDirect3DDevice9 *d3d, IDirect3DSurface9 **back) {
    return d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back);
}
template <typename Surface, typename Desc, typename Device>
uint32_t DxPerfHudBackBufferSize(Device *d3d, uint32_t *width, uint32_t *height) {
    Surface *back = nullptr;
    if (FAILED(DxPerfHudBackBuffer(d3d, &back)) || !back)
        return 0;
    Desc desc{};
    const HRESULT hr = back->GetDesc(&desc);
    back->Release();
    if (FAILED(hr))
        return 0;
    *width = desc.Width;
    *height = desc.Height;
    return 1;
}

template <typename Device, typename Texture>
struct DxPerfHudOf {
    const DxPerfHudBackEnd<Device, Texture> *backEnd;
    Device *d3d;
    uint32_t current;  // 0: none
    CArray<DxPerfGraphOf<Texture> *> graphs{64};  // by graph id; slot 0 stays empty
    uint32_t visible;
};

using DxPerfHudGraph = DxPerfGraphOf<IDirect3DTexture8>;
using DxPerfHud = DxPerfHudOf<IDirect3DDevice8, IDirect3DTexture8>;
using Dx9PerfGraph = DxPerfGraphOf<IDirect3DTexture9>;
using Dx9PerfHud = DxPerfHudOf<IDirect3DDevice9, IDirect3DTexture9>;

// Shared by the back ends (made for both in DxPerfHud.cpp).
template <typename D, typename T>
DxPerfHudOf<D, T> *DxPerfHudCreate(const DxPerfHudBackEnd<D, T> *backEnd, D *d3d);
// Every graph, the table and the overlay go.
template <typename D, typename T>
void DxPerfHudDestroy(DxPerfHudOf<D, T> *hud);
template <typename D, typename T>
void DxPerfHudRemoveGraph(DxPerfHudOf<D, T> *hud, uint32_t graphId);
template <typename T>
void DxPerfHudGraphDestroy(DxPerfGraphOf<T> *graph);
// Appends a tick inside box {left, bottom, right, top}.
void DxPerfHudAddCheckMark(CArray<DxPerfHudPoint> *lines, const float box[4], uint32_t colour);
template <typename D, typename T>
void DxPerfHudKeyTab(DxPerfHudOf<D, T> *hud, uint32_t shift);
// Alt with '0'..'9' flips label bits 0..9 and 'a'..'v' bits 10..31; 'w'..'z'
// would name bits beyond the 32-bit mask and change nothing.
template <typename D, typename T>
void DxPerfHudKeyAlt(DxPerfHudOf<D, T> *hud, uint32_t character);
template <typename D, typename T>
void DxPerfHudSetVisible(DxPerfHudOf<D, T> *hud, uint32_t visible);
template <typename D, typename T>
void DxPerfHudSelectGraph(DxPerfHudOf<D, T> *hud, uint32_t backward);
template <typename D, typename T>
void DxPerfHudAddSamples(DxPerfHudOf<D, T> *hud, uint32_t deviceId, uint32_t graphId, const float *samples);
template <typename D, typename T>
DxPerfGraphOf<T> *DxPerfHudGraphCreate(const DxPerfHudOf<D, T> *hud, uint32_t graphId, const char16_t *title,
                                       uint32_t seriesCount, const char16_t *const *seriesNames,
                                       const uint32_t *colours, const float range[2], uint32_t labelCount,
                                       const char16_t *const *labels, uint32_t tag);
// One sample per series at the cursor (nothing before the first layout or
// without room for points).
template <typename T>
void DxPerfHudGraphAddSamples(DxPerfGraphOf<T> *graph, const float *samples);
// The layout for a back buffer of width x height (series flattened when the
// size changed).
template <typename D, typename T>
void DxPerfHudLayout(const DxPerfHudOf<D, T> *hud, DxPerfGraphOf<T> *graph, uint32_t width, uint32_t height);
// The graph on show, when visible (none current: the next one first).
template <typename D, typename T>
void DxPerfHudDraw(DxPerfHudOf<D, T> *hud);
template <typename D, typename T>
void DxPerfHudDrawGraph(const DxPerfHudOf<D, T> *hud, DxPerfGraphOf<T> *graph);

// Text rendered through the system's text calls into a top-down 32-bit
// image of kDxPerfHudTextWidth x height, each line 16 pixels below the last,
// copied as white texels with the ink as alpha into bits (rows pitch bytes
// apart). 0 when the text calls fail.
uint32_t DxPerfHudRenderText(const char16_t *const *lines, uint32_t count, uint32_t height, void *bits,
                             int32_t pitch);
// The height of a text texture of count lines: a power of two, at least 16.
uint32_t DxPerfHudTextHeight(uint32_t count);

// The Direct3D 8 back end's steps.
DxPerfHud *DxPerfHudCreate(IDirect3DDevice8 *d3d);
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
