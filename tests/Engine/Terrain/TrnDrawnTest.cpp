// The terrain drawn through the Direct3D 8 back end on the software device:
// a 4 x 4-chunk terrain with one solid texture, seen straight down through
// an orthographic projection into a 128 x 128 target, against a numpy
// picture of the same view (terrain_drawn_model.py): the clear colour
// outside the terrain, inside it the texel darkened towards the shadow
// colour by the light of the sample cell's two triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnMap.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kW = 128, kH = 128, kClear = 0xFF203040, kChunks = 4;
// The terrain's side is 100 pixels, 14 from the target's left and top.
constexpr float kOffset = 14.0f, kScale = 100.0f / (kTrnChunkSide * kChunks);

// The material forms a chunk can be drawn with: the built-in programs, the
// atlas stage form (far chunks in layers), the texture layers, and the
// built-in descriptions of devices without shader support.
enum class Form { Programs, Stages, Layers, Descriptions };

// A 128 x 128 device of the back end under Base and a terrain to draw.
template <class Base>
class TrnDrawnOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        d = this->Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        TrnResetForTest();
    }
    void TearDown() override {
        if (t)
            TrnTerrainDestroy(t);
        TrnResetForTest();
        TrnTexClearCapsForTest(0);
        TrnTexSkipShinyFormsForTest(0);
        TrnTexSetCubeSource(nullptr);
        TrnPrefsSet(2, 2);
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        Base::TearDown();
    }
    // Draws the terrain's visible models for a few frames (their textures
    // reach the device at the end of a frame) and reads the last one back.
    // Straight down through a rigid view, scaled by the projection: world x0
    // on column 0, world y1 on row 0, `scale` pixels a unit; depth from the
    // altitude.
    std::vector<uint32_t> Draw(float x0, float y1, float scale, uint32_t models) {
        std::vector<uint32_t> p(kW * kH, 0xDEADBEEF);
        for (int frame = 0; frame < 8; ++frame) {
            GrDeviceClear(d, 3, &kClear);
            GrTransLoadIdentity(GR_TRANS_PROJECTION);
            GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, float(kW) / scale, float(kH) / scale}, 2000.0f);
            GrTransLoadIdentity(GR_TRANS_VIEW);
            const float r0[4] = {1, 0, 0, -x0};
            const float r1[4] = {0, 1, 0, float(kH) / scale - y1};
            const float r2[4] = {0, 0, 1, 1000.0f};
            GrTransMultiply(GR_TRANS_VIEW, r0, r1, r2);
            // The terrain's own lighting values in white light, as the map's
            // draw sets them.
            const uint8_t white[3] = {255, 255, 255};
            TrnTexSetLightConstants(white, t->tex.diffuse, white, t->tex.ambient, t->tex.sunDir);
            CArray<HGrModel> list;
            TrnTerrainGetVisibleModels(t, nullptr, 0, 0, &list);
            EXPECT_EQ(list.count, models);
            GrModelsSetView(list.count, list.data);
            if (list.count)
                GrDeviceRenderModels(d, list.count, list.data, 0);
            if (frame == 7) {
                const DdiReadBackSize size{kW, kH};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
            }
            GrDeviceEndFrame(d);
            ArrayDestroy(&list);
        }
        return p;
    }
    // The whole terrain, its top-left corner kOffset pixels in.
    std::vector<uint32_t> DrawAll() {
        return Draw(t->rect[0] - kOffset / kScale, t->rect[3] + kOffset / kScale, kScale, kChunks * kChunks);
    }
    // Light that rolls over the ground, every corner sample including the
    // repeated last column and row.
    void RollingLight() {
        for (uint32_t y = 0; y <= t->height; ++y)
            for (uint32_t x = 0; x <= t->width; ++x)
                *TrnTiledMapAt(&t->maps.intensity, x, y) =
                    uint8_t(std::lround(170.0 + 60.0 * std::sin(x / 14.0) * std::cos(y / 19.0)));
    }
    // The whole terrain's picture against terrain_drawn_model.py, given the
    // corner intensities and `extra` arguments.
    void ExpectTheModelsPicture(const std::vector<uint32_t> &p, const std::string &extra) {
        const std::string image = dir.Path() + "/terrain.argb", light = dir.Path() + "/intensity.u8";
        FILE *f = fopen(image.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(p.data(), 4, p.size(), f);
        fclose(f);
        // The intensity of every cell corner, row-major.
        f = fopen(light.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (uint32_t y = 0; y <= t->height; ++y)
            for (uint32_t x = 0; x <= t->width; ++x)
                fputc(*TrnTiledMapAt(&t->maps.intensity, x, y), f);
        fclose(f);
        char args[160];
        std::snprintf(args, sizeof args, " %u %u %u %u %.9g %u %u", kW, kH, t->width, t->height, double(kOffset),
                      kClear, t->tex.shadowColor & 0xFFFF);
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Terrain/terrain_drawn_model.py") + " " + image +
                                          " " + light + args + extra);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.rfind("ok ", 0), 0u) << run.output;
    }
    // The viewer over `eye`, the window's work done.
    void ViewFrom(const Vec3 &eye) {
        TrnTerrainSetBudgetLevel(t, 2);
        TrnTerrainSetView(t, eye, nullptr, 1);
        TrnTerrainSetView(t, eye, nullptr, 1);
        ASSERT_EQ(t->tasks.total, 0u);
    }
    // Wet ground: a terrain rising eastwards through the shiny height, drawn
    // plain and then with the shiny materials: the chunks that reach below
    // that height add the reflection of an environment cube whose faces
    // differ, weighted by the shiny strength and the smooth step of the
    // altitude at the vertices. The reflected ray is the eye ray reflected
    // about the shiny texture's tilted normal (perturbed) or about the up
    // normal (flat), so the two forms show different faces. (The plain
    // picture is the reference: at texture quality 3 the atlas samples
    // anisotropically, which this far view turns into seams the light
    // model does not hold.)
    // reflects false: a back end that reads no programs from material files
    // draws the descriptions' layers, the plain ground, pixel for pixel.
    void ExpectShinyGround(bool perturbed, bool reflects = true) {
        const float rect[4] = {0.0f, 0.0f, kTrnChunkSide * kChunks, kTrnChunkSide * kChunks};
        t = TrnTerrainCreate(rect, 0);
        ASSERT_NE(t, nullptr);
        // Altitude 500 + 8 (x - 80): the shiny height 500 at sample column 80,
        // the smooth step over columns 76.5 to 83.5.
        const std::string altitudes = dir.Path() + "/altitude.f32";
        FILE *f = fopen(altitudes.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (uint32_t y = 0; y <= t->height; ++y)
            for (uint32_t x = 0; x <= t->width; ++x) {
                const float altitude = 500.0f + 8.0f * (float(x) - 80.0f);
                *TrnTiledMapAt(&t->maps.heights, x, y) = -altitude;
                fwrite(&altitude, 4, 1, f);
            }
        fclose(f);
        RollingLight();
        // Faces +x, -x, +y, -y, +z, -z.
        static const uint32_t kFaces[6] = {0x501008, 0x085010, 0x105008, 0x081050, 0x301030, 0x103050};
        ImgCubeImage image = ImgCreateCube(kImgFmtArgb8888, ImgSize{4, 4}, 1);
        for (uint32_t face = 0; face < 6; ++face)
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t word = 0xFF000000u | kFaces[face];
                memcpy(image[face][0] + 4 * i, &word, 4);
            }
        Cube() = GrTextureCubeCreate(image, kImgFmtArgb8888, ImgSize{4, 4}, 1, GR_TEX_TAKE_IMAGE);
        ASSERT_NE(Cube(), nullptr);
        TrnTexSetCubeSource([](const Vec3 &) { return Cube(); });
        TrnPrefsSet(2, 3);
        TrnPrefsApply(t);
        const Vec3 eye{rect[2] / 2 + 100.0f, rect[3] / 2 + 100.0f, -1000.0f};
        ViewFrom(eye);
        const std::vector<uint32_t> plain = DrawAll();
        const std::string plainPath = dir.Path() + "/plain.argb";
        f = fopen(plainPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(plain.data(), 4, plain.size(), f);
        fclose(f);

        TrnTexSetShiny(&t->tex, nullptr, 0.75f, 1000.0f, 1.0f, 500.0f);
        // A tilted normal: red 198, green 130, blue 231 (exact in 16 bits).
        t->tex.shinyTexture = GrBuildColorTexture(0xFFC682E7u);
        TrnTexSkipShinyFormsForTest(perturbed ? 0u : 1u);
        TrnTerrainRequeue(t, t->update.window, 1);  // every chunk textured again
        ViewFrom(eye);
        const std::vector<uint32_t> shiny = DrawAll();
        TrnTexSetCubeSource(nullptr);
        HandleCloseClear(&Cube());
        if (!reflects) {
            // The chunk at the west edge took description 2 (atlas) or 5:
            // the ground's textures, N and S.
            const TrnChunk *west = TrnChunkTableGet(&t->chunks, 0, 1);
            ASSERT_TRUE(west && west->material);
            const uint32_t textures = GrMaterialResolve(west->material)->textureSet->textures.count;
            EXPECT_EQ(textures, (west->flags & kTrnChunkNear) ? 6u : 4u);
            EXPECT_TRUE(shiny == plain) << "the layers differ from the plain ground";
            return;
        }
        // The camera: the view's origin (its left and bottom edge, 1000 up).
        char where[160];
        std::snprintf(where, sizeof where, " %.9g,%.9g,-1000 %s", double(rect[0] - kOffset / kScale),
                      double(rect[3] + kOffset / kScale - float(kH) / kScale),
                      perturbed ? "198,130,231,1" : "flat");
        std::string faces;
        for (uint32_t face : kFaces)
            faces += (faces.empty() ? " " : ",") + std::to_string(face);
        ExpectTheModelsPicture(shiny, " " + altitudes + " 500 0.75" + faces + " 64 95 96 " + plainPath + where);
    }
    static HGrTextureCube &Cube() {
        static HGrTextureCube cube = nullptr;
        return cube;
    }
    HGrDevice d = nullptr;
    CTerrain *t = nullptr;
    TempDir dir;
};

class TrnDrawn : public TrnDrawnOn<DxTest>, public ::testing::WithParamInterface<Form> {
protected:
    // Has the builders take the form under test: the forms before it in the
    // builders' order switched off, or the shader capability taken away.
    void UseForm() {
        const Form form = GetParam();
        const bool all = form == Form::Programs || form == Form::Descriptions;
        t->tex.tryAtlasProgram = t->tex.tryCompositeProgram = all ? 1u : 0u;
        t->tex.tryAtlasStages = all || form == Form::Stages ? 1u : 0u;
        TrnTexClearCapsForTest(form == Form::Descriptions ? 0x200u : 0u);
    }
    // The programs and the stage form validate themselves when first used.
    void ExpectFormUsed(bool atlas, bool composite) {
        const Form form = GetParam();
        if (form == Form::Programs) {
            EXPECT_EQ(t->tex.tryAtlasProgram, atlas ? 2u : 1u);
            EXPECT_EQ(t->tex.tryCompositeProgram, composite ? 2u : 1u);
        }
        if (form == Form::Stages) {
            EXPECT_EQ(t->tex.tryAtlasStages, atlas ? 2u : 1u);
        }
        if (form == Form::Descriptions) {
            EXPECT_EQ(t->tex.tryAtlasProgram | t->tex.tryCompositeProgram | t->tex.tryAtlasStages, 1u);
        }
    }
};

// The Direct3D 9 back end takes no program materials and reports no shader
// capability 0x200: its terrain draws with the built-in descriptions.
using TrnDrawn9 = TrnDrawnOn<Dx9DevTest>;


TEST_P(TrnDrawn, ASolidTexturedTerrainShowsTheTexelDarkenedByItsLight) {
    const float rect[4] = {0.0f, 0.0f, kTrnChunkSide * kChunks, kTrnChunkSide * kChunks};
    t = TrnTerrainCreate(rect, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->tex.textures.count, 1u);
    ASSERT_EQ(std::u16string(t->tex.textures[0]->name.data), u"SolidWhite");
    RollingLight();
    // The viewer over the middle: near chunks around it, far ones beyond.
    UseForm();
    ViewFrom(Vec3{rect[2] / 2 + 100.0f, rect[3] / 2 + 100.0f, -100.0f});
    ExpectFormUsed(true, true);
    const std::vector<uint32_t> p = DrawAll();

    ExpectTheModelsPicture(p, "");
}

// A chunk of two textures, a gradient ground and a cover laid over it by
// the corner patterns through its alpha ramp, drawn once through the atlas
// (texture quality 2, the viewer inside the chunk) and once through its
// composed colour texture (quality 1): both ways show the same ground.
TEST_P(TrnDrawn, AChunkDrawnThroughTheAtlasAndThroughItsCompositeAgrees) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Terrain/terrain_material_model.py") + " textures " +
                                      dir.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::u16string ground = ProgramPath(dir.Path() + "/ground.dds");
    const std::u16string cover = ProgramPath(dir.Path() + "/cover.dds");
    const char16_t *names[2] = {ground.c_str(), cover.c_str()};

    const float rect[4] = {0.0f, 0.0f, 2 * kTrnChunkSide, 2 * kTrnChunkSide};
    t = TrnTerrainCreate(rect, 0);
    ASSERT_NE(t, nullptr);
    TrnTexSetTextures(&t->tex, 2, names);
    WaitForFileWork();
    ASSERT_EQ(t->tex.textures.count, 2u);
    ASSERT_NE(t->tex.textures[1]->averageColor, 0xFFFF) << "the cover texture did not load";
    const uint8_t priorities[2] = {0, 1};
    TrnMapSetPriorities(&t->maps, 2, priorities);
    // Patches of cover of every corner mask over chunk (0, 0).
    for (uint32_t y = 0; y <= 32; ++y)
        for (uint32_t x = 0; x <= 32; ++x)
            *TrnTiledMapAt(&t->maps.textureIndex, x, y) = ((x / 3 + y / 2) % 3 == 0 || (x * y) % 7 == 1) ? 1 : 0;

    // Cells 4 to 12 of the chunk in both directions, 16 pixels a cell.
    const float x0 = rect[0] + 4 * 96.0f, y1 = rect[3] - 4 * 96.0f, scale = 16.0f / 96.0f;
    const Vec3 eye{rect[0] + kTrnChunkSide / 2, rect[3] - kTrnChunkSide / 2, -100.0f};
    TrnPrefsSet(2, 2);
    TrnPrefsApply(t);
    UseForm();
    ViewFrom(eye);
    const TrnChunk *chunk = TrnChunkTableGet(&t->chunks, 0, 0);
    ASSERT_TRUE(chunk && (chunk->flags & kTrnChunkNear));
    const std::vector<uint32_t> atlas = Draw(x0, y1, scale, 4);

    TrnPrefsSet(2, 1);
    TrnPrefsApply(t);
    ViewFrom(eye);
    chunk = TrnChunkTableGet(&t->chunks, 0, 0);
    ASSERT_TRUE(chunk && !(chunk->flags & kTrnChunkNear) && chunk->textureLevel == 0);
    const std::vector<uint32_t> composite = Draw(x0, y1, scale, 4);
    ExpectFormUsed(true, true);

    // Every pixel at least 2 pixels from a cell's projected edge (cells are
    // 16 pixels, their edges on multiples of 16): the two ways filter
    // across cell edges differently.
    int worst = 0, differing = 0;
    std::vector<uint32_t> colours;
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            if (x % 16 < 2 || x % 16 > 14 || y % 16 < 2 || y % 16 > 14)
                continue;
            const uint32_t a = atlas[y * kW + x], c = composite[y * kW + x];
            for (int shift = 0; shift < 24; shift += 8) {
                const int diff = std::abs(int(a >> shift & 255) - int(c >> shift & 255));
                worst = diff > worst ? diff : worst;
                differing += diff > 4;
            }
            if (std::find(colours.begin(), colours.end(), a) == colours.end())
                colours.push_back(a);
        }
    }
    EXPECT_LE(worst, 4) << differing << " channels differ by more than 4";
    // The ground shows its four quadrants and the cover its three colours.
    EXPECT_GE(colours.size(), 7u);
}

std::string FormName(const ::testing::TestParamInfo<Form> &info) {
    static const char *const kNames[] = {"Programs", "Stages", "Layers", "Descriptions"};
    return kNames[int(info.param)];
}

TEST_F(TrnDrawn9, ASolidTexturedTerrainShowsTheTexelDarkenedByItsLight) {
    const float rect[4] = {0.0f, 0.0f, kTrnChunkSide * kChunks, kTrnChunkSide * kChunks};
    t = TrnTerrainCreate(rect, 0);
    ASSERT_NE(t, nullptr);
    RollingLight();
    ViewFrom(Vec3{rect[2] / 2 + 100.0f, rect[3] / 2 + 100.0f, -100.0f});
    EXPECT_EQ(t->tex.tryAtlasProgram | t->tex.tryCompositeProgram | t->tex.tryAtlasStages, 1u);
    ExpectTheModelsPicture(DrawAll(), "");
}

// The shiny materials: through the material programs on Direct3D 8, and on
// Direct3D 9 (no capability 0x200) through descriptions 2 and 5 or 3 and 6,
// whose programs the back end reads from their "DX9S" chunks.
TEST_F(TrnDrawn, ShinyGroundReflectsTheCubeAboutTheShinyNormal) {
    ExpectShinyGround(true);
}

TEST_F(TrnDrawn, ShinyGroundWithoutTheShinyFormReflectsAboutTheUpNormal) {
    ExpectShinyGround(false);
}

TEST_F(TrnDrawn, ShinyDescriptionsDrawThePlainGroundWhereNoProgramIsRead) {
    TrnTexClearCapsForTest(0x200);
    ExpectShinyGround(true, false);
}

TEST_F(TrnDrawn9, ShinyGroundReflectsTheCubeAboutTheShinyNormal) {
    EXPECT_EQ(GrDeviceGetParam(d, kGrParamCaps) & 0x200, 0u) << "the descriptions are what this back end draws";
    ExpectShinyGround(true);
}

TEST_F(TrnDrawn9, ShinyGroundWithoutTheShinyFormReflectsAboutTheUpNormal) {
    ExpectShinyGround(false);
}

// The second set of descriptions lights the ground by the vertex lighting
// as well: black without a light, the plain picture under a white light
// straight down.
TEST_F(TrnDrawn, TheSecondDescriptionsTakeTheVertexLighting) {
    const float rect[4] = {0.0f, 0.0f, kTrnChunkSide * kChunks, kTrnChunkSide * kChunks};
    t = TrnTerrainCreate(rect, 0);
    ASSERT_NE(t, nullptr);
    RollingLight();
    t->tex.altMaterials = 1;
    TrnTexClearCapsForTest(0x200);
    ViewFrom(Vec3{rect[2] / 2 + 100.0f, rect[3] / 2 + 100.0f, -100.0f});
    const std::vector<uint32_t> dark = DrawAll();
    EXPECT_EQ(dark[64 * kW + 64] & 0xFFFFFF, 0u);
    EXPECT_EQ(dark[100 * kW + 20] & 0xFFFFFF, 0u);

    const uint8_t white[3] = {255, 255, 255};
    HGrLight sun = GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1.0f);
    const Vec3 down{0.0f, 0.0f, 1.0f};
    GrLightSetDirection(sun, &down, 0);
    GrLightEnable(sun);
    const std::vector<uint32_t> lit = DrawAll();
    HandleClose(HandleOf(sun));
    ExpectTheModelsPicture(lit, "");
}

INSTANTIATE_TEST_SUITE_P(Forms, TrnDrawn,
                         ::testing::Values(Form::Programs, Form::Stages, Form::Layers, Form::Descriptions), FormName);

}  // namespace
