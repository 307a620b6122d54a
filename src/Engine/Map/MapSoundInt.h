// Map sounds inside: the object, its sources and layers, and the sound
// operations the layers use (the sound system's, or a test's recorder).
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Map/MapSoundApi.h"
#include "Engine/Sound/SndApi.h"

inline constexpr uint32_t kMapSoundMagic = 0x6D736E64;  // "dnsm"
inline constexpr uint32_t kMapSoundVersion = 2;
inline constexpr uint32_t kMapSoundRecordSize = 24;
inline constexpr uint16_t kMapSoundNoName = 0xFFFF;
inline constexpr uint32_t kMapSoundMixMax = 4;        // sounds a layer keeps
inline constexpr uint32_t kMapSoundDropFadeMs = 1000;  // a sound the mix drops
inline constexpr uint32_t kMapSoundOffFadeMs = 500;    // a layer switched off
inline constexpr uint32_t kMapSoundFirstFlags = 0;
inline constexpr uint32_t kMapSoundSecondFlags = 3;

struct MapSoundSource {
    const char16_t *first;   // interned, or null
    const char16_t *second;  // interned, or null
    float x, y;
    float inner2, middle2, outer2;  // squared radii
};

struct MapSoundEntry {
    uint32_t failed;
    uint32_t stamp;
    int32_t key;  // source index, or -1 for the default name
    const char16_t *name;
    HSound sound;
    float weight;
};

struct MapSoundLayer {
    uint32_t enabled = 1;
    uint32_t stamp = 0;
    CArray<MapSoundEntry> entries{10};
};

struct MapSound {
    const char16_t *firstDefault;
    const char16_t *secondDefault;
    CArray<MapSoundSource> sources{9};
    MapSoundLayer layers[2];  // [0] the first (mixed), [1] the second (single)
};

// What the layers ask of the sound system.
struct MapSoundOps {
    HSound (*play)(const char16_t *name, uint32_t flags);  // null: none
    void (*stop)(HSound sound, uint32_t fadeMs);
    void (*setVolume)(HSound sound, float volume);  // 0..1
    void (*close)(HSound sound);
};

// The sound system's operations (the handle closed on close).
extern const MapSoundOps kMapSoundSystemOps;

#if VD_TEST_BUILD
// Replaces the sound operations (null restores the sound system's).
void MapSoundSetOpsForTest(const MapSoundOps *ops);
// Distinct names held by the intern table.
uint32_t MapSoundInternCountForTest();
#endif
