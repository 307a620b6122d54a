// The model preload cache over a temporary archive of generated models: what
// answers at once and creates nothing, how an entry waits for its data and
// finishes, and which entries the pump drops, checked against a hand-worked
// order of requests.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kFirstId = 900100;

// Files opened while holding is on stay unreadable until released, as a
// stream still on its way from the file server; the others count as arrived
// (their reads then wait for the archive's background read).
std::set<HFile> g_held;
bool g_holdNew = false;

uint32_t HeldIsReadable(HFile file) {
    if (g_holdNew)
        g_held.insert(file);
    return g_held.count(file) ? 0 : 1;
}

std::vector<uint8_t> Cube() {
    std::ifstream in(std::string(VdWorldgenDir()) + "/models/cube.mdl", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MdlPreloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        MdlCacheResetForTest();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        cube = Cube();
        ASSERT_FALSE(cube.empty());
        g_held.clear();
        g_holdNew = false;
        MdlPreloadSetReadableForTest(HeldIsReadable);
    }
    void TearDown() override {
        ModelFlushCaches();
        EXPECT_EQ(MdlPreloadCountForTest(), 0u);
        MdlPreloadSetReadableForTest(nullptr);
        MdlCacheResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        GrRecordedDeviceClose(device);
    }
    void Put(uint32_t id, uint8_t stream) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, cube.data(), static_cast<uint32_t>(cube.size())));
        HandleClose(HandleOf(file));
    }
    static uint32_t Preload(uint32_t id) {
        char16_t name[3];
        FileIdToName(id, name);
        return ModelPreload(name);
    }

    TempDir dir;
    HArchive archive = nullptr;
    GrRecorder backEnd;
    HGrDevice device = nullptr;
    std::vector<uint8_t> cube;
};

TEST_F(MdlPreloadTest, WhatAnswersAtOnceAndWhatWaitsForItsData) {
    Put(kFirstId, 2);
    Put(kFirstId + 1, 2);
    Put(kFirstId + 2, 0);  // compact only
    Put(kFirstId + 3, 2);
    char16_t loaded[3];
    FileIdToName(kFirstId + 3, loaded);
    MdlMeshRecord *mesh = nullptr;
    MdlLoad(loaded, &mesh, nullptr, nullptr);
    ASSERT_EQ(MdlIsLoaded(kMdlKindMesh, loaded), 1u);

    const std::u16string path = ProgramPath(dir.Path() + "/x.mdl");
    struct Case {
        const char *what;
        uint32_t id;  // 0: the path above
        bool hold;
        uint32_t answer;
        uint32_t state;  // 0 none, 1 pending, 2 finished
    } const cases[] = {
        {"a path name", 0, false, 1, 0},
        {"a readable bloated stream", kFirstId, false, 1, 2},
        {"a stream still on its way", kFirstId + 1, true, 0, 1},
        {"no bloated stream", kFirstId + 2, false, 1, 0},
        {"no such file", kFirstId + 9, false, 1, 0},
        {"a mesh already loaded", kFirstId + 3, false, 1, 0},
    };
    uint32_t entries = 0;
    for (const Case &c : cases) {
        g_holdNew = c.hold;
        EXPECT_EQ(c.id ? Preload(c.id) : ModelPreload(path.c_str()), c.answer) << c.what;
        g_holdNew = false;
        if (c.id) {
            EXPECT_EQ(MdlPreloadStateForTest(c.id), c.state) << c.what;
        }
        entries += c.state != 0;
        EXPECT_EQ(MdlPreloadCountForTest(), entries) << c.what;
    }

    // The waiting entry answers 0 when asked again, and finishes by the frame
    // step once its data can be read, loading the model's records.
    char16_t waiting[3];
    FileIdToName(kFirstId + 1, waiting);
    EXPECT_EQ(Preload(kFirstId + 1), 0u);
    ModelPreloadPump();
    EXPECT_EQ(MdlPreloadStateForTest(kFirstId + 1), 1u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, waiting), 0u);
    g_held.clear();
    ModelAdvanceTime(0.5f);
    EXPECT_EQ(MdlPreloadStateForTest(kFirstId + 1), 2u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, waiting), 1u);
    EXPECT_EQ(Preload(kFirstId + 1), 1u);
    EXPECT_EQ(MdlPreloadCountForTest(), 2u);
}

TEST_F(MdlPreloadTest, ThePumpDropsTheLeastRecentlyRequestedFinishedEntriesAndNeverAPendingOne) {
    // Hand-worked: P (pending, oldest), then A0..A32 finished: 34 entries.
    // A0 is asked again, so the recency order from the back is P, A1, A2, ...
    // The pump skips P and drops A1 and A2, leaving 32.
    const uint32_t pending = kFirstId;
    const uint32_t a0 = kFirstId + 1;
    for (uint32_t id = pending; id <= a0 + 32; ++id)
        Put(id, 2);
    g_holdNew = true;
    EXPECT_EQ(Preload(pending), 0u);
    g_holdNew = false;
    for (uint32_t id = a0; id <= a0 + 32; ++id)
        EXPECT_EQ(Preload(id), 1u);
    EXPECT_EQ(MdlPreloadCountForTest(), 34u);
    EXPECT_EQ(Preload(a0), 1u);

    ModelPreloadPump();
    EXPECT_EQ(MdlPreloadCountForTest(), 32u);
    EXPECT_EQ(MdlPreloadStateForTest(pending), 1u);
    EXPECT_EQ(MdlPreloadStateForTest(a0), 2u);
    EXPECT_EQ(MdlPreloadStateForTest(a0 + 1), 0u);
    EXPECT_EQ(MdlPreloadStateForTest(a0 + 2), 0u);
    for (uint32_t id = a0 + 3; id <= a0 + 32; ++id)
        EXPECT_EQ(MdlPreloadStateForTest(id), 2u) << id;

    // A second pump with nothing new keeps all 32.
    ModelPreloadPump();
    EXPECT_EQ(MdlPreloadCountForTest(), 32u);

    // P finishing changes no count; once a new request passes 32, P is the
    // least recently requested finished entry and the pump drops it.
    g_held.clear();
    ModelPreloadPump();
    EXPECT_EQ(MdlPreloadStateForTest(pending), 2u);
    Put(a0 + 33, 2);
    EXPECT_EQ(Preload(a0 + 33), 1u);
    ModelPreloadPump();
    EXPECT_EQ(MdlPreloadCountForTest(), 32u);
    EXPECT_EQ(MdlPreloadStateForTest(pending), 0u);
    EXPECT_EQ(MdlPreloadStateForTest(a0 + 3), 2u);
    // A dropped model stays loaded: asking again creates nothing.
    EXPECT_EQ(Preload(a0 + 1), 1u);
    EXPECT_EQ(MdlPreloadStateForTest(a0 + 1), 0u);
}

TEST_F(MdlPreloadTest, WhilePendingEntriesWaitTheCountStaysAbove32) {
    for (uint32_t id = kFirstId; id < kFirstId + 40; ++id)
        Put(id, 2);
    g_holdNew = true;
    for (uint32_t id = kFirstId; id < kFirstId + 40; ++id)
        EXPECT_EQ(Preload(id), 0u);
    g_holdNew = false;
    ModelPreloadPump();
    EXPECT_EQ(MdlPreloadCountForTest(), 40u);
    g_held.clear();
    ModelPreloadPump();
    EXPECT_EQ(MdlPreloadCountForTest(), 32u);
    // The oldest eight went.
    EXPECT_EQ(MdlPreloadStateForTest(kFirstId + 7), 0u);
    EXPECT_EQ(MdlPreloadStateForTest(kFirstId + 8), 2u);
}

TEST(MdlModelClock, FrameTimesAdvanceTheClockTruncated) {
    ModelResetForTest();
    ModelAdvanceTime(0.5f);
    EXPECT_EQ(ModelGetTime(), 50000u);
    ModelAdvanceTime(1.0f / 60.0f);
    EXPECT_EQ(ModelGetTime(), 51666u);
    ModelAdvanceTime(0.00001f);  // stored slightly below one unit
    EXPECT_EQ(ModelGetTime(), 51666u);
    ModelResetForTest();
}

TEST_F(MdlPreloadTest, AFinishedEntryHoldsItsRecordsAndDroppingItLetsThemGo) {
    Put(kFirstId, 2);
    ASSERT_EQ(Preload(kFirstId), 1u);
    char16_t name[3];
    FileIdToName(kFirstId, name);
    MdlMeshRecord *mesh = MdlFindMesh(name);
    MdlSkelRecord *skeleton = MdlFindSkeleton(name);
    ASSERT_TRUE(mesh && skeleton);
    EXPECT_EQ(mesh->refCount, 1u);
    EXPECT_EQ(skeleton->refCount, 1u);
    // An instance shares them; its end leaves them to the preload entry.
    ModelSetKeepCaches(1);
    HModel model = ModelCreate(name, Vec3{}, 0, nullptr);
    EXPECT_EQ(mesh->refCount, 2u);
    EXPECT_EQ(GrModelGetUserValue(GrModelFromHandle(MdlInstanceOf(model)->model)), 0xF0000000u | kFirstId)
        << "an archive model's id tags its graphics model";
    HandleClose(HandleOf(model));
    EXPECT_EQ(MdlIdleCountForTest(), 0u);
    // Dropping the entry sends them to the idle list; the flush frees them.
    ModelPreloadFlush();
    EXPECT_EQ(MdlIdleCountForTest(), 2u);
    ModelFlushCaches();
    EXPECT_EQ(MdlIsLoaded(kMdlKindMesh, name), 0u);
    EXPECT_EQ(MdlIsLoaded(kMdlKindSkeleton, name), 0u);
    ModelSetKeepCaches(0);
}

}  // namespace
