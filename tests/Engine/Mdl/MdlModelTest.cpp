// Model instances over the generated models of tests/worldgen/model.py: what
// the build hands the graphics core (parts in file order, their materials,
// colours and user value, shared level-of-detail geosets), the placeholder
// of an instance with nothing to draw, the queries, the shared records' idle
// second on the platform clock seam, skeleton clones and the combined-mesh
// rebuild with its link location hand-over.
#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/PlatFake.h"

namespace {

// Opens generated models and compares the graphics model, the shared mesh and skeleton records and
// the query results with what the files hold. Instances of one file share its records, and a
// released record waits on an idle list. Two clocks govern that wait: the platform clock ages a
// record, while the model clock advanced by ModelAdvanceTime decides when a sweep looks at the
// list. The later tests replace an instance's mesh by combining, and check that link children,
// reference counts and other users of the old mesh come through.
class MdlModelTest : public MdlModelFixture {};

CGrModel *Graphics(HModel model) {
    return GrModelFromHandle(MdlInstanceOf(model)->model);
}

// The x and y range of a part's vertices.
void PartBox(HModel model, uint32_t part, float *minX, float *maxX, float *minY, float *maxY) {
    const GrGeoset *g = static_cast<const GrGeoset *>(GrModelGetPartGeometry(Graphics(model), part));
    ASSERT_TRUE(g);
    *minX = *minY = INFINITY;
    *maxX = *maxY = -INFINITY;
    // The whole vertex store is walked, not just the vertices the part's indices name. The box
    // starts inverted at the infinities, so the first vertex sets all four bounds.
    for (uint32_t v = 0; v < g->store->vertexCount; ++v) {
        float p[2];
        // The position leads each vertex, so x and y are the first two floats at every stride.
        // Copying the bytes avoids reading floats through a byte pointer.
        memcpy(p, g->store->bytes.data + size_t(v) * g->stride, sizeof p);
        *minX = std::min(*minX, p[0]);
        *maxX = std::max(*maxX, p[0]);
        *minY = std::min(*minY, p[1]);
        *maxY = std::max(*maxY, p[1]);
    }
}

TEST_F(MdlModelTest, TheBuildMakesOnePartPerGeosetInFileOrderWithItsMaterialAndPartColour) {
    HModel model = Create("parts");
    ASSERT_EQ(ModelIsLoaded(model), 1u);
    MdlInstance *I = MdlInstanceOf(model);
    CGrModel *g = Graphics(model);
    ASSERT_EQ(g->partCount, 3u);
    // The parts name materials 2, 0 and 1 of the file.
    const uint32_t fileMaterials[3] = {2, 0, 1};
    // Constant 3 (0.4, 0.4, 0.5) as bytes blue 127, green 102, red 102, alpha 255.
    const uint32_t colour = 0xFF66667Fu;
    // In the colour above, 0.4 x 255 is 102 (0x66), while 0.5 x 255 = 127.5 drops to 127 (0x7F)
    // and is not rounded up.
    for (uint32_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(g->parts[p].material, GrMaterialResolve(I->opaque->materials[fileMaterials[p]]));
        // The built geosets lie three to a part, one for each level of detail, so level l of part
        // p is entry 3 * p + l. A new instance starts at the finest level: entries 0, 3 and 6.
        EXPECT_EQ(g->parts[p].geoset, GrGeosetFromHandle(I->mesh->built[3 * p]));
        EXPECT_EQ(g->parts[p].geoset->indices.count, I->mesh->geosets[p].indexCount[0]);
        EXPECT_EQ(g->parts[p].color, colour);
    }
    // If file materials 2 and 0 resolved to the same object, the comparison in the loop could not
    // notice parts with swapped materials.
    EXPECT_NE(g->parts[0].material, g->parts[1].material);
    // A model read from a path has no archive id: the user value is the mesh tag alone.
    EXPECT_EQ(GrModelGetUserValue(g), 0xF0000000u);
    EXPECT_EQ(I->state & kMdlStateLodMask, 1u);
    HandleClose(HandleOf(model));
}

TEST_F(MdlModelTest, LevelsOfDetailWithTheIndexCountOfTheLevelBeforeShareItsGeoset) {
    HModel model = Create("parts");
    const MdlMeshRecord *m = MdlInstanceOf(model)->mesh;
    ASSERT_EQ(m->built.size(), 9u);
    // Index counts (6, 6, 3), (6, 3, 3), (3, 3, 3).
    const bool shared[3][2] = {{true, false}, {false, true}, {true, true}};
    // Level 0 has no level before it, so the comparison starts at 1. Part 1 with counts 6, 3, 3
    // has a new geoset in entry 4, and entry 5 repeats entry 4.
    for (uint32_t p = 0; p < 3; ++p) {
        for (uint32_t l = 1; l < 3; ++l) {
            SCOPED_TRACE(testing::Message() << "part " << p << " level " << l);
            const GrGeoset *before = GrGeosetFromHandle(m->built[3 * p + l - 1]);
            const GrGeoset *here = GrGeosetFromHandle(m->built[3 * p + l]);
            EXPECT_EQ(here == before, shared[p][l - 1]);
            EXPECT_EQ(here->store, before->store) << "every level draws the same vertices";
            EXPECT_EQ(here->indices.count, m->geosets[p].indexCount[l]);
        }
    }
    // A second instance builds nothing new.
    const std::vector<HGrGeoset> first = m->built;
    // The handles were copied beforehand, so equal vectors mean that the second instance found the
    // geosets already built and replaced none.
    HModel again = Create("parts");
    EXPECT_EQ(MdlInstanceOf(again)->mesh->built, first);
    HandleClose(HandleOf(again));
    HandleClose(HandleOf(model));
}

TEST_F(MdlModelTest, AnInstanceWithNothingToDrawIsAnUnbuiltPlaceholderQuad) {
    struct Case {
        const char *model;
        float radius, top;  // extent triple 0 its queries answer
    } cases[] = {
        {"still", 36.0f, 72.0f},              // geometry, but no skeleton: no sequences
        {"no_such_model", 36.0f, 72.0f},      // no file: the empty records' default extents
        {"fault_geoset_material", 10.0f, 30.0f},  // a part naming a material the file lacks (loader)
        {"fault_geoset_empty_group", 10.0f, 30.0f},  // a blend group without bones (first build)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        // The capture has to be in place before the model is created, because loading and the
        // first build write the lines looked for below.
        LogCapture log;
        HModel model = Create(c.model);
        EXPECT_EQ(ModelIsLoaded(model), 0u);
        ASSERT_TRUE(Graphics(model));
        ASSERT_EQ(Graphics(model)->partCount, 1u);
        float minX, maxX, minY, maxY;
        PartBox(model, 0, &minX, &maxX, &minY, &maxY);
        // The quad measures 72 by 72 whatever extents the queries answer: the fault models report
        // radius 10 and top 30 and still get the same quad.
        EXPECT_EQ(maxX - minX, 72.0f);
        EXPECT_EQ(maxY - minY, 72.0f);
        float radius, top, bottom;
        ModelGetExtents(model, 0, &radius, &top, &bottom);
        EXPECT_EQ(radius, c.radius);
        EXPECT_EQ(top, c.top);
        HandleClose(HandleOf(model));
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (std::string(c.model).rfind("fault_", 0) == 0) {
            EXPECT_NE(log.Take().find("' (14)\n"), std::string::npos) << "the geoset section's result";
        }
    }
}

TEST_F(MdlModelTest, TheBuildMarksWhatNeedsTheUpdate) {
    // Bits in set must all be on and bits in clear all off. A flag named in neither is not checked
    // for that model.
    struct Case {
        const char *model;
        uint32_t set, clear;
    } cases[] = {
        // Motion, part colour tracks and shader materials.
        {"cube", kMdlInstBuilt | kMdlInstAnimated | kMdlInstColourTracks | kMdlInstShaderMaterials, 0},
        // One still bone, no effects: drawn without the full update.
        {"parts", kMdlInstBuilt | kMdlInstDirty | kMdlInstOriented, kMdlInstAnimated | kMdlInstColourTracks},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        HModel model = Create(c.model, 0x20);
        const MdlInstance *I = MdlInstanceOf(model);
        EXPECT_EQ(I->flags & c.set, c.set);
        EXPECT_EQ(I->flags & c.clear, 0u);
        EXPECT_EQ(I->state & kMdlStateTexturesReady, kMdlStateTexturesReady) << "creation flag 0x20";
        HandleClose(HandleOf(model));
    }
    HModel cube = Create("cube");
    ASSERT_EQ(MdlInstanceOf(cube)->lights.size(), 1u) << "one light record";
    HandleClose(HandleOf(cube));
}

TEST_F(MdlModelTest, ThePlacedSoundStartsAtItsPlaceBesideTheModelUnlessSoundsAreOff) {
    for (uint32_t flags : {0u, 0x4u}) {
        SCOPED_TRACE(flags);
        // A new sound fixture for each turn, so that plays recorded in the turn before are not
        // counted again.
        SndFixture sound;
        sound.Start();
        // The model in a folder of its own, with its sound "hum" beside it.
        const std::string model = sound.dir.Path() + "/sounding.mdl";
        std::filesystem::copy_file(std::string(VdWorldgenDir()) + "/models/sounding.mdl", model);
        sound.File("hum", 100);
        HModel instance = ModelCreate(ProgramPath(model).c_str(), Vec3{100.0f, 200.0f, 300.0f}, flags, nullptr);
        const MdlInstance *I = MdlInstanceOf(instance);
        sound.Load();
        std::vector<SndDevCall> plays;
        for (const SndDevCall &call : sound.device.calls) {
            if (call.op == kSndOpPlay)
                plays.push_back(call);
        }
        if (flags) {
            EXPECT_TRUE(plays.empty());
            EXPECT_EQ(I->flags & kMdlInstSounds, 0u);
        } else {
            // Only the sound of no sequence: a looping, movable 3D sound of
            // group 1 at its own distance.
            ASSERT_EQ(plays.size(), 1u);
            EXPECT_EQ(plays[0].value & 0xFFFF, 0x1C11u);
            EXPECT_EQ(plays[0].numbers[2], 700.0f);
            // The instance stands at (100, 200, 300), so the sound's own place in the model is
            // (10, 20, -30) away from it.
            EXPECT_EQ(plays[0].position.x, 110.0f);
            EXPECT_EQ(plays[0].position.y, 220.0f);
            EXPECT_EQ(plays[0].position.z, 270.0f);
            ASSERT_EQ(I->placedSounds.size(), 1u);
            EXPECT_EQ(I->flags & kMdlInstSounds, kMdlInstSounds);
            EXPECT_EQ(SndGetStat(0), 1u);
        }
        // The instance closes while the sound fixture of this turn is still in scope, so the count
        // of playing sounds can be read once more: 1 before the close and 0 after it.
        HandleClose(HandleOf(instance));
        EXPECT_EQ(SndGetStat(0), 0u) << "the looping sound closed with the instance";
    }
}

TEST_F(MdlModelTest, QueriesAnswerFromTheSharedRecords) {
    HModel parts = Create("parts");
    HModel cube = Create("cube");
    char16_t name[6];
    // The size includes the terminator: 6 units hold five characters of the path and the final
    // zero.
    ModelGetName(parts, 6, name);
    EXPECT_EQ(std::u16string(name), Path("parts").substr(0, 5)) << "bounded and terminated";
    float radius, top, bottom;
    ModelGetExtents(parts, 2, &radius, &top, &bottom);
    EXPECT_EQ(radius, 7.0f);
    EXPECT_EQ(top, 20.0f);
    EXPECT_EQ(ModelGetDefaultScale(parts), 1.25f);
    EXPECT_EQ(ModelGetDefaultScale(cube), 1.0f) << "a file scale of 0";
    EXPECT_EQ(ModelGetFileFlags(cube), 0x1000u);
    EXPECT_EQ(ModelGetSkeletonFlags(cube), 0x3u);
    EXPECT_EQ(ModelHasUpdated(cube), 0u);
    // The view anchor: exactly one link location, of the anchor's id.
    Vec3 at{};
    float reach = 0;
    EXPECT_EQ(ModelGetViewAnchor(parts, 2, &at, &reach), 0u) << "two link locations";
    EXPECT_EQ(ModelGetViewAnchor(cube, 2, &at, &reach), 0u) << "one link location of another id";
    // Dropping the last link location by hand leaves exactly one, of the id an anchor needs. From
    // here only the kind argument decides the answer.
    MdlInstanceOf(parts)->links.pop_back();
    EXPECT_EQ(ModelGetViewAnchor(parts, 1, &at, &reach), 0u) << "only kind 2 answers";
    ASSERT_EQ(ModelGetViewAnchor(parts, 2, &at, &reach), 1u);
    EXPECT_EQ(reach, 7.0f);
    EXPECT_TRUE(std::isinf(at.x)) << "not yet placed by an update";
    EXPECT_ASSERTS(ModelIsLoaded(nullptr));
    EXPECT_ASSERTS(ModelGetName(cube, 6, nullptr));
    EXPECT_ASSERTS(ModelCreate(nullptr, Vec3{}, 0, nullptr));
    // The handle is valid but belongs to a device. The cast gets it past the compiler, so the kind
    // of object is checked when the call runs.
    EXPECT_ASSERTS(ModelIsLoaded(HandleAs<HModel>(HandleOf(device))));
    HandleClose(HandleOf(cube));
    HandleClose(HandleOf(parts));
}

TEST_F(MdlModelTest, ReleasedRecordsWaitASecondOnTheClockAndGoAtTheNextSweepAfter) {
    PlatFake fake;
    // With the clock frozen, time passes only through AdvanceMs, so a slow test run cannot age the
    // records.
    fake.FreezeClock();
    ModelSetKeepCaches(1);
    const std::u16string name = Path("parts");
    // This second counts towards the sweep: 1.0 + 8.5 stays short of ten seconds, and the last 0.5
    // reaches them exactly.
    ModelAdvanceTime(1.0f);
    HModel model = Create("parts");
    const uint32_t opens = MdlOpenCountForTest();
    HandleClose(HandleOf(model));
    EXPECT_EQ(MdlIdleCountForTest(), 2u) << "the mesh and the skeleton";

    fake.AdvanceMs(900);
    model = Create("parts");
    EXPECT_EQ(MdlOpenCountForTest(), opens) << "reused within the second: no file opened";
    EXPECT_EQ(MdlIdleCountForTest(), 0u);
    HandleClose(HandleOf(model));

    // The records are now well past their second, but age alone removes nothing. They remain
    // findable by name until a sweep runs.
    fake.AdvanceMs(2000);
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, name.c_str()), 1u) << "kept until the sweep";
    ModelAdvanceTime(8.5f);  // the sweep waits for ten seconds of model clock
    EXPECT_EQ(MdlIdleCountForTest(), 2u);
    ModelAdvanceTime(0.5f);  // exactly 1,000,000 units since the start
    EXPECT_EQ(MdlIdleCountForTest(), 0u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, name.c_str()), 0u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindSkeleton, name.c_str()), 0u);
    model = Create("parts");
    // Mesh and skeleton come from a single opening of the file, so the count rises by 1 although
    // two records are loaded.
    EXPECT_EQ(MdlOpenCountForTest(), opens + 1) << "loaded again";
    HandleClose(HandleOf(model));
}

TEST_F(MdlModelTest, TheSweepStopsAtTheFirstRecordNotYetDue) {
    PlatFake fake;
    fake.FreezeClock();
    ModelSetKeepCaches(1);
    HModel a = Create("parts");
    HModel b = Create("cube");
    HandleClose(HandleOf(a));
    fake.AdvanceMs(600);
    HandleClose(HandleOf(b));
    fake.AdvanceMs(600);  // the first pair is due, the second not yet
    ModelAdvanceTime(10.0f);
    // At the sweep the parts records have waited 1200 ms and the cube records 600 ms. The records
    // lie in order of release, so once one is not due those behind it are not either. The two left
    // are the cube's mesh and skeleton.
    EXPECT_EQ(MdlIdleCountForTest(), 2u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, Path("cube").c_str()), 1u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, Path("parts").c_str()), 0u);
}

TEST_F(MdlModelTest, TheLastInstanceFlushesTheIdleRecordsUnlessCachesAreKept) {
    for (uint32_t keep : {0u, 1u}) {
        SCOPED_TRACE(keep);
        ModelSetKeepCaches(keep);
        HModel a = Create("parts");
        HModel b = Create("cube");
        HandleClose(HandleOf(a));
        EXPECT_EQ(MdlIdleCountForTest(), 2u) << "another instance still lives";
        HandleClose(HandleOf(b));
        // Two models with a mesh and a skeleton each make four records when caches are kept.
        // Otherwise closing the last instance has already emptied the list.
        EXPECT_EQ(MdlIdleCountForTest(), keep ? 4u : 0u);
        ModelFlushCaches();
        EXPECT_EQ(MdlIdleCountForTest(), 0u);
    }
}

TEST_F(MdlModelTest, ASkeletonCloneUsesItsSourceAndAnEmptyMeshOfItsOwn) {
    const std::u16string name = Path("cube");
    HModel model = ModelCreateFromSkeleton(name.c_str(), Vec3{}, 0, nullptr);
    MdlInstance *I = MdlInstanceOf(model);
    MdlSkelRecord *source = MdlFindSkeleton(name.c_str());
    ASSERT_TRUE(source);
    EXPECT_NE(I->skeleton, source);
    EXPECT_EQ(I->skeleton->source, source);
    // A count of 1 also shows that MdlFindSkeleton returns the record without taking a use of it,
    // so the pointer here is only borrowed.
    EXPECT_EQ(source->refCount, 1u) << "the clone's use";
    EXPECT_EQ(I->skeleton->header, source->header) << "the clone reads its source's data";
    EXPECT_EQ(I->skeleton->sequences.size(), source->sequences.size());
    EXPECT_EQ(MdlFindMesh(name.c_str()), nullptr) << "no mesh of the file is loaded";
    EXPECT_TRUE(I->mesh->name.empty());
    EXPECT_EQ(I->flags & kMdlInstNoImpostor, kMdlInstNoImpostor);
    EXPECT_EQ(ModelIsLoaded(model), 0u) << "nothing to draw until meshes are combined into it";
    // Set before the close, because otherwise the last instance would flush the idle source and
    // the pointer read below would no longer be valid.
    ModelSetKeepCaches(1);
    HandleClose(HandleOf(model));
    EXPECT_EQ(source->refCount, 0u);
    EXPECT_EQ(MdlIdleCountForTest(), 1u) << "the source waits; the clone and its empty mesh are gone";
}

TEST_F(MdlModelTest, CombiningHandsOldLinkChildrenToTheFirstNewLocationOfTheirId) {
    HModel parent = ModelCreateFromSkeleton(Path("twin").c_str(), Vec3{}, 0, nullptr);
    MdlInstance *P = MdlInstanceOf(parent);
    ASSERT_EQ(P->links.size(), 2u);
    // Three children hung by hand in the two locations of id 5.
    std::vector<HModel> handles;
    std::vector<MdlInstance *> children;
    for (int i = 0; i < 3; ++i) {
        handles.push_back(Create("cube"));
        children.push_back(MdlInstanceOf(handles.back()));
        // The link list will hold a reference of its own, so each child now has two: one for its
        // handle and one for the parent.
        children.back()->AddRef();
        children.back()->flags |= kMdlInstLinked;
    }
    P->links[0].children = new std::vector<MdlInstance *>{children[0]};
    P->links[1].children = new std::vector<MdlInstance *>{children[1], children[2]};
    // The position and the visible switch get values a new location does not start with, so the
    // checks below can tell a rebuilt location from one carried over.
    P->links[1].position = Vec3{1.0f, 2.0f, 3.0f};
    P->links[0].visible = 0;

    const std::u16string cube = Path("cube");
    const FileName names[] = {cube.c_str()};
    ModelSetCombinedMesh(parent, 1, names, nullptr);
    ASSERT_EQ(P->links.size(), 2u);
    ASSERT_TRUE(P->links[0].children);
    EXPECT_EQ(*P->links[0].children, children) << "the first location's children, then the second's";
    EXPECT_EQ(P->links[0].visible, 1u);
    EXPECT_EQ(P->links[1].children, nullptr);
    EXPECT_TRUE(std::isinf(P->links[1].position.x)) << "the second new location starts afresh";
    EXPECT_EQ(ModelIsLoaded(parent), 0u) << "the cube is made for another skeleton: nothing combines";

    // Closing a linked child's handle leaves it to its parent.
    HandleClose(HandleOf(handles[0]));
    EXPECT_EQ(children[0]->RefCount(), 1u);
    HandleClose(HandleOf(parent));
    // The loop starts at 1 because child 0 lost its handle above and the parent held its last
    // reference; it went with the parent and must not be read. The others drop from two references
    // to one.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(children[i]->flags & kMdlInstLinked, 0u);
        EXPECT_EQ(children[i]->RefCount(), 1u) << "only the handle is left";
        HandleClose(HandleOf(handles[i]));
    }
}

TEST_F(MdlModelTest, CombiningIntoAnInstanceOfAFileLeavesTheFilesSharedMeshToTheOthers) {
    HModel a = Create("twin");  // header flag 1: meshes may be combined into it
    HModel b = Create("twin");
    MdlMeshRecord *shared = MdlInstanceOf(b)->mesh;
    ASSERT_EQ(shared->refCount, 2u);
    const std::u16string cube = Path("cube");
    const FileName names[] = {cube.c_str()};
    ModelSetCombinedMesh(a, 1, names, nullptr);
    EXPECT_NE(MdlInstanceOf(a)->mesh, shared);
    EXPECT_EQ(shared->refCount, 1u);
    ASSERT_EQ(shared->geosets.size(), 1u) << "the other instance's mesh keeps its geometry";
    // One geoset with three levels of detail gives three entries.
    EXPECT_EQ(shared->built.size(), 3u);
    // A distant view drives b to its coarsest level, so applying it has to take the third entry of
    // the shared mesh. That works only if combining into a left those geosets alone.
    ModelViewChanged(5000.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    MdlApplyLod(MdlInstanceOf(b));
    EXPECT_EQ(MdlInstanceOf(b)->state & kMdlStateLodMask, 4u);
    HandleClose(HandleOf(a));
    HandleClose(HandleOf(b));
}

TEST_F(MdlModelTest, CombiningRefusesASkeletonWhoseSequencesArePlainAnimation) {
    HModel model = Create("parts");  // sequences, header flag 1 clear
    const std::u16string cube = Path("cube");
    const FileName names[] = {cube.c_str()};
    // The refusal is an assertion and not a return value. The instance stays open and still has to
    // be closed for the teardown's count.
    EXPECT_ASSERTS(ModelSetCombinedMesh(model, 1, names, nullptr));
    HandleClose(HandleOf(model));
}

}  // namespace
