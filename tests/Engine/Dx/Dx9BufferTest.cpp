// The Direct3D 9 back end's vertex and index buffers over the software
// device: the edge cases of sub-allocation, locking, ageing and compaction
// and of the geoset caches as one table; creation tries; binding only on
// change; the triangle sort against Python's sorted(); processor skinning
// against the core's converter with the bones; the dynaset path and a
// fault while writing.
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9ResTestSupport.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrTrans.h"
#include "TestSupport/TestPaths.h"

namespace {

// The core as the buffers see it: sets by id, bones, depths, and what the
// back end told it.
struct FakeCore {
    // referenced is set by hand beside the indices: one more than the highest index, so 6 for
    // indices 0 to 5. The buffers use it to limit how many vertices they upload.
    struct IndexSet {
        std::vector<uint16_t> indices;
        uint32_t referenced;
    };
    // The bytes are laid out as format says, count times its stride long.
    struct VertexSet {
        std::vector<uint8_t> data;
        uint32_t count;
        uint32_t format;
    };
    std::map<uint32_t, IndexSet> indexSets;
    std::map<uint32_t, VertexSet> vertexSets;
    std::vector<GrTransform> bones;
    std::vector<float> depths;  // per vertex, for the sort
    std::vector<std::pair<uint32_t, uint32_t>> holds;  // {kind, id}
    uint64_t counters[32] = {};
    // The two fetch counts tell uploads from cache hits: a geoset served from its buffers does not
    // ask the core again.
    uint32_t vertexFetches = 0;
    uint32_t indexFetches = 0;
    // Makes the conversion callback throw in the middle of an upload, while the target buffer is
    // locked for writing.
    bool throwOnConvert = false;
    // The dynaset.
    uint32_t dynFormat = 0, dynVertices = 0, dynIndices = 0;
    uint32_t dynOutputs = 0;
    uint32_t lastExtra = 0;
};
// The callbacks are lambdas without captures, so they reach the fake core through this pointer. It
// must be set whenever the back end may call out.
FakeCore *g_core = nullptr;

std::vector<std::u16string> *g_log = nullptr;
// With g_log at null a line is dropped, so the sink does no harm outside the one test that
// collects lines.
void LogSinkFn(uint32_t, const char16_t *text) {
    if (g_log)
        g_log->push_back(text);
}

// Replaces just the callbacks the buffer code is tested with. The sets are looked up with at(), so
// an id that a test did not provide throws instead of adding an empty set.
void Install(DdiCallbacks &cb) {
    cb.geosetIndexData = [](uint32_t id, uint32_t *count, const uint16_t **indices, uint32_t *referenced) {
        FakeCore::IndexSet &s = g_core->indexSets.at(id);
        ++g_core->indexFetches;
        *count = uint32_t(s.indices.size());
        *indices = s.indices.data();
        *referenced = s.referenced;
    };
    cb.geosetVertexData = [](uint32_t id, uint32_t *count, const void **data, uint32_t *format) {
        FakeCore::VertexSet &s = g_core->vertexSets.at(id);
        ++g_core->vertexFetches;
        *count = s.count;
        *data = s.data.data();
        *format = s.format;
    };
    // Keeps the order of the calls as well, since one test compares the whole list.
    cb.idCreated = [](uint32_t, uint32_t kind, uint32_t id) { g_core->holds.push_back({kind, id}); };
    cb.perfAddCounter = [](uint32_t counter, uint32_t amount) -> uint32_t {
        // Adds and answers the new total, as the callback's result demands. The index is not
        // checked and must stay below the 32 entries.
        return uint32_t(g_core->counters[counter] += amount);
    };
    cb.modelGetTransforms = [](uint32_t, uint32_t, const GrTransform **first) { *first = g_core->bones.data(); };
    cb.modelGetDepthRows = [](uint32_t, uint32_t, uint32_t, const float (**rows)[4]) {
        // Static because the caller gets a pointer that outlives the call. The values do not
        // matter here, as the distance callback ignores the plane.
        static const float plane[1][4] = {{0, 0, 1, 0}};
        *rows = plane;
    };
    // Ignores positions and plane and answers the depths the test chose, which lets a test fix the
    // sort order directly. at() throws if more vertices are asked for than depths were given.
    cb.fvfComputePlaneDistances = [](float *out, const void *, uint32_t, uint32_t count, const DdiVec4 *) {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = g_core->depths.at(i);
    };
    cb.fvfConvertVertices = [](void *dst, uint32_t dstFormat, const void *src, uint32_t srcFormat, uint32_t count,
                               const float *bones) {
        // Thrown before a byte is written, so the test of the fault does not depend on partly
        // converted data.
        if (g_core->throwOnConvert)
            throw std::runtime_error("bad vertex data");
        // The core's real converter does the work, so uploaded bytes are real vertex data, and the
        // bones arrive as a plain float pointer to the GrTransform array.
        GrFvfConvertVertices(dst, GrFvf(dstFormat), src, GrFvf(srcFormat), count,
                             reinterpret_cast<const GrTransform *>(bones));
    };
    cb.dynGetVertexFormat = [](uint32_t) { return g_core->dynFormat; };
    cb.dynGetVertexCount = [](uint32_t) { return g_core->dynVertices; };
    cb.dynGetIndexCount = [](uint32_t) { return g_core->dynIndices; };
    cb.dynOutput = [](uint32_t vertexCount, void *vertices, uint32_t, uint32_t indexCount, uint16_t *indices,
                      uint32_t, uint32_t, const float *, uint32_t *flags, uint32_t extra) {
        ++g_core->dynOutputs;
        g_core->lastExtra = extra;
        // Assumes 12 bytes per vertex, that is, a format with a position alone; a dynaset test
        // with another dynFormat has to change this. The pattern 0xAB makes the written range easy
        // to recognise.
        memset(vertices, 0xAB, size_t(vertexCount) * 12);
        for (uint32_t i = 0; i < indexCount; ++i)
            indices[i] = uint16_t(i);
        *flags = 1;
    };
}

// Position only, or position and blend index, vertex i at (i, 2i, 3i) in
// bone group `group(i)`.
FakeCore::VertexSet Vertices(uint32_t count, bool blend, const std::function<uint32_t(uint32_t)> &group = {}) {
    // The stride is 12 bytes for the position and 16 with the blend index, a 32-bit number right
    // behind it. Without a group function every vertex belongs to bone 0.
    FakeCore::VertexSet s;
    s.format = uint32_t(GR_FVF_POSITION) | (blend ? uint32_t(GR_FVF_MATRIX_INDEX) : 0u);
    s.count = count;
    const uint32_t stride = GrFvfGetStride(GrFvf(s.format));
    s.data.resize(size_t(stride) * count);
    for (uint32_t i = 0; i < count; ++i) {
        const float p[3] = {float(i), float(2 * i), float(3 * i)};
        memcpy(&s.data[size_t(i) * stride], p, 12);
        if (blend) {
            const uint32_t g = group ? group(i) : 0;
            memcpy(&s.data[size_t(i) * stride + 12], &g, 4);
        }
    }
    return s;
}

// A uniform scale on the diagonal and the offset in the fourth column of each row; it has no
// rotation.
GrTransform Bone(float dx, float dy, float dz, float scale) {
    GrTransform t{};
    t.m[0][0] = t.m[1][1] = t.m[2][2] = scale;
    t.m[0][3] = dx;
    t.m[1][3] = dy;
    t.m[2][3] = dz;
    return t;
}

// Takes the index set first and the vertex set second. The command is a geoset draw; the dynaset
// test overwrites the code in the header.
DdiCmdDraw Draw(uint32_t indexSet, uint32_t vertexSet, uint32_t flags = 0) {
    DdiCmdDraw d{};
    d.header = {sizeof d, DDI_CMD_DRAW_GEOSET};
    d.geometryId = indexSet;
    d.vertexDataId = vertexSet;
    d.drawFlags = flags;
    return d;
}

class Dx9Buffer : public Dx9ResTest {
  protected:
    // The base class goes first because it sets up the device; the callbacks are put in place
    // before the test body makes its first buffer call.
    void SetUp() override {
        Dx9ResTest::SetUp();
        g_core = &core;
        Install(Dx9Global().callbacks);
    }
    // The fake core stays reachable while the base class tears down, so a callback made during
    // that time still finds it.
    void TearDown() override {
        Dx9ResTest::TearDown();
        g_core = nullptr;
    }
    struct Prepared {
        uint32_t skinned, code, vertexCount;
        Dx9BufferAlloc *vertices, *indices;
    };
    // Runs the preparation of a draw without drawing and gathers what it hands back. The outputs
    // start at zero, so one that is not written reads as null or 0.
    Prepared Prepare(const DdiCmdDraw &draw, uint32_t requirements = 0) {
        Prepared p{};
        Dx9BufferPrepareGeoset(device, requirements, &draw, &p.skinned, &p.code, &p.vertices, &p.indices,
                               &p.vertexCount);
        return p;
    }
    // The bytes of an allocation, read back through a lock.
    std::vector<uint8_t> Read(Dx9BufferAlloc *a) {
        // size is the data alone; alignedSize would also contain the padding in front of it.
        std::vector<uint8_t> out(a->size);
        void *p = nullptr;
        // A block has either a vertex buffer or an index buffer, and the null pointer decides
        // which one to lock and unlock.
        Dx9BufferObject *b = a->block;
        const HRESULT hr = b->vertexBuffer ? b->vertexBuffer->Lock(a->start, a->size, &p, D3DLOCK_READONLY)
                                           : b->indexBuffer->Lock(a->start, a->size, &p, D3DLOCK_READONLY);
        EXPECT_EQ(hr, D3D_OK);
        if (p)
            memcpy(out.data(), p, a->size);
        if (b->vertexBuffer)
            b->vertexBuffer->Unlock();
        else
            b->indexBuffer->Unlock();
        return out;
    }
    void EndFrames(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            Dx9BufferFrameEnd(device);
    }

    FakeCore core;
};

TEST_F(Dx9Buffer, EdgeCasesOfSpaceLocksAgeingAndCaches) {
    constexpr uint64_t kDiscard = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    constexpr uint64_t kNoOverwrite = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    // Each row runs on a manager of its own and answers one number.
    struct Case {
        const char *what;
        std::function<uint64_t()> run;
        uint64_t expected;
    };
    auto lockFlags = [&](uint32_t which) -> uint64_t {
        // Both allocations are of the dynamic kind and small enough for one shared buffer, which
        // is what makes the second lock depend on the first.
        Dx9BufferAlloc *a = Dx9BufferAllocate(device, 1, 16, 10, 1);
        Dx9BufferAlloc *b = Dx9BufferAllocate(device, 1, 16, 10, 1);
        PlatD3dRecordStart();
        // Both are locked in either case, and which merely picks the one to report. The first lock
        // in a frame may throw the old contents away; the second must not, or the data just
        // written to a would be lost.
        for (Dx9BufferAlloc *x : {a, b}) {
            EXPECT_NE(Dx9BufferLock(device, x), nullptr);
            Dx9BufferUnlock(x);
        }
        PlatD3dRecordStop();
        const auto locks = Calls("Lock");
        PlatD3dRecordClear();
        // Any number of locks other than two gives a value that no row expects, so the row fails
        // instead of reading past the list.
        return locks.size() == 2 ? locks[which].args[4] : ~0ull;
    };
    // With a stride of 1 the counts are bytes. Together the two allocations fill 200,000 of the
    // 262,144 bytes of a shared buffer, and freeing the first leaves live bytes in use. The limit
    // for compaction lies between 60,000 and 70,000.
    auto compacted = [&](uint32_t live) -> uint64_t {
        Dx9BufferAlloc *gone = Dx9BufferAllocate(device, 1, 1, 200000 - live, 0);
        Dx9BufferAlloc *kept = Dx9BufferAllocate(device, 1, 1, live, 0);
        EXPECT_EQ(gone->block, kept->block);
        Dx9BufferFree(device->bufferMgr, gone);
        Dx9BufferFrameEnd(device);
        // Compaction takes the space away from the live allocation: its record stays readable but
        // has no block any more, so its owner has to upload again.
        return kept->block == nullptr;
    };
    auto idle = [&](uint32_t framesUnbound) -> uint64_t {
        Dx9BufferAlloc *a = Dx9BufferAllocate(device, 1, 12, 10, 0);
        Dx9BufferSetStream(device, &device->bufferBinding, a);
        // Binding counts as use in the frame that is just running, so that frame's end is added:
        // 600 unbound frames are 601 calls here.
        EndFrames(1 + framesUnbound);  // the binding's frame, then the ones without
        return a->block != nullptr;
    };
    // Vertices 0 to 4 are in bone group 0 and the last one alone in lastGroup, so the last blend
    // index by itself decides. At 14 the set is skinned on the processor and fetched again in all
    // three frames; at 13 one upload serves them.
    auto skinnedFetches = [&](uint32_t lastGroup) -> uint64_t {
        core.vertexSets[1] = Vertices(6, true, [&](uint32_t i) { return i == 5 ? lastGroup : 0; });
        core.indexSets[1] = {{0, 1, 2, 3, 4, 5}, 6};
        core.bones.assign(16, Bone(0, 0, 0, 1));
        for (int frame = 0; frame < 3; ++frame) {
            const Prepared p = Prepare(Draw(1, 1));
            EXPECT_EQ(p.skinned, lastGroup >= 14 ? 1u : 0u);
            EndFrames(1);
        }
        return core.vertexFetches;
    };
    const Case cases[] = {
        {"174,762 bytes get a buffer of exactly their size",
         [&] { return uint64_t(Dx9BufferAllocate(device, 1, 1, 174762, 0)->block->size); }, 174762},
        {"174,761 bytes go into a shared buffer",
         [&] { return uint64_t(Dx9BufferAllocate(device, 1, 1, 174761, 0)->block->size); }, 262144},
        {"a 12-byte stride after a fill of 100 starts at 108",
         [&] {
             // Fills 100 bytes. The next start that is a multiple of 12 is 108, because a draw
             // addresses its vertices by number and not by byte; the 8 skipped bytes are charged
             // to the new allocation.
             Dx9BufferAllocate(device, 1, 4, 25, 0);
             Dx9BufferAlloc *a = Dx9BufferAllocate(device, 1, 12, 10, 0);
             EXPECT_EQ(a->alignedSize, 128u) << "8 bytes of padding and 120 of data";
             return uint64_t(a->start);
         },
         108},
        {"a dynamic buffer's first lock of a frame discards", [&] { return lockFlags(0); }, kDiscard},
        {"its next lock in the frame does not overwrite", [&] { return lockFlags(1); }, kNoOverwrite},
        {"fill 200,000 with 60,000 live is compacted", [&] { return compacted(60000); }, 1},
        {"fill 200,000 with 70,000 live is not", [&] { return compacted(70000); }, 0},
        {"600 frames without binding: the buffer survives", [&] { return idle(600); }, 1},
        {"601 frames without binding: destroyed", [&] { return idle(601); }, 0},
        {"freeing a dedicated buffer's only allocation destroys it",
         [&] {
             // 100,000 elements of 2 bytes are 200,000 bytes, above the limit for shared buffers,
             // so the allocation has a buffer of its own and the count of live objects drops by
             // one with it.
             Dx9BufferAlloc *a = Dx9BufferAllocate(device, 0, 2, 100000, 0);
             const int before = PlatD3dLiveObjects();
             Dx9BufferFree(device->bufferMgr, a);
             return uint64_t(before - PlatD3dLiveObjects());
         },
         1},
        {"last blend index at the bone limit: uploaded every frame", [&] { return skinnedFetches(14); }, 3},
        {"last blend index below it: uploaded once", [&] { return skinnedFetches(13); }, 1},
        {"a sorted draw of 5 indices leaves them as they were",
         [&] {
             // Five indices do not make whole triangles, so there is nothing to sort. Both the set
             // in the core and the uploaded copy are compared, since sorting must not write into
             // the core's own data.
             core.vertexSets[2] = Vertices(5, false);
             core.indexSets[2] = {{4, 3, 2, 1, 0}, 5};
             core.depths = {0, 1, 2, 3, 4};
             const Prepared p = Prepare(Draw(2, 2, kDx9SortMax));
             const std::vector<uint8_t> bytes = Read(p.indices);
             const uint16_t expect[5] = {4, 3, 2, 1, 0};
             return uint64_t(core.indexSets[2].indices == std::vector<uint16_t>{4, 3, 2, 1, 0} &&
                             !memcmp(bytes.data(), expect, 10));
         },
         1},
        {"after a reset every geoset is uploaded again",
         [&] {
             // The second draw is served from the buffers, so there are two fetches of vertices
             // and two of indices, which the row folds into 2 * 10 + 2 = 22. A missing cache would
             // give 33, a cache that survives the reset 11.
             core.vertexSets[3] = Vertices(3, false);
             core.indexSets[3] = {{0, 1, 2}, 3};
             Prepare(Draw(3, 3));
             Prepare(Draw(3, 3));
             Dx9BufferDestroyAll(device);  // what a reset does
             Prepare(Draw(3, 3));
             return uint64_t(core.vertexFetches) * 10 + core.indexFetches;
         },
         22},
    };
    for (const Case &c : cases) {
        // Assigned in place, so g_core keeps pointing at the same object while sets, bones and
        // counters start empty. Destroying the buffers as well gives the row a manager without
        // fill or cached geosets.
        core = FakeCore{};
        Dx9BufferDestroyAll(device);
        EXPECT_EQ(c.run(), c.expected) << c.what;
    }
}

TEST_F(Dx9Buffer, CreationTriesEvictionThenSystemMemoryAndStopsAtADriverError) {
    PlatD3dRecordStart();
    // The number is the call that fails. The first failure leads to an eviction and a second try
    // in the same pool, the second failure to a try in system memory, which succeeds.
    PlatD3dInject("CreateIndexBuffer", 1, D3DERR_OUTOFVIDEOMEMORY);
    PlatD3dInject("CreateIndexBuffer", 2, D3DERR_OUTOFVIDEOMEMORY);
    Dx9BufferAlloc *a = Dx9BufferAllocIndices(device, 30, 0);
    PlatD3dRecordStop();
    ASSERT_NE(a, nullptr);
    const auto tries = Calls("CreateIndexBuffer");
    ASSERT_EQ(tries.size(), 3u);
    EXPECT_EQ(tries[0].args[3], uint64_t(D3DPOOL_DEFAULT));
    EXPECT_EQ(tries[1].args[3], uint64_t(D3DPOOL_DEFAULT));
    EXPECT_EQ(tries[2].args[3], uint64_t(D3DPOOL_SYSTEMMEM));
    for (const PlatD3dCall &c : tries) {
        // Falling back to system memory changes the pool and nothing else: usage and index format
        // are the same in all three tries.
        EXPECT_EQ(c.args[1], uint64_t(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
        EXPECT_EQ(c.args[2], uint64_t(D3DFMT_INDEX16));
    }
    // One eviction for two failures: the fallback to system memory does not evict again.
    EXPECT_EQ(Calls("EvictManagedResources").size(), 1u);
    PlatD3dInjectClear();
    PlatD3dRecordClear();

    // Software vertex processing adds its usage bit.
    device->softwareVertexProcessing = 1;
    PlatD3dRecordStart();
    // This is the test's first vertex space, so a buffer must be created for it, and the recorded
    // call shows the usage bits.
    ASSERT_NE(Dx9BufferAllocVertices(device, D3DFVF_XYZ, 12, 4, nullptr, 1), nullptr);
    PlatD3dRecordStop();
    ASSERT_EQ(Calls("CreateVertexBuffer").size(), 1u);
    EXPECT_EQ(Calls("CreateVertexBuffer")[0].args[1],
              uint64_t(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING));
    EXPECT_EQ(Calls("CreateVertexBuffer")[0].args[2], 0u) << "no vertex format";
    PlatD3dRecordClear();

    // An internal driver error ends the tries at once, marks the device and
    // gives no space; the record goes back to the pool.
    PlatD3dInject("CreateVertexBuffer", 0, D3DERR_DRIVERINTERNALERROR);
    PlatD3dRecordStart();
    // 12 * 20,000 bytes exceed the limit for shared buffers, so the request has to create a buffer
    // and cannot be served from one that exists. The caller gets null and must cope with it.
    EXPECT_EQ(Dx9BufferAllocate(device, 1, 12, 20000, 0), nullptr);
    PlatD3dRecordStop();
    EXPECT_EQ(Calls("CreateVertexBuffer").size(), 1u);
    EXPECT_EQ(device->driverError, 1u);
    uint32_t live = 0;
    // Counts the records in use. One lost by the failed request would make it two.
    for (Dx9BufferAlloc *x = ListFirst(&device->bufferMgr->allocs); x; x = ListNext(&device->bufferMgr->allocs, x))
        ++live;
    EXPECT_EQ(live, 1u) << "the static index space; the dynamic vertex space waits for the frame's end";
    EXPECT_NE(ListFirst(&device->bufferMgr->freeLater), nullptr);
}

TEST_F(Dx9Buffer, BindingCallsTheDeviceOnlyOnChangeAndLocksPlainUnderTheWorkaround) {
    Dx9BufferAlloc *a = Dx9BufferAllocate(device, 1, 12, 10, 0);
    // Its start differs from that of a, but the stream is set for the whole buffer and the start
    // goes into the draw as a first vertex. Going from a to b therefore needs no call, while the
    // other stride of c does.
    Dx9BufferAlloc *b = Dx9BufferAllocate(device, 1, 12, 10, 0);  // the same buffer
    Dx9BufferAlloc *c = Dx9BufferAllocate(device, 1, 16, 10, 0);  // same buffer, other stride
    Dx9BufferAlloc *i = Dx9BufferAllocIndices(device, 10, 0);
    ASSERT_EQ(a->block, b->block);
    ASSERT_EQ(a->block, c->block);
    PlatD3dRecordStart();
    Dx9BufferSetStream(device, &device->bufferBinding, a);
    Dx9BufferSetStream(device, &device->bufferBinding, b);
    Dx9BufferSetStream(device, &device->bufferBinding, c);
    Dx9BufferSetIndices(device, &device->bufferBinding, i);
    Dx9BufferSetIndices(device, &device->bufferBinding, i);
    PlatD3dRecordStop();
    ASSERT_EQ(Calls("SetStreamSource").size(), 2u);
    EXPECT_EQ(Calls("SetStreamSource")[1].args[3], 16u);
    EXPECT_EQ(Calls("SetIndices").size(), 1u);
    uint32_t first = 0, count = 0;
    // The range is counted in elements: a and b take 240 bytes, already a multiple of 16, so c
    // starts at byte 240, which is vertex 15.
    Dx9BufferGetRange(c, &first, &count);
    EXPECT_EQ(first * 16, c->start);
    EXPECT_EQ(count, 10u);
    Dx9BufferFree(device->bufferMgr, a);
    // The freed record can still be examined, which is how the asserts recognise it, both when
    // binding and when freeing again.
    EXPECT_ASSERTS(Dx9BufferSetStream(device, &device->bufferBinding, a)) << "a freed record";
    EXPECT_ASSERTS(Dx9BufferFree(device->bufferMgr, a)) << "freed twice";
    // Destroying everything forgets the stream, so the next draw sets it.
    Dx9BufferDestroyAll(device);
    // A remembered buffer would otherwise point at a destroyed object, and a new one with the same
    // address and stride would look already bound.
    EXPECT_EQ(device->bufferBinding.vertices, nullptr);
    EXPECT_EQ(device->bufferBinding.stride, 0u);

    PlatD3dRecordClear();
    device->adapter.compatFlags |= kDxCompatPlainLocks;
    Dx9BufferAlloc *d = Dx9BufferAllocate(device, 1, 12, 10, 1);
    PlatD3dRecordStart();
    ASSERT_NE(Dx9BufferLock(device, d), nullptr);
    Dx9BufferUnlock(d);
    PlatD3dRecordStop();
    ASSERT_EQ(Calls("Lock").size(), 1u);
    // The allocation is dynamic and this is its first lock, which would normally discard; the
    // workaround replaces these flags by none at all.
    EXPECT_EQ(Calls("Lock")[0].args[4], 0u);
}

// Python's sorted() by (-key, i0, i1, i2) (make_trisort_ref.py).
TEST_F(Dx9Buffer, TriangleSortEqualsPythonSorted) {
    std::ifstream in(std::string(VdSourceDir()) + "/tests/Engine/Dx/data/trisort_cases.txt");
    ASSERT_TRUE(in);
    uint32_t flags = 0, vertices = 0, triangles = 0, cases = 0;
    // A case is a line of three numbers followed by the depths, the given indices and the expected
    // ones. The loop ends at the first header that cannot be read.
    while (in >> flags >> vertices >> triangles) {
        core = FakeCore{};
        // Must match the vertex count of the case, since the fake distance callback reads one
        // depth per vertex.
        core.depths.resize(vertices);
        for (float &d : core.depths)
            in >> d;
        std::vector<uint16_t> given(size_t(triangles) * 3), expected(size_t(triangles) * 3);
        for (uint16_t &i : given)
            in >> i;
        for (uint16_t &i : expected)
            in >> i;
        core.vertexSets[7] = Vertices(vertices, false);
        const DdiCmdDraw draw = Draw(7, 7, flags);
        // Sorts given in place, with far triangles first. Equal keys fall back to the three
        // indices, so the whole list has one right order and can be compared element by element.
        Dx9BufferSortTriangles(device, &draw, uint32_t(given.size()), given.data(), vertices);
        EXPECT_EQ(given, expected) << "case " << cases << " flags " << std::hex << flags;
        ++cases;
    }
    // A data file cut short or misread ends the loop early without a failure; this count catches
    // it.
    EXPECT_EQ(cases, 24u);

    // An index past the referenced vertices leaves the order alone.
    core.depths = {1, 2, 3};
    core.vertexSets[7] = Vertices(3, false);
    // Index 9 has no vertex and no depth. The whole list is left alone, including the valid first
    // triangle, so the draw keeps its given order.
    std::vector<uint16_t> broken = {0, 1, 2, 0, 1, 9};
    const DdiCmdDraw draw = Draw(7, 7, kDx9SortMin);
    Dx9BufferSortTriangles(device, &draw, 6, broken.data(), 3);
    EXPECT_EQ(broken, (std::vector<uint16_t>{0, 1, 2, 0, 1, 9}));
}

TEST_F(Dx9Buffer, ProcessorSkinningEqualsTheCoresConversionWithTheBones) {
    // 8 vertices in bone groups 0..14; the indices reach the first 6 only.
    core.vertexSets[4] = Vertices(8, true, [](uint32_t i) { return i * 2 > 14 ? 14 : i * 2; });
    core.indexSets[4] = {{0, 1, 2, 3, 4, 5}, 6};
    // Each bone has its own offset and scale, so a vertex moved by the wrong bone gives different
    // bytes.
    for (uint32_t i = 0; i < 16; ++i)
        core.bones.push_back(Bone(float(i), -float(i), 0.5f * float(i), 1.0f + 0.125f * float(i)));
    const Prepared p = Prepare(Draw(4, 4));
    EXPECT_EQ(p.skinned, 1u);
    EXPECT_EQ(p.code, uint32_t(D3DFVF_XYZ)) << "the blend index is dropped";
    EXPECT_EQ(p.vertexCount, 6u);
    ASSERT_NE(p.vertices, nullptr);
    EXPECT_EQ(p.vertices->size, 6u * 12u) << "the referenced vertices only";
    std::vector<uint8_t> expected(6 * 12);
    GrFvfConvertVertices(expected.data(), GR_FVF_POSITION, core.vertexSets[4].data.data(),
                         GrFvf(GR_FVF_POSITION | GR_FVF_MATRIX_INDEX), 6, core.bones.data());
    EXPECT_EQ(Read(p.vertices), expected);
    // Counter 15 takes the vertices skinned on the processor and counter 14 those uploaded as they
    // are; a draw adds to one of the two.
    EXPECT_EQ(core.counters[15], 6u);
    EXPECT_EQ(core.counters[14], 0u);
    for (const auto &[kind, id] : core.holds)
        EXPECT_NE(kind, 5u) << "dynamic vertices are not held";

    // The workaround skins every blended set on the processor.
    core = FakeCore{};
    // The blend indices are all 0, well below the bone limit, so nothing but the workaround can
    // send this set to the processor.
    core.vertexSets[5] = Vertices(3, true);
    core.indexSets[5] = {{0, 1, 2}, 3};
    core.bones.assign(1, Bone(1, 2, 3, 1));
    device->adapter.compatFlags |= 0x10000;  // not this workaround's flag
    EXPECT_EQ(Prepare(Draw(5, 5)).skinned, 0u);
    Dx9BufferDestroyAll(device);
    // Drops what the first draw recorded. What follows is then one hold of kind 4, the indices,
    // from the draw under the workaround, and kinds 5 and 4 from the draw after it.
    core.holds.clear();
    core.counters[14] = 0;
    // Assigned and not added, so 0x10000 is gone and 0x20000 alone causes the change.
    device->adapter.compatFlags = 0x20000;
    EXPECT_EQ(Prepare(Draw(5, 5)).skinned, 1u);
    device->adapter.compatFlags = 0;
    // Without this the draw could be answered from what was uploaded under the workaround; after
    // it the vertices are prepared again in the plain way.
    Dx9BufferDestroyAll(device);
    const Prepared kept = Prepare(Draw(5, 5));
    EXPECT_EQ(kept.skinned, 0u);
    EXPECT_EQ(kept.code, 0x8006u) << "position with the blend index in a colour";
    // The indices were held under the workaround already; the vertices
    // only without it.
    EXPECT_EQ(core.holds, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 5}, {5, 5}, {4, 5}}));
    EXPECT_EQ(core.counters[14], 3u);
}

TEST_F(Dx9Buffer, RequirementBitsShapeTheUploadedFormat) {
    // The bits 0x80000 and 0x100000 both ask for a normal, but the first gives way when the set
    // has a colour. 0x200000 replaces normal, tangent and binormal by the packed frame. The data
    // is zero throughout, since the rows compare the format code alone.
    struct Case {
        uint32_t setFormat, requirements, code;
    };
    constexpr uint32_t P = GR_FVF_POSITION, N = GR_FVF_NORMAL, C = GR_FVF_DIFFUSE, T = GR_FVF_TANGENT,
                       B = GR_FVF_BINORMAL, F = GR_FVF_PACKED_BASIS;
    const Case cases[] = {
        {P, 0x80000, D3DFVF_XYZ | D3DFVF_NORMAL},                        // no colour: a normal
        {P | C, 0x80000, D3DFVF_XYZ | D3DFVF_DIFFUSE},                   // with colour: none
        {P | C, 0x100000, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE},  // always a normal
        {P | N | T | B, 0x200000, D3DFVF_XYZ | kDx9FvfPackedFrame},      // the frame packed
        {P | F, 0x200000, D3DFVF_XYZ | kDx9FvfPackedFrame},              // already packed
    };
    // A new id for each row, so none is answered from the upload of the row before.
    uint32_t id = 10;
    for (const Case &c : cases) {
        FakeCore::VertexSet s;
        s.format = c.setFormat;
        s.count = 3;
        s.data.assign(size_t(GrFvfGetStride(GrFvf(c.setFormat))) * 3, 0);
        core.vertexSets[id] = s;
        core.indexSets[id] = {{0, 1, 2}, 3};
        const Prepared p = Prepare(Draw(id, id), c.requirements);
        EXPECT_EQ(p.code, c.code) << std::hex << c.setFormat << " under " << c.requirements;
        ++id;
    }
}

TEST_F(Dx9Buffer, DynasetIsWrittenByTheCoreIntoFreshSpace) {
    core.dynFormat = GR_FVF_POSITION;
    core.dynVertices = 4;
    core.dynIndices = 6;
    DdiCmdDraw draw = Draw(3, 0);
    draw.header.code = DDI_CMD_DRAW_DYNASET;
    // An arbitrary value that must reach the core unchanged as the last argument of its output
    // callback.
    draw.drawFlags = 0x1234;
    uint32_t entry = 0, code = 0, count = 0;
    Dx9BufferAlloc *v = nullptr, *i = nullptr;
    Dx9BufferFillDynaset(device, &draw, &entry, &code, &v, &i, &count);
    ASSERT_TRUE(v && i);
    EXPECT_EQ(core.dynOutputs, 1u);
    EXPECT_EQ(core.lastExtra, 0x1234u);
    // The value the core wrote through its flags pointer, passed on to the caller.
    EXPECT_EQ(entry, 1u);
    EXPECT_EQ(code, uint32_t(D3DFVF_XYZ));
    EXPECT_EQ(count, 4u);
    // The six indices 0 to 5 as 16-bit numbers, low byte first.
    EXPECT_EQ(Read(i), (std::vector<uint8_t>{0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}));
    EXPECT_EQ(Read(v), std::vector<uint8_t>(48, 0xAB));
    // Both go at the end of the frame.
    Dx9BufferFrameEnd(device);
    // Dynaset space lasts for one frame, so the pointers v and i must not be used after this.
    EXPECT_EQ(ListFirst(&device->bufferMgr->allocs), nullptr);

    // Without indices only vertex space is taken.
    core.dynIndices = 0;
    // v and i still hold the values of the first call, so the null for i shows that the output is
    // written even when no index space is taken.
    Dx9BufferFillDynaset(device, &draw, &entry, &code, &v, &i, &count);
    EXPECT_NE(v, nullptr);
    EXPECT_EQ(i, nullptr);
}

TEST_F(Dx9Buffer, FaultWhileWritingIsLoggedOnceAndTheUploadIsNotKept) {
    std::vector<std::u16string> log;
    g_log = &log;
    // The sink must be removed before log goes out of scope, because g_log points at that local
    // vector.
    LogAddSink(&LogSinkFn);
    core.vertexSets[1] = Vertices(3, false);
    core.indexSets[1] = {{0, 1, 2}, 3};
    core.vertexSets[2] = Vertices(3, false);
    core.indexSets[2] = {{0, 1, 2}, 3};
    core.throwOnConvert = true;
    const Prepared p = Prepare(Draw(1, 1));
    // A second set that faults as well, to show that the message is not repeated per geoset.
    Prepare(Draw(2, 2));
    core.throwOnConvert = false;
    // The same set again, now without a fault. It has to be fetched anew, which makes three
    // fetches in all; had the broken upload been cached, there would be two.
    Prepare(Draw(1, 1));
    LogRemoveSink(&LogSinkFn);
    g_log = nullptr;
    // The space is handed out in spite of the fault, so a fault while writing costs the contents
    // and not the draw.
    EXPECT_NE(p.vertices, nullptr) << "the draw proceeds";
    EXPECT_EQ(core.vertexFetches, 3u) << "the faulted upload was not cached";
    uint32_t lines = 0;
    for (const std::u16string &l : log)
        if (l.find(u"Exception while outputting static geoset vertices to 0x") == 0)
            ++lines;
    // Logged once in the run: this test is the only one that faults.
    EXPECT_EQ(lines, 1u);
}

}  // namespace
