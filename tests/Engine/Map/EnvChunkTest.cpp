// The Environment chunk's import against the records a python model makes
// of the generator's chunks (tests/worldgen/environment.py), the chunks the
// import must refuse, and the interned names.
#include <gtest/gtest.h>

#include <fstream>

#include "Engine/Map/EnvTestUtil.h"
#include "Engine/Map/MapTestUtil.h"

namespace {

// Imports Environment chunks from files and compares the records with expected values, first by
// calling the import directly and then as part of expanding and loading a whole map. One
// ModelCases object, built once for the suite, supplies chunks, name lists and expectations. Each
// test is stopped at set-up if that object reports failure, and at its end the count of interned
// names must be back at zero, so a test that imports an environment has to free it.
// ClientMapWithEnvironment places a chunk in a map image, and ExpandAndLoad takes the image
// through both map steps and hands back the log.
class EnvChunk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_model = new envtest::ModelCases("chunk"); }
    static void TearDownTestSuite() {
        delete s_model;
        s_model = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test reads files from a
    // failed model run.
    void SetUp() override { ASSERT_EQ(s_model->status, 0) << s_model->output; }
    // Also covers refused imports: names interned before the refusal must have been given back.
    void TearDown() override { EXPECT_EQ(EnvNameCountForTest(), 0u) << "every name released"; }

    // The chunk bytes and the name list are locals that end with this call, so the returned
    // environment must not point into either. The caller owns the result, which is null for a
    // refused chunk.
    static Environment *Import(const std::string &stem) {
        const Bytes data = s_model->Read(stem + ".bin");
        const std::u16string names = s_model->Names(stem + ".names");
        return EnvImport(uint32_t(data.size()), data.data(), names.c_str());
    }
    static envtest::ModelCases *s_model;
};

envtest::ModelCases *EnvChunk::s_model = nullptr;

}  // namespace

TEST_F(EnvChunk, ImportedRecordsEqualTheGeneratorsDescription) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("chunk " + std::to_string(k));
        Environment *env = Import("chunk" + std::to_string(k));
        ASSERT_TRUE(env);
        std::ifstream in(s_model->File("chunk" + std::to_string(k) + ".expect"));
        // Lines carry no region number: the n-th R line and the n-th O line both belong to region
        // n, so each kind keeps its own counter.
        uint32_t region = 0, outline = 0, tags = 0;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f = envtest::Split(line);
            const std::string kind = f[0];
            // Drops the kind letter so that the values start at f[0].
            f.erase(f.begin());
            if (kind == "D") {
                EXPECT_EQ(envtest::Compare(env->defaultRegion.params, f, 1e-6), "") << "default";
            } else if (kind == "R") {
                ASSERT_LT(region, env->regions.count);
                EXPECT_EQ(envtest::Compare(env->regions.data[region]->params, f, 1e-6), "") << "region " << region;
                ++region;
            } else if (kind == "O") {
                const CArray<Vec2> &o = env->regions.data[outline]->outline;
                ASSERT_EQ(o.count, std::stoul(f[0])) << "outline " << outline;
                for (uint32_t i = 0; i < o.count; ++i) {
                    // After the point count come x and y in pairs, so point 2 is read from f[5]
                    // and f[6]. Coordinates must match exactly, unlike the parameters, which have
                    // a tolerance.
                    EXPECT_EQ(o.data[i].x, std::stof(f[1 + 2 * i]));
                    EXPECT_EQ(o.data[i].y, std::stof(f[2 + 2 * i]));
                }
                ++outline;
            } else if (kind == "T") {
                const EnvTag *t = EnvFindTag(env, std::stoul(f[0]));
                ASSERT_TRUE(t) << line;
                EXPECT_EQ(t->index, std::stoi(f[1])) << line;
                EXPECT_EQ(t->active, std::stoul(f[2])) << line;
                // A negative index stands for the default region, which is not an element of
                // regions.
                const EnvRegion &r = t->index < 0 ? env->defaultRegion : *env->regions.data[t->index];
                // Two entries for one environment: the later one is carried.
                if (std::stoul(f[0]) != 12) {
                    // A region points back to one tag only. Tag 12 shares its region with a later
                    // entry, so it can be found but is left out here.
                    EXPECT_EQ(r.tag, t) << line;
                }
                ++tags;
            }
        }
        // The R lines are bounded by the count as they are read; this catches the opposite case,
        // regions the expectation does not list.
        EXPECT_EQ(region, env->regions.count);
        EXPECT_TRUE(k == 3 || region + tags > 4) << "the case holds regions and tags";
        EnvFree(env);
    }
}

TEST_F(EnvChunk, AMapWithoutTheChunkGetsTheBuiltInDefault) {
    Environment *env = EnvCreate(MapRect{0.0f, 0.0f, 6144.0f, 6144.0f});
    std::ifstream in(s_model->File("builtin.expect"));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    std::vector<std::string> f = envtest::Split(line);
    f.erase(f.begin());
    EXPECT_EQ(envtest::Compare(env->defaultRegion.params, f, 1e-7), "");
    // Current must hold the default's values straight after creation, with no update run in
    // between.
    EXPECT_EQ(envtest::Compare(env->current, f, 1e-7), "") << "current from the start";
    EXPECT_EQ(env->regions.count, 0u);
    EnvDestroy(env);
}

TEST_F(EnvChunk, EqualNamesWithoutCaseAreOnePointerHeldByReference) {
    Environment *env = Import("chunk0");
    ASSERT_TRUE(env);
    // The cloud table's texture 1 is "cloud_a.tga"; the sky's first cloud
    // texture index 7 is "CLOUD_A.TGA".
    const EnvParams &all = env->regions.data[1]->params;
    ASSERT_TRUE(all.cloud.texture);
    const EnvParams &third = env->regions.data[2]->params;  // selects sky entry 2: first cloud "CLOUD_A.TGA"
    // Compares pointers, not text: spellings that differ only in case must give the same interned
    // name.
    EXPECT_EQ(third.sky.cloudTexture1, all.cloud.texture) << "one interned name for both spellings";
    EXPECT_EQ(envtest::Narrow(third.sky.cloudTexture1), "cloud_a.tga") << "the first spelling is kept";
    // Taken while the environment still holds its names; after EnvFree the count would be back at
    // zero.
    const uint32_t names = EnvNameCountForTest();
    EnvFree(env);
    EXPECT_GT(names, 3u);
}

TEST_F(EnvChunk, MalformedChunksAndBadIndicesAreRefused) {
    // Magic, version, missing records, a missing end, a tag or polygon of a
    // region that does not exist, indices past a table or the name list, a
    // water kind of 4, and cuts inside the records and the header.
    for (int k = 0; k < 13; ++k) {
        Environment *env = Import("bad" + std::to_string(k));
        EXPECT_FALSE(env) << "bad chunk " << k;
        // Null when the chunk was refused, as it should be. If an import wrongly succeeds, this
        // keeps its names from failing the next test too.
        EnvFree(env);
    }
    EXPECT_FALSE(EnvImport(0, nullptr, nullptr));
}

TEST_F(EnvChunk, ChunkWithoutPolygonsReadsAndEveryCutOfItFails) {
    const Bytes data = s_model->Read("chunk1.bin");
    const std::u16string names = s_model->Names("chunk1.names");
    // Tries every length from 0 to one byte short of the whole. The full import after the loop
    // shows that the cuts alone caused the refusals.
    for (size_t cut = 0; cut < data.size(); ++cut) {
        Environment *env = EnvImport(uint32_t(cut), data.data(), names.c_str());
        EXPECT_FALSE(env) << "cut at " << cut;
        EnvFree(env);
    }
    Environment *env = EnvImport(uint32_t(data.size()), data.data(), names.c_str());
    ASSERT_TRUE(env);
    EXPECT_EQ(env->regions.data[0]->outline.count, 0u);
    EnvFree(env);
}

// ---------------------------------------------------------------------------
// Through the map's expansion and load.
// ---------------------------------------------------------------------------
namespace {

// The generator's client map with its Environment chunk and list replaced.
Bytes ClientMapWithEnvironment(const Bytes &environment, const std::u16string &names) {
    std::vector<std::pair<uint32_t, Bytes>> chunks;
    for (const auto &[id, data] : SplitRiff(Generated("client19.stripped"))) {
        // Only the low 24 bits are compared, so entries of this kind go whatever their top byte
        // holds; otherwise the image would carry the old data beside the new.
        if ((id & 0xFFFFFF) != kMapChunkEnvironment)
            chunks.emplace_back(id, data);
    }
    std::vector<std::u16string> list;
    // The names lie end to end, each closed by a zero, and an empty one or the end of the string
    // stops the walk. For "ab" and "c" the positions are 0, 3 and 5.
    for (size_t at = 0; at < names.size() && names[at]; at += list.back().size() + 1)
        list.push_back(names.c_str() + at);
    chunks.emplace_back(MapChunkMakeId(kMapChunkEnvironment, kMapFormStripped), environment);
    chunks.emplace_back(MapChunkMakeDependencyId(kMapChunkEnvironment, kMapFormStripped), DependencyBytes(list));
    return RiffImage(3, chunks);
}

CMap *ExpandAndLoad(const Bytes &image, std::string *log) {
    // Set up before the expansion, so the log holds messages from both steps.
    LogCapture capture;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CArray<uint8_t> full;
    CMap *map = nullptr;
    // When the expansion refuses the image the load is skipped and map stays null; the caller
    // learns the reason only from the log.
    if (MapDataBloat(u"m", uint32_t(image.size()), image.data(), kMapKindClient, kMapFormBloated, &progress, &full,
                     nullptr, nullptr))
        map = MapDataLoad(kMapKindClient, u"m", 0, full.count, full.data, &progress);
    *log = capture.Take();
    return map;
}

}  // namespace

TEST_F(EnvChunk, AMapLoadsItsEnvironmentAndRefusesACorruptOne) {
    std::string log;
    CMap *map = ExpandAndLoad(ClientMapWithEnvironment(s_model->Read("chunk0.bin"), s_model->Names("chunk0.names")),
                              &log);
    ASSERT_TRUE(map) << log;
    ASSERT_TRUE(map->environment);
    EXPECT_EQ(map->environment->regions.count, 4u);
    EXPECT_EQ(map->environment->rect.maxX, map->settings.rect.maxX) << "initialised over the map";
    // The map's pass-throughs reach it.
    MapSetCurrent(map);
    EnvLightParams light{};
    MapGetLightParams(1, &light);
    // Angles are stored in 256ths of a full turn: 32 is an eighth of it, about 0.785 radians.
    EXPECT_FLOAT_EQ(light.sunAngle, 32 * 6.2831853f / 256);
    EXPECT_FLOAT_EQ(light.ambientIntensity, 255.0f / 256);  // lighting entry 1
    const uint8_t *fog = map->environment->defaultRegion.params.fog.colour;
    // Byte 2 goes to the top, so bytes 0x10, 0x20, 0x30 give 0x302010. The pointer leads into the
    // live default region, which the fade below changes, so this check must come first.
    EXPECT_EQ(MapGetEnvironmentValue(), uint32_t(fog[2]) << 16 | uint32_t(fog[1]) << 8 | fog[0])
        << "the default's fog colour before any update";
    MapEnvFade(99, 7, 1.0f);  // tag 7 is region 0's: its settings over the default
    EXPECT_EQ(map->environment->defaultRegion.params.fog.start, map->environment->regions.data[0]->params.fog.start);
    MapSetCurrent(nullptr);
    EXPECT_EQ(MapGetEnvironmentValue(), 0u) << "no map";

    Bytes bad = s_model->Read("bad5.bin");  // a tag of a region that does not exist
    // One refused chunk fails the whole map; it does not fall back to the built-in default
    // environment.
    EXPECT_FALSE(ExpandAndLoad(ClientMapWithEnvironment(bad, s_model->Names("bad5.names")), &log));
    EXPECT_NE(log.find("corrupt chunk 'Environment"), std::string::npos) << log;
}
