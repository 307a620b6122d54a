// The terrain's texture context: the texture list, the settings and their
// requeues, the preferences, the light constants and the last texture stage.
#include <gtest/gtest.h>

#include <string>

#include "Engine/Gr/GrApi.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// The side of one chunk in world units; the default 8 chunks make a terrain of 24576 a side.
constexpr float kChunk = 3072.0f;

// Owns one terrain for the length of a test. The reset runs before creation and again after
// destruction, because preferences are set without naming a terrain and would otherwise carry over
// from one test to the next.
struct Terrain {
    CTerrain *t;
    explicit Terrain(uint32_t chunks = 8) {
        TrnResetForTest();
        const float rect[4] = {0.0f, 0.0f, kChunk * float(chunks), kChunk * float(chunks)};
        t = TrnTerrainCreate(rect, 0);
    }
    ~Terrain() {
        TrnTerrainDestroy(t);
        TrnResetForTest();
    }
    // A copy would destroy the same terrain twice.
    Terrain(const Terrain &) = delete;
    Terrain &operator=(const Terrain &) = delete;
    // The viewer at the centre, and the window's first work done.
    void Settle() {
        // With 8 chunks the middle, 12288, is exactly on a chunk border. The extra 100 puts the
        // eye clearly inside chunk 4 in both directions.
        const Vec3 eye{t->rect[2] / 2 + 100.0f, t->rect[3] / 2 + 100.0f, -100.0f};
        TrnTerrainSetBudgetLevel(t, 2);
        // The view is set twice from the same place; the tests that count tasks rely on the queues
        // being empty afterwards.
        TrnTerrainSetView(t, eye, nullptr, 1);
        TrnTerrainSetView(t, eye, nullptr, 1);
    }
    uint32_t Queued(uint32_t kind) const { return t->tasks.queues[kind].count; }
};

}  // namespace

TEST(TrnTex, ANewTerrainShowsSolidWhiteEverywhere) {
    Terrain terrain;
    const TrnTex &tex = terrain.t->tex;
    ASSERT_EQ(tex.textures.count, 1u);
    EXPECT_EQ(std::u16string(tex.textures[0]->name.data), u"SolidWhite");
    EXPECT_EQ(tex.averageColors[0], 0xFFFFu);
    // The textures array has one entry for each name given, while "all" holds each distinct
    // texture once, including ones no longer in use by a name.
    EXPECT_EQ(tex.all.count, 1u);
}

TEST(TrnTex, NamesEqualWithoutCaseShareOneTexture) {
    Terrain terrain;
    LogCapture log;
    const char16_t *names[3] = {u"Vd-missing-a.qttx", u"vd-MISSING-b.qttx", u"VD-MISSING-A.QTTX"};
    TrnTexSetTextures(&terrain.t->tex, 3, names);
    const TrnTex &tex = terrain.t->tex;
    ASSERT_EQ(tex.textures.count, 3u);
    // Names 0 and 2 differ only in case, so both entries are the same pointer and share one place
    // in the atlas.
    EXPECT_EQ(tex.textures[0], tex.textures[2]);
    EXPECT_NE(tex.textures[0], tex.textures[1]);
    // The earlier "SolidWhite" and the two new ones.
    EXPECT_EQ(tex.all.count, 3u);
    EXPECT_EQ(tex.textures[0]->atlasU, tex.textures[2]->atlasU);
    EXPECT_NE(tex.textures[0]->atlasU, tex.textures[1]->atlasU);
}

TEST(TrnTex, NamesBeyondTheAtlasAreDroppedWithAWarning) {
    Terrain terrain;
    std::vector<std::u16string> text;
    // The two letters keep the names distinct even without case, from "Aa" for 0 to "Cr" for 69
    // (69 / 26 = 2, 69 % 26 = 17). Equal names would share a texture and blur the count.
    for (int i = 0; i < 70; ++i)
        text.push_back(u"vd-none-" + std::u16string(1, char16_t(u'A' + i / 26)) +
                       std::u16string(1, char16_t(u'a' + i % 26)) + u".qttx");
    // The pointers are gathered only once the text vector is full, since its growth moves the
    // strings.
    std::vector<const char16_t *> names;
    for (const std::u16string &s : text)
        names.push_back(s.c_str());
    LogCapture log;
    TrnTexSetTextures(&terrain.t->tex, 70, names.data());
    EXPECT_NE(log.Take().find("70 texture names, the first 63 kept"), std::string::npos);
    const TrnTex &tex = terrain.t->tex;
    EXPECT_EQ(tex.textures.count, 63u);
    EXPECT_EQ(std::u16string(tex.textures[62]->name.data), text[62]);
}

// Each channel is capped at 38 and then scaled with rounding. Green at the cap gives (38 x 63 +
// 128) / 255 = 9, and in the third case (30 x 63 + 128) / 255 = 7.
TEST(TrnTex, ShadowColourIsLimitedThenRoundedTo565) {
    const struct {
        uint8_t r, g, b;
        uint16_t stored;
    } cases[] = {
        {255, 0, 0, 5 << 11},                       // red at 38: (38 x 31 + 128) / 255 = 5
        {0, 0, 0, 0},                               // black
        {38, 30, 20, (5 << 11) | (7 << 5) | 2},     // within the limit: as they are
        {255, 255, 255, (5 << 11) | (9 << 5) | 5},  // all at 38
    };
    Terrain terrain;
    for (const auto &c : cases) {
        TrnTexSetShadowColorRgb(terrain.t, c.r, c.g, c.b);
        // The 565 value is stored in both halves of the word: pure red gives 0x2800 and so
        // 0x28002800.
        EXPECT_EQ(terrain.t->tex.shadowColor, uint32_t(c.stored) | uint32_t(c.stored) << 16)
            << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
}

TEST(TrnTex, LightingSettersHaveTheWindowLitAndTexturedAgain) {
    Terrain terrain;
    terrain.Settle();
    // Starting from empty queues, the counts below come from the setter alone.
    ASSERT_EQ(terrain.t->tasks.total, 0u);
    uint32_t built = 0;
    const TrnChunkRect w = terrain.t->update.window;
    TrnChunkTableWalk(&terrain.t->chunks, w.x0, w.y0, w.x1, w.y1, [&](uint32_t, uint32_t, TrnChunk *c) {
        // The walk can hand over a null chunk, which is not counted. Only built chunks are
        // expected to get tasks.
        built += c && (c->flags & kTrnChunkBuilt);
    });
    ASSERT_GT(built, 0u);
    const uint32_t generation = terrain.t->update.generation;
    TrnTexSetAmbient(terrain.t, 0.4f);
    EXPECT_EQ(terrain.t->tex.ambient, 0.4f);
    // One change of a light setting raises the generation by one and queues one light and one
    // texture task for each built chunk.
    EXPECT_EQ(terrain.t->update.generation, generation + 1);
    EXPECT_EQ(terrain.Queued(kTrnTaskLight), built);
    EXPECT_EQ(terrain.Queued(kTrnTaskTexture), built);
    // The mode: the queued work finishes, the window is requeued (near
    // chunks rebuilt) and finishes too.
    TrnTexSetMode(terrain.t, 0);  // unchanged: nothing
    EXPECT_EQ(terrain.Queued(kTrnTaskLight), built);
    TrnTexSetAltMaterials(terrain.t, 1);
    EXPECT_EQ(terrain.t->tex.altMaterials, 1u);
    EXPECT_EQ(terrain.t->tasks.total, 0u);
}

TEST(TrnTex, PreferencesApplyAChangedQualityToTheTerrain) {
    Terrain terrain;
    EXPECT_EQ(TrnPrefsGet(2), 2u);
    EXPECT_EQ(TrnPrefsGet(1), 1u);
    EXPECT_EQ(TrnTexFlags(), 0x180u);
    // 5 is out of range for preference 2 and 4 for preference 1. Preference 0 asserts on reading,
    // while setting number 7 has no effect.
    EXPECT_ASSERTS(TrnPrefsSet(2, 5));
    EXPECT_ASSERTS(TrnPrefsSet(1, 4));
    EXPECT_ASSERTS(TrnPrefsGet(0));
    TrnPrefsSet(7, 1);  // ignored
    terrain.Settle();
    TrnPrefsSet(2, 3);
    // TrnPrefsSet takes no terrain, so this call is what carries the new quality over to one. In
    // the flags, going from quality 2 to 3 adds the bit 0x2000.
    TrnPrefsApply(terrain.t);
    EXPECT_EQ(terrain.t->tex.quality, 3u);
    EXPECT_EQ(TrnTexFlags(), 0x2180u);
    EXPECT_EQ(terrain.t->tasks.total, 0u) << "the work was finished";
}

TEST(TrnTex, LightConstantsFollowTheColoursScalesAndSun) {
    const uint8_t diffuse[3] = {51, 102, 255};  // {b, g, r}
    const uint8_t ambient[3] = {0, 255, 255};
    float a[4], sum[4];
    // The colours come in as blue, green, red and the results go out as red, green, blue. The
    // diffuse part is scaled by 0.5 x 0.8 = 0.4, so the sum is 0.4 + 0.2 = 0.6 in red, 0.16 + 0.2
    // = 0.36 in green and 0.08 in blue, where the ambient colour is 0.
    TrnTexLightConstantValues(diffuse, 0.5f, ambient, 0.2f, Vec3{0.0f, 0.0f, 0.8f}, a, sum);
    const float wantAmbient[4] = {0.2f, 0.2f, 0.0f, 1.0f};
    const float wantSum[4] = {0.5f * 0.8f + 0.2f, 0.5f * 0.8f * 102.0f / 255.0f + 0.2f, 0.5f * 0.8f * 0.2f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a[i], wantAmbient[i]) << i;
        EXPECT_FLOAT_EQ(sum[i], wantSum[i]) << i;
    }
    // Red would be 4 x 1 + 1 = 5 here.
    TrnTexLightConstantValues(diffuse, 4.0f, ambient, 1.0f, Vec3{0.0f, 0.0f, 1.0f}, a, sum);
    EXPECT_EQ(sum[0], 1.0f) << "capped at 1";
}

TEST(TrnTex, FinishingAChunkCostsWhatItsTextureLevelAsks) {
    Terrain terrain;
    terrain.Settle();
    TrnChunk *chunk = TrnChunkTableGet(&terrain.t->chunks, terrain.t->update.window.x0, terrain.t->update.window.y0);
    ASSERT_NE(chunk, nullptr);
    TrnTex &tex = terrain.t->tex;
    TrnTexTask task{chunk->cx, chunk->cy, 5, 0};
    // The atlas way: 500 units, level 0 only.
    chunk->textureLevel = 0;
    tex.lightImage = GrImageCreate(kImgFmtDxt5, ImgSize{256, 256}, 0, nullptr);
    // One unit short: the call must return 0, leave the budget alone and keep the image, so the
    // same task can be tried again.
    TrnBudget budget = 499;
    EXPECT_EQ(TrnTexFinishAtlas(terrain.t, &task, &budget), 0);
    EXPECT_EQ(budget, 499);
    EXPECT_NE(tex.lightImage, nullptr) << "the work image waits";
    budget = 500;
    EXPECT_EQ(TrnTexFinishAtlas(terrain.t, &task, &budget), 1);
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(tex.lightImage, nullptr);
    EXPECT_NE(chunk->lightTexture, nullptr);
    EXPECT_NE(chunk->pendingMaterial, nullptr);
    chunk->textureLevel = 1;
    EXPECT_ASSERTS(TrnTexFinishAtlas(terrain.t, &task, &budget));
    // The composite way: needs min(cost, 1000), pays the cost.
    const struct {
        // The costs follow from given minus left: 1300, 900, 90 and 50 for levels 0 to 3. Level 0
        // costs more than the 1000 it needs to start, so its budget ends at -300, and 999 is
        // refused.
        int32_t level;
        TrnBudget given, left;
        int done;
    } cases[] = {{0, 999, 999, 0}, {0, 1000, -300, 1}, {1, 1000, 100, 1}, {2, 89, 89, 0}, {2, 90, 0, 1}, {3, 50, 0, 1}};
    for (const auto &c : cases) {
        chunk->textureLevel = c.level;
        const uint32_t size = 1024u >> c.level;
        // A refused attempt leaves its images in place and the next case uses them again. That
        // works because the case after each refusal has the same level and so the same size.
        if (!tex.colorImage)
            tex.colorImage = GrImageCreate(kImgFmtDxt1, ImgSize{size, size}, 0, nullptr);
        if (!tex.lightImage)
            tex.lightImage = GrImageCreate(kImgFmtDxt5, ImgSize{size / 4, size / 4}, 0, nullptr);
        budget = c.given;
        EXPECT_EQ(TrnTexFinishComposite(terrain.t, &task, &budget), c.done) << c.level << " " << c.given;
        EXPECT_EQ(budget, c.left) << c.level << " " << c.given;
        if (c.done) {
            EXPECT_EQ(tex.colorImage, nullptr);
        }
    }
    // Releases whatever work images the last case left behind, before the terrain is destroyed.
    TrnTexFreeWorkImages(&tex);
}
