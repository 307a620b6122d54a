// Cluster models: the load of a list of small one-geoset models, their
// shared textures by folder and name, the cluster test and its messages.
// The models come from tests/worldgen/clusters.py, written per test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Mdl/MdlModelFixture.h"

namespace {

// Holds the handles of one load at a time. Load releases the previous ones before it fills the
// arrays again, and TearDown releases the last.
class MdlClusterTest : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        const std::string script = VdSourcePath("/tests/worldgen/clusters.py");
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + dir.Path());
        ASSERT_EQ(run.status, 0) << run.output;
    }
    void TearDown() override {
        // The handles are closed before the base fixture takes down what it set up.
        Release();
        MdlModelFixture::TearDown();
    }

    std::u16string Cluster(const std::string &rel) const { return ProgramPath(dir.Path() + "/clusters/" + rel); }

    // Loads the listed models (relative names; "missing" names none) into
    // the result arrays, which start filled with markers.
    void Load(const std::vector<std::string> &rels) {
        // The arrays are about to be overwritten, and with them the only record of the handles
        // still open from the load before.
        Release();
        const uint32_t n = uint32_t(rels.size());
        names.clear();
        for (const std::string &r : rels)
            names.push_back(Cluster(r));
        std::vector<FileName> list;
        // The list keeps pointers into the strings, so all names are stored first: a later
        // push_back could move the strings and leave these pointers dangling.
        for (const std::u16string &s : names)
            list.push_back(s.c_str());
        geosets.assign(n, nullptr);
        index.assign(n, 0xEEEEu);
        // The marker is a non-null handle value, so a null found later in an unused slot proves
        // that the load wrote it. The markers in the index, flags and count serve the same end.
        textures.assign(n, reinterpret_cast<HGrTexture>(uintptr_t(1)));
        flags.assign(n, 0xEEEEu);
        count = 0xEEEEu;
        ModelLoadClusters(n, list.data(),
                          ModelClusterOut{geosets.data(), &count, index.data(), textures.data(), flags.data()});
    }
    void Release() {
        for (HGrGeoset &g : geosets) {
            if (g)
                HandleClose(HandleOf(g));
            g = nullptr;
        }
        // Only the first count entries are handles to close. Going through the texture array
        // instead of the models' indices closes a texture shared by two models once.
        for (uint32_t i = 0; i < textures.size() && i < count; ++i) {
            if (textures[i])
                HandleClose(HandleOf(textures[i]));
            textures[i] = nullptr;
        }
        // With the arrays cleared or nulled and the count at 0, a second call finds nothing to
        // close, as when TearDown follows a Load that already released.
        textures.clear();
        count = 0;
    }

    TempDir dir;
    std::vector<std::u16string> names;
    std::vector<HGrGeoset> geosets;
    std::vector<uint32_t> index, flags;
    std::vector<HGrTexture> textures;
    uint32_t count = 0;
};

TEST_F(MdlClusterTest, TexturesAreSharedBySameNameInTheSameFolderOnly) {
    Load({"a/tuft.mdl", "b/tuft.mdl", "a/tuft2.mdl"});
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(index[0], 0u);
    EXPECT_EQ(index[1], 1u) << "the same name in another folder is another texture";
    EXPECT_EQ(index[2], 0u) << "the same name in the same folder shares the first";
    ASSERT_TRUE(textures[0] && textures[1]);
    EXPECT_NE(GrTextureIdentity(textures[0]), GrTextureIdentity(textures[1]));
    EXPECT_EQ(textures[2], nullptr) << "entries past the texture count are null";
    for (HGrGeoset g : geosets)
        EXPECT_TRUE(g);
    // The lookup by file name finds nothing after the load, so the geosets and textures checked
    // above stay valid without the mesh record they came from.
    EXPECT_EQ(MdlFindMesh(names[0].c_str()), nullptr) << "the shared records go at once";
}

TEST_F(MdlClusterTest, AnAbsoluteTextureNameIsKeyedByItsOwnFolder) {
    Load({"c/abs.mdl", "d/abs.mdl", "a/tuft.mdl"});
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(index[0], 0u);
    EXPECT_EQ(index[1], 0u) << "models in two folders naming one absolute file share it";
    EXPECT_EQ(index[2], 1u) << "a relative name is another key even for the same file";
}

TEST_F(MdlClusterTest, AMissingModelLeavesItsSlotsEmpty) {
    Load({"a/tuft.mdl", "nowhere.mdl", "b/tuft.mdl"});
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(geosets[0]);
    EXPECT_EQ(geosets[1], nullptr);
    // Index 0 is also a valid texture index, so it does not mark the miss; only the null geoset
    // does.
    EXPECT_EQ(index[1], 0u);
    EXPECT_EQ(flags[1], 0xEEEEu) << "a missing model's flags entry is not written";
    EXPECT_EQ(textures[2], nullptr) << "the third texture slot is null";
}

TEST_F(MdlClusterTest, TheGeosetIsTheModelsOwnGeometry) {
    Load({"a/tuft.mdl"});
    ASSERT_TRUE(geosets[0]);
    const GrGeoset *g = GrGeosetFromHandle(geosets[0]);
    ASSERT_TRUE(g);
    // Two quads of four vertices, each cut into two triangles, give 8 vertices and 2 * 2 * 3 = 12
    // indices.
    EXPECT_EQ(g->vertexCount, 8u) << "two crossed quads";
    EXPECT_EQ(g->indices.count, 12u);
    EXPECT_EQ(g->store->format, GrFvf(0x105)) << "position, normal, one coordinate set";
    float p[3];
    // Reads vertex 2 by the geoset's stride; the position is the first 12 bytes of a vertex. Up is
    // negative z, hence the -40 below.
    memcpy(p, g->store->bytes.data + 2 * g->stride, 12);
    EXPECT_EQ(p[0], 24.0f);
    EXPECT_EQ(p[2], -40.0f) << "the quad's top is 40 units above the ground";
}

TEST_F(MdlClusterTest, TheClusterTestAcceptsAndRefusesByItsRules) {
    // The flags column is what the load must leave behind: 2 for the coordinate set, 3 when bit 0
    // is added for the translucent model, and the 0xEEEE marker where the model is refused and
    // nothing is written. A log text does not imply refusal, as the culling case shows.
    struct Case {
        const char *model;
        bool accepted;
        const char *log;
        uint32_t flags;
    } cases[] = {
        // Bit 1: the coordinate set (graphics format bit 0x100) of every tuft.
        {"a/tuft.mdl", true, "", 2u},
        {"translucent.mdl", true, "", 3u},
        {"shader.mdl", true, "", 2u},
        {"culling.mdl", true, "ClusterModel '%s' doesn't use GR_MATERIAL_DISABLE_CULLING\n", 2u},
        {"two_geosets.mdl", false, "Model: GetClusterInfo failed on '%s' (undefined)\n", 0xEEEEu},
        {"two_materials.mdl", false, "Model: GetClusterInfo failed on '%s' (undefined)\n", 0xEEEEu},
        {"blit.mdl", false, "Model: GetClusterInfo failed on '%s' (undefined)\n", 0xEEEEu},
        {"op.mdl", false, "Model: GetClusterInfo failed on '%s' (undefined)\n", 0xEEEEu},
        {"stage_flags.mdl", false, "Model: GetClusterInfo failed on '%s' (undefined)\n", 0xEEEEu},
        // Copies are placed rigidly: a skinned geoset would reach the
        // merge's one-group precondition.
        {"two_groups.mdl", false, "Model: GetClusterInfo failed on '%s' (undefined)\n", 0xEEEEu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        LogCapture log;
        Load({c.model});
        EXPECT_EQ(geosets[0] != nullptr, c.accepted);
        EXPECT_EQ(count, c.accepted ? 1u : 0u);
        EXPECT_EQ(flags[0], c.flags);
        // The "%s" in the table stands for the full path, which is known only once the temporary
        // folder exists. Cases with an empty log have no "%s" and stay empty.
        std::string expected = c.log;
        if (const size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, AsciiOf(Cluster(c.model).c_str()));
        std::string lines = log.Take();
        // Only the cluster messages; texture loading may log of its own.
        std::string kept;
        for (size_t from = 0; from < lines.size();) {
            const size_t end = lines.find('\n', from);
            const std::string line = lines.substr(from, end - from + 1);
            // The match is case-sensitive, so the "clusters" folder in a path does not by itself
            // make a line count as a cluster message.
            if (line.find("Cluster") != std::string::npos)
                kept += line;
            from = end + 1;
        }
        EXPECT_EQ(kept, expected);
    }
}

TEST_F(MdlClusterTest, TheServersCompactTuftExpandsIntoACluster) {
    constexpr uint32_t kModelId = 900040, kTextureId = 900041;  // clusters.py's archive ids
    TempDir archiveDir;
    uint32_t error = 0;
    HArchive archive =
        ArchiveOpen(ProgramPath(archiveDir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
    ASSERT_TRUE(archive);
    // The writes below name no archive, and the model is loaded by an id alone, so the default
    // archive has to be in place before either.
    FileSetDefaultArchive(archive);
    // The model and its texture are both stored as stream 0 under their own ids; the load below is
    // given only the model's id.
    for (const auto &[id, file] : {std::pair<uint32_t, std::string>{kModelId, "compact_tuft"},
                                   std::pair<uint32_t, std::string>{kTextureId, "a/tuft.tga"}}) {
        const std::vector<uint8_t> bytes = ReadFileBytes(dir.Path() + "/clusters/" + file);
        ASSERT_FALSE(bytes.empty());
        HFile out = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_TRUE(out);
        EXPECT_TRUE(FileWrite(out, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(out));
    }
    char16_t name[3] = {};
    FileIdToName(kModelId, name);
    HGrGeoset geoset = nullptr;
    HGrTexture texture[1] = {nullptr};
    // These locals hide the fixture's members of the same names, so Release does not see the
    // handles loaded here and the test closes them itself. The 7s show that index and flags are
    // written.
    uint32_t count = 0, index = 7, flags = 7;
    {
        LogCapture log;
        const FileName names[1] = {name};
        ModelLoadClusters(1, names, ModelClusterOut{&geoset, &count, &index, texture, &flags});
        EXPECT_EQ(log.Take().find("GetClusterInfo"), std::string::npos);
    }
    ASSERT_TRUE(geoset) << "the expanded tuft passes the cluster test";
    EXPECT_EQ(GrGeosetFromHandle(geoset)->vertexCount, 8u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(texture[0]);
    HandleClose(HandleOf(geoset));
    if (texture[0])
        HandleClose(HandleOf(texture[0]));
    MdlCacheResetForTest();
    // The default is withdrawn before the archive is closed, so it does not go on naming a closed
    // handle.
    FileSetDefaultArchive(nullptr);
    HandleClose(HandleOf(archive));
}

}  // namespace
