// Model file loading against the synthetic models of tests/worldgen/model.py,
// written from the file description alone: every record field the loader
// converts equals the generator's description, every damaged section gives
// its load result, and the cache opens each file once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlApi.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Mdl/MdlInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using Facts = std::map<std::string, double>;

std::string ModelDir() {
    return std::string(VdWorldgenDir()) + "/models/";
}

std::u16string ModelPath(const std::string &file) {
    return ProgramPath(ModelDir() + file);
}

// The generator's JSON: one "key": number per line inside "mesh" and
// "skeleton".
std::map<std::string, Facts> ReadDescription(const std::string &file) {
    // Read line by line instead of as general JSON: numbers go to the section opened last, and
    // lines of neither form are skipped. A file that cannot be opened gives an empty map, which
    // the caller catches by asking for two sections.
    std::map<std::string, Facts> out;
    std::ifstream in(ModelDir() + file);
    std::string line, section;
    while (std::getline(in, line)) {
        char key[128];
        double value;
        // A section line has its quote in the first column: for "mesh": { the next quote is at 5,
        // so substr(1, 4) gives mesh. The length test passes over a lone opening brace.
        if (line.size() > 2 && line.back() == '{')
            section = line.substr(1, line.find('"', 1) - 1);
        else if (sscanf(line.c_str(), " \"%127[^\"]\": %lf", key, &value) == 2)
            out[section][key] = value;
    }
    return out;
}

// Flattens the record into names and numbers as the generator writes them, so a key here has to be
// spelled as in the JSON. The values go through double, which holds every 32-bit integer exactly.
Facts MeshFacts(const MdlMeshRecord *r) {
    Facts f;
    f["flags"] = r->flags;
    f["bones"] = r->boneCount;
    f["lights"] = r->lightCount;
    f["light_tracks"] = double(r->lightTracks.size());
    f["file_flags"] = r->fileFlags;
    f["signature"] = r->modelSignature;
    for (size_t t = 0; t < r->lightTracks.size(); ++t) {
        const MdlLightTrackView &v = r->lightTracks[t];
        f["track." + std::to_string(t) + ".light"] = v.light;
        // Each light track has four key lists with lengths of their own. The times are still raw
        // bytes, 4 to a key in little-endian order, and are read as signed: bytes FF FF FF FF give
        // -1.
        for (uint32_t k = 0; k < 4; ++k) {
            for (uint32_t j = 0; j < v.keys[k]; ++j)
                f["track." + std::to_string(t) + ".time." + std::to_string(k) + "." + std::to_string(j)] =
                    int32_t(LeU32(v.times[k] + 4 * j));
        }
    }
    for (size_t i = 0; i < r->materials.size(); ++i) {
        const std::string p = "material." + std::to_string(i) + ".";
        f[p + "blend"] = r->materials[i].blend;
        f[p + "second"] = r->materials[i].second;
        f[p + "sort"] = r->materials[i].sortOrder;
        f[p + "colour"] = r->materials[i].colourTrack;
        f[p + "stages"] = r->materials[i].stageCount;
    }
    for (size_t i = 0; i < r->stages.size(); ++i) {
        const std::string p = "stage." + std::to_string(i) + ".";
        f[p + "flags"] = r->stages[i].flags;
        f[p + "op"] = r->stages[i].op;
        f[p + "blit"] = r->stages[i].blit;
        f[p + "slot"] = r->stages[i].slot;
    }
    for (size_t i = 0; i < r->shaderMaterials.size(); ++i) {
        f["shader." + std::to_string(i) + ".blend"] = r->shaderMaterials[i].blend;
        f["shader." + std::to_string(i) + ".second"] = r->shaderMaterials[i].second;
    }
    for (size_t i = 0; i < r->shaderStages.size(); ++i) {
        f["sstage." + std::to_string(i) + ".flags"] = r->shaderStages[i].flags;
        f["sstage." + std::to_string(i) + ".blit"] = r->shaderStages[i].blit;
    }
    f["geosets"] = double(r->geosets.size());
    for (size_t g = 0; g < r->geosets.size(); ++g) {
        const std::string p = "geoset." + std::to_string(g) + ".";
        f[p + "format"] = r->geosets[g].format;
        f[p + "size"] = r->geosets[g].vertexSize;
        for (uint32_t l = 0; l < 3; ++l)
            f[p + "l" + std::to_string(l)] = r->geosets[g].indexCount[l];
        f[p + "material"] = r->geosets[g].material;
    }
    f["collision"] = double(r->collisionGeosets.size());
    f["cloth"] = double(r->clothRecords.size());
    f["lightning"] = r->lightningCount;
    f["lightning_sources"] = r->lightningSourceCount;
    f["lightning_targets"] = r->lightningTargetCount;
    f["streaks"] = r->streakCount;
    f["toggle_lists"] = double(r->toggleLists.size());
    // A toggle list holds two numbers for each entry, so a list of 6 numbers counts as 3 entries.
    for (size_t t = 0; t < r->toggleLists.size(); ++t)
        f["toggle." + std::to_string(t) + ".entries"] = double(r->toggleLists[t].size() / 2);
    f["clouds"] = r->cloudCount;
    // emitterCloud and emitterNumber run in parallel, one element for each emitter, while the
    // emitters themselves are kept as flat records 80 elements long whose first element is the
    // file index: emitter 2 starts at 160.
    for (size_t e = 0; e < r->emitterCloud.size(); ++e) {
        const std::string p = "emitter." + std::to_string(e) + ".";
        f[p + "file_index"] = r->emitters[80 * e];
        f[p + "cloud"] = r->emitterCloud[e];
        f[p + "number"] = r->emitterNumber[e];
    }
    for (size_t o = 0; o < r->obstacleTypes.size(); ++o)
        f["obstacle." + std::to_string(o) + ".type"] = r->obstacleTypes[o];
    return f;
}

Facts SkeletonFacts(const MdlSkelRecord *r) {
    Facts f;
    f["flags"] = r->flags;
    f["file_flags"] = r->fileFlags;
    f["impostor_distance"] = r->impostorDistance;
    for (uint32_t k = 0; k < 3; ++k) {
        for (uint32_t c = 0; c < 3; ++c)
            f["extent." + std::to_string(k) + "." + std::to_string(c)] = r->extents[k][c];
    }
    f["sequences"] = double(r->sequences.size());
    for (size_t s = 0; s < r->sequences.size(); ++s) {
        const MdlSequence &q = r->sequences[s];
        const std::string p = "seq." + std::to_string(s) + ".";
        f[p + "id"] = q.id;
        f[p + "set"] = q.animationSet;
        f[p + "start"] = q.start;
        f[p + "end"] = q.end;
        f[p + "data"] = q.data;
        f[p + "loop"] = q.loopStart;
        f[p + "keys"] = q.keyCount;
        // firstKey is a pointer into markerKeys, so the difference gives the index the generator
        // wrote. This holds only while the vector keeps its storage.
        f[p + "first"] = double(q.firstKey - r->markerKeys.data());
    }
    for (size_t k = 0; k < r->markerKeys.size(); ++k) {
        f["marker." + std::to_string(k) + ".value"] = r->markerKeys[k].value;
        f["marker." + std::to_string(k) + ".seconds"] = r->markerKeys[k].seconds;
    }
    f["bone_tracks"] = double(r->boneTracks.size());
    f["links"] = r->linkCount;
    f["toggle_tracks"] = r->toggleTrackCount;
    f["deformers"] = r->deformerCount;
    f["sounds"] = r->soundCount;
    f["sound_tail"] = r->soundTailCount;
    f["tex_transforms"] = double(r->texTransforms.size());
    f["colour_tracks"] = r->colourTrackCount;
    f["cloud_scale"] = r->cloudScaleCount;
    f["scalar"] = r->scalarCount;
    f["byte"] = r->byteCount;
    f["vector"] = r->vectorCount;
    f["attach"] = r->attachEventCount;
    return f;
}

// A one-way check: each described fact must be in the record, but a fact the description lacks is
// not noticed. A missing key ends only this function, at the first one in key order; the calling
// test goes on.
void ExpectFacts(const Facts &expected, const Facts &actual, const std::string &what) {
    for (const auto &[key, value] : expected) {
        auto it = actual.find(key);
        ASSERT_NE(it, actual.end()) << what << ": no " << key;
        // Floats were rounded to single precision by the generator.
        EXPECT_EQ(float(it->second), float(value)) << what << ": " << key;
    }
}

// Gives each test an open recorded device and an empty record cache, with the count of opened
// files back at zero, so the open counts can be checked as plain numbers.
class MdlLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        MdlCacheResetForTest();
    }
    void TearDown() override {
        // Runs in the reverse order of SetUp: the cached records go while the device is still
        // open.
        MdlCacheResetForTest();
        GrRecordedDeviceClose(device);
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
};

TEST_F(MdlLoadTest, EveryGeneratedModelLoadsAsItsDescriptionSays) {
    for (const char *model : {"cube", "effects", "tables"}) {
        SCOPED_TRACE(model);
        const std::map<std::string, Facts> desc = ReadDescription(std::string(model) + ".json");
        ASSERT_EQ(desc.size(), 2u);
        const std::u16string path = ModelPath(std::string(model) + ".mdl");
        LogCapture log;
        // The skeleton first, then the mesh alone: the second request opens
        // the file once more and parses only the mesh.
        MdlSkelRecord *skeleton = nullptr;
        MdlLoad(path.c_str(), nullptr, &skeleton, nullptr);
        ASSERT_TRUE(skeleton);
        EXPECT_EQ(MdlOpenCountForTest(), 1u);
        MdlMeshRecord *mesh = nullptr;
        MdlLoad(path.c_str(), &mesh, nullptr, nullptr);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(MdlOpenCountForTest(), 2u);
        EXPECT_EQ(log.Take(), "");
        ExpectFacts(desc.at("mesh"), MeshFacts(mesh), "mesh");
        ExpectFacts(desc.at("skeleton"), SkeletonFacts(skeleton), "skeleton");
        // Also sets the open count back, which the expected 1 for the next model rests on.
        MdlCacheResetForTest();
    }
}

TEST_F(MdlLoadTest, ACachedRecordOpensNoFileWhateverTheNamesCase) {
    std::u16string path = ModelPath("cube.mdl");
    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    HFile file = nullptr;
    MdlLoad(path.c_str(), &mesh, &skeleton, &file);
    ASSERT_TRUE(file);  // handed over: the caller closes it
    HandleClose(HandleOf(file));
    EXPECT_EQ(MdlOpenCountForTest(), 1u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, path.c_str()), 1u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindSkeleton, path.c_str()), 1u);

    // Only ASCII letters are changed, in the directories as well as the name, so cube.mdl becomes
    // CUBE.MDL. The changed path need not exist on a disk that minds case, so the load must be
    // answered from the cache.
    for (char16_t &c : path) {
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    }
    MdlMeshRecord *again = nullptr;
    MdlSkelRecord *skeletonAgain = nullptr;
    // Any value but null serves here, as it is not used as a handle. It shows that a cached load
    // writes the output instead of leaving it alone.
    file = reinterpret_cast<HFile>(&again);  // must come back null
    MdlLoad(path.c_str(), &again, &skeletonAgain, &file);
    EXPECT_EQ(again, mesh);
    EXPECT_EQ(skeletonAgain, skeleton);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(MdlOpenCountForTest(), 1u);
}

TEST_F(MdlLoadTest, EachDamagedSectionGivesItsResultAndLeavesTheRecordEmpty) {
    std::ifstream cuts(ModelDir() + "cuts.txt");
    std::string kind, file;
    uint32_t expected = 0, cases = 0;
    // Each line of cuts.txt gives the record kind, the load result and the file. The loop also
    // ends at a line it cannot read, which is why the cases are counted.
    while (cuts >> kind >> expected >> file) {
        SCOPED_TRACE(file);
        ++cases;
        MdlCacheResetForTest();
        const std::u16string path = ModelPath(file);
        LogCapture log;
        MdlMeshRecord *mesh = nullptr;
        MdlSkelRecord *skeleton = nullptr;
        if (kind == "mesh") {
            MdlLoad(path.c_str(), &mesh, nullptr, nullptr);
            // Even a failed load hands out a record; the caller sees the failure by its being
            // empty, not by a null pointer.
            ASSERT_TRUE(mesh);
            EXPECT_TRUE(mesh->geosets.empty() && mesh->materials.empty() && mesh->data.empty());
            // An exact comparison: the flag for the origin is the only one left, and none read
            // from the damaged file may stay.
            EXPECT_EQ(mesh->flags, uint32_t(kMdlMeshFlagFromDisk));
        } else {
            MdlLoad(path.c_str(), nullptr, &skeleton, nullptr);
            ASSERT_TRUE(skeleton);
            EXPECT_TRUE(skeleton->sequences.empty() && skeleton->data.empty());
            EXPECT_EQ(skeleton->extents[1][1], 72.0f);
        }
        const std::string text = log.Take();
        // The end of the log line, so result 2 gives ' (2) after the path. The quote and brackets
        // keep a 2 from being found inside a 12.
        const std::string code = "' (" + std::to_string(expected) + ")";
        EXPECT_NE(text.find("Model: load failed on '"), std::string::npos) << text;
        EXPECT_NE(text.find(code), std::string::npos) << text;
        // A failed skeleton is rebloated and parsed once more, no further.
        if (kind == "skeleton") {
            EXPECT_NE(text.find("Model: rebloating '"), std::string::npos) << text;
            EXPECT_EQ(text.find("Model: rebloating", text.find("Model: rebloating") + 1), std::string::npos);
        }
    }
    // With cuts.txt missing the loop would not run at all and nothing above would fail.
    EXPECT_GE(cases, 30u);
}

TEST_F(MdlLoadTest, CombinedSkeletonFilesAreSharedRecordsAndOneWithoutSequencesFailsTheModel) {
    LogCapture log;
    MdlSkelRecord *skeleton = nullptr;
    MdlLoad(ModelPath("combined_ok.mdl").c_str(), nullptr, &skeleton, nullptr);
    ASSERT_TRUE(skeleton);
    ASSERT_EQ(skeleton->combined.size(), 1u);
    MdlSkelRecord *shared = MdlFindSkeleton(ModelPath("cube.mdl").c_str());
    ASSERT_TRUE(shared);  // loaded by its own name, beside the model
    EXPECT_EQ(skeleton->combined[0], shared);
    EXPECT_EQ(shared->refCount, 1u);
    EXPECT_EQ(shared->sequences.size(), 2u);
    EXPECT_EQ(log.Take(), "");

    // A file naming itself, directly or through another, is refused too:
    // it would hold itself forever.
    for (const char *file : {"combined_bare.mdl", "combined_escape.mdl", "combined_self.mdl", "combined_loop_a.mdl"}) {
        SCOPED_TRACE(file);
        skeleton = nullptr;
        MdlLoad(ModelPath(file).c_str(), nullptr, &skeleton, nullptr);
        ASSERT_TRUE(skeleton);
        EXPECT_TRUE(skeleton->sequences.empty());
        EXPECT_TRUE(skeleton->combined.empty());
        const std::string text = log.Take();
        // The four files give the same result 2, and the refusal is handled like damage, with the
        // one rebloating attempt that follows a failed skeleton.
        EXPECT_NE(text.find("' (2)"), std::string::npos) << text;
        EXPECT_NE(text.find("Model: rebloating '"), std::string::npos) << text;
    }
    // The escaping name was never opened.
    EXPECT_EQ(MdlIsLoaded(kMdlKindSkeleton, ModelPath("../models/cube.mdl").c_str()), 0u);
}

TEST_F(MdlLoadTest, TheImpostorFlagIsClearedForFlatAndSimpleMeshes) {
    std::ifstream list(ModelDir() + "impostors.txt");
    std::string file;
    uint32_t kept = 0, cases = 0;
    // kept is compared with the masked flags as they are, so the list must give the flag's own bit
    // value or 0.
    while (list >> file >> kept) {
        SCOPED_TRACE(file);
        ++cases;
        MdlMeshRecord *mesh = nullptr;
        MdlSkelRecord *skeleton = nullptr;
        // The flag is kept in the skeleton record but depends on the mesh, so both are asked for
        // in one load.
        MdlLoad(ModelPath(file).c_str(), &mesh, &skeleton, nullptr);
        ASSERT_TRUE(mesh && skeleton);
        EXPECT_EQ(skeleton->flags & kMdlSkelFlagImpostor, kept);
    }
    EXPECT_EQ(cases, 4u);
}

TEST_F(MdlLoadTest, AMissingFileLeavesBothRecordsEmptyAndCached) {
    LogCapture log;
    const std::u16string path = ModelPath("absent.mdl");
    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    MdlLoad(path.c_str(), &mesh, &skeleton, nullptr);
    ASSERT_TRUE(mesh && skeleton);
    EXPECT_TRUE(mesh->geosets.empty());
    EXPECT_TRUE(skeleton->sequences.empty());
    EXPECT_NE(log.Take().find("Model: file '"), std::string::npos);
    // An empty record counts as loaded too, so a yes here does not say that the file exists.
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, path.c_str()), 1u);
}

TEST_F(MdlLoadTest, ArchiveNamesAreShownByTheirFileId) {
    LogCapture log;
    char16_t name[3];
    FileIdToName(0x1234, name);
    MdlLoadReportError(name, 14);
    EXPECT_NE(log.Take().find("Model: load failed on '0x001234' (14)"), std::string::npos);
}

}  // namespace

namespace {

constexpr uint32_t kModelId = 900050;  // shown as 0x0dbbd2

// The search goes on one character past the start of the last hit, so overlapping ones count as
// well: aa is found twice in aaa.
size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::vector<uint8_t> Generated(const std::string &file) {
    std::ifstream in(ModelDir() + file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds a temporary archive to the device and cache of the base and makes it the default, so that a
// name made from kModelId leads to streams the test wrote itself.
class MdlArchiveTest : public MdlLoadTest {
protected:
    static std::vector<uint8_t> Compact() {
        std::ifstream in(std::string(VdWorldgenDir()) + "/900010", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void SetUp() override {
        MdlLoadTest::SetUp();
        const std::u16string path = ProgramPath(m_dir.Path() + "/Vd.dat");
        uint32_t error = 0;
        // Writing is needed beyond Put: a load that expands the compact stream stores the result
        // in this archive.
        m_archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(m_archive, nullptr);
        FileSetDefaultArchive(m_archive);
        FileIdToName(kModelId, m_name);
    }
    void TearDown() override {
        // The default is taken back before the archive is closed, so no later open can go through
        // a closed handle.
        FileSetDefaultArchive(nullptr);
        // TearDown also runs after a SetUp that stopped at a failed check, when there may be no
        // archive.
        if (m_archive)
            HandleClose(HandleOf(m_archive));
        MdlLoadTest::TearDown();
    }
    // The tests use stream 0 for the compact form and stream 2 for the bloated one. The null
    // archive means the default, and a failed check here leaves only Put, not the test.
    void Put(uint8_t stream, const std::vector<uint8_t> &bytes) {
        ASSERT_FALSE(bytes.empty());
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, kModelId, stream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())));
        HandleClose(HandleOf(file));
    }

    TempDir m_dir;
    HArchive m_archive = nullptr;
    char16_t m_name[3] = {};
};

TEST_F(MdlArchiveTest, TheBloatedStreamOfAnArchiveFileLoadsWithoutExpansion) {
    // Stream 0 stays unwritten, so there is nothing an expansion could start from and the load can
    // only have used stream 2.
    Put(2, Generated("cube.mdl"));
    LogCapture log;
    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    MdlLoad(m_name, &mesh, &skeleton, nullptr);
    ASSERT_TRUE(mesh && skeleton);
    EXPECT_EQ(mesh->geosets.size(), 1u);
    EXPECT_EQ(skeleton->sequences.size(), 2u);
    EXPECT_EQ(mesh->flags & kMdlMeshFlagFromDisk, 0u);  // an archive file
    EXPECT_EQ(MdlOpenCountForTest(), 1u);
    EXPECT_EQ(log.Take(), "");
}

TEST_F(MdlArchiveTest, WithoutABloatedStreamTheCompactOneIsExpandedFirst) {
    // The world's compact cube (tests/worldgen/model_compact.py).
    Put(0, Compact());
    LogCapture log;
    MdlMeshRecord *mesh = nullptr;
    MdlLoad(m_name, &mesh, nullptr, nullptr);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(mesh->geosets.size(), 1u);
    // The expansion wrote the bloated stream: the next open reads it as it is.
    uint32_t error = 0;
    // Only stream 0 was written by the test, so stream 2 can be opened now only because the load
    // made it.
    HFile bloated = FileOpenStream(nullptr, kModelId, 2, kFileRead, &error);
    ASSERT_NE(bloated, nullptr);
    HandleClose(HandleOf(bloated));
    // Opening for writing never expands.
    EXPECT_EQ(MdlOpenBloated(u"no such dir/x.mdl", kFileWrite), nullptr);
    EXPECT_EQ(Count(log.Take(), "could not be opened"), 0u);
}

TEST_F(MdlArchiveTest, AFailedSkeletonIsRebloatedOnceAndParsedOnceMore) {
    // The compact cube has one sequence and the generated cube two, so the single sequence found
    // at the end shows which stream the second parse read.
    Put(0, Compact());
    Put(2, Generated("cube_skeleton_144.mdl"));  // its bone tracks cut short
    LogCapture log;
    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    MdlLoad(m_name, &mesh, &skeleton, nullptr);
    ASSERT_TRUE(mesh && skeleton);
    const std::string text = log.Take();
    EXPECT_EQ(Count(text, "Model: rebloating '0x0dbbd2'"), 1u) << text;
    // One failure in the log means that the second parse succeeded; another failure would have
    // been reported again.
    EXPECT_EQ(Count(text, "Model: load failed on '0x0dbbd2' (12)"), 1u) << text;
    // The second parse reads the fresh expansion of the compact cube.
    EXPECT_EQ(skeleton->sequences.size(), 1u);
    EXPECT_EQ(mesh->geosets.size(), 1u);
}

}  // namespace

// What a geoset asks of the graphics core is checked against what its bytes
// carry before anything is sized from it: the blend groups (1..4 bones each)
// may not read past the bone entries, and a bone index (which sizes the
// core's transform tables: one of 420 million asked 1.6 GB of a 1,942-byte
// model) stays below the limit.
TEST(MdlGeosetChecks, CountsBeyondTheirBytesAreRefused) {
    // Three vertices of position and blend group, one triangle.
    struct Vertex {
        // 12 bytes of position and 4 of group index, in the order the format flags below describe;
        // the size of the struct is passed as the vertex size, so the two must change together.
        float x, y, z;
        uint32_t group;
    } const vertices[3] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    const uint16_t triangle[3] = {0, 1, 2};
    struct Case {
        const char *what;
        // blends gives the number of bones in each group and bones lists them group after group.
        // With {1, 2} and {0, 1, 2} the first group takes entry 0 and the second entries 1 and 2,
        // so all 3 are used; {2, 2} would need 4 of 3.
        std::vector<uint32_t> blends, bones;
        bool fits;
    } const cases[] = {
        {"two groups of one and two bones", {1, 2}, {0, 1, 2}, true},
        {"a group of five bones", {1, 5}, {0, 1, 2, 3, 4, 5}, false},
        {"a group of no bone", {1, 0}, {0}, false},
        {"groups reading past the bone entries", {2, 2}, {0, 1, 2}, false},
        {"a bone index of 420 million", {1, 1}, {0, 420000000}, false},
        {"the highest bone index allowed", {1, 1}, {0, kMdlMaxBones - 1}, true},
    };
    // A refused row breaks one rule alone: the group of five bones, for example, has all 6 entries
    // that its row asks for, so the size of the group is the only thing to refuse.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroed first, so what is not set below stays zero. The view only points at the arrays
        // and at the vectors of the case, which must outlive the call.
        MdlGeosetView v{};
        // All three index lists are the same triangle of 16-bit indices into the 3 vertices, so
        // they cannot be the cause of a refusal.
        v.indexCount[0] = v.indexCount[1] = v.indexCount[2] = 3;
        v.indices[0] = v.indices[1] = v.indices[2] = reinterpret_cast<const uint8_t *>(triangle);
        v.vertexCount = 3;
        v.format = GR_FVF_POSITION | GR_FVF_MATRIX_INDEX;
        v.vertexSize = sizeof(Vertex);
        v.vertices = reinterpret_cast<const uint8_t *>(vertices);
        v.groupCount = uint32_t(c.blends.size());
        v.groupBones = reinterpret_cast<const uint8_t *>(c.blends.data());
        v.boneEntryCount = uint32_t(c.bones.size());
        v.boneIndices = reinterpret_cast<const uint8_t *>(c.bones.data());
        EXPECT_EQ(MdlGeosetDataFits(v), c.fits);
    }
}
