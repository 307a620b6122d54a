// Lights inside the graphics core: the light and zone objects, the binding
// of lights to the 32 device light slots, and the scene and frame steps.
// For the folder only.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/List.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Services/Partition.h"

inline constexpr uint32_t kGrLightSlotCount = 32;
inline constexpr uint32_t kGrLightNoSlot = 32;

class CGrLight;
class CGrLightZone;

// What a zone's list and grid hold of a light: plain data, so the grid and
// the list can find it by offset.
struct GrLightPlace {
    CListLink zoneLink;
    IPartition::Entry entry;
    CGrLight *light;
};

class CGrLightZone : public CHandleObject {
public:
    CGrLightZone();
    ~CGrLightZone() override;

    CList<GrLightPlace> lights;  // unbounded lights: point lights first, directional last
    uint32_t flags = 0;
    CPartition *partition = nullptr;
};

class CGrLight : public CHandleObject {
public:
    ~CGrLight() override;

    CGrLightZone *zone = nullptr;  // one reference
    uint32_t type = 0;
    float color[3] = {};      // blue, green, red
    float secondary[3] = {};  // blue, green, red
    Vec3 vector{};
    float rangeStart;
    float rangeEnd;
    uint32_t enabled = 1;
    uint32_t slot = 0;  // the slot last given
    GrLightPlace place;
};

// The default zone (null before the first light or after it went) and the
// current one (null when none).
CGrLightZone *GrLightZoneGetDefault();
CGrLightZone *GrLightZoneGetCurrent();
CGrLightZone *GrLightZoneFromHandle(HGrLightZone zone);
CGrLight *GrLightFromHandle(HGrLight light);

// Binds the lights that reach a part to device slots: sets their bits in
// *partMask (cleared first) and *batchMask. zone: null for the current one.
// 0 when a light found no slot outside the batch mask.
uint32_t GrLightBindPart(uint32_t deviceId, CGrLightZone *zone, const GrBound *bounds, uint32_t pointLights,
                         uint32_t *partMask, uint32_t *batchMask);
// A slot for the light: its own when it still holds it, else a free or the
// least recently used one outside the batch mask (sending the light); 32
// when none.
uint32_t GrLightBindSlot(CGrLight *light, uint32_t deviceId, uint32_t batchMask);
// The ambient word of a draw batch header.
uint32_t GrLightGetAmbient();
// Scene end: every slot is emptied.
void GrLightEndScene(uint32_t deviceId);
// Frame end: counter 5 takes the frame's largest per-part light count.
void GrLightFrameEnd();

#if VD_TEST_BUILD
// Test seams: the slot order (least recently used first) and holders.
void GrLightGetSlotsForTest(uint32_t *order, const CGrLight **holders);
void GrLightResetForTest();
#endif
