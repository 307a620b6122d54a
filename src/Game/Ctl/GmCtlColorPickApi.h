// The colour picker: a grid of colour swatches, one of them selected, that
// the item colour choice of character creation, the PvP item window and
// the guild tabard page share. Each swatch is the shared fill cell tinted
// with a colour's five adjustment values; the picker tells its parent the
// swatch the player clicks.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// FrCreate (parent, style, id, ColorPickProc, const ColorPickSetup *, name).
uintptr_t ColorPickProc(const FrameMsg *msg, uintptr_t value, void *out);
// One swatch of the grid, a check button (the picker makes them).
uintptr_t ColorSwatchProc(const FrameMsg *msg, uintptr_t value, void *out);

enum ColorPickMode : uint32_t {
    kColorPickItem = 0,   // item colours (ConstItemColorGet with the dyed flag)
    kColorPickTabard = 1, // the other colour table: tabard colour bytes
};
struct ColorPickSetup {
    const uint32_t *colors;  // count colour ids
    uint32_t mode;           // ColorPickMode
    uint32_t plainFirst;     // the first swatch shows no fill
    uint32_t count;
    uint32_t rows;
    int32_t selected;        // -1 none
};
struct ColorPickColors {
    const uint32_t *colors;  // the picker's count colour ids
    int32_t selected;
};
enum ColorPickMsg : uint32_t {
    kColorPickMsgSelected = 70,  // out int32_t: the selected index, -1 none
    kColorPickMsgSelect = 71,    // index below the count: the swatch is clicked
    kColorPickMsgColors = 72,    // const ColorPickColors *: the swatches rebuilt
};
VD_UI_PAYLOAD(kColorPickMsgSelected, UiNoData)
VD_UI_PAYLOAD(kColorPickMsgSelect, uint32_t)
VD_UI_PAYLOAD(kColorPickMsgColors, const ColorPickColors *)
inline constexpr uint32_t kColorPickNotifySelected = 6;  // data: the index
// The colour id swatch index shows; false past the swatches.
bool ColorPickGetColor(HFrame picker, uint32_t index, uint32_t *color);

// The grid: columns ceil(count / rows), square cells of min(width /
// columns, height / rows), rows from the top left. The lower-left corner of swatch
// i in a client of that size (frame units grow upward).
struct ColorPickCell {
    float x, y, side;
};
ColorPickCell ColorPickCellOf(uint32_t index, uint32_t count, uint32_t rows, float width, float height);

// The swatch's scale spring: towards target with smoothing time t.
struct ColorSwatchSpring {
    float scale, target, velocity;
};
void ColorSwatchStep(ColorSwatchSpring *s, float smoothing, float dt);
inline constexpr float kColorSwatchRest = 0.85f, kColorSwatchRaised = 1.0f, kColorSwatchSmoothing = 0.075f;
