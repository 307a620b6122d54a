// The props' pathing build on small hand-made shapes: placement and
// whole-unit rounding, thinning, plane and link numbering, the radius, the
// progress, and the two ways a build stops (a model the archive lacks, a
// placement beyond the whole-unit range).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Map/MapTestUtil.h"
#include "Engine/Map/PropInt.h"
#include "TestSupport/TestSupport.h"

namespace {

struct ShapePoint {
    uint8_t plane, flags, link, target;
    float x, y, z;
};

struct Extent {
    uint32_t kind;
    float radius;
};

void Put(Bytes *b, const void *p, size_t n) {
    b->insert(b->end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
}

// A collision stream: container type 2 with the path shape and extents.
Bytes CollisionStream(const std::vector<ShapePoint> &points, const std::vector<Extent> &extents) {
    Bytes shape, ext;
    PutU32(&shape, 2);
    PutU32(&shape, uint32_t(points.size()));
    for (const ShapePoint &p : points) {
        const uint8_t head[4] = {p.plane, p.flags, p.link, p.target};
        Put(&shape, head, 4);
        Put(&shape, &p.x, 4);
        Put(&shape, &p.y, 4);
        Put(&shape, &p.z, 4);
    }
    PutU32(&ext, 1);
    PutU32(&ext, uint32_t(extents.size()));
    for (const Extent &e : extents) {
        const float zero = 0.0f;
        PutU32(&ext, e.kind);
        Put(&ext, &e.radius, 4);
        Put(&ext, &zero, 4);
        Put(&ext, &zero, 4);
    }
    std::vector<std::pair<uint32_t, Bytes>> chunks = {{4004, shape}};
    if (!extents.empty())
        chunks.push_back({4007, ext});
    return RiffImage(2, chunks);
}

struct Placement {
    uint16_t name;
    Vec3 position;
    Vec2 forward;
    float scale;
    uint8_t flags;
    std::vector<Vec2> own;
};

Bytes Records(const std::vector<Placement> &placements) {
    Bytes b;
    for (const Placement &p : placements) {
        const float f[11] = {p.position.x, p.position.y, p.position.z, 0, 0, -1, p.forward.x, p.forward.y, 0,
                             p.scale, 0};
        b.push_back(uint8_t(p.name));
        b.push_back(uint8_t(p.name >> 8));
        Put(&b, f, sizeof f);
        b.push_back(p.flags);
        b.push_back(uint8_t(p.own.size()));
        for (const Vec2 &v : p.own) {
            Put(&b, &v.x, 4);
            Put(&b, &v.y, 4);
        }
    }
    return b;
}

struct Result {
    int ok = 0;
    Bytes records;
    std::vector<PrPathPoint> points;
    std::vector<uint16_t> owners;
    std::vector<Vec3> links;

    float Radius(size_t record) const { return LeF32(records.data() + RecordAt(record) + 42); }
    size_t RecordAt(size_t index) const {
        size_t at = 0;
        for (size_t i = 0; i < index; ++i)
            at += kPrFullRecord + size_t(records[at + 47]) * 8;
        return at;
    }
};

class PropPathBuild : public ::testing::Test {
protected:
    // A model named by its path in the test's folder.
    std::u16string Model(const std::string &name, const Bytes &stream) {
        const std::string path = dir.Path() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(stream.data()),
                                                    std::streamsize(stream.size()));
        return ProgramPath(path);
    }

    Result Run(const std::vector<std::u16string> &names, const std::vector<Placement> &placements,
               MsProgress *progress = nullptr) {
        std::u16string deps;
        for (const std::u16string &n : names)
            deps += n + u'\0';
        deps += u'\0';
        Result r;
        r.records = Records(placements);
        CArray<PrPathPoint> points;
        CArray<uint16_t> owners;
        CArray<Vec3> links;
        r.ok = PrPathBuild(uint32_t(placements.size()), r.records.data(), uint32_t(r.records.size()), deps.c_str(),
                           progress, &points, &owners, &links);
        r.points.assign(points.begin(), points.end());
        r.owners.assign(owners.begin(), owners.end());
        r.links.assign(links.begin(), links.end());
        return r;
    }

    TempDir dir;
};

constexpr Vec2 kNorth{0.0f, 1.0f};

}  // namespace

// A shape point at local (1.4, 0, 0) of a prop at (10, 20, 0) facing north
// at scale 1 lands on x = round(11.4) = 11, y = 20; turned to face east
// (forward (1, 0)) and scaled 2, local (3, 1.2, -4) of a prop at
// (100, 0, -10) lands on (round(2.4) + 100, round(-6) + 0, -18).
TEST_F(PropPathBuild, ShapesAreTurnedScaledMovedAndRoundedToWholeUnits) {
    const std::u16string one = Model("one.col", CollisionStream({{0, 2, 0, 0, 1.4f, 0, 0}}, {}));
    const std::u16string two = Model("two.col", CollisionStream({{0, 2, 0, 0, 3.0f, 1.2f, -4.0f}}, {}));
    const Result r = Run({one, two}, {{0, {10, 20, 0}, kNorth, 1.0f, 0, {}}, {1, {100, 0, -10}, {1, 0}, 2.0f, 0, {}}});
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[0].x, 11.0f);
    EXPECT_EQ(r.points[0].y, 20.0f);
    EXPECT_EQ(r.points[0].flags, 2u);
    EXPECT_EQ(r.points[1].x, 102.0f);
    EXPECT_EQ(r.points[1].y, -6.0f);
    EXPECT_EQ(r.points[1].z, -18.0f);
}

TEST_F(PropPathBuild, CollinearRunsAreThinnedWithinTwoUnits) {
    struct Case {
        const char *what;
        std::vector<ShapePoint> shape;
        size_t kept;
    };
    const std::vector<Case> cases = {
        {"straight", {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 10, 0, 0}, {0, 2, 0, 0, 20, 0, 0}}, 2},
        {"1.9 off", {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 10, 1.9f, 0}, {0, 2, 0, 0, 20, 0, 0}}, 2},
        {"2.1 off", {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 10, 2.1f, 0}, {0, 2, 0, 0, 20, 0, 0}}, 3},
        {"other flags", {{0, 0, 0, 0, 0, 0, 0}, {0, 8, 0, 0, 10, 0, 0}, {0, 2, 0, 0, 20, 0, 0}}, 3},
        {"other link", {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 10, 0, 0}, {0, 2, 0, 0, 20, 0, 0}}, 3},
        {"first stops it", {{0, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 10, 0, 0}, {0, 2, 0, 0, 20, 0, 0}}, 3},
        {"last of the shape", {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 10, 0, 0}, {0, 0, 0, 0, 20, 0, 0}}, 2},
        {"four in a line", {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 5, 0, 0}, {0, 0, 0, 0, 10, 0, 0}, {0, 2, 0, 0, 20, 0, 0}},
         2},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::u16string m = Model("thin" + std::to_string(i) + ".col", CollisionStream(cases[i].shape, {}));
        const Result r = Run({m}, {{0, {0, 0, 0}, kNorth, 1.0f, 0, {}}});
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.points.size(), cases[i].kept);
        EXPECT_EQ(r.points.back().x, 20.0f);  // the last point is always kept
    }
}

// Two props of one model with planes 1 and 3: each raises the plane base by
// 3 and owns its three numbers; links and link planes move with the bases.
TEST_F(PropPathBuild, PlanesAndLinksAreNumberedOverTheWholeMap) {
    const std::u16string m = Model("deck.col", CollisionStream({{1, 0, 2, 3, 0, 0, -5},
                                                                {1, 2, 0, 0, 10, 0, -5},
                                                                {3, 2, 0, 0, 0, 10, -9},
                                                                {0, 0, 1, 0, -10, 0, 0},
                                                                {0, 2, 0, 0, -20, 0, 0}},
                                                               {}));
    const Result r =
        Run({m}, {{0, {0, 0, 0}, kNorth, 1.0f, 0, {}}, {0, {1000, 0, 0}, kNorth, 1.0f, 0, {}}});
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.owners, (std::vector<uint16_t>{0, 0, 0, 0, 1, 1, 1}));
    // The ground points of both props first, then their plane points.
    ASSERT_EQ(r.points.size(), 10u);
    const uint32_t planes[10] = {0, 0, 0, 0, 1, 1, 3, 4, 4, 6};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(r.points[i].plane, planes[i]) << i;
    EXPECT_EQ(r.points[0].link, 1u);
    EXPECT_EQ(r.points[0].flags, 0x4u);
    EXPECT_EQ(r.points[2].link, 3u);  // the first prop's links were 1 and 2
    EXPECT_EQ(r.points[2].targetPlane, 0u);
    EXPECT_EQ(r.points[4].link, 2u);
    EXPECT_EQ(r.points[4].targetPlane, 3u);
    EXPECT_EQ(r.points[7].link, 4u);
    EXPECT_EQ(r.points[7].targetPlane, 6u);
    // One segment per ground link point: the point and the next ground one.
    ASSERT_EQ(r.links.size(), 4u);
    EXPECT_EQ(r.links[0].x, -10.0f);
    EXPECT_EQ(r.links[1].x, -20.0f);
    EXPECT_EQ(r.links[2].x, 990.0f);
    EXPECT_EQ(r.links[3].x, 980.0f);
}

// The own points always come as ground points, the last ending its line;
// flag 0x01 leaves the shape out but not the radius.
TEST_F(PropPathBuild, OwnPointsAndTheRadiusOfTheExtents) {
    const std::u16string kindZero =
        Model("r0.col", CollisionStream({{0, 2, 0, 0, 1, 1, 0}}, {{2, 9.0f}, {0, 4.0f}, {0, 5.0f}}));
    const std::u16string noKindZero = Model("r1.col", CollisionStream({}, {{1, 3.0f}, {2, 6.0f}}));
    const Result r = Run({kindZero, noKindZero}, {{0, {0, 0, 0}, kNorth, 1.5f, 0x01, {{5, 6}, {7, 8}}},
                                                   {1, {0, 0, 0}, kNorth, 2.0f, 0, {}},
                                                   {0, {0, 0, 0}, kNorth, 2.0f, 0, {}}});
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.points[0].x, 5.0f);
    EXPECT_EQ(r.points[0].flags, 0u);
    EXPECT_EQ(r.points[1].y, 8.0f);
    EXPECT_EQ(r.points[1].flags, 2u);
    EXPECT_EQ(r.points[2].x, 2.0f);  // the third prop's shape, after its ground
    EXPECT_EQ(r.Radius(0), 6.0f);
    EXPECT_EQ(r.Radius(1), 12.0f);
    EXPECT_EQ(r.Radius(2), 8.0f);
}

TEST_F(PropPathBuild, ProgressAdvancesOncePerEntryWithinTheTopRange) {
    static std::vector<float> seen;
    seen.clear();
    MsProgress progress;
    MsProgressInit(&progress, [](int, uint32_t, float v) { seen.push_back(v); }, 0);
    MsProgressPush(&progress, 0.5f);  // (0, 0.5)
    const std::u16string m = Model("p.col", CollisionStream({}, {}));
    std::vector<Placement> four(4, Placement{0, {0, 0, 0}, kNorth, 1.0f, 0, {}});
    ASSERT_EQ(Run({m}, four, &progress).ok, 1);
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(seen[i], 0.125f * float(i + 1));
}

// World x and y are whole numbers within 2,097,151; a placement or a shape
// beyond that is outside data and fails the build, not the program.
TEST_F(PropPathBuild, CoordinatesBeyondWholeUnitsFailTheBuild) {
    const std::u16string m = Model("far.col", CollisionStream({{0, 2, 0, 0, 1000, 0, 0}}, {}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        Vec3 position;
        float scale;
        uint8_t flags;
        int ok;
    };
    const Case cases[] = {
        {"at the limit", {2096151, -2097151, 0}, 1.0f, 0, 1},
        {"x beyond", {2096152, 0, 0}, 1.0f, 0, 0},
        {"y beyond", {0, -3e6f, 0}, 1.0f, 0, 0},
        {"scaled beyond", {0, 0, 0}, 3000.0f, 0, 0},
        {"not a number", {nan, 0, 0}, 1.0f, 0, 0},
        {"infinite", {0, INFINITY, 0}, 1.0f, 0, 0},
        {"far but no shape used", {3e6f, 3e6f, 0}, 1.0f, 0x01, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run({m}, {{0, c.position, kNorth, c.scale, c.flags, {}}}).ok, c.ok);
    }
}

TEST_F(PropPathBuild, RecordsAndNamesThatDoNotResolveFail) {
    const std::u16string m = Model("ok.col", CollisionStream({}, {}));
    const std::vector<Placement> one = {{0, {0, 0, 0}, kNorth, 1.0f, 0, {{1, 1}}}};
    EXPECT_EQ(Run({m}, one).ok, 1);
    EXPECT_EQ(Run({m}, {{1, {0, 0, 0}, kNorth, 1.0f, 0, {}}}).ok, 0);  // name index past the list
    Bytes records = Records(one);
    const std::u16string deps = m + u'\0' + u'\0';
    CArray<PrPathPoint> points;
    CArray<uint16_t> owners;
    CArray<Vec3> links;
    for (uint32_t size : {0u, 47u, 48u, 55u})
        EXPECT_EQ(PrPathBuild(1, records.data(), size, deps.c_str(), nullptr, &points, &owners, &links), 0) << size;
    EXPECT_EQ(PrPathBuild(1, records.data(), uint32_t(records.size()), nullptr, nullptr, &points, &owners, &links), 0);
    // No entries: nothing needed.
    EXPECT_EQ(PrPathBuild(0, nullptr, 0, nullptr, nullptr, &points, &owners, &links), 1);
    EXPECT_EQ(points.count + owners.count + links.count, 0u);
}

// A model named by archive file id must exist in the archive: the build
// stops with one log line naming the id.
class PropPathBuildArchive : public PropPathBuild {
protected:
    void SetUp() override {
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
    }
    void TearDown() override {
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
    }
    void WriteStream(uint32_t id, uint8_t stream, const Bytes &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileWrite, &error);
        ASSERT_TRUE(file);
        FileWrite(file, bytes.data(), uint32_t(bytes.size()));
        HandleClose(HandleOf(file));
    }
    HArchive archive = nullptr;
};

TEST_F(PropPathBuildArchive, AModelTheArchiveLacksStopsTheBuild) {
    constexpr uint32_t kPresent = 0xdb000, kMissing = 0xdb001;
    WriteStream(kPresent, 0, Bytes{'f', 'f', 'v', 'r', 2});
    WriteStream(kPresent, 11, CollisionStream({{0, 2, 0, 0, 4, 0, 0}}, {{0, 8.0f}}));
    char16_t present[3], missing[3];
    FileIdToName(kPresent, present);
    FileIdToName(kMissing, missing);
    const std::vector<Placement> placed = {{0, {0, 0, 0}, kNorth, 1.0f, 0, {}}};
    LogCapture log;
    const Result found = Run({present}, placed);
    ASSERT_EQ(found.ok, 1);
    ASSERT_EQ(found.points.size(), 1u);
    EXPECT_EQ(found.points[0].x, 4.0f);
    EXPECT_EQ(found.Radius(0), 8.0f);
    EXPECT_EQ(log.Take().find("Prop FileExists"), std::string::npos);
    EXPECT_EQ(Run({missing}, placed).ok, 0);
    EXPECT_NE(log.Take().find("Prop FileExists: 000db001"), std::string::npos);
}

// The shapes are cached by name without case: a second spelling of a
// model's name reuses what the first read (on disk only the first exists).
TEST_F(PropPathBuild, AModelIsReadOncePerBuildWhateverTheCaseOfItsName) {
    const std::u16string m = Model("Post.col", CollisionStream({{0, 2, 0, 0, 3, 0, 0}}, {{0, 2.0f}}));
    std::u16string upper = m;
    upper.replace(upper.size() - 8, 8, u"POST.COL");
    const Result r = Run({m, upper}, {{0, {0, 0, 0}, kNorth, 1.0f, 0, {}}, {1, {100, 0, 0}, kNorth, 1.0f, 0, {}}});
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[1].x, 103.0f);
    EXPECT_EQ(r.Radius(1), 2.0f);
}
