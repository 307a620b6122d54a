// The 3D model view: one model lit by one light, seen from an eye towards a
// target inside its frame. Messages: 70 eye (Vec3), 71 light
// (Ctl3dModelLight), 73 model (Ctl3dModelFile), 74 play a sequence
// (Ctl3dModelSequence), 75 target (Vec3). The frame draws itself on frame
// message 49, whose record starts with the elapsed seconds; it needs a model
// and a light by then. The render cache sends message 49 only to frames of
// style kFrStyleClipClient, so a view is created with that style.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Gr/GrModel.h"

VD_DECLARE_HANDLE(HModel);
VD_DECLARE_HANDLE(HGrTexture);

// The models subsystem's calls the view makes; the program binds them.
struct Ctl3dModelOps {
    HModel (*create)(const char16_t *name, const Vec3 &position, uint32_t flags, const HGrTexture *textures);
    // Advances the animation and appends the model's graphics models.
    void (*update)(HModel model, CArray<HGrModel> *list, float seconds, uint32_t flags);
    void (*playSequenceById)(HModel model, uint32_t id, uint32_t flags);
    void (*release)(HModel model);
};
// ops: kept, or null to unbind.
void Ctl3dModelBindOps(const Ctl3dModelOps *ops);
// 1 while model calls are bound: a view made without them cannot show a
// model.
uint32_t Ctl3dModelHasOps();

// Message 71's record. Both intensities 0: the view has no light.
struct Ctl3dModelLight {
    uint8_t color[3];
    float intensity;
    Vec3 direction;
    uint8_t secondColor[3];  // the ambient part
    float secondIntensity;
};
struct Ctl3dModelFile {
    const char16_t *name;
};
struct Ctl3dModelSequence {
    uint32_t flags;
    uint32_t sequenceId;
};

uintptr_t Ctl3dModelProc(const FrameMsg *msg, uintptr_t value, void *out);
void Ctl3dModelSetEye(HFrame frame, const Vec3 &position);
void Ctl3dModelSetTarget(HFrame frame, const Vec3 &position);
void Ctl3dModelSetLight(HFrame frame, const Vec3 &direction, const uint8_t *secondColor, float secondIntensity,
                        const uint8_t *color, float intensity);
void Ctl3dModelSetModel(HFrame frame, const char16_t *name);
void Ctl3dModelPlaySequence(HFrame frame, uint32_t sequenceId, uint32_t flags);
