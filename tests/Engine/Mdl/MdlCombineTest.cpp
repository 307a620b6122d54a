// Mesh combining over the composite parts of tests/worldgen/composite_parts.py:
// the combined mesh and the rewritten skeleton are written out and checked
// by mdl_combine_model.py (numpy skinning at random poses against the parts
// under the original skeleton, seam merging, bones, link locations and
// visibility lists); parts for another skeleton or with content the merge
// cannot take are left out; empty texture slots leave out their parts and
// the skeleton's link locations; the skeleton's source stays untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "MdlModelFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

const char *const kParts[] = {"torso", "head", "hands", "legs", "alien", "lamp", "warped", "sparks", "gloves"};

class MdlCombine : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/worldgen/composite_parts.py") + " " + folder.Path());
        ASSERT_EQ(run.status, 0) << run.output;
    }
    std::u16string PartPath(const std::string &name) const {
        return ProgramPath(folder.Path() + "/composite/" + name + ".mdl");
    }
    // Combines the named parts into a new instance of the base skeleton.
    HModel Combined(const std::vector<std::string> &parts, std::vector<uint32_t> *results, uint32_t flags = 0) {
        HModel model = ModelCreateFromSkeleton(PartPath("base").c_str(), Vec3{}, flags, nullptr);
        std::vector<std::u16string> paths;
        for (const std::string &p : parts)
            paths.push_back(PartPath(p));
        std::vector<FileName> names;
        for (const std::u16string &p : paths)
            names.push_back(p.c_str());
        results->assign(parts.size(), 0xDEADu);
        ModelSetCombinedMesh(model, uint32_t(names.size()), names.data(), results->data());
        return model;
    }

    TempDir folder;
};

std::string Json(const std::vector<uint32_t> &v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i)
        s += (i ? "," : "") + std::to_string(v[i]);
    return s + "]";
}

std::string Float(float f) {
    std::ostringstream o;
    o.precision(9);
    o << f;
    return o.str();
}

// What the check reads: results, names, materials, bones, links,
// visibility lists, geosets, clouds and emitters.
std::string Dump(const MdlInstance *I, const std::vector<uint32_t> &results) {
    const MdlMeshRecord *M = I->mesh;
    const MdlSkelRecord *S = I->skeleton;
    std::ostringstream o;
    o << "{\"results\":" << Json(results) << ",\"names\":[";
    for (size_t i = 0; i < M->textureNames.names.size(); ++i) {
        std::string name = AsciiOf(M->textureNames.names[i]);
        std::replace(name.begin(), name.end(), '\\', '/');
        o << (i ? "," : "") << "\"" << name << "\"";
    }
    std::vector<uint32_t> materials;
    for (const MdlMaterial &m : M->materials)
        materials.push_back(M->stages[m.firstStage].nameIndex & 0x7F);
    o << "],\"materials\":" << Json(materials) << ",\"bones\":[";
    for (size_t j = 0; j < S->boneTracks.size(); ++j) {
        const uint8_t *b = S->boneTable + 16 * j;
        o << (j ? "," : "") << "[" << Float(LeF32(b)) << "," << Float(LeF32(b + 4)) << "," << Float(LeF32(b + 8))
          << "," << LeU32(b + 12) << "]";
    }
    o << "],\"final_depth\":" << uint32_t(S->header[48]) << ",\"links\":[";
    for (uint32_t l = 0; l < S->linkCount; ++l)
        o << (l ? "," : "") << "[" << LeU32(S->links + 24 * l) << "," << LeU32(S->links + 24 * l + 16) << "]";
    o << "],\"toggles\":[";
    for (size_t t = 0; t < M->toggleLists.size(); ++t)
        o << (t ? "," : "") << Json(M->toggleLists[t]);
    o << "],\"geosets\":[";
    for (size_t g = 0; g < M->geosets.size(); ++g) {
        const MdlGeosetView &v = M->geosets[g];
        o << (g ? "," : "") << "{\"material\":" << v.material << ",\"vertices\":[";
        for (uint32_t i = 0; i < v.vertexCount; ++i) {
            const uint8_t *x = v.vertices + uint64_t(i) * v.vertexSize;
            o << (i ? "," : "") << "[";
            for (uint32_t w = 0; w < v.vertexSize / 4; ++w)
                o << (w ? "," : "") << (w == 3 ? std::to_string(LeU32(x + 12)) : Float(LeF32(x + 4 * w)));
            o << "]";
        }
        std::vector<uint32_t> groups(v.groupCount), bones(v.boneEntryCount);
        for (uint32_t i = 0; i < v.groupCount; ++i)
            groups[i] = LeU32(v.groupBones + 4 * i);
        for (uint32_t i = 0; i < v.boneEntryCount; ++i)
            bones[i] = LeU32(v.boneIndices + 4 * i);
        o << "],\"groups\":" << Json(groups) << ",\"bones\":" << Json(bones) << ",\"indices\":[";
        for (uint32_t l = 0; l < 3; ++l) {
            std::vector<uint32_t> idx(v.indexCount[l]);
            for (uint32_t i = 0; i < v.indexCount[l]; ++i)
                idx[i] = LeU16(v.indices[l] + 2 * i);
            o << (l ? "," : "") << Json(idx);
        }
        o << "]}";
    }
    o << "],\"clouds\":[";
    for (uint32_t c = 0; c < M->cloudCount; ++c)
        o << (c ? "," : "") << "[" << LeU32(M->clouds + 88 * c + 4) << "," << LeU32(M->clouds + 88 * c + 8) << "]";
    std::vector<uint32_t> emitters;
    for (size_t e = 0; e < M->emitterCloud.size(); ++e)
        emitters.push_back(M->emitters[80 * e + 16]);
    o << "],\"emitters\":" << Json(emitters) << "}";
    return o.str();
}

TEST_F(MdlCombine, TheCombinedMeshPosesAsItsPartsDoUnderTheOriginalSkeleton) {
    std::vector<uint32_t> results;
    LogCapture log;
    HModel model = Combined(std::vector<std::string>(std::begin(kParts), std::end(kParts)), &results);
    const std::string logged = log.Take();
    // Content the merge cannot take leaves the part out, logged; a part made
    // for another skeleton goes quietly.
    EXPECT_EQ(logged.find("torso.mdl' left out"), std::string::npos) << logged;
    EXPECT_NE(logged.find("lamp.mdl' left out (lights)"), std::string::npos) << logged;
    EXPECT_NE(logged.find("warped.mdl' left out (geoset indices)"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("alien"), std::string::npos) << logged;

    MdlInstance *I = MdlInstanceOf(model);
    const std::string dumpPath = folder.Path() + "/combined.json";
    std::ofstream(dumpPath) << Dump(I, results);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Mdl/mdl_combine_model.py") + " check " + dumpPath);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("ok 4 geosets", 0), 0u) << run.output;

    // The merged mesh builds: one graphics geoset per level of every geoset,
    // the cloud part after them.
    EXPECT_EQ(ModelIsLoaded(model), 1u);
    ASSERT_EQ(I->mesh->built.size(), 3 * I->mesh->geosets.size());
    for (HGrGeoset g : I->mesh->built)
        EXPECT_TRUE(g);
    EXPECT_EQ(I->partMaterial.size(), I->mesh->geosets.size() + 1);
    EXPECT_EQ(I->links.size(), I->skeleton->linkCount);
    HandleClose(HandleOf(model));
}

// Each faulty part of the generator beside a good one: left out with its
// reason logged, the good part combined as alone.
TEST_F(MdlCombine, PartsWithContentTheMergeCannotTakeAreLeftOutWithTheirReason) {
    std::ifstream faults(folder.Path() + "/composite/faults.txt");
    std::string line;
    uint32_t cases = 0;
    while (std::getline(faults, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string name = line.substr(0, tab), reason = line.substr(tab + 1);
        std::vector<uint32_t> results;
        LogCapture log;
        HModel model = Combined({"torso", name}, &results);
        const std::string logged = log.Take();
        EXPECT_NE(results[0], 0u) << name;
        EXPECT_EQ(results[1], 0u) << name;
        EXPECT_NE(logged.find(name + ".mdl' left out (" + reason + ")"), std::string::npos) << name << ": " << logged;
        MdlInstance *I = MdlInstanceOf(model);
        EXPECT_EQ(ModelIsLoaded(model), 1u) << name;
        EXPECT_EQ(I->mesh->geosets.size(), 1u) << name;
        EXPECT_EQ(I->mesh->geosets.empty() ? 0u : I->mesh->geosets[0].vertexCount, 14u) << name;
        HandleClose(HandleOf(model));
        ++cases;
    }
    EXPECT_EQ(cases, 7u);
}

TEST_F(MdlCombine, EmptyTextureSlotsLeaveOutTheirPartsAndTheSkeletonsLinkLocations) {
    std::vector<uint32_t> results;
    LogCapture log;
    HModel model = Combined({"torso", "gloves", "sparks"}, &results, kMdlInstNoSlotTextures);
    MdlInstance *I = MdlInstanceOf(model);
    EXPECT_NE(results[1], 0u) << "the part is taken, its slot geometry is not" << log.Take();
    ASSERT_EQ(I->mesh->geosets.size(), 1u) << "the torso alone";
    for (const char16_t *name : I->mesh->textureNames.names)
        EXPECT_EQ(AsciiOf(name).find("gloves"), std::string::npos) << "no name of the left-out material";
    ASSERT_EQ(I->skeleton->linkCount, 1u) << "only the emitter's location";
    EXPECT_EQ(LeU32(I->skeleton->links), 0u);
    for (const std::vector<uint32_t> &list : I->mesh->toggleLists) {
        for (size_t e = 0; e < list.size(); e += 2)
            EXPECT_NE(list[e], 3u) << "no link location entries";
    }
    HandleClose(HandleOf(model));
}

TEST_F(MdlCombine, ClothBonesBecomeSkinningSlotsAndItsMaterialTheOutputNumber) {
    std::vector<uint32_t> results;
    HModel model = Combined({"torso", "cape"}, &results);
    MdlInstance *I = MdlInstanceOf(model);
    ASSERT_NE(results[1], 0u);
    ASSERT_EQ(I->mesh->clothRecords.size(), 1u);
    const uint8_t *cloth = I->mesh->clothRecords[0];
    // Bone 10 serves the cloth alone: kept with a slot of its own, the last
    // after the torso's bones 1, 2 and 3.
    EXPECT_EQ(I->mesh->boneCount, 4u);
    const size_t last = I->skeleton->boneTracks.size() - 1;
    EXPECT_EQ(LeF32(I->skeleton->boneTable + 16 * last), 10.0f) << "the pivot of bone 10";
    EXPECT_EQ(LeU32(I->skeleton->boneTable + 16 * last + 12) & 0x10000000, 0u);
    EXPECT_EQ(LeU32(cloth + 46 + 4), 3u) << "the cloth's bone as its skinning slot";
    EXPECT_EQ(LeU32(cloth + 13), 1u) << "the cape's material follows the torso's";
    ASSERT_EQ(I->mesh->materials.size(), 2u);
    EXPECT_EQ(I->cloth.size(), 1u) << "the cloth part is built";
    HandleClose(HandleOf(model));
}

TEST_F(MdlCombine, RecombiningStartsFromTheFullSkeletonAndLeavesTheFilesRecordAlone) {
    std::vector<uint32_t> results;
    // An instance of the file itself combines over a clone of its own.
    HModel model = ModelCreate(PartPath("base").c_str(), Vec3{}, 0, nullptr);
    MdlSkelRecord *file = MdlInstanceOf(model)->skeleton;
    MdlRecordUse(file);  // held here while the instance lets it go
    const std::u16string torso = PartPath("torso"), legs = PartPath("legs");
    const FileName both[] = {torso.c_str(), legs.c_str()};
    ModelSetCombinedMesh(model, 2, both, nullptr);
    MdlInstance *I = MdlInstanceOf(model);
    EXPECT_NE(I->skeleton, file);
    EXPECT_EQ(file->boneTracks.size(), 11u) << "the file's record keeps its bones";
    // Torso and legs: bones 0..4, 7 and 8 for the geometry and as parents,
    // 9 for its link location; 5, 6 and 10 go.
    EXPECT_EQ(I->skeleton->boneTracks.size(), 8u);
    EXPECT_EQ(I->mesh->boneCount, 5u) << "skinning slots of bones 1, 2, 3, 7 and 8";

    const FileName one[] = {legs.c_str()};
    ModelSetCombinedMesh(model, 1, one, nullptr);
    // Legs alone: 7 and 8, their root, and the link locations' bones 2, 4,
    // 9 with their parents 1 and 3 and 8.
    EXPECT_EQ(I->skeleton->boneTracks.size(), 8u);
    EXPECT_EQ(I->mesh->boneCount, 2u);
    uint32_t noSlot = 0;
    for (size_t j = 0; j < I->skeleton->boneTracks.size(); ++j)
        noSlot += (LeU32(I->skeleton->boneTable + 16 * j + 12) & 0x10000000) ? 1 : 0;
    EXPECT_EQ(noSlot, 6u);
    HandleClose(HandleOf(model));
    MdlRecordRelease(file);
}

}  // namespace
