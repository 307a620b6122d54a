// Collision data and queries: altitude, ray and footprint queries on the
// collision geosets of mdl_collision_model.py's model under random
// placements against its float64 brute force; the footprint's change rules;
// the collision stream's readers over well-formed and damaged containers;
// the stream opened by archive id (expanded once when missing) and by path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the float's bits, not its decimal value, so the script gets exactly the number the engine
// used: 1.0 becomes 3f800000.
std::string MdlCollisionHex(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    char text[12];
    snprintf(text, sizeof text, "%08x", bits);
    return text;
}

// The vector must not have zero length, or the division gives no usable direction. {3, 4, 0} has
// length 5 and becomes {0.6, 0.8, 0}.
Vec3 Unit(Vec3 v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vec3{v.x / n, v.y / n, v.z / n};
}

// Each test gets a freshly written model and places it itself. The model's three collision geosets
// are numbered from 1 in the queries, so 4 is the first number past them.
class MdlCollisionTest : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_collision_model.py");
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " model " + folder.Path());
        ASSERT_EQ(run.status, 0) << run.output;
        model = ModelCreate(ProgramPath(folder.Path() + "/collision.mdl").c_str(), Vec3{}, 0, nullptr);
        ASSERT_TRUE(model);
        ASSERT_EQ(MdlInstanceOf(model)->mesh->collisionGeosets.size(), 3u);
    }
    void TearDown() override {
        // The model is still null when SetUp stopped early, for example after a failed script run.
        if (model)
            HandleClose(HandleOf(model));
        MdlModelFixture::TearDown();
    }
    // The world points of a footprint geoset.
    static std::vector<Vec3> Points(HGrGeoset geoset) {
        // A null geoset, which is how a footprint with nothing under it comes back, gives an empty
        // list.
        std::vector<Vec3> out;
        const GrGeoset *g = geoset ? GrGeosetFromHandle(geoset) : nullptr;
        for (uint32_t v = 0; g && v < g->vertexCount; ++v) {
            Vec3 p;
            // Vertices lie a stride apart and begin with the position, so 12 bytes are copied from
            // each start.
            memcpy(&p, g->store->bytes.data + size_t(v) * g->stride, 12);
            out.push_back(p);
        }
        return out;
    }

    TempDir folder;
    HModel model = nullptr;
};

// Gives the top of the model transform stack as it stands at the call, three rows of four values.
// The results lines call it after the query they describe, so a query added in between would
// change which placement is logged.
std::string Placement() {
    const GrTransform *top = GrTransGetTop(GR_TRANS_MODEL);
    std::string out;
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            out += MdlCollisionHex(top->m[r][c]) + ' ';
    return out;
}

TEST_F(MdlCollisionTest, QueriesUnderRandomPlacementsMatchTheFloat64BruteForce) {
    uint32_t seed = 2024;
    // The fixed seed and the wrapping 32-bit arithmetic give the same cases on every run. After
    // the shift the value fits in 24 bits, so the remainder is 0 to 2000 and the result runs from
    // -1.0 to 1.0 in steps of 0.001.
    auto next = [&seed]() {  // -1 .. 1
        seed = seed * 1103515245u + 12345u;
        return float(int32_t(seed >> 8) % 2001 - 1000) / 1000.0f;
    };
    const std::string path = folder.Path() + "/collision_results.txt";
    std::ofstream out(path);
    // Nine significant digits are enough to read a float back unchanged, so printing adds no error
    // to the comparison.
    out.precision(9);
    uint32_t hits = 0, rayHits = 0, footprints = 0;
    for (uint32_t n = 0; n < 12; ++n) {
        // Braced lists are evaluated from left to right, so the draws inside them come in a fixed
        // order; as plain function arguments their order would be up to the compiler.
        const Vec3 p{next() * 2000.0f, next() * 2000.0f, next() * 300.0f};
        const Vec3 forward = Unit(Vec3{next(), next(), n % 3 ? 0.0f : 0.3f * next()});
        // An up vector at right angles to forward, tilted a little on some.
        Vec3 up{0.0f, 0.0f, -1.0f};
        if (n % 4 == 1) {
            const Vec3 side = Unit(Vec3{forward.y, -forward.x, 0.0f});
            up = Unit(Vec3{0.2f * side.x, 0.2f * side.y, -1.0f});
        }
        // Takes out the part of up that lies along forward. For forward {0.8, 0, 0.6} and up {0,
        // 0, -1}, d is -0.6, the difference is {0.48, 0, -0.64} and the unit vector is {0.6, 0,
        // -0.8}, at right angles to forward.
        const float d = forward.x * up.x + forward.y * up.y + forward.z * up.z;
        up = Unit(Vec3{up.x - d * forward.x, up.y - d * forward.y, up.z - d * forward.z});
        ModelSetPositionUp(model, p, forward, up);
        // Odd placements keep scale 1; even ones run from 0.5 at n = 0 to 1.5 at n = 10.
        ModelSetScale(model, n % 2 ? 1.0f : 0.5f + 0.1f * float(n));
        // The sampling distance grows with the model, so a small scale does not by itself turn
        // most samples into misses.
        const float reach = 35.0f * ModelGetScale(model);
        for (uint32_t q = 0; q < 12; ++q) {
            const Vec3 at{p.x + next() * reach, p.y + next() * reach, p.z + 100.0f * next()};
            // Queries 5 and 11 ask for geoset 4, past the model's three, and so must miss; the
            // others alternate between 1 and 2.
            const uint32_t number = q % 6 == 5 ? 4 : 1 + q % 2;
            float height = 0.0f;
            const uint32_t hit = ModelQueryAltitude(model, at, number, 0.0f, &height);
            hits += hit;
            out << Placement() << "| alt " << at.x << ' ' << at.y << ' ' << at.z << ' ' << number << " | " << hit
                << ' ' << height << '\n';
        }
        for (uint32_t q = 0; q < 6; ++q) {
            // Negative z is up, so the ray starts 60 model units above the placement, reach / 35
            // being the scale, and runs down with a slight slant.
            const Vec3 origin{p.x + next() * reach, p.y + next() * reach, p.z - 60.0f * reach / 35.0f};
            const Vec3 dir = Unit(Vec3{0.3f * next(), 0.3f * next(), 1.0f});
            float distance = q % 3 == 2 ? 5.0f : 400.0f;
            // The distance goes in as the limit and comes back as the result, so the limit is kept
            // aside for the results line. The limit of 5 on every third ray is there to produce
            // misses.
            const float limit = distance;
            uint32_t number = 99;
            const uint32_t hit = ModelIntersectRay(model, origin, dir, 0.0f, &distance, &number);
            // The number starts at 99, so this also shows that a miss sets it to 0.
            EXPECT_EQ(hit, number ? 1u : 0u);
            rayHits += hit;
            out << Placement() << "| ray " << origin.x << ' ' << origin.y << ' ' << origin.z << ' ' << dir.x << ' '
                << dir.y << ' ' << dir.z << ' ' << limit << " | " << number << ' ' << distance << '\n';
        }
        for (uint32_t q = 0; q < 2; ++q) {
            const Vec3 at{p.x + 0.5f * next() * reach, p.y + 0.5f * next() * reach, p.z};
            const float width = q ? 2.5f : 0.0f;
            // Each footprint starts with no geoset and a zero hash, so the build has no earlier
            // footprint to compare with.
            HGrGeoset geoset = nullptr;
            uint32_t hash = 0, changed = 0;
            ModelBuildFootprint(model, at, 1 + (n + q) % 2, width, &geoset, &hash, &changed);
            const std::vector<Vec3> points = Points(geoset);
            footprints += points.empty() ? 0 : 1;
            // The point count goes before the coordinates, so a footprint with nothing under it is
            // still a complete line, with a count of 0.
            out << Placement() << "| foot " << at.x << ' ' << at.y << ' ' << at.z << ' ' << 1 + (n + q) % 2 << ' '
                << width << " | " << points.size();
            for (const Vec3 &v : points)
                out << ' ' << v.x << ' ' << v.y << ' ' << v.z;
            out << '\n';
            if (geoset)
                HandleClose(HandleOf(geoset));
        }
    }
    out.close();
    // The cases reach both outcomes of every query.
    EXPECT_GT(hits, 20u);
    // There are 12 placements with 12 altitude queries each, so the count must stay below 144 for
    // a miss to be among them.
    EXPECT_LT(hits, 12u * 12u);
    EXPECT_GT(rayHits, 5u);
    EXPECT_GT(footprints, 5u);
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_collision_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " check " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    // Each placement writes 12 altitudes, 6 rays and 2 footprints, 20 lines, so the script must
    // report 240.
    EXPECT_EQ(run.output, "ok " + std::to_string(12 * 20) + "\n");
}

TEST_F(MdlCollisionTest, FootprintsChangeOnlyWhenTheirTrianglesDo) {
    ModelSetPositionOnly(model, Vec3{100.0f, 200.0f, 0.0f});
    const Vec3 over{101.0f, 201.0f, 0.0f}, off{100.0f + 300.0f, 200.0f, 0.0f};
    HGrGeoset geoset = nullptr;
    // The geoset and the hash are the caller's memory of the last footprint and go back in with
    // each call. The 9 shows that the change flag is written.
    uint32_t hash = 0, changed = 9;
    ModelBuildFootprint(model, over, 1, 1.0f, &geoset, &hash, &changed);
    ASSERT_TRUE(geoset);
    EXPECT_EQ(changed, 1u);
    EXPECT_NE(hash, 0u);
    const HGrGeoset first = geoset;
    const uint32_t firstHash = hash;
    ModelBuildFootprint(model, over, 1, 1.0f, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 0u) << "the same footprint twice";
    EXPECT_EQ(geoset, first) << "no new geoset";
    EXPECT_EQ(hash, firstHash);
    for (int round = 0; round < 2; ++round) {
        ModelBuildFootprint(model, off, 1, 1.0f, &geoset, &hash, &changed);
        EXPECT_EQ(changed, 1u) << "nothing under the ray reports a change every time";
        EXPECT_EQ(geoset, nullptr);
        EXPECT_EQ(hash, 0u);
    }
    ModelBuildFootprint(model, over, 1, 1.0f, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 1u);
    // The hash depends on the footprint itself and not on what came before: after two empty
    // results the same place gives the first hash again.
    EXPECT_EQ(hash, firstHash);
    // A number past the model's geosets (map data name them): nothing under
    // the ray rather than a failed assertion.
    ModelBuildFootprint(model, over, 9, 1.0f, &geoset, &hash, &changed);
    EXPECT_EQ(geoset, nullptr);
    EXPECT_EQ(hash, 0u);
    EXPECT_EQ(changed, 1u);
    // Numbers start at 1, so 0 is a caller's error and asserts, while 9 above counts as ordinary
    // data.
    EXPECT_ASSERTS(ModelBuildFootprint(model, over, 0, 1.0f, &geoset, &hash, &changed));
    EXPECT_ASSERTS(ModelBuildFootprint(model, over, 1, 1.0f, nullptr, &hash, &changed));
}

TEST_F(MdlCollisionTest, RaysAndAltitudesKeepTheirLimitsAndNumbers) {
    ModelSetPositionOnly(model, Vec3{0.0f, 0.0f, 0.0f});
    float height = 7.0f;
    EXPECT_EQ(ModelQueryAltitude(model, Vec3{0.0f, 0.0f, 0.0f}, 4, 0.0f, &height), 0u) << "past the count";
    // A miss leaves the output as it was, so a caller must look at the return value before using
    // the height.
    EXPECT_EQ(height, 7.0f);
    EXPECT_ASSERTS(ModelQueryAltitude(model, Vec3{}, 0, 0.0f, &height));
    EXPECT_ASSERTS(ModelQueryAltitude(model, Vec3{}, 1, 0.0f, nullptr));
    // The field lies within 10 units of z = 0 at the origin.
    ASSERT_EQ(ModelQueryAltitude(model, Vec3{0.5f, 0.5f, 0.0f}, 1, 0.0f, &height), 1u);
    EXPECT_LT(std::fabs(height), 10.0f);
    // Straight down from 50 above the field: a short start distance misses.
    const Vec3 origin{0.5f, 0.5f, height - 50.0f}, down{0.0f, 0.0f, 1.0f};
    uint32_t number = 5;
    float distance = 10.0f;
    EXPECT_EQ(ModelIntersectRay(model, origin, down, 0.0f, &distance, &number), 0u);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(distance, 10.0f);
    distance = 1000.0f;
    ASSERT_EQ(ModelIntersectRay(model, origin, down, 0.0f, &distance, &number), 1u);
    EXPECT_GE(number, 1u);
    // The check is an upper bound because the altitude asked for geoset 1 alone, while the ray is
    // given no number and reports which geoset it met; another one may lie nearer.
    EXPECT_LE(distance, 50.0f + 5e-3f);  // the altitude came from a ray 12000 units long
    EXPECT_ASSERTS(ModelIntersectRay(model, origin, down, 0.0f, nullptr, &number));
}

// ---------------------------------------------------------------------------
// The readers.
// ---------------------------------------------------------------------------
void Put32(Bytes *b, uint32_t v) {
    // Shifting writes the low byte first whatever the host's byte order: 4012 becomes AC 0F 00 00.
    for (int i = 0; i < 4; ++i)
        b->push_back(uint8_t(v >> (8 * i)));
}
void PutF(Bytes *b, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(b, v);
}

// After the five-byte head the chunks follow one another without padding, each as id, size and
// data; a 12-byte chunk takes 20 bytes. The type is a parameter so that a foreign container can be
// built too.
Bytes Container(uint8_t type, const std::vector<std::pair<uint32_t, Bytes>> &chunks) {
    Bytes out = {'f', 'f', 'v', 'r', type};
    for (const auto &[id, data] : chunks) {
        Put32(&out, id);
        Put32(&out, uint32_t(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// A shape is 8 + 16 * k bytes. Its planes share one normal and differ in the last value, so a
// plane read back tells which shape it came from: Shape(7, 2, 20.0f) takes 40 bytes and holds 20
// and 21.
Bytes Shape(uint32_t type, uint32_t k, float first) {
    Bytes b;
    Put32(&b, type);
    Put32(&b, k);
    for (uint32_t i = 0; i < k; ++i)
        for (float f : {0.0f, 0.0f, -1.0f, first + float(i)})
            PutF(&b, f);
    return b;
}

struct ReadResult {
    // Starting from 77 shows that the reader sets both flags to 0 itself when the file has no
    // usable flags chunk.
    uint32_t skeleton = 77, mesh = 77;
    std::vector<ModelPathPoint> points;
    std::vector<ModelExtentRecord> extents;
    std::vector<uint32_t> kinds, counts;
    std::vector<Plane> planes;
};

ReadResult ReadFile(const std::string &path, const Bytes &bytes) {
    // The temporary stream is destroyed at the end of this statement, so the bytes are on disk
    // before the file is opened.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    ReadResult r;
    uint32_t error = 0;
    HFile file = FileOpen(ProgramPath(path).c_str(), kFileRead, &error);
    EXPECT_TRUE(file);
    CArray<ModelPathPoint> points;
    CArray<ModelExtentRecord> extents;
    CArray<uint32_t> kinds, counts;
    CArray<Plane> planes;
    // Both readers run on one open file, so the shape reader must find its chunk wherever the
    // first reader left off.
    ModelReadCollisionInfo(file, &r.skeleton, &r.mesh, &points, &extents);
    ModelReadCollisionShapes(file, &kinds, &counts, &planes);
    r.points.assign(points.data, points.data + points.count);
    r.extents.assign(extents.data, extents.data + extents.count);
    r.kinds.assign(kinds.data, kinds.data + kinds.count);
    r.counts.assign(counts.data, counts.data + counts.count);
    r.planes.assign(planes.data, planes.data + planes.count);
    if (file)
        HandleClose(HandleOf(file));
    return r;
}

TEST(MdlCollisionRead, ChunksAreReadWhenWholeAndPassedOverWhenShortOrForeign) {
    const TempDir folder;
    const std::string path = folder.Path() + "/c.col";
    Bytes flags, path2, extents, shapes;
    // The words are the version, the mesh flags and the skeleton flags, in that order; the results
    // list the skeleton first.
    for (uint32_t v : {1u, 0x1000u, 0x4u})
        Put32(&flags, v);
    Put32(&path2, 2);
    Put32(&path2, 1);
    // A path point takes 16 bytes: four single bytes, the first being the plane and the last the
    // target plane, and then three floats.
    path2.insert(path2.end(), {3, 1, 2, 4});
    for (float f : {1.0f, 2.0f, -3.0f})
        PutF(&path2, f);
    Put32(&extents, 1);
    Put32(&extents, 1);
    Put32(&extents, 2);
    for (float f : {3.0f, 4.0f, 0.5f})
        PutF(&extents, f);
    Put32(&shapes, 1);
    Put32(&shapes, 4);
    for (const Bytes &s : {Shape(0, 1, 10.0f), Shape(7, 2, 20.0f), Shape(4, 2, 30.0f), Shape(3, 1, 40.0f)})
        shapes.insert(shapes.end(), s.begin(), s.end());

    {
        SCOPED_TRACE("whole");
        const ReadResult r = ReadFile(path, Container(2, {{4012, flags}, {4004, path2}, {4007, extents}, {4011, shapes}}));
        EXPECT_EQ(r.skeleton, 0x4u);
        EXPECT_EQ(r.mesh, 0x1000u);
        ASSERT_EQ(r.points.size(), 1u);
        EXPECT_EQ(r.points[0].plane, 3u);
        EXPECT_EQ(r.points[0].targetPlane, 4u);
        EXPECT_EQ(r.points[0].z, -3.0f);
        ASSERT_EQ(r.extents.size(), 1u);
        EXPECT_EQ(r.extents[0].kind, 2u);
        EXPECT_EQ(r.extents[0].bottom, 0.5f);
        // Type 7 is stepped over; 0, 4 and 3 map to 12, 8 and 4.
        EXPECT_EQ(r.kinds, (std::vector<uint32_t>{12, 8, 4}));
        EXPECT_EQ(r.counts, (std::vector<uint32_t>{1, 2, 1}));
        ASSERT_EQ(r.planes.size(), 4u);
        // The four planes are 1 + 2 + 1 from the accepted shapes. Finding 30 right after the first
        // shape's plane shows that the planes 20 and 21 of type 7 were stepped over along with its
        // head.
        EXPECT_EQ(r.planes[1].d, 30.0f);
        EXPECT_EQ(r.planes[3].d, 40.0f);
    }
    // The count still says four shapes, but the last plane has lost its fourth value, so only the
    // earlier shapes are kept, and of those type 7 yields nothing.
    const Bytes cutShapes(shapes.begin(), shapes.end() - 4);  // the last shape's plane runs past
    // Keeps the 8-byte chunk head and the first shape of 8 + 16 = 24 bytes. The four bytes added
    // next are half of another shape's head.
    Bytes headPast(shapes.begin(), shapes.begin() + 8 + 24);  // one shape, then 4 of a head
    headPast.insert(headPast.end(), {0, 0, 0, 0});
    Bytes version2 = flags;
    version2[0] = 2;
    Bytes emptyExtents;
    Put32(&emptyExtents, 1);
    Put32(&emptyExtents, 0);
    const struct Case {
        const char *what;
        Bytes file;
        uint32_t skeleton, mesh;
        size_t points, extents;
        std::vector<uint32_t> kinds;
    } cases[] = {
        {"a shape's planes past the chunk: the shapes before it", Container(2, {{4011, cutShapes}}), 0, 0, 0, 0,
         {12, 8}},
        {"a shape head past the chunk", Container(2, {{4011, headPast}}), 0, 0, 0, 0, {12}},
        {"short flags chunk", Container(2, {{4012, Bytes(flags.begin(), flags.begin() + 11)}}), 0, 0, 0, 0, {}},
        {"flags of another version", Container(2, {{4012, version2}}), 0, 0, 0, 0, {}},
        {"path points past the chunk", Container(2, {{4004, Bytes(path2.begin(), path2.end() - 1)}}), 0, 0, 0, 0,
         {}},
        {"no extent record", Container(2, {{4007, emptyExtents}}), 0, 0, 0, 0, {}},
        {"a container of type 5", Container(5, {{4012, flags}, {4011, shapes}}), 0, 0, 0, 0, {}},
        {"not a container", Bytes(40, 0x5A), 0, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = ReadFile(path, c.file);
        EXPECT_EQ(r.skeleton, c.skeleton);
        EXPECT_EQ(r.mesh, c.mesh);
        EXPECT_EQ(r.points.size(), c.points);
        EXPECT_EQ(r.extents.size(), c.extents);
        EXPECT_EQ(r.kinds, c.kinds);
        // The two arrays stay in step, so a shape that was cut off leaves no entry in just one of
        // them.
        EXPECT_EQ(r.counts.size(), r.kinds.size());
    }
    // A null file reads nothing; the shape reader wants its three arrays.
    uint32_t untouched = 5;
    // Unlike an unusable file, which sets the flags to 0, a null file leaves them as they were.
    ModelReadCollisionInfo(nullptr, &untouched, nullptr, nullptr, nullptr);
    EXPECT_EQ(untouched, 5u);
    CArray<uint32_t> a;
    EXPECT_ASSERTS(ModelReadCollisionShapes(nullptr, &a, &a, nullptr));
}

// ---------------------------------------------------------------------------
// Opening the stream.
// ---------------------------------------------------------------------------
class MdlCollisionOpenTest : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(folder.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error,
                              nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
    }
    void TearDown() override {
        // The default archive is withdrawn before its handle is closed, so the base fixture's
        // teardown does not meet a closed archive.
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        MdlModelFixture::TearDown();
    }
    // Writes through the default archive set in SetUp. A failed assertion here leaves only this
    // helper, and the calling test goes on.
    void WriteStream(uint32_t id, uint8_t stream, const Bytes &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileWrite, &error);
        ASSERT_TRUE(file);
        FileWrite(file, bytes.data(), uint32_t(bytes.size()));
        HandleClose(HandleOf(file));
    }
    TempDir folder;
    HArchive archive = nullptr;
};

TEST_F(MdlCollisionOpenTest, AMissingStreamIsExpandedOnceAndPathsOpenAsFiles) {
    constexpr uint32_t kId = 0x5C0011;
    // A compact file whose collision chunks the expansion writes: the flags
    // chunk from the (4-byte) mesh and skeleton chunks, and shapes copied.
    Bytes four, shapes;
    Put32(&four, 38);
    Put32(&shapes, 1);
    Put32(&shapes, 1);
    const Bytes shape = Shape(2, 1, 5.0f);
    shapes.insert(shapes.end(), shape.begin(), shape.end());
    WriteStream(kId, 0, Container(2, {{3000, four}, {3001, four}, {3007, shapes}}));
    char16_t name[3];
    FileIdToName(kId, name);
    uint32_t error = 0;
    HFile file = ModelOpenCollision(name, &error);
    ASSERT_TRUE(file) << error;
    CArray<uint32_t> kinds, counts;
    CArray<Plane> planes;
    ModelReadCollisionShapes(file, &kinds, &counts, &planes);
    ASSERT_EQ(kinds.count, 1u);
    // Type 2 maps to 14, which adds to the mappings seen in the reader test. The shapes went in as
    // chunk 3007 and are found by the reader of chunk 4011.
    EXPECT_EQ(kinds.data[0], 14u);
    HandleClose(HandleOf(file));
    // Once: with stream 11 written, a changed compact stream is not read again.
    WriteStream(kId, 0, Container(2, {{3000, four}}));
    file = ModelOpenCollision(name, nullptr);
    ASSERT_TRUE(file);
    // The count is cleared so that the shape from the first read cannot pass for the second one's
    // result.
    kinds.count = 0;
    ModelReadCollisionShapes(file, &kinds, &counts, &planes);
    EXPECT_EQ(kinds.count, 1u);
    HandleClose(HandleOf(file));

    // A path opens as a file.
    const std::string path = folder.Path() + "/on_disk.col";
    // These five bytes are a container head with no chunks, enough to show that a path opens
    // without any expansion.
    std::ofstream(path, std::ios::binary).write("ffvr\x02", 5);
    file = ModelOpenCollision(ProgramPath(path).c_str(), nullptr);
    EXPECT_TRUE(file);
    if (file)
        HandleClose(HandleOf(file));

    // Nothing to open: logged at level 2 with the display name and error.
    LogCapture log;
    char16_t missing[3];
    FileIdToName(0x5C0012, missing);
    // The logged number has to be the one handed back through this argument, so the expected text
    // is built from it after the call.
    error = 0;
    EXPECT_EQ(ModelOpenCollision(missing, &error), nullptr);
    const std::string text = log.Take();
    EXPECT_NE(text.find("Model: collision data for model file '0x5c0012' could not be opened (" +
                        std::to_string(error) + ")"),
              std::string::npos)
        << text;
    EXPECT_EQ(ModelOpenCollision(ProgramPath(folder.Path() + "/none.col").c_str(), nullptr), nullptr);
    EXPECT_NE(log.Take().find("could not be opened (0)"), std::string::npos) << "no error out: 0";
}

}  // namespace
