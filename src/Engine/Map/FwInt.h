// Fireworks inside: the show, its particles and emitters.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/FwApi.h"
#include "Engine/Map/MapSoundInt.h"

inline constexpr uint32_t kFwLists = 4;
inline constexpr uint32_t kFwSpawnKinds = 3;
inline constexpr uint32_t kFwMaxEmitters = 20;  // a new emitter joins only while the count stays below
inline constexpr float kFwSkyRadius = 14036.0f;
inline constexpr float kFwRiseTime = 1.0f;
inline constexpr float kFwTrailInterval = 1.0f / 40.0f;
inline constexpr uint32_t kFwVertexFormat = 265;

struct FwParticle {
    Vec3 position;
    Vec3 velocity;      // per second
    Vec3 acceleration;  // per second squared
    float age;
    float lifetime;
    float startSize;
    float endSize;
    uint8_t color[4];  // blue, green, red, alpha
    uint32_t ownsLight;
    float fadeIn;  // fraction of the life fading in
    float hold;    // fraction at full brightness after it
};

struct FwShow;

class FwEmitter {
public:
    virtual ~FwEmitter();
    // false: the emitter is done and is destroyed.
    virtual bool Update(FwShow *show, float seconds) = 0;

protected:
    FwEmitter();
};

struct FwShow {
    HGrDynaset sets[kFwLists];
    CArray<FwEmitter *> emitters;
    HGrLight light;
    uint32_t lightTaken;
    HGrModel model;
    float spawnTimers[kFwSpawnKinds];
    CArray<FwParticle> lists[kFwLists]{CArray<FwParticle>(3), CArray<FwParticle>(3), CArray<FwParticle>(3),
                                       CArray<FwParticle>(3)};
    HSound sound;
    uint32_t palette;
    // What the light was last given (second colour, intensity, direction).
    uint8_t lightColor[4];
    float lightIntensity;
    Vec3 lightDirection;
};

// Refills the kind's timer and makes an emitter of the kind, which joins
// the show only while the emitters (with it) stay below 20.
void FwSpawn(FwShow *show, uint32_t kind);
// Emitters that exist, in every show.
uint32_t FwEmitterCount();
// Brightness 0..1 of a particle at life fraction f.
float FwBrightness(const FwParticle &p, float f);
// Appends a particle; with the light request it takes the show's light when
// the light is free.
void FwAddParticle(FwShow *show, uint32_t list, const FwParticle &particle, bool wantsLight);

#if VD_TEST_BUILD
// Replaces the sound operations the show uses (null restores the sound
// system's); only play and close are called.
void FwSetSoundOpsForTest(const MapSoundOps *ops);
#endif
