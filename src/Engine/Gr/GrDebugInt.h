// The device's debug objects: solid-colour debug materials that replace
// every part's material while drawing, and the forced colour clear. For the
// folder only.
//
// Thread rules: the rendering thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

class CGrMaterial;

struct GrDebugEntry {
    CGrMaterial *material;  // referenced
    uint32_t implId;
    uint32_t implFlags;
    uint32_t textureSetId;
    uint32_t publicFlags;
};

class CGrDebugMaterials : public CHandleObject {
public:
    ~CGrDebugMaterials() override;
    // Picks the entry for a part's material and replaces all four values.
    virtual void Substitute(uint32_t *implId, uint32_t *implFlags, uint32_t *textureSetId, uint32_t *publicFlags);

    uint32_t mode = 0;
    uint32_t forceClear = 0;
    CArray<GrDebugEntry> entries;
};

// Modes 2..5 build an object (one reference); any other mode none. Every
// call also sends DDI_CMD_PERF_HUD into buffer 1 of the current device (on
// for mode 1).
CGrDebugMaterials *GrDebugCreate(uint32_t mode);
// With the force-clear flag: adds the colour clear and sets its colour.
void GrDebugForceClear(const CGrDebugMaterials *debug, uint32_t *flags, uint32_t *color);
