// The positioned sounds the server starts (message 0xa9) and the seam they
// reach the map and the sound system through. The context keeps every
// handle, in start order, until the reset fades the sounds out. Only the
// character client and its tests include this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Agent/AgApi.h"
#include "Engine/Sound/SndApi.h"

struct ChCliContext;

// What the server sounds use of the map and the sound system; the context
// holds the real table, tests put their own.
struct ChCliSoundIo {
    // The map's altitude under a disc of the radius about the point.
    float (*altitude)(const AgentPosition &point, float radius);
    HSound (*playAt)(const char16_t *name, uint32_t flags, const Vec3 &position, float distance);
    void (*stop)(HSound sound, uint32_t fadeMs);
    void (*close)(HSound sound);
};
const ChCliSoundIo &ChCliSoundRealIo();

// The fade of the server sounds when the character state is reset.
inline constexpr uint32_t kChCliServerSoundFadeMs = 500;

// Every server sound fades out over fadeMs, its handle is closed and the
// list emptied.
void ChCliServerSoundsStop(ChCliContext *context, uint32_t fadeMs);
// The handles are closed and the list's storage freed; the sounds play on
// without them (the context goes, not the map).
void ChCliServerSoundsRelease(ChCliContext *context);
