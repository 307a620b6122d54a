// The water object: its chunk, the technique's textures, materials and
// disc, the frame's transforms and constants, and the reflection pass. What
// each technique's materials draw is in docs/water.md.
#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/EnvSkyInt.h"
#include "Engine/Map/WaterInt.h"

// One water object and everything it owns. WaterCreate value-initialises it, so every handle, name
// and cached id starts null or zero, which Close, FreeName and SetConstant rely on.
// ReleaseTechnique empties the graphics handles; the names, allowed flags, quality and constant
// ids outlast it and carry over to the next Build.
struct MapWater {
    // Ids by kConstantNames index; 0 means not looked up yet.
    uint32_t constants[4];
    // 1 while a technique may still be tried. ReleaseTechnique does not set these again, so a
    // refusal holds for the object's life.
    uint32_t allowed[kWaterTechniques];
    // The blue, green, red, alpha last recorded for colourTexture; FrameSetup refills the texture
    // only when the wanted bytes differ.
    uint8_t colourOfColourTexture[4];
    float radius;
    HGrMaterial materials[kWaterFrames];
    HGrModel model;
    char16_t *frameNames[kWaterFrames];  // all null or all set
    char16_t *colourName;
    char16_t *detailName;
    // SizeTarget passes its address to WaterTargetSize, which may lower it, so it can differ from
    // what the chunk asked for.
    uint32_t quality;
    // Set at the start of each WaterUpdate; the disc's transform, the spot rows and the
    // reflection's clip plane all read it.
    float surfaceZ;
    uint32_t technique;
    HGrTexture colourTexture;
    HGrTexture fresnel;
    HGrTexture frames[kWaterFrames];
    HGrTexture namedColour;
    HGrTexture detail;
    HGrTexture target;
    ImgSize targetSize;
    HGrTexture spot;
    // Null when the device lacks kWaterCapPrograms; BuildMaterial then draws techniques 3 and 4
    // from fixed stages.
    HGrMaterialProgram programs[kWaterProgramCount];
    uint32_t visible;
};

namespace {

constexpr uint32_t kRenderClassWater = 7;
constexpr uint32_t kOpReplace = 0, kOpBlendTextureAlpha = 7, kOpModulate = 13;
constexpr uint32_t kPassEndOpaque = 0, kPassEndAdd = 3, kPassEndAlphaBlend = 7;
// Texture transform slots, not stage numbers: several stages may share one. FrameSetup must fill
// every slot the technique's material names. Technique 1 puts its animated frames on kSlotDetail.
constexpr uint32_t kSlotColour = 0, kSlotReflection = 1, kSlotDetail = 2, kSlotSpot = 3;
// The disc's vertices carry no texture coordinates: every stage reads its
// camera-space position through its slot's transform; the reflection's is
// projective and clamped to the target's edges.
constexpr int32_t kCameraPosition = -1;
constexpr uint32_t kStageSlot = kGrStageTransform;
constexpr uint32_t kStageScreen = kGrStageTransform | kGrStageProjected | kGrStageClampU | kGrStageClampV;
// In the order of the enum below, which also indexes MapWater::constants; change them together.
const char *const kConstantNames[4] = {"waterAbsorption", "waterFresnel", "waterPattern", "waterSpecularColor"};
enum : uint32_t { kAbsorption, kFresnel, kPattern, kSpecular };

// Packs blue, green, red, alpha bytes into one word: {0x10, 0x20, 0x30, 0xFF} gives 0xFF302010.
uint32_t Argb(const uint8_t *bgra) {
    return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
}

// Nulls the handle after closing, so closing twice does nothing and a null handle reliably means
// "not built".
template <typename H>
void Close(H *h) {
    if (*h)
        HandleClose(HandleOf(*h));
    *h = nullptr;
}

// Gives 0 without a device, so that every capability test fails and no programs are made.
uint32_t Caps() {
    return GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamCaps) : 0;
}

// Counts levels until the longer side reaches 1: 256 x 4 gives 9.
uint32_t LevelCount(ImgSize s) {
    uint32_t n = 1, side = s.width > s.height ? s.width : s.height;
    while (side > 1) {
        side /= 2;
        ++n;
    }
    return n;
}

// Each side stops at 1 on its own: 256 x 4 at level 3 is 32 x 1, since 4 >> 3 would be 0.
ImgSize LevelSize(ImgSize s, uint32_t level) {
    return ImgSize{s.width >> level ? s.width >> level : 1, s.height >> level ? s.height >> level : 1};
}

// A generated texture of all levels; fill(level, size, texels) writes each.
template <typename Fill>
HGrTexture Generated(ImgFormat format, ImgSize size, Fill fill) {
    const uint32_t levels = LevelCount(size);
    ImgImage image = GrImageCreate(format, size, levels, nullptr);
    if (!image)
        return nullptr;
    for (uint32_t l = 0; l < levels; ++l)
        fill(l, LevelSize(size, l), image[l]);
    // GR_TEX_TAKE_IMAGE hands the image over with the call, so it is not freed here.
    return GrTextureCreate(image, format, size, levels, GR_TEX_TAKE_IMAGE);
}

// The fallback colour covers only a null or empty name; whatever the file loader returns is passed
// on.
HGrTexture FromName(const char16_t *name, uint32_t fallback) {
    return name && *name ? GrTextureCreateFromFile(name, 0) : GrBuildColorTexture(fallback);
}

// Turns an empty name into null, so later code need only test the pointer, as BuildTextures does
// for detailName.
char16_t *DupName(const char16_t *name) {
    return name && *name ? StrDupW(name) : nullptr;
}

void FreeName(char16_t **name) {
    if (*name)
        MemFree(*name);
    *name = nullptr;
}

// Drops all that Build made. The null model is what makes the next TechniqueStep build again, and
// kWaterNothingBuilt differs from every technique that can be wanted.
void ReleaseTechnique(MapWater *w) {
    for (HGrMaterial &m : w->materials)
        Close(&m);
    Close(&w->model);
    Close(&w->colourTexture);
    Close(&w->fresnel);
    for (HGrTexture &t : w->frames)
        Close(&t);
    Close(&w->namedColour);
    Close(&w->detail);
    Close(&w->target);
    w->targetSize = ImgSize{0, 0};
    Close(&w->spot);
    for (HGrMaterialProgram &p : w->programs)
        Close(&p);
    w->technique = kWaterNothingBuilt;
}

// 1 when the size changed (the target is then new).
uint32_t SizeTarget(MapWater *w) {
    const uint32_t width = GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamWidth) : 0;
    const uint32_t height = GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamHeight) : 0;
    const uint32_t memory = GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamVideoMemory) : 0;
    const ImgSize size = WaterTargetSize(&w->quality, width, height, memory);
    // A null target never matches, so a failed creation is tried again on the next call even at an
    // unchanged size.
    if (w->target && size.width == w->targetSize.width && size.height == w->targetSize.height)
        return 0;
    Close(&w->target);
    w->targetSize = size;
    if (size.width && size.height) {
        w->target = GrTextureCreateTarget(size, 0);
        if (w->target && GrDeviceExists())
            GrDevicePreloadTextures(nullptr, 1, &w->target);
    }
    return 1;
}

// Makes the textures of every technique, because the choice comes later and TryTechnique must be
// able to build any of them; ReleaseUnused then drops the rest. Expects the handles to be empty,
// since it overwrites them.
void BuildTextures(MapWater *w, const WaterRecord &r) {
    // Built with the alpha the frames keep it at, so that every refill has
    // the same texel format.
    const uint8_t colour[4] = {r.waterColour[0], r.waterColour[1], r.waterColour[2],
                               WaterAdjustedAlpha(r.waterColour[3])};
    memcpy(w->colourOfColourTexture, colour, 4);
    // Editable because FrameSetup copies new colours into this same texture, which the materials
    // already refer to.
    w->colourTexture = GrBuildColorTextureFlags(Argb(colour), GR_TEX_EDITABLE);
    w->fresnel = Generated(kImgFmtA8, ImgSize{256, 4},
                           [](uint32_t, ImgSize s, uint8_t *t) { WaterFresnelLevel(s.width, s.height, t); });
    for (uint32_t i = 0; i < kWaterFrames; ++i)
        w->frames[i] = FromName(w->frameNames[i], 0xFF808080u);
    w->namedColour = FromName(w->colourName, 0xFF000000u);
    if (w->detailName) {
        w->detail = GrTextureCreateFromFile(w->detailName, 0);
    } else {
        // Each smaller level gets three quarters of the bump height of the one before: 1 at level
        // 0, 0.75 at level 1, 0.5625 at level 2. Distant water thus looks flatter.
        w->detail = Generated(kImgFmtVu88, ImgSize{256, 256}, [](uint32_t level, ImgSize s, uint8_t *t) {
            WaterBumpLevel(s.width, s.height, std::pow(0.75f, float(level)), reinterpret_cast<int8_t *>(t));
        });
    }
    // The result is not needed here, as no material refers to an older target yet.
    SizeTarget(w);
    w->spot = Generated(kImgFmtL8, ImgSize{256, 256},
                        [](uint32_t, ImgSize s, uint8_t *t) { WaterSpotLevel(s.width, s.height, t); });
    if (Caps() & kWaterCapPrograms) {
        for (uint32_t i = 0; i < kWaterProgramCount; ++i) {
            const WaterProgramSource p = WaterProgram(i);
            w->programs[i] = GrMaterialProgramCreate(p.kind, p.bytes, p.tokens, kWaterProgramNameCount,
                                                     kWaterProgramNames);
        }
    }
}

// Two passes: the reflection under the water colour by the colour
// texture's alpha, then the pattern (a frame or the detail texture) tinted
// by the named colour, laid over by the part colour's alpha.
HGrMaterial TwoPassStages(const MapWater *w, HGrTexture pattern, int32_t patternSlot) {
    // The arrays below run in parallel, one entry per stage: entries 0 and 1 form the first pass,
    // 2 and 3 the second. Keep them in step when changing a stage.
    const uint32_t passEnds[2] = {kPassEndOpaque, kPassEndAlphaBlend};
    const uint32_t stagesPerPass[2] = {2, 2};
    const HGrTexture textures[4] = {w->target, w->colourTexture, pattern, w->namedColour};
    const uint32_t args[4] = {kGrArgTexColour, kGrArgTexColour | kGrArgTexAlpha, kGrArgTexColour | kGrArgDrawAlpha,
                              kGrArgTexColour};
    const uint32_t colourOps[4] = {kOpReplace, kOpBlendTextureAlpha, kOpReplace, kOpModulate};
    // Only the pattern stage produces alpha, taken from the part colour that FrameSetup sets; the
    // second pass blends by it.
    const uint32_t alphaOps[4] = {kGrOpDisabled, kGrOpDisabled, kOpReplace, kGrOpDisabled};
    const int32_t sets[4] = {kCameraPosition, kCameraPosition, kCameraPosition, kCameraPosition};
    const int32_t transforms[4] = {int32_t(kSlotReflection), int32_t(kSlotColour), patternSlot, int32_t(kSlotColour)};
    const uint32_t flags[4] = {kStageScreen, kStageSlot, kStageSlot, kStageSlot};
    return GrMaterialCreateFromStages(2, passEnds, stagesPerPass, 4, args, textures, colourOps, alphaOps, flags, sets,
                                      transforms, 0, kEnvSortAfterGround);
}

// Techniques 3 and 4 by their programs: the surface pass over the detail
// texture (slot 2), the reflection (slot 1, projective), the fresnel ramp
// (its coordinates from the vertex program) and the named colour (slot 0);
// technique 4 adds the spot texture (slot 3, projective) in a second pass.
HGrMaterial ProgramMaterial(const MapWater *w, uint32_t technique) {
    const uint32_t passes = technique == 4 ? 2 : 1;
    const HGrMaterialProgram pixel[2] = {w->programs[kWaterSurfaceProgram], w->programs[kWaterSpotProgram]};
    const HGrMaterialProgram vertex[2] = {w->programs[kWaterVertexProgram], w->programs[kWaterVertexProgram]};
    // Stage counts per pass: the surface pass takes the first four entries of the arrays below,
    // the spot pass the fifth, which technique 3 leaves out.
    const uint32_t counts[2] = {4, 1};
    const HGrTexture textures[5] = {w->detail, w->target, w->fresnel, w->namedColour, w->spot};
    const uint32_t flags[5] = {kStageSlot, kStageScreen, kGrStageClampU | kGrStageClampV, kStageSlot, kStageScreen};
    const int32_t sets[5] = {kCameraPosition, kCameraPosition, kCameraPosition, kCameraPosition, kCameraPosition};
    // The fresnel stage has no transform slot, which is why its flags above lack
    // kGrStageTransform.
    const int32_t transforms[5] = {int32_t(kSlotDetail), int32_t(kSlotReflection), -1, int32_t(kSlotColour),
                                   int32_t(kSlotSpot)};
    const uint32_t passEnds[2] = {kPassEndOpaque, kPassEndAdd};
    return GrMaterialCreateFromPrograms(passes, pixel, vertex, counts, textures, flags, sets, transforms, passEnds, 0,
                                        kEnvSortAfterGround);
}

// The caller owns the result, which may be null. The frame matters only to technique 1; the
// textures must exist already.
HGrMaterial BuildMaterial(MapWater *w, uint32_t technique, uint32_t frame) {
    switch (technique) {
    case 0: {
        const uint32_t op = kOpReplace, flags = kStageSlot;
        const int32_t slot = kSlotColour, set = kCameraPosition;
        return GrMaterialCreate(1, &w->namedColour, &op, &flags, &set, &slot, 0, kEnvSortAfterGround);
    }
    case 1:
        return TwoPassStages(w, w->frames[frame], kSlotDetail);
    case 2:
        return TwoPassStages(w, w->detail, kSlotDetail);
    default: {
        // Both pixel programs are required even for technique 3, which uses only one, so
        // techniques 3 and 4 take the same route on a given device.
        if (w->programs[kWaterSurfaceProgram] && w->programs[kWaterSpotProgram])
            return ProgramMaterial(w, technique);
        // The reflection with the named colour laid over it by its alpha.
        const EnvDescLayer layers[2] = {{0, int32_t(kSlotReflection), kCameraPosition, kStageScreen},
                                        {6, int32_t(kSlotColour), kCameraPosition, kStageSlot}};
        const HGrTexture textures[2] = {w->target, w->namedColour};
        const uint32_t map[4] = {0, 1, 2, 3};
        return EnvDescriptionMaterial(layers, 2, textures, false, 0, 4, map, true);
    }
    }
}

// A null material fails. Without a device any material that was created passes, so a technique can
// still be chosen.
uint32_t Prepared(HGrMaterial m) {
    return m && (!GrDeviceExists() || GrDevicePrepareMaterial(nullptr, m)) ? 1 : 0;
}

// The callback WaterChooseTechnique uses. An accepted material stays in materials[0] for
// BuildModel; a refused one is closed, leaving the slot empty for the next try.
uint32_t TryTechnique(uint32_t technique, void *context) {
    auto *w = static_cast<MapWater *>(context);
    HGrMaterial m = BuildMaterial(w, technique, 0);
    if (!Prepared(m)) {
        Close(&m);
        return 0;
    }
    w->materials[0] = m;
    return 1;
}

// The vertices carry the radius, so a new radius needs a new model, and materials[0] must be built
// first. If the geoset or model fails, model stays null: nothing is drawn and the next update
// builds again.
void BuildModel(MapWater *w) {
    Close(&w->model);
    WaterVertex vertices[kWaterVertexCount];
    uint16_t indices[kWaterIndexCount];
    WaterDiscVertices(w->radius, vertices);
    WaterDiscIndices(indices);
    HGrGeoset g = GrGeosetCreate(kWaterVertexCount, kWaterVertexFormat, vertices, kWaterIndexCount, indices, 0);
    if (!g)
        return;
    const HHandle geometry = HandleOf(g);
    w->model = GrModelCreate(1, &geometry, &w->materials[0], nullptr, nullptr);
    Close(&g);
    if (w->model)
        GrModelSetRenderClass(w->model, kRenderClassWater);
}

// Starts at 1 because frame 0 is materials[0], made by TryTechnique or RebuildMaterials.
void BuildFrameMaterials(MapWater *w) {
    for (uint32_t i = 1; i < kWaterFrames; ++i) {
        Close(&w->materials[i]);
        w->materials[i] = BuildMaterial(w, 1, i);
    }
}

// Needed when the target is replaced, as the materials were created with the old texture. The
// model was made with the old material too, so BuildModel must follow.
void RebuildMaterials(MapWater *w) {
    Close(&w->materials[0]);
    w->materials[0] = BuildMaterial(w, w->technique, 0);
    if (w->technique == 1)
        BuildFrameMaterials(w);
}

// Run only after the technique is settled and its materials are built. The named colour stays,
// since each technique can draw with it, and so do the programs.
void ReleaseUnused(MapWater *w) {
    const uint32_t uses = WaterUses(w->technique);
    if (!(uses & kWaterUsesColour))
        Close(&w->colourTexture);
    if (!(uses & kWaterUsesFrames))
        for (HGrTexture &t : w->frames)
            Close(&t);
    if (!(uses & kWaterUsesDetail))
        Close(&w->detail);
    if (!(uses & kWaterUsesFresnel))
        Close(&w->fresnel);
    if (!(uses & kWaterUsesSpot))
        Close(&w->spot);
    if (!(uses & kWaterUsesTarget)) {
        Close(&w->target);
        // Cleared along with the target, so the size never describes a texture that is gone.
        w->targetSize = ImgSize{0, 0};
    }
}

void Build(MapWater *w, const WaterRecord &r, uint32_t wanted) {
    BuildTextures(w, r);
    // Must come before the choice, so that techniques the device cannot take are not even tried.
    WaterApplyCaps(Caps(), w->allowed);
    w->technique = WaterChooseTechnique(wanted, w->allowed, TryTechnique, w);
    // Technique 0 gets its material here without asking Prepared, so there is always a last
    // resort. Technique 1 already has frame 0 and needs the other 31.
    if (w->technique == 0)
        w->materials[0] = BuildMaterial(w, 0, 0);
    else if (w->technique == 1)
        BuildFrameMaterials(w);
    ReleaseUnused(w);
    BuildModel(w);
}

// Decides each frame whether what is built still fits: a full rebuild, a new reflection target, or
// nothing.
void TechniqueStep(MapWater *w, const WaterRecord &r) {
    const uint32_t wanted = WaterWantedTechnique(r);
    // The allowed test stops a rebuild on every frame: with 4 wanted but disallowed and 2 built, 4
    // differs from 2, yet the built technique is kept.
    if ((wanted != w->technique && w->allowed[wanted]) || r.radius != w->radius) {
        ReleaseTechnique(w);
        w->radius = r.radius;
    }
    if (w->model) {
        // The display size may have changed. Techniques that do not draw the target skip this,
        // since ReleaseUnused closed it and SizeTarget would create it again.
        if ((WaterUses(w->technique) & kWaterUsesTarget) && SizeTarget(w)) {
            RebuildMaterials(w);
            BuildModel(w);
        }
        return;
    }
    Build(w, r, wanted);
}

// The transforms act on a position in reverse order of the calls: inverse view, then scale, then
// offset. The pattern therefore stays fixed to the world as the camera turns, and the offset is in
// texture units, unaffected by the scale. The current view must be the frame's camera.
void SetSlot(HGrModel model, uint32_t slot, const Vec2 &offset, float scale) {
    GrTransPush(GR_TRANS_TEXTURE);
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    GrTransTranslate(GR_TRANS_TEXTURE, Vec3{offset.x, offset.y, 0.0f});
    GrTransScaleUniform(GR_TRANS_TEXTURE, scale);
    // From the stage's camera-space position back to the world.
    GrTransMultiplyInverseView(GR_TRANS_TEXTURE);
    GrModelSetTextureTransform(model, slot);
    GrTransPop(GR_TRANS_TEXTURE, 1);
}

// Overwrites the top of the stack, so callers push first and pop after.
void LoadRows(uint32_t stack, const float (*rows)[4]) {
    GrTransLoadIdentity(stack);
    GrTransMultiply(stack, rows[0], rows[1], rows[2]);
}

// The rows depend on the current projection, so it must be set before WaterUpdate and the slot
// refilled each frame.
void SetReflectionSlot(const MapWater *w) {
    float rows[3][4];
    WaterReflectionRows(rows);
    GrTransPush(GR_TRANS_TEXTURE);
    LoadRows(GR_TRANS_TEXTURE, rows);
    GrModelSetTextureTransform(w->model, kSlotReflection);
    GrTransPop(GR_TRANS_TEXTURE, 1);
}

void SetSpotSlot(const MapWater *w, const Vec3 &target, const Vec3 &sun, float spotSize) {
    float rows[3][4];
    WaterSpotRows(w->surfaceZ, w->radius, target, sun, spotSize, rows);
    GrTransPush(GR_TRANS_TEXTURE);
    LoadRows(GR_TRANS_TEXTURE, rows);
    GrModelSetTextureTransform(w->model, kSlotSpot);
    GrTransPop(GR_TRANS_TEXTURE, 1);
}

// Looks the id up on first use and keeps it, so the name is not searched for every frame.
void SetConstant(MapWater *w, uint32_t which, float x, float y, float z, float a) {
    if (!w->constants[which])
        w->constants[which] = GrMatConstGetId(kConstantNames[which]);
    const float value[1][4] = {{x, y, z, a}};
    GrModelSetPartConstant(w->model, 0, w->constants[which], value);
}

// Refills everything on the model that changes by frame. Needs a built model, and runs after
// TechniqueStep, which may have replaced the model and lost its earlier transforms and colours.
void FrameSetup(MapWater *w, const Vec3 &target, float t, const Vec3 &sun, const uint8_t *sunColour,
                const WaterRecord &r) {
    const uint32_t part = Argb(r.surfaceColour);
    GrModelSetPartColor(w->model, 0, &part);
    w->visible = WaterVisible(r);
    // Leaving here also means that invisible water does not advance the shared scroll or frame
    // phase.
    if (!w->visible)
        return;
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    // Moves only in z: the disc stays centred on the world's origin whatever the camera target.
    GrTransTranslate(GR_TRANS_MODEL, Vec3{0.0f, 0.0f, w->surfaceZ});
    GrModelSetTransform(w->model, 0);
    GrTransPop(GR_TRANS_MODEL, 1);
    WaterShared *s = WaterSharedState();
    const uint32_t technique = w->technique;
    WaterScroll(s, r, t, technique);
    // With a colour scale of 1 the texture repeats every 4000 world units (1 / 0.00025).
    SetSlot(w->model, kSlotColour, s->scroll0, r.colourScale * 0.00025f);
    if (technique >= 1)
        SetReflectionSlot(w);
    if (technique == 4)
        SetSpotSlot(w, target, sun, r.spotSize);
    if (technique >= 2) {
        // With a detail scale of 1 the texture repeats every 2000 world units.
        SetSlot(w->model, kSlotDetail, s->scroll2, r.detailScale * 0.0005f);
        // Techniques 3 and 4 may come with no second detail scale: a zero
        // bump transform (no move), which a uniform scale refuses.
        const float bump = r.detailScale2 * 0.04f;
        // Written out as rows so that 0 is accepted; a second detail scale of 0.5 gives 0.02 on
        // the diagonal.
        const float rows[3][4] = {{bump, 0.0f, 0.0f, 0.0f}, {0.0f, bump, 0.0f, 0.0f}, {0.0f, 0.0f, bump, 0.0f}};
        GrTransPush(GR_TRANS_BUMP);
        LoadRows(GR_TRANS_BUMP, rows);
        if (technique == 2) {
            GrModelSetBumpTransform(w->model, kSlotDetail);
        } else {
            GrModelSetBumpTransform(w->model, kSlotReflection);
            GrModelSetBumpTransform(w->model, kSlotColour);
            if (technique == 4)
                GrModelSetBumpTransform(w->model, kSlotSpot);
        }
        GrTransPop(GR_TRANS_BUMP, 1);
    } else if (technique == 1) {
        // Technique 1 moves by changing frames, so its pattern does not scroll. A detail scale of
        // 1 repeats every 1000 world units.
        SetSlot(w->model, kSlotDetail, Vec2{0.0f, 0.0f}, r.detailScale * 0.001f);
    }
    // The same adjustment as in BuildTextures; without it a source alpha of 0 or 255 would differ
    // from the stored bytes on each frame and force a refill.
    const uint8_t alpha = WaterAdjustedAlpha(r.waterColour[3]);
    if (technique == 1 || technique == 2) {
        const uint8_t colour[4] = {r.waterColour[0], r.waterColour[1], r.waterColour[2], alpha};
        if (memcmp(colour, w->colourOfColourTexture, 4) != 0 && w->colourTexture) {
            // A small texture of the new colour is copied over the old one and closed, so no
            // material has to be rebuilt for a colour change.
            HGrTexture fresh = GrBuildColorTexture(Argb(colour));
            if (fresh)
                GrTextureCopy(w->colourTexture, ImgPoint{0, 0}, fresh, 0);
            Close(&fresh);
            memcpy(w->colourOfColourTexture, colour, 4);
        }
    }
    if (technique >= 3) {
        // The records hold blue first and the constants want red first, hence indices 2, 1, 0.
        // Bytes become 0..1: 51 gives 0.2.
        const uint8_t *c = r.waterColour, *p = r.surfaceColour;
        SetConstant(w, kAbsorption, c[2] / 255.0f, c[1] / 255.0f, c[0] / 255.0f, alpha / 255.0f);
        SetConstant(w, kPattern, p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f);
        SetConstant(w, kFresnel, r.fresnel, r.fresnel, r.fresnel, r.fresnel);
        if (technique == 4) {
            // The strength multiplies the 0..1 sun colour and is not clamped: strength 2 with a
            // byte of 255 gives 2.
            const float k = r.specularStrength / 255.0f;
            SetConstant(w, kSpecular, sunColour[2] * k, sunColour[1] * k, sunColour[0] * k, 1.0f);
        }
    }
    // A detail scale of 0 stops the animation.
    if (technique == 1 && r.detailScale != 0.0f) {
        const uint32_t was = s->frame;
        // The remainder keeps the phase below 32, and a full cycle takes 3 seconds. From 31.5, a
        // step of 0.1 s adds about 1.07 and wraps to about 0.57, which is frame 0.
        s->framePhase = std::fmod(s->framePhase + t * kWaterFramesPerSecond, float(kWaterFrames));
        s->frame = uint32_t(s->framePhase) % kWaterFrames;
        if (s->frame != was && w->materials[s->frame])
            GrModelSetMaterial(w->model, 0, w->materials[s->frame]);
    }
}

}  // namespace

// Touches no graphics object; the first WaterUpdate builds them.
MapWater *WaterCreate() {
    auto *w = new MapWater{};
    w->allowed[0] = 1;
    for (uint32_t t = 1; t < kWaterTechniques; ++t)
        w->allowed[t] = 1;
    memset(w->colourOfColourTexture, 192, 4);
    w->radius = kWaterStartRadius;
    w->technique = kWaterNothingBuilt;
    return w;
}

MapWater *WaterLoad(uint32_t size, const void *data, const char16_t *names) {
    MapWater *w = WaterCreate();
    w->quality = WaterChunkQuality(size, static_cast<const uint8_t *>(data));
    // These point into the caller's list until the copies are made below.
    const char16_t *found[kWaterFrames] = {};
    uint32_t n = 0;
    // Steps over each name and its terminator and stops at the empty name, or after 32; further
    // names are ignored. A null list gives no names.
    for (const char16_t *p = names; p && *p && n < kWaterFrames; p += StrLenW(p) + 1)
        found[n++] = p;
    // All or nothing: a short list stores no names at all, so frameNames keeps its invariant and
    // BuildTextures falls back to grey for each frame.
    if (n < kWaterFrames) {
        // The list is downloaded: the water draws the grey frames.
        LogPrintfW(2, u"Water: %u frame names of 32; the frames are grey", n);
        return w;
    }
    for (uint32_t i = 0; i < kWaterFrames; ++i)
        w->frameNames[i] = StrDupW(found[i]);
    return w;
}

// Frees the object's own handles and names; the process-wide WaterShared state is left for other
// water objects.
void WaterDestroy(MapWater *w) {
    if (!w)
        return;
    ReleaseTechnique(w);
    for (char16_t *&n : w->frameNames)
        FreeName(&n);
    FreeName(&w->colourName);
    FreeName(&w->detailName);
    delete w;
}

// The value from the last WaterUpdate, bobbing included; 0 before the first.
float WaterGetLevel(const MapWater *w) {
    ASSERT(w);
    return w->surfaceZ;
}

void WaterSetColourTextureName(MapWater *w, const char16_t *name) {
    ASSERT(w);
    // Dropping the model as well is what makes the next WaterUpdate load the new name; until then
    // WaterAddToList appends nothing.
    ReleaseTechnique(w);
    FreeName(&w->colourName);
    w->colourName = DupName(name);
}

void WaterSetDetailTextureName(MapWater *w, const char16_t *name) {
    ASSERT(w);
    ReleaseTechnique(w);
    FreeName(&w->detailName);
    // Without a name the generated bump texture is used, unlike the colour texture, whose fallback
    // is opaque black.
    w->detailName = DupName(name);
}

uint32_t WaterUpdate(MapWater *w, const Vec3 &target, float elapsed, const Vec3 &sunDirection,
                     const uint8_t *sunColour, const WaterRecord &record, uint32_t *reflectionNeeded) {
    ASSERT(w && sunColour);
    // Comes first because the frame's setup and the reflection pass need this frame's surface
    // height.
    w->surfaceZ = WaterBob(WaterSharedState(), elapsed, record.amplitude, record.level);
    TechniqueStep(w, record);
    // Cleared so that a failed build does not leave last frame's value standing.
    w->visible = 0;
    if (w->model)
        FrameSetup(w, target, elapsed, sunDirection, sunColour, record);
    const uint32_t wants = w->visible && WaterWantsReflection(w->technique, record) ? 1 : 0;
    if (reflectionNeeded)
        *reflectionNeeded = wants;
    return wants;
}

// Call after the frame's WaterUpdate. The list gets the model's bare handle with no reference
// added here, so it must be used before a later update or name change closes the model.
void WaterAddToList(const MapWater *w, CArray<void *> *list) {
    ASSERT(w && list);
    if (w->visible && w->model)
        ArrayPush(list, static_cast<void *>(w->model));
}

// Uses the target and surfaceZ of the last WaterUpdate, so it belongs after it. Does nothing for
// techniques that keep no target.
void WaterRenderReflection(MapWater *w, uint32_t count, const HGrModel *models) {
    ASSERT(w);
    if (!w->target || !GrDeviceExists())
        return;
    GrDeviceSetRenderTarget(nullptr, w->target, 1);
    // The plane's value is surfaceZ + 1 - z, and up is negative z. With the surface at -100, a
    // point at -150 gives 51 and one at 0 gives -99; the edge lies one unit below the surface.
    const float plane[1][4] = {{0.0f, 0.0f, -1.0f, w->surfaceZ + 1.0f}};
    GrDeviceSetClipPlanes(nullptr, 1, plane);
    GrDeviceClear(nullptr, 2, nullptr);
    GrDeviceRenderModels(nullptr, count, models, 0);
    // Both settings are put back, or later drawing would still go to the texture and be clipped at
    // the water.
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    GrDeviceSetClipPlanes(nullptr, 0, nullptr);
}

#if VD_TEST_BUILD
uint32_t WaterTechniqueForTest(const MapWater *w) {
    return w->technique;
}
uint32_t WaterQualityForTest(const MapWater *w) {
    return w->quality;
}
// Gives 0 or 32, as WaterLoad stores the names together or not at all.
uint32_t WaterFrameNameCountForTest(const MapWater *w) {
    uint32_t n = 0;
    for (const char16_t *name : w->frameNames)
        n += name ? 1 : 0;
    return n;
}
ImgSize WaterTargetSizeForTest(const MapWater *w) {
    return w->targetSize;
}
HGrTexture WaterTargetForTest(const MapWater *w) {
    return w->target;
}
uint32_t WaterUsesProgramsForTest(const MapWater *w) {
    return w->programs[kWaterSurfaceProgram] ? 1 : 0;
}
#endif
