// The shared vertex and index buffers of the Direct3D 8 back end over the
// software device: block sizes and creation tries, stride alignment, the
// lock flags seen in the recorder, freeing, the end of frame, geoset and
// dynaset uploads through the core's callbacks, and the triangle sort
// against an ordinary sort; the vertex format mapping, exhaustively.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrGeoInt.h"

namespace {

// Drives the buffer manager, the sort and the format mapping directly, and compares the returned
// allocations and the recorded device calls with worked-out numbers. The fixture gives each test a
// windowed device and a new manager, which `m` and `x->buffers` both name: the allocating calls
// take the manager, while the uploads and the end of frame take the device. Tests start the
// recorder just before the calls they study and read it after stopping it. Dynamic allocations
// last until the end of the frame, so they are examined before it. The sort, format and matrix
// tests are plain functions and need no device.
class DxBuffer : public DxTest {
  protected:
    void SetUp() override {
        DxTest::SetUp();
        d = MakeWindowed();
        x = Dx(d);
        ASSERT_TRUE(x && x->d3dDevice);
        m = DxBufferManagerCreate();
        x->buffers = m;
        // Several tests put their own functions into the global callback table, which outlives the
        // fixture, so a copy is kept to restore.
        saved = DxGlobal().callbacks;
    }
    void TearDown() override {
        DxGlobal().callbacks = saved;
        // The geosets go while the base fixture, and with it the device, is still up.
        for (GrGeoset *g : geosets)
            g->Release();
        DxTest::TearDown();
    }
    GrGeoset *Geoset(GrFvf format, const std::vector<float> &vertices, const std::vector<uint16_t> &indices) {
        // The vertex count follows from the data: 15 floats are 60 bytes, and format 0x101 takes
        // 20 a vertex, giving 3.
        const uint32_t n = uint32_t(vertices.size() * 4 / GrFvfGetStride(format));
        GrGeoset *g = GrGeosetNew(n, format, vertices.data(), uint32_t(indices.size()), indices.data(), 0);
        geosets.push_back(g);
        return g;
    }
    static DdiCmdDraw DrawOf(const GrGeoset *g, uint32_t flags = 0) {
        // Zeroed first, so each field not set below reaches the upload as 0; without flags the
        // draw asks for no depth sort.
        DdiCmdDraw cmd{};
        cmd.header = {sizeof cmd, DDI_CMD_DRAW_GEOSET};
        GrGeosetGetIds(g, &cmd.geometryId, &cmd.vertexDataId);
        cmd.drawFlags = flags;
        return cmd;
    }

    HGrDevice d = nullptr;
    DxDevice *x = nullptr;
    DxBufferManager *m = nullptr;
    DdiCallbacks saved{};
    std::vector<GrGeoset *> geosets;
};

TEST_F(DxBuffer, HalfABlockGetsItsOwnBlockAndLessSharesOne) {
    PlatD3dRecordStart();
    // Half of the one-megabyte block, 524288 bytes, is the first size to get a dedicated block;
    // one byte less falls on the shared side.
    DxBufferAlloc *big = DxBufferAllocate(m, x, 1, 1, 524288, 0);
    DxBufferAlloc *small = DxBufferAllocate(m, x, 1, 1, 524287, 0);
    DxBufferAlloc *index = DxBufferAllocIndex(m, x, 10, 0);
    PlatD3dRecordStop();
    ASSERT_TRUE(big && small && index);
    const auto vb = Calls("CreateVertexBuffer");
    ASSERT_EQ(vb.size(), 2u);
    EXPECT_EQ(vb[0].args[0], 524288u) << "dedicated: exactly its size";
    EXPECT_EQ(vb[1].args[0], 1048576u) << "shared: one megabyte";
    for (const PlatD3dCall &c : vb) {
        EXPECT_EQ(c.args[1], 0x208u) << "write-only and dynamic, static blocks too";
        EXPECT_EQ(c.args[3], uint64_t(D3DPOOL_DEFAULT));
    }
    const auto ib = Calls("CreateIndexBuffer");
    ASSERT_EQ(ib.size(), 1u);
    EXPECT_EQ(ib[0].args[2], uint64_t(D3DFMT_INDEX16));
    // A dedicated allocation fills its block exactly, while the smaller one leaves most of its
    // megabyte for others.
    EXPECT_EQ(big->alignedSize, big->block->size);
    EXPECT_NE(small->alignedSize, small->block->size);

    // Freeing the dedicated allocation destroys its block at once.
    const int before = PlatD3dLiveObjects();
    DxBufferFree(m, big);
    EXPECT_EQ(PlatD3dLiveObjects(), before - 1);
    EXPECT_ASSERTS(DxBufferFree(m, big)) << "freed twice";
}

// Blocks are shared across vertex formats and strides, but not between static and dynamic data.
// Each start is rounded up to a multiple of the allocation's own stride, because a draw addresses
// vertices by whole strides from the start of the buffer.
TEST_F(DxBuffer, AllocationsStartOnTheirStrideAndKindsStayApart) {
    DxBufferAlloc *a = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 1, 0);   // 0..12
    DxBufferAlloc *b = DxBufferAllocVertex(m, x, 0x242, 32, 3, 0);        // gap to 32
    DxBufferAlloc *c = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 2, 0);   // 128 -> 132
    DxBufferAlloc *dyn = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 2, 1);  // a dynamic block of its own
    ASSERT_TRUE(a && b && c && dyn);
    EXPECT_EQ(b->start, 32u);
    // The padding before an allocation is charged to it: the gap from 12 to 32 is 20 bytes, and
    // three vertices of 32 are 96.
    EXPECT_EQ(b->alignedSize, 20u + 96u);
    EXPECT_EQ(c->start, 132u);
    EXPECT_EQ(a->block, c->block);
    EXPECT_NE(dyn->block, a->block);
    // The last allocation starts at 132 and takes 2 * 12 bytes, so the cursor ends at 156. With
    // the gaps counted, live bytes and cursor agree until something is freed.
    EXPECT_EQ(a->block->cursor, 156u);
    EXPECT_EQ(a->block->live, 156u);
    uint32_t first = 0, count = 0;
    DxBufferGetRange(b, &first, &count);
    // The range is in vertices, not bytes: start 32 over stride 32 is vertex 1.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(count, 3u);
    DxBufferFree(m, b);
    // The freed allocation gives back its gap as well, 116 bytes, leaving 12 + 28 = 40 live.
    EXPECT_EQ(a->block->live, 156u - 116u);
    EXPECT_EQ(a->block->cursor, 156u) << "the space comes back only with compaction";
}

// A discard gives the whole buffer new memory, so it may come only before the frame has written
// anything there. Later locks in the frame promise not to overwrite what is in use, which keeps
// the data of earlier allocations.
TEST_F(DxBuffer, DynamicBlocksDiscardOnTheFirstLockOfAFrameOnly) {
    PlatD3dRecordStart();
    for (int frame = 0; frame < 2; ++frame) {
        DxBufferAlloc *a = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 4, 1);
        DxBufferAlloc *b = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 4, 1);
        ASSERT_EQ(a->block, b->block);
        ASSERT_TRUE(DxBufferLock(m, x, a));
        DxBufferUnlock(a);
        ASSERT_TRUE(DxBufferLock(m, x, b));
        DxBufferUnlock(b);
        // The end of the frame frees dynamic allocations by itself, so the test frees neither and
        // must not touch them afterwards.
        DxBufferEndFrame(x);  // both freed, the block emptied
    }
    // A static block never discards on a lock of its own.
    DxBufferAlloc *s = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 4, 0);
    ASSERT_TRUE(DxBufferLock(m, x, s));
    DxBufferUnlock(s);
    PlatD3dRecordStop();
    const auto locks = Calls("Lock");
    ASSERT_EQ(locks.size(), 5u);
    // The flags differ in one bit pair: 0x2000 is D3DLOCK_DISCARD and 0x1000 is
    // D3DLOCK_NOOVERWRITE. Two locks in each frame come first, then the static one.
    const uint64_t expected[5] = {0x2800, 0x1800, 0x2800, 0x1800, 0x1800};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(locks[i].args[4], expected[i]) << i;
    EXPECT_EQ(locks[1].args[1], 48u) << "the second at its own offset";
    EXPECT_EQ(Calls("CreateVertexBuffer").size(), 2u) << "the dynamic block served both frames";

    // Under the plain-lock workaround every lock takes no flags.
    x->record.compatFlags |= kDxCompatPlainLocks;
    // The five earlier locks are dropped so that the count below is of this lock alone.
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    // This is the first dynamic allocation since the last end of frame, so without the workaround
    // its lock would carry the discard flag.
    DxBufferAlloc *p = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 4, 1);
    ASSERT_TRUE(DxBufferLock(m, x, p));
    DxBufferUnlock(p);
    PlatD3dRecordStop();
    ASSERT_EQ(Calls("Lock").size(), 1u);
    EXPECT_EQ(Calls("Lock")[0].args[4], 0u);
}

// A first failure makes the device discard its managed resources and the same creation is tried
// again; a second failure moves to system memory, and a third gives up with null. A driver
// internal error ends the tries at once and marks the device.
TEST_F(DxBuffer, CreationTriesDiscardThenSystemMemoryAndStopOnDriverErrors) {
    struct Case {
        // Entry i is the answer to creation call i + 1; calls past the end of the list succeed.
        std::vector<HRESULT> failures;
        bool made;
        uint32_t tries;
        uint64_t lastPool;
        uint32_t driverError;
    };
    // With two failures, for example, calls 1 and 2 fail in the default pool and call 3 succeeds
    // in system memory. Three ordinary failures return null but leave driverError at 0.
    const Case cases[] = {
        {{E_FAIL}, true, 2, D3DPOOL_DEFAULT, 0},
        {{E_FAIL, E_FAIL}, true, 3, D3DPOOL_SYSTEMMEM, 0},
        {{E_FAIL, E_FAIL, E_FAIL}, false, 3, D3DPOOL_SYSTEMMEM, 0},
        {{D3DERR_DRIVERINTERNALERROR}, false, 1, D3DPOOL_DEFAULT, 1},
    };
    for (const Case &c : cases) {
        // Reset for each case, since the mark left by a driver error would otherwise carry over.
        x->driverError = 0;
        PlatD3dInjectClear();
        for (size_t i = 0; i < c.failures.size(); ++i)
            PlatD3dInject("CreateIndexBuffer", uint32_t(i + 1), c.failures[i]);
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        // 600000 16-bit indices are 1200000 bytes, more than half a block, so each case needs a
        // buffer of its own and cannot be served from a shared block.
        DxBufferAlloc *a = DxBufferAllocIndex(m, x, 600000, 0);
        PlatD3dRecordStop();
        EXPECT_EQ(a != nullptr, c.made);
        const auto tries = Calls("CreateIndexBuffer");
        ASSERT_EQ(tries.size(), c.tries);
        EXPECT_EQ(tries.back().args[3], c.lastPool);
        // Resources are discarded once, after the first failure, and not again before the system
        // memory try.
        EXPECT_EQ(Calls("ResourceManagerDiscardBytes").size(), c.tries > 1 ? 1u : 0u);
        EXPECT_EQ(x->driverError, c.driverError);
        if (a)
            DxBufferFree(m, a);
    }
    PlatD3dInjectClear();
    // The last case leaves the mark set; the teardown should meet an ordinary device.
    x->driverError = 0;
}

TEST_F(DxBuffer, EndOfFrameCompactsSparseStaticBlocksAndDropsIdleOnes) {
    // 80 % handed out, 20 % still live: compacted, the survivor orphaned.
    std::vector<DxBufferAlloc *> parts;
    // Each part is 4 * 26214 = 104856 bytes, so eight take 838848 of the block's 1048576.
    for (int i = 0; i < 8; ++i)
        parts.push_back(DxBufferAllocate(m, x, 1, 4, 26214, 0));
    DxBufferBlock *block = parts[0]->block;
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(parts[size_t(i)]->block, block);
    // These frees wait for the end of the frame, which has to carry them out before it weighs the
    // block: with all eight still counted, the block would be 80 % live.
    for (int i = 1; i < 7; ++i)
        DxBufferFreeLater(m, parts[size_t(i)]);
    PlatD3dRecordStart();
    DxBufferEndFrame(x);
    PlatD3dRecordStop();
    EXPECT_EQ(block->cursor, 0u);
    EXPECT_EQ(block->live, 0u);
    // An orphan is an allocation whose block pointer is null. Its holder sees that the data are
    // gone and uploads them again, but the record itself stays valid and still has to be freed.
    EXPECT_EQ(parts[0]->block, nullptr);
    EXPECT_EQ(parts[7]->check, kDxBufferLive) << "orphaned, not freed";
    const auto locks = Calls("Lock");
    ASSERT_EQ(locks.size(), 1u);
    // Compaction moves nothing: it locks the full megabyte with discard and starts over with an
    // empty block.
    EXPECT_EQ(locks[0].args[2], 1048576u);
    EXPECT_EQ(locks[0].args[4], uint64_t(D3DLOCK_DISCARD));

    // 30 % live stays as it is.
    DxBufferAlloc *keep[8];
    for (int i = 0; i < 8; ++i)
        keep[i] = DxBufferAllocate(m, x, 1, 4, 26214, 0);
    // Three parts stay live, 314568 bytes or 30 % of a block, which is above the limit for
    // compaction.
    for (int i = 0; i < 5; ++i)
        DxBufferFree(m, keep[i]);
    DxBufferEndFrame(x);
    EXPECT_TRUE(keep[7]->block);

    // Blocks not used for more than 600 frames go, their data orphaned.
    const int live = PlatD3dLiveObjects();
    // Marks the block as used in the current frame, so the idle count below starts from here.
    DxBufferUseBlock(m, keep[7]);
    // The first of these calls ends the frame of use itself, so the 601st sees 600 idle frames and
    // the next one 601.
    for (int f = 0; f < 601; ++f)
        DxBufferEndFrame(x);
    EXPECT_TRUE(keep[7]->block) << "600 frames idle is not yet more than 600";
    DxBufferEndFrame(x);
    EXPECT_FALSE(keep[7]->block);
    EXPECT_LT(PlatD3dLiveObjects(), live);
    // Orphans are still freed through the manager, with no block behind them; parts 1 to 6 went at
    // the first end of frame.
    DxBufferFree(m, parts[0]);
    DxBufferFree(m, parts[7]);
    for (int i = 5; i < 8; ++i)
        DxBufferFree(m, keep[i]);
}

// Static geoset data are kept in slots looked up by the ids in the draw command. A slot is filled
// again when it is empty or when its allocation has lost its block, and vertices and indices are
// judged separately.
TEST_F(DxBuffer, GeosetDataUploadOnceAndAgainAfterCompactionOrRelease) {
    // Position and one texture set; the material asks for normals.
    const std::vector<float> v = {0, 0, 0, 0.25f, 0.5f, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    GrGeoset *g = Geoset(0x101, v, {0, 1, 2});
    DdiCmdDraw cmd = DrawOf(g);
    DxBufferUpload up{};
    DxBufferUploadGeoset(x, 0x100000, &cmd, &up);
    ASSERT_TRUE(up.vertices && up.indices);
    EXPECT_EQ(up.fvf, 0x112u) << "position, normal, one set";
    EXPECT_EQ(up.vertices->stride, 32u);
    EXPECT_EQ(up.indexCount, 3u);
    EXPECT_EQ(up.cpuTransformed, 0u);
    // The converted vertices as the core's converter writes them.
    std::vector<uint8_t> expected(3 * 32);
    // The source has no normals, so the expected bytes come from the core's own conversion to
    // 0x105 instead of from numbers written here.
    GrFvfConvertVertices(expected.data(), 0x105, v.data(), 0x101, 3, nullptr);
    BYTE *bytes = nullptr;
    // Locked without discard, because the test wants to read what the upload wrote.
    ASSERT_EQ(up.vertices->block->vertexBuffer->Lock(up.vertices->start, 96, &bytes, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(memcmp(bytes, expected.data(), 96), 0);
    up.vertices->block->vertexBuffer->Unlock();
    uint16_t *idx = nullptr;
    ASSERT_EQ(up.indices->block->indexBuffer->Lock(up.indices->start, 6, reinterpret_cast<BYTE **>(&idx),
                                                      D3DLOCK_NOOVERWRITE),
              D3D_OK);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[2], 2);
    up.indices->block->indexBuffer->Unlock();

    // The second draw reuses both without a lock.
    PlatD3dRecordStart();
    DxBufferUpload again{};
    DxBufferUploadGeoset(x, 0x100000, &cmd, &again);
    PlatD3dRecordStop();
    EXPECT_EQ(again.vertices, up.vertices);
    EXPECT_EQ(again.indices, up.indices);
    EXPECT_TRUE(Calls("Lock").empty());

    // Orphaned as a compaction orphans: uploaded again on the next draw.
    ListUnlink(&up.vertices->block->allocs, up.vertices);
    up.vertices->block = nullptr;
    DxBufferUpload third{};
    DxBufferUploadGeoset(x, 0x100000, &cmd, &third);
    EXPECT_NE(third.vertices, up.vertices);
    EXPECT_EQ(third.indices, up.indices);
    // A release of the geoset's index data sends the stored copy to the end
    // of the frame.
    DdiCmdRelease rel{};
    rel.kind = 4;
    rel.id = cmd.geometryId;
    Send(x->id, rel, DDI_CMD_RELEASE);
    // The slot is emptied at once, while the allocation stays until the end of the frame, since
    // draws of this frame may still use it.
    EXPECT_EQ(x->geosetIndexSlots.data[cmd.geometryId].alloc, nullptr);
    DxBufferEndFrame(x);
    EXPECT_EQ(up.indices->check, kDxBufferDead);
}

TEST_F(DxBuffer, DepthSortedIndicesAreSortedEveryDrawAndNeverStored) {
    // Three triangles at depths 1, 3, 2 (z of their vertices).
    const std::vector<float> v = {0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 3, 1, 0, 3, 0, 1, 3, 0, 0, 2, 1, 0, 2, 0, 1, 2};
    GrGeoset *g = Geoset(0x1, v, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    // The row is multiplied with (x, y, z, 1), so {0, 0, 1, 0} yields z. It is static because the
    // callback hands out its address and, being a plain function pointer, can capture nothing.
    static const float kRow[1][4] = {{0, 0, 1, 0}};  // depth = z
    DxGlobal().callbacks.modelGetDepthRows = [](uint32_t, uint32_t, uint32_t, const float (**rows)[4]) {
        *rows = kRow;
    };
    // All corners of a triangle share one depth, so the three modes must agree: the sums 3, 9 and
    // 6 rank like 1, 3 and 2, and the farthest triangle comes first.
    for (uint32_t flags : {kDxSortMinDepth, kDxSortSumDepth, kDxSortMaxDepth}) {
        DdiCmdDraw cmd = DrawOf(g, flags);
        DxBufferUpload up{};
        DxBufferUploadGeoset(x, 0, &cmd, &up);
        ASSERT_TRUE(up.indices);
        EXPECT_TRUE(up.indices->block->dynamic);
        // The order depends on the current view, so the sorted copy goes to a dynamic block and
        // the slot stays empty.
        EXPECT_EQ(x->geosetIndexSlots.data[cmd.geometryId].alloc, nullptr);
        uint16_t *idx = nullptr;
        ASSERT_EQ(up.indices->block->indexBuffer->Lock(up.indices->start, 18, reinterpret_cast<BYTE **>(&idx),
                                                          D3DLOCK_NOOVERWRITE),
                  D3D_OK);
        const std::vector<uint16_t> got(idx, idx + 9);
        up.indices->block->indexBuffer->Unlock();
        EXPECT_EQ(got, (std::vector<uint16_t>{3, 4, 5, 6, 7, 8, 0, 1, 2})) << flags;
        DxBufferEndFrame(x);
    }
    DdiCmdDraw none = DrawOf(g, 0);
    uint16_t idx[3] = {0, 1, 2};
    EXPECT_ASSERTS(DxBufferSortIndices(idx, 6, nullptr, none.drawFlags));
}

// The shader path uploads the vertices unchanged and can keep them. The processor path writes
// positions that hold for one pose only, so they go to a dynamic block and are made anew for each
// draw.
TEST_F(DxBuffer, SkinnedGeosetsGoToTheShaderOrAreTransformedByTheProcessor) {
    // Position and matrix index: group 0 for every vertex.
    std::vector<float> v(3 * 4, 0.0f);
    // Each vertex takes four words, three for the position and one for the index, whose zero bits
    // mean matrix 0. Words 4 and 9 are x of the second vertex and y of the third.
    v[4] = 1;
    v[9] = 1;
    GrGeoset *g = Geoset(0x3, v, {0, 1, 2});
    static GrTransform bone[1];
    bone[0] = {};
    bone[0].m[0][0] = bone[0].m[1][1] = bone[0].m[2][2] = 1;
    bone[0].m[0][3] = 10;  // moves x by 10
    DxGlobal().callbacks.modelGetTransforms = [](uint32_t, uint32_t, const GrTransform **first) { *first = bone; };
    DdiCmdDraw cmd = DrawOf(g);

    // Without vertex shaders the first upload could not take the shader path that the next checks
    // expect.
    ASSERT_TRUE(x->record.capsFlags & kDxCapsVertexShaders);
    DxBufferUpload shader{};
    DxBufferUploadGeoset(x, 0, &cmd, &shader);
    EXPECT_EQ(shader.shaderSkinned, 1u);
    EXPECT_EQ(shader.fvf, 0x1006u);
    EXPECT_EQ(shader.vertices->stride, 16u);
    EXPECT_FALSE(shader.vertices->block->dynamic);

    DxBufferReleaseAll(x);
    // The second upload must not find the vertices stored by the first, so it starts with a new
    // manager, set in the fixture and the device alike.
    x->buffers = m = DxBufferManagerCreate();
    x->record.compatFlags |= kDxCompatNoShaderSkinning;
    DxBufferUpload cpu{};
    DxBufferUploadGeoset(x, 0, &cmd, &cpu);
    EXPECT_EQ(cpu.shaderSkinned, 0u);
    EXPECT_EQ(cpu.cpuTransformed, 1u);
    // The matrix index is used up by the transform, which leaves 12 bytes a vertex.
    EXPECT_EQ(cpu.fvf, uint32_t(D3DFVF_XYZ));
    EXPECT_TRUE(cpu.vertices->block->dynamic);
    EXPECT_EQ(x->geosetVertexSlots.data[cmd.vertexDataId].alloc, nullptr) << "processor-skinned data are not kept";
    BYTE *bytes = nullptr;
    ASSERT_EQ(cpu.vertices->block->vertexBuffer->Lock(cpu.vertices->start, 36, &bytes, D3DLOCK_NOOVERWRITE), D3D_OK);
    float out[9];
    memcpy(out, bytes, sizeof out);
    cpu.vertices->block->vertexBuffer->Unlock();
    EXPECT_EQ(out[0], 10.0f);
    // The second vertex has x = 1, moved by 10; the third keeps its y of 1.
    EXPECT_EQ(out[3], 11.0f);
    EXPECT_EQ(out[6], 10.0f);
    EXPECT_EQ(out[7], 1.0f);
}

TEST_F(DxBuffer, DynasetFillsLogOnceWhenTheCoreThrows) {
    // Static, because the callbacks are plain functions without captures, and set to 0 again so
    // that a repeated run starts afresh.
    static uint32_t fills = 0;
    fills = 0;
    DxGlobal().callbacks.dynGetVertexFormat = [](uint32_t) -> uint32_t { return 0x109; };
    DxGlobal().callbacks.dynGetVertexCount = [](uint32_t) -> uint32_t { return 4; };
    DxGlobal().callbacks.dynGetIndexCount = [](uint32_t) -> uint32_t { return 6; };
    DxGlobal().callbacks.modelGetTransforms = [](uint32_t, uint32_t, const GrTransform **first) { *first = nullptr; };
    DxGlobal().callbacks.dynOutput = [](uint32_t n, void *vertices, uint32_t, uint32_t ni, uint16_t *indices, uint32_t,
                                        uint32_t, const float *, uint32_t *transformed, uint32_t) {
        // Only the first fill succeeds; every later one throws before it writes anything.
        if (++fills > 1)
            throw PlatD3dInjectedFault();
        // The fill trusts the stride of format 0x109: 12 bytes of position, 4 of colour and 8 of
        // texture coordinates.
        memset(vertices, 0x11, n * 24);
        for (uint32_t i = 0; i < ni; ++i)
            indices[i] = uint16_t(i);
        *transformed = 1;
    };
    DdiCmdDraw cmd{};
    cmd.geometryId = 9;
    DxBufferUpload up{};
    DxBufferUploadDynaset(x, &cmd, &up);
    ASSERT_TRUE(up.vertices && up.indices);
    EXPECT_EQ(up.fvf, 0x142u);
    EXPECT_EQ(up.vertices->stride, 24u);
    EXPECT_EQ(up.indexCount, 6u);
    EXPECT_EQ(up.cpuTransformed, 1u);
    // The throwing fills: the uploads still unlock, so the next lock works.
    DxBufferUploadDynaset(x, &cmd, &up);
    // Reaching the count below also shows that the exceptions stay inside the upload; one that
    // escaped would end the test here.
    DxBufferUploadDynaset(x, &cmd, &up);
    EXPECT_EQ(fills, 3u);
    DxBufferEndFrame(x);
    DxBufferUploadDynaset(x, &cmd, &up);
    EXPECT_TRUE(up.vertices);
}

// Both vertex allocations lie in one block with one stride, so the stream set for the first serves
// the second. Their different starts are made up by the base vertex passed with the indices.
TEST_F(DxBuffer, StreamAndIndexBindingSkipAnUnchangedStream) {
    DxBufferAlloc *a = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 4, 0);
    DxBufferAlloc *b = DxBufferAllocVertex(m, x, D3DFVF_XYZ, 12, 4, 0);
    DxBufferAlloc *i = DxBufferAllocIndex(m, x, 6, 0);
    PlatD3dRecordStart();
    DxBufferSetStream(x, &x->streamCache, a);
    DxBufferSetStream(x, &x->streamCache, b);
    DxBufferSetIndices(x, i, b);
    PlatD3dRecordStop();
    ASSERT_EQ(Calls("SetStreamSource").size(), 1u);
    const auto si = Calls("SetIndices");
    ASSERT_EQ(si.size(), 1u);
    // The second allocation starts at byte 48, and 48 / 12 is vertex 4.
    EXPECT_EQ(si[0].args[1], 4u) << "the base vertex of the second allocation";
    EXPECT_ASSERTS(DxBufferSetStream(x, &x->streamCache, i)) << "index data have no vertex buffer";
}

// ---------------------------------------------------------------------------
// The sort against an ordinary sort by (-key, i0, i1, i2).
// ---------------------------------------------------------------------------
TEST(DxBufferSort, EqualsAnOrdinarySortByKeyThenIndices) {
    // A fixed seed repeats the same meshes in each run.
    std::mt19937 rng(7);
    for (uint32_t round = 0; round < 60; ++round) {
        const uint32_t vertices = 1 + rng() % 40;
        // May be 0, so the sort is also called with no indices at all.
        const uint32_t triangles = rng() % 300;
        std::vector<float> depth(vertices);
        for (float &z : depth)
            z = float(rng() % 8);  // few values: many ties
        std::vector<uint16_t> idx(size_t(triangles) * 3);
        for (uint16_t &i : idx)
            i = uint16_t(rng() % vertices);
        const uint32_t flags = (uint32_t[]){kDxSortMinDepth, kDxSortSumDepth, kDxSortMaxDepth}[round % 3];
        using Key = std::tuple<float, uint16_t, uint16_t, uint16_t>;
        std::vector<Key> expected;
        for (uint32_t t = 0; t < triangles; ++t) {
            // Depths are whole numbers up to 7, so the sums are exact and the order of adding
            // cannot change a key.
            const float a = depth[idx[3 * t]], b = depth[idx[3 * t + 1]], c = depth[idx[3 * t + 2]];
            const float k = flags == kDxSortMinDepth ? std::min({a, b, c})
                            : flags == kDxSortSumDepth ? a + b + c
                                                       : std::max({a, b, c});
            // The negated key puts the farthest first in an ascending sort: depth 7 becomes -7 and
            // precedes -3. Equal keys fall back to the three indices, which makes the expected
            // order unique.
            expected.emplace_back(-k, idx[3 * t], idx[3 * t + 1], idx[3 * t + 2]);
        }
        std::sort(expected.begin(), expected.end());
        DxBufferSortIndices(idx.data(), uint32_t(idx.size()), depth.data(), flags);
        for (uint32_t t = 0; t < triangles; ++t) {
            ASSERT_EQ(idx[3 * t], std::get<1>(expected[t])) << round;
            ASSERT_EQ(idx[3 * t + 1], std::get<2>(expected[t]));
            ASSERT_EQ(idx[3 * t + 2], std::get<3>(expected[t]));
        }
    }
}

// A sum with a NaN in it is NaN, and comparisons with it are false, so no order can be expected.
// What must hold is that no triangle is lost, doubled or torn apart.
TEST(DxBufferSort, KeysThatDoNotCompareKeepEveryTriangleOnce) {
    std::mt19937 rng(3);
    std::vector<float> depth(50);
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = (rng() % 3 == 0) ? std::nanf("") : float(rng() % 5);
    std::vector<uint16_t> idx(3 * 500);
    for (size_t t = 0; t < 500; ++t) {
        // First and third index together number the triangle: t = 123 gives 23 and 2.
        idx[3 * t] = uint16_t(t % 50);
        idx[3 * t + 1] = uint16_t(rng() % 50);
        idx[3 * t + 2] = uint16_t(t / 50);  // makes every triangle distinct
    }
    // Sorting the triples removes the order, so two lists are equal exactly when they hold the
    // same triangles.
    auto triples = [](const std::vector<uint16_t> &v) {
        std::vector<std::tuple<int, int, int>> out;
        for (size_t t = 0; t < v.size() / 3; ++t)
            out.emplace_back(v[3 * t], v[3 * t + 1], v[3 * t + 2]);
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = triples(idx);
    DxBufferSortIndices(idx.data(), uint32_t(idx.size()), depth.data(), kDxSortSumDepth);
    EXPECT_EQ(triples(idx), before);
    // One triangle (and a stray index) is left as it is.
    uint16_t one[4] = {2, 1, 0, 9};
    // Four indices make one whole triangle; the fourth belongs to none and must survive.
    DxBufferSortIndices(one, 4, depth.data(), kDxSortMaxDepth);
    EXPECT_EQ(one[0], 2);
    EXPECT_EQ(one[3], 9);
}

// ---------------------------------------------------------------------------
// Vertex formats
// ---------------------------------------------------------------------------
TEST(DxFvf, NamedFormatsMapAndMeasure) {
    struct Case {
        uint32_t gr, fvf, stride;
    };
    // For 0x107 the stride adds up as position 12, matrix index 4, normal 12 and one texture set
    // 8, giving 36.
    const Case cases[] = {{0x107, 0x1116, 36}, {0x309, 0x242, 32}, {0x1, 0x2, 12}, {0x0, 0x0, 0}, {0x3, 0x1006, 16}};
    for (const Case &c : cases) {
        EXPECT_EQ(DxFvfFromGrFvf(c.gr), c.fvf) << c.gr;
        EXPECT_EQ(DxFvfStride(c.fvf), c.stride) << c.gr;
    }
    EXPECT_ASSERTS(DxFvfFromGrFvf(0x1 | GR_FVF_TANGENT | 0x100));
    EXPECT_ASSERTS(DxFvfFromGrFvf(0x2)) << "a matrix index without a position";
    EXPECT_ASSERTS(DxFvfFromGrFvf(0x81)) << "a bit outside the table";
    EXPECT_ASSERTS(DxFvfStride(0x80)) << "specular has no size here";
}

TEST(DxFvf, StrideEqualsTheCoreStrideForEveryMappableFormat) {
    uint32_t checked = 0;
    for (uint32_t low = 0; low < 16; ++low) {
        // A matrix index needs a position; this drops 4 of the 16 low patterns and leaves 12.
        if ((low & GR_FVF_MATRIX_INDEX) && !(low & GR_FVF_POSITION))
            continue;
        for (uint32_t sets = 0; sets <= 8; ++sets) {
            // Sets fill the bits from bit 8 upwards without gaps: for 2 sets, 1024 - 256 = 0x300,
            // and for none 256 - 256 = 0.
            const GrFvf f = low | (((1u << (sets + 8)) - 256u) & GR_FVF_TEX_MASK);
            ASSERT_EQ(DxFvfStride(DxFvfFromGrFvf(f)), GrFvfGetStride(f)) << std::hex << f;
            ++checked;
        }
    }
    // Guards the loop itself: 12 patterns with 0 to 8 sets are 108 formats.
    EXPECT_EQ(checked, 12u * 9u);
}

TEST(DxMatrix, MultiplyTakesRowVectorsAndTransposeSwapsInPlace) {
    float a[4][4], b[4][4], out[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = float(i * 4 + j);
            // Small whole numbers keep every product and sum exact in float, so the results can be
            // compared for equality.
            b[i][j] = float((i + 1) * (j + 2) % 7);
        }
    DxMatrixMultiply(out, a, b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[i][k] * b[k][j];
            EXPECT_EQ(out[i][j], s);
        }
    // Writing straight into an input would spoil values still needed for later elements, so the
    // multiply must not depend on separate storage.
    DxMatrixMultiply(a, a, b);  // out may be an input
    EXPECT_EQ(memcmp(a, out, sizeof out), 0);
    DxMatrixTranspose(out);
    // After the line above, `a` still holds the product untransposed, so it serves as the
    // reference.
    EXPECT_EQ(out[1][0], a[0][1]);
    EXPECT_EQ(out[3][2], a[2][3]);
    EXPECT_EQ(out[2][2], a[2][2]);
}

}  // namespace
