// The compass: the HUD's radar disc of the world 4,500 units around the
// player, turning with the camera (or fixed with north up), with the
// strokes and pings the party draws on it and the flags the player plants
// for the heroes with its ring of flag buttons. The game view creates it as
// its HUD child 13 and hands it world clicks, flag keys and points picked
// on the map window through the control messages below.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// The hero whose flag the player is placing: 0 the party flag, 1..7 the
// n-th activated hero, 8 none.
enum CompassMode : uint32_t {
    kCompassModeParty = 0,
    kCompassModeLastHero = 7,
    kCompassModeNone = 8,
};

// The compass panel's procedure.
uintptr_t CompassProc(const FrameMsg *msg, uintptr_t value, void *out);
// The compass's state lines beside a captured frame (view: the game view,
// whose HUD child 13 the compass is): the centre and the direction it
// draws with, then each agent dot in drawing order with its filter group
// and its avatar's marker colour. Nothing before the first draw.
void CompassCaptureNote(HFrame view);
// The burst that marks a newly set quest marker: the compass's child 0, 65 x
// 65, one second long; its creation value is its size.
uintptr_t CompassQuestEffectProc(const FrameMsg *msg, uintptr_t value, void *out);

// Control messages of the compass.
enum CompassMsg : uint32_t {
    COMPASS_MSG_WORLD_CLICK = 70,     // value: the world-click record (screen point first); out u32 consumed
    COMPASS_MSG_PLACE_AT = 71,        // value: two floats, a world position
    COMPASS_MSG_IS_PLACING = 72,      // out u32: 1 while a mode is active
    COMPASS_MSG_SHOW_STROKE = 73,     // value: CompassStrokeShow
    COMPASS_MSG_SET_MODE = 74,        // value: the mode
    COMPASS_MSG_CLEAR_FLAGS = 75,     // clears every flag
    COMPASS_MSG_GET_MODE = 76,        // out u32: the mode
    COMPASS_MSG_IS_FLAG_PLACED = 77,  // value: flag index 0..7; out u32
};
// The stroke the game view asks the compass to show: world points.
struct CompassWorldPoint {
    float x, y;
};
struct CompassStrokeShow {
    uint32_t count;
    const CompassWorldPoint *points;
};
VD_UI_PAYLOAD(COMPASS_MSG_WORLD_CLICK, const FrDragMsg *)
VD_UI_PAYLOAD(COMPASS_MSG_PLACE_AT, const CompassWorldPoint *)
VD_UI_PAYLOAD(COMPASS_MSG_IS_PLACING, UiNoData)
VD_UI_PAYLOAD(COMPASS_MSG_SHOW_STROKE, const CompassStrokeShow *)
VD_UI_PAYLOAD(COMPASS_MSG_SET_MODE, uint32_t)
VD_UI_PAYLOAD(COMPASS_MSG_CLEAR_FLAGS, UiNoData)
VD_UI_PAYLOAD(COMPASS_MSG_GET_MODE, UiNoData)
VD_UI_PAYLOAD(COMPASS_MSG_IS_FLAG_PLACED, uint32_t)

// The compass's timer: the mode keys' double-press window.
inline constexpr uint32_t kCompassModeTimer = 0;
inline constexpr float kCompassModeSeconds = 0.2f;
// The flag drag the compass starts a frame after a mode begins.
inline constexpr uint32_t kCompassDragFlag = 0;

// Geometry of the disc, in compass units (0..1 over the disc square, the
// centre at 0.5): the rim lies at radius 0.40625, 4,500 world units.
inline constexpr float kCompassRim = 0.40625f;
inline constexpr float kCompassRimSquared = 0.1650390625f;
inline constexpr float kCompassWorldRadius = 4500.0f;
inline constexpr float kCompassUnitsPerWorld = kCompassRim / kCompassWorldRadius;
inline constexpr float kCompassWorldPerUnit = 11076.923f;  // 4500 / 0.40625
