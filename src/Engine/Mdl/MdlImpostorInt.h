// Impostors: a distant model instance drawn as one camera-facing quad that
// shows a picture of the model from the camera's side. Pictures ("views")
// are rendered on demand into rectangles of 14 shared 256 x 256 sheets,
// shared by every instance of the same model records, facing octant and
// variant (an "image" holds the eight views of one such key), kept while
// used and handed to the most used views when the sheets run full. The
// instance cross-fades between full model and quad over 150000 units of
// model time.
//
// World up is (0, 0, -1); times are model clock units (1e-5 s).
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Math.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Mdl/MdlApi.h"

struct MdlMeshRecord;
struct MdlSkelRecord;

inline constexpr uint32_t kImpostorSheetCount = 14;
inline constexpr uint32_t kImpostorSheetSize = 256;
inline constexpr uint32_t kImpostorViewCount = 8;
inline constexpr int32_t kImpostorFadeSpan = 150000;
inline constexpr int32_t kImpostorRepackPeriod = 50000;
inline constexpr float kImpostorAimHeight = 76.0f;
inline constexpr float kImpostorCameraRise = 129.4f;
inline constexpr float kImpostorHorizontal = 0.9659258f;  // cos 15 degrees
inline constexpr float kImpostorInset = 0.006f;
// Device capability bits (setting 19): impostors allowed; pixel programs.
inline constexpr uint32_t kImpostorCapsAllowed = 0x100000;
inline constexpr uint32_t kImpostorCapsPixelPrograms = 0x8000;
// Update flags read here: no alpha split; fade and use counts frozen.
inline constexpr uint32_t kImpostorUpdateAlone = 0x1;
inline constexpr uint32_t kImpostorUpdateFrozen = 0x2;
// The creation flag handed on as the image variant.
inline constexpr uint32_t kImpostorVariantFlag = 0x40;

// The octant 0..7 of the 2D direction (x, y): 3 covers 0..45 degrees, 2
// 45..90, 1 90..135, 0 135..180, 7 180..225, 6 225..270, 5 270..315, 4
// 315..360.
uint32_t ImpostorFacingOctant(float x, float y);
// Camera direction k (horizontal, length cos 15 degrees): its camera sees the
// model along a direction of octant k.
Vec2 ImpostorCameraDirection(uint32_t k);
// The picture rectangle {x min, y min, x max, y max} of a model of extents
// {radius, top, bottom} seen from distance d; returns the frame depth.
float ImpostorFrameRect(float radius, float top, float bottom, float distance, float rect[4]);

// Sheets: created on a device whose capability word allows impostors
// (ImpostorSystemInit and ImpostorSystemShutdown are in MdlApi.h).
void ImpostorCreateSheets(uint32_t count, uint32_t width, uint32_t height);
void ImpostorReleaseAll();
// ImpostorIsEnabled is declared with the model update (MdlInt.h).
void ImpostorTick(int32_t now);

// Instances. Indices other than 0 must name a live record.
uint32_t ImpostorCreate(MdlMeshRecord *mesh, MdlSkelRecord *skeleton, const Vec3 &position, Vec3 forward,
                        const Vec3 &up, uint32_t viewCount, uint32_t variant);
uint32_t ImpostorDestroy(uint32_t index);
void ImpostorSetPosition(uint32_t index, const Vec3 &position, Vec3 forward, const Vec3 &up);
// 1 when the quad may be drawn this frame; *considered is set to 1 when the
// impostor took part in the choice.
uint32_t ImpostorUpdate(uint32_t index, const Vec3 &camera, float threshold, int32_t now, uint32_t flags,
                        int *considered);
int32_t ImpostorGetFade(uint32_t index);
HGrModel ImpostorGetModel(uint32_t index);
// rows: camera-facing rows (fourth column zero); direction: the unit 2D
// camera-to-model vector.
void ImpostorSetTransform(uint32_t index, const float rows[3][4], const Vec2 &direction, const float &scale);
// Splits the user alpha between quad and model; 1 when the fade is complete.
uint32_t ImpostorGetAlpha(uint32_t index, uint8_t *modelAlpha, float userAlpha);

// The model instance code's creation over loaded records (a use taken of
// each), for the temporary instance a view is rendered from.
HModel MdlCreateFromRecords(MdlMeshRecord *mesh, MdlSkelRecord *skeleton, const Vec3 &position, uint32_t flags);

// The built-in impostor material: one alpha-blended texture modulated by the
// part colour, stage-0 texture transform, hazed like the world. A "QMAT"
// material file of a GRMT and a GRSN chunk.
const uint8_t *ImpostorMaterialData(uint32_t *size);

#if VD_TEST_BUILD
struct ImpostorViewState {
    uint32_t allocated, useCount, useStamp, width, height;
    float rect[4];
    Vec3 camera;
    HGrMaterial material;
    HGrTexture picture;
    HGrTextureSheet sheet;
};
struct ImpostorImageState {
    uint32_t users, octant, variant, noFixedMaterials;
    float rect[4], depth;
    Vec3 facing;
    ImpostorViewState views[kImpostorViewCount];
};
// The instance's image index (0 none), and the image of an index (false for
// a free or placeholder record).
uint32_t ImpostorImageOfForTest(uint32_t index);
bool ImpostorImageForTest(uint32_t image, ImpostorImageState *out);
uint32_t ImpostorImageCountForTest();  // records in the image table, the placeholder included
uint32_t ImpostorAllocatedCountForTest();
uint32_t ImpostorOpenSheetCountForTest();
uint32_t ImpostorFullSheetCountForTest();
void ImpostorTiltForTest(uint32_t index, float a[4], float b[4]);
// The instance's stored alpha (-1 none) and current quad material.
int32_t ImpostorAlphaForTest(uint32_t index);
HGrMaterial ImpostorCurrentMaterialForTest(uint32_t index);
HGrMaterial ImpostorWhiteMaterialForTest();
// Runs the reclaim now, as the repack does when no room is left.
void ImpostorReclaimForTest(int32_t now);
// Replaces the picture rendering (null: the real one) so that sheet
// bookkeeping can be driven without drawing models.
void ImpostorSetRenderHookForTest(void (*render)(uint32_t image, uint32_t view));
// Everything released and every record freed: a fresh manager.
void ImpostorResetForTest();
#endif
