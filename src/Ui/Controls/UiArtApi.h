// The product's small drawing routines and decoration procs: the focus
// border around controls, the marker beside a field, the bottom band, the
// panel background, the two-state tab, the root frame's window buttons,
// the load screen's strip, the start menu's fan; the anchor rule of the
// placement controls and the pre-game's random bytes.
//
// The routines that add models do so during the frame's draw message for
// the layer they name (the frame system's content rule). Art is named by
// archive file ids and drawn like any texture.
//
// Thread rules: the frame system's thread only; no locks. Misuse asserts.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// The border around a control: nothing when both flags are 0, else the
// rectangle grown by 2 on every side with border image 0 (only second),
// 1 (only first) or 2 (both) as a nine-grid of a 16 x 16 texture in
// thirds. out as the frame system's content calls take it.
void UiArtDrawBorder(HFrame frame, const FrRectF &rect, uint32_t layer, uint32_t first, uint32_t second, HGrModel *out);
// The archive id of the border image UiArtDrawBorder draws for the flags
// (0 for none).
uint32_t UiArtBorderImage(uint32_t first, uint32_t second);

// The 256 x 64 band along the frame's lower edge, (0, 0)..(width, 64), on
// its layer, the highest under the caret layer: the "BottomBar" of the
// log-in frame and the account wizards.
inline constexpr uint32_t kUiArtBandLayer = 6;
void UiArtDrawBand(HFrame frame, float width, HGrModel *out);
// The same band with its lower edge at bottom (a screen's header band).
void UiArtDrawBandAt(HFrame frame, float width, float bottom, HGrModel *out);
// A frame that draws the band along its lower edge on message 8 (the
// account wizards' "BottomBar").
uintptr_t UiArtBandProc(const FrameMsg *msg, uintptr_t value, void *out);

// The load screen's decoration strip: a flat model 128 high along the
// rectangle's upper edge whose end pieces are 384 wide (half the width
// each when it is below 768) and whose middle stretches. rect is
// {left, bottom, right, top}; the model goes to the layer.
void UiArtDrawLoadDecoration(HFrame frame, const FrRectF &rect, uint32_t layer);
// The start menu's fan: a textured geoset (position, the blend group as
// the matrix index, one texture coordinate pair) of three blend groups - the position, the points moved
// by their offsets, the points themselves - drawn as two triangles through
// one fixed index list: (position, moved 0, moved 1) and (position, point 0,
// point 1). REQUIRES: count == 2, offsets and points not null.
inline constexpr GrFvf kUiArtFanFormat = GR_FVF_POSITION | GR_FVF_MATRIX_INDEX | GR_FVF_TEX0;
HGrGeoset UiArtBuildFan(const Vec3 &position, uint32_t count, const Vec3 *offsets, const Vec3 *points);

// Frame procs.
// Message 8: the 16 x 16 marker left of the frame's rectangle, beside its
// upper edge, on layer 4.
uintptr_t UiArtMarkerProc(const FrameMsg *msg, uintptr_t value, void *out);
// Insets {8, 14, 16, 10}; message 21 answered 0 (never hit); message 8: the
// panel background as a nine-grid of a 128 x 128 texture on layer 0.
uintptr_t UiArtPanelProc(const FrameMsg *msg, uintptr_t value, void *out);
// A two-state tab over a button: cells of 32 x 16 (2 disabled, 1 under the
// mouse, checked or pushed, else 0); measures 32 x 16.
uintptr_t UiArtTabProc(const FrameMsg *msg, uintptr_t value, void *out);
// The root frame's "BtnExit", "BtnRestore" and "BtnMin" over the button
// control: 21 x 21 cells, 0 exit, 2 restore (style 0x1000000), 4 minimise
// (style 0x800000), the next cell while pushed.
inline constexpr uint32_t kUiArtWindowButtonMinimise = 0x800000;
inline constexpr uint32_t kUiArtWindowButtonRestore = 0x1000000;
uintptr_t UiArtWindowButtonProc(const FrameMsg *msg, uintptr_t value, void *out);

// The cell rules of the tab and the window buttons.
struct UiArtTabState {
    bool disabled, hover, checked, pushed;
};
uint32_t UiArtTabCell(const UiArtTabState &state);
uint32_t UiArtWindowButtonCell(uint32_t style, bool pushed);

// The anchors that keep a rectangle where it is when its container
// changes size: per axis the nearer edge (2 left or 4 bottom when the far
// gap is not smaller, else 8 right or 16 top), or none (centred) when the
// centres lie closer than the smaller gap, unless noCentre.
uint32_t UiChooseAnchors(const FrPoint &position, const FrSize &size, const FrSize &container, uint32_t noCentre);

// 26 values (RandomGet() >> 2) & 0x7f of the context's generator.
inline constexpr uint32_t kUiRandomBytes = 26;
void UiRandomBytes(uint8_t *out);
