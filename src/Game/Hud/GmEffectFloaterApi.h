// The effect floater: a short animation of one textured model inside a
// frame, moved, scaled and faded along three key-frame tracks. The effect
// display makes its icons spring up with one and the damage monitor shakes
// a row's skill icon with one. When the tracks end the floater tells its
// parent (code 6); the parent destroys it, the floater never does.
//
// Owners make it with FrCreate (parent, style, id, GmEffectFloaterProc,
// pointer to a GmEffectFloaterParams, name); the parameters are copied.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrModel.h"

// A key's ease shapes the stretch that ends at that key.
enum FloaterEase : uint32_t {
    kFloaterEaseStep = 0,  // any value but the three below: the start value throughout
    kFloaterEaseLinear = 1,
    kFloaterEaseSlowStart = 2,  // u^3
    kFloaterEaseFastStart = 3,  // u^(1/3)
};

// Key times count from the previous key; the first key stands at time 0
// whatever its time and ease say.
struct FloaterKey {
    float time;
    uint32_t ease;
    float value;
};
struct FloaterKey2 {
    float time;
    uint32_t ease;
    float x, y;
};

// REQUIRES: model and every track non-null, every count non-zero.
struct GmEffectFloaterParams {
    HGrModel model;  // the floater takes its own reference
    float rect[4];   // left, bottom, right, top of the model's geometry
    float scaleX, scaleY;
    const FloaterKey *alphaKeys;
    uint32_t alphaCount;
    const FloaterKey2 *posKeys;
    uint32_t posCount;
    const FloaterKey *scaleKeys;
    uint32_t scaleCount;
};

// Style 0x1000: the position and the size are fractions of the frame's.
inline constexpr uint32_t kGmFloaterRelative = 0x1000;
// What the floater tells its parent when the tracks have run out.
inline constexpr uint32_t kGmFloaterNotifyDone = 6;
// The draw pass (and content layer) the model goes into.
inline constexpr uint32_t kGmFloaterLayer = 5;

// The object a floater frame keeps in its procedure's data word; key times
// are from the start.
struct GmEffectFloater {
    HFrame frame;
    float elapsed;
    float duration;  // the last key's time, over all three tracks
    HGrModel model;
    float rect[4];
    float scaleX, scaleY;
    CArray<FloaterKey> alphaTrack;
    float alpha;
    CArray<FloaterKey2> posTrack;
    float pos[2];
    CArray<FloaterKey> scaleTrack;
    float scale;
};

uintptr_t GmEffectFloaterProc(const FrameMsg *msg, uintptr_t value, void *out);
// The floater of a frame made with GmEffectFloaterProc, else null.
const GmEffectFloater *GmEffectFloaterOf(HFrame frame);

// A track's value at t >= 0, keys with times from the start.
// REQUIRES: count >= 1.
float GmEffectFloaterEval(const FloaterKey *keys, uint32_t count, float t);
void GmEffectFloaterEval2(const FloaterKey2 *keys, uint32_t count, float t, float out[2]);
