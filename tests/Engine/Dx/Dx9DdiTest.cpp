// The entry of the Direct3D 9 back end: the walk, the dispatcher's own
// rules around its handlers, the device read once a buffer and releases (the
// thread rule, the handlers' precision, INIT and DESTROY, broken records and
// the kinds of release refused run over both back ends in DxDdiTest.cpp).
#include <gtest/gtest.h>

#include "Base/rtl/ExeFpu.h"
#include "Engine/Dx/Dx9Priv.h"
#include "Engine/Dx/DxBothFaces.h"
#include "Engine/Gr/GrDdi.h"
#include "TestSupport/TestSupport.h"

namespace {

using Seen = DxSeen;
// References to vectors that live outside the fixture, so their contents outlast a test; SetUp
// clears both before anything is sent.
std::vector<DxSeen> &g_seen = g_dxSeen;
std::vector<DdiResult> &g_answers = g_dxAnswers;

// Member order follows how the cases are written, not the memory layout: extra comes before first.
// {28, 16, 3, 11} is therefore a release with 11 at +8 (the kind) and 3 at +12 (the id).
struct Rec {
    uint32_t code;
    uint32_t size;
    uint32_t extra = 0;  // the word at +12: a batch's byte count, a release's id
    uint32_t first = 0;  // the word at +8: a release's kind, a texture op's id
};

// Records written back to back, 8-aligned.
struct Buffer {
    std::vector<uint64_t> words;
    explicit Buffer(std::initializer_list<Rec> records = {}) {
        for (const Rec &r : records)
            Add(r);
    }
    // The size must be at least 8, since the two header words are written unconditionally. A size
    // that is no multiple of 8 is rounded up: 20 bytes take (20 + 7) / 8 = 3 words, while the
    // header still says 20.
    void Add(const Rec &r) {
        const size_t at = words.size();
        words.resize(at + (r.size + 7) / 8);
        // Taken after the resize, which may move the storage. For the same reason a pointer from
        // Records() is good only until the next Add.
        auto *w = reinterpret_cast<uint32_t *>(&words[at]);
        w[0] = r.size;
        w[1] = r.code;
        // An 8-byte record is header alone; writing +8 and +12 there would run past its one word.
        if (r.size >= 16) {
            w[2] = r.first;
            w[3] = r.extra;
        }
    }
    uint32_t Bytes() const { return uint32_t(words.size() * 8); }
    const DdiCommand *Records() const { return reinterpret_cast<const DdiCommand *>(words.data()); }
};

// Stands for the Direct3D device; the dispatcher only tests it for null.
IDirect3DDevice9 *const kSomeDevice = reinterpret_cast<IDirect3DDevice9 *>(uintptr_t(0x1000));

// Codes whose handlers the fixture replaces. Release is not among them, so releases do their real
// work and leave no entry in g_seen.
constexpr uint32_t kWatched[] = {DDI_CMD_CLEAR,         DDI_CMD_DESTROY,         DDI_CMD_FOG,
                                 DDI_CMD_INIT,          DDI_CMD_DRAW_BATCH,      DDI_CMD_GET_CAPS,
                                 DDI_CMD_ENUM_MODES,    DDI_CMD_PREPARE_PROGRAM, DDI_CMD_CREATE_TEXTURES,
                                 DDI_CMD_TEXTURE_OP};

// Runs the real entry with watching handlers behind it, so a test can tell a record the dispatcher
// answered itself from one that reached a handler.
class Dx9Entry : public testing::Test {
  protected:
    void SetUp() override {
        for (uint32_t code : kWatched)
            m_saved.push_back({code, Dx9DdiSetHandlerForTest(code, &DxWatch<Dx9Face>)});
        g_seen.clear();
        g_answers.clear();
    }
    void TearDown() override {
        // Covers the ids used here (1, 5 and 7). The devices go first, because the count and the
        // thread id checked below must be back at zero.
        for (uint32_t id = 0; id < 16; ++id)
            if (Dx9DdiDeviceForTest(id))
                Destroy(id);
        for (auto &[code, handler] : m_saved)
            Dx9DdiSetHandlerForTest(code, handler);
        EXPECT_EQ(Dx9DdiDeviceCountForTest(), 0u);
        EXPECT_EQ(Dx9Global().threadId, 0u);
    }
    // Creates the device through the entry, as a caller would, and then looks it up by id. The
    // INIT passes a watched handler, so it leaves a trace in g_seen that a test must clear before
    // counting its own calls.
    Dx9Device *Init(uint32_t id) {
        DdiCmdInit init{};
        init.header = {sizeof init, DDI_CMD_INIT};
        init.callbacks = GrDdiGetCallbacks();
        EXPECT_EQ(Dx9DdiEntry(id, sizeof init, &init.header), kDdiOk);
        return Dx9DdiDeviceForTest(id);
    }
    // Expects a device under this id: DESTROY without one answers kDdiNoDevice and would fail the
    // check.
    void Destroy(uint32_t id) {
        DdiCommand destroy{sizeof destroy, DDI_CMD_DESTROY};
        EXPECT_EQ(Dx9DdiEntry(id, sizeof destroy, &destroy), kDdiOk);
    }
    static std::vector<uint32_t> Codes() {
        std::vector<uint32_t> codes;
        for (const Seen &s : g_seen)
            codes.push_back(s.code);
        return codes;
    }
    std::vector<std::pair<uint32_t, DdiResult (*)(Dx9Device *, const DdiCommand *)>> m_saved;
};

// kNone makes no device at all, while kNoD3d makes the device record but leaves its Direct3D
// pointer null. kLost sets the same flags as kLostNoScene; the two names just tell the cases
// apart.
enum State { kNone, kIdle, kLostNoScene, kLostInScene, kErrorNoScene, kErrorInScene, kNoD3d, kLost };

TEST_F(Dx9Entry, WalkAndDispatchRules) {
    // The byte count that carries the walk from a 21 record past the 25 and 24 records behind it.
    // The case with a 0 record after them expects {21, 0}, so the draws inside must not be
    // dispatched on their own.
    const uint32_t batch = DdiDrawBatchSize(1, 1);
    struct Case {
        const char *what;
        State state;
        std::vector<Rec> records;
        // Results the watching handlers give back, in the order they are reached. Records the
        // dispatcher answers itself take none: with {19, 16}, {0, 16} the single answer belongs to
        // code 0.
        std::vector<DdiResult> answers;
        // What the entry returns: the last record's result, with device lost and driver error
        // turned into kDdiOk. Answers {kDdiUnavailable, kDdiOk} give kDdiOk, and the reverse order
        // gives kDdiUnavailable.
        DdiResult expected;
        std::vector<uint32_t> reached;
        // With records of 16 and 8 bytes and a cut of 4, the entry is told 20 bytes. After the
        // first record 4 remain, too few for an 8-byte header, so the first record's result
        // stands.
        uint32_t cut = 0;  // bytes of the last record left out of the count
    } cases[] = {
        {"zero bytes", kIdle, {}, {}, kDdiOk, {}},
        {"the last record's result", kIdle, {{0, 16}, {9, 24}}, {kDdiUnavailable, kDdiOk}, kDdiOk, {0, 9}},
        {"the last record's result 2", kIdle, {{0, 16}, {9, 24}}, {kDdiOk, kDdiUnavailable}, kDdiUnavailable, {0, 9}},
        {"2 becomes 0", kIdle, {{0, 16}, {9, 24}}, {kDdiUnavailable, kDdiDeviceLost}, kDdiOk, {0, 9}},
        {"3 becomes 0", kIdle, {{0, 16}}, {kDdiDriverError}, kDdiOk, {0}},
        {"code 19 gives 9 and the walk goes on", kIdle, {{19, 16}, {0, 16}}, {kDdiUnavailable}, kDdiUnavailable, {0}},
        {"code 19 last", kIdle, {{0, 16}, {19, 16}}, {}, kDdiFailed, {0}},
        {"code 25", kIdle, {{25, 16}}, {}, kDdiFailed, {}},
        {"code 31", kIdle, {{31, 16}}, {}, kDdiFailed, {}},
        {"code 35", kIdle, {{35, 16}}, {}, kDdiFailed, {}},
        {"four bytes left over are no record", kIdle, {{0, 16}, {0, 8}}, {kDdiUnavailable}, kDdiUnavailable, {0}, 4},
        {"a step past the end is cut", kIdle, {{0, 16}, {0, 64}}, {kDdiOk, kDdiUnavailable}, kDdiUnavailable, {0, 0}},
        {"a batch steps over its draws", kIdle, {{21, 16, batch}, {25, 16}, {24, 64}, {0, 16}}, {kDdiOk, kDdiUnavailable},
         kDdiUnavailable, {21, 0}},
        {"lost, no scene: the batch runs", kLostNoScene, {{21, 16, batch}, {25, 16}, {24, 64}}, {kDdiUnavailable},
         kDdiUnavailable, {21}},
        {"lost in a scene: skipped with 0", kLostInScene, {{0, 16}, {21, 16, batch}, {25, 16}, {24, 64}},
         {kDdiUnavailable}, kDdiOk, {0}},
        {"driver error in a scene: skipped", kErrorInScene, {{21, 16, batch}, {25, 16}, {24, 64}}, {}, kDdiOk, {}},
        {"driver error, no scene: the batch runs", kErrorNoScene, {{21, 16, batch}, {25, 16}, {24, 64}},
         {kDdiUnavailable}, kDdiUnavailable, {21}},
        {"program without a Direct3D device", kNoD3d, {{32, 16}}, {}, kDdiNoDevice, {}},
        {"program while lost: 2, reported as 0", kLost, {{0, 16}, {32, 16}}, {kDdiUnavailable}, kDdiOk, {0}},
        {"program", kIdle, {{32, 16}}, {kDdiUnavailable}, kDdiUnavailable, {32}},
        {"textures wanted: result 0", kIdle, {{33, 16}}, {kDdiUnavailable}, kDdiOk, {33}},
        {"textures wanted without a Direct3D device", kNoD3d, {{33, 16}}, {}, kDdiOk, {}},
        {"textures wanted while lost", kLost, {{33, 16}}, {}, kDdiOk, {}},
        {"texture op: result 0", kIdle, {{0, 16}, {34, 32}}, {kDdiUnavailable, kDdiUnavailable}, kDdiOk, {0, 34}},
        {"texture op while lost: no handler", kLost, {{34, 32}}, {}, kDdiOk, {}},
        {"a record needing a device without one", kNone, {{0, 16}, {9, 24}, {21, 16, batch}, {25, 16}, {24, 64}},
         {}, kDdiNoDevice, {}},
        {"texture op without a device", kNone, {{34, 32}}, {}, kDdiNoDevice, {}},
        {"program without a device", kNone, {{32, 16}}, {}, kDdiNoDevice, {}},
        {"release without a device", kNone, {{28, 16, 3, 11}}, {}, kDdiOk, {}},
        {"modes need no device", kNone, {{27, 32}}, {kDdiEndOfList}, kDdiEndOfList, {27}},
        {"destroy without a device", kNone, {{5, 8}}, {}, kDdiNoDevice, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dx9Device *device = c.state == kNone ? nullptr : Init(7);
        if (device) {
            // Set directly on the record after INIT, so each state is reached without a real
            // device being lost or failing.
            device->d3dDevice = c.state == kNoD3d ? nullptr : kSomeDevice;
            device->lost = c.state == kLostNoScene || c.state == kLostInScene || c.state == kLost;
            device->driverError = c.state == kErrorNoScene || c.state == kErrorInScene;
            device->inScene = c.state == kLostInScene || c.state == kErrorInScene;
        }
        Buffer b;
        for (const Rec &r : c.records)
            b.Add(r);
        // Drops the INIT that Init has just sent through its watched handler; otherwise it would
        // head the list of reached codes.
        g_seen.clear();
        g_answers = c.answers;
        EXPECT_EQ(Dx9DdiEntry(7, b.Bytes() - c.cut, c.records.empty() ? nullptr : b.Records()), c.expected);
        EXPECT_EQ(Codes(), c.reached);
        for (const Seen &s : g_seen) {
            // The mode listing works without a device, and its handler sees 0xFFFFFFFF instead of
            // the 7 given to the entry.
            EXPECT_EQ(s.deviceId, s.code == DDI_CMD_ENUM_MODES ? 0xFFFFFFFFu : 7u);
            EXPECT_EQ(s.precision, kExeFpuSingle);
        }
        if (device)
            device->d3dDevice = nullptr;
        // Sent by hand and its result ignored, because the kNone cases have no device to destroy
        // and the Destroy helper would report that as a failure.
        DdiCommand destroy{sizeof destroy, DDI_CMD_DESTROY};
        Dx9DdiEntry(7, sizeof destroy, &destroy);
        EXPECT_EQ(Dx9DdiDeviceCountForTest(), 0u);
    }
}

TEST_F(Dx9Entry, DeviceIsReadOncePerBuffer) {
    // INIT in the middle: the records after it still see no device.
    Buffer first({{0, 16}, {12, sizeof(DdiCmdInit)}, {9, 24}});
    // The first record takes 16 bytes, so INIT starts at byte 16. Add fills in no more than the
    // first four words, which is why the callbacks are set here, after the last Add.
    auto *init = reinterpret_cast<DdiCmdInit *>(reinterpret_cast<uint8_t *>(first.words.data()) + 16);
    init->callbacks = GrDdiGetCallbacks();
    // The result is that of the record after INIT. It is refused although the device exists by
    // then, because the lookup was done before the walk began.
    EXPECT_EQ(Dx9DdiEntry(5, first.Bytes(), first.Records()), kDdiNoDevice);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{DDI_CMD_INIT});
    EXPECT_EQ(g_seen[0].deviceId, 5u);
    // Compared by content: the entry's global state holds the table itself, not a pointer to it.
    EXPECT_EQ(memcmp(&Dx9Global().callbacks, GrDdiGetCallbacks(), sizeof(DdiCallbacks)), 0);
    ASSERT_TRUE(Dx9DdiDeviceForTest(5));
    EXPECT_EQ(Dx9DdiDeviceForTest(5)->deviceId, 5u);
    // The next buffer has it.
    g_seen.clear();
    Buffer second({{9, 24}});
    EXPECT_EQ(Dx9DdiEntry(5, second.Bytes(), second.Records()), kDdiOk);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].deviceId, 5u);
    // DESTROY then a command: the freed record is not handed on.
    g_seen.clear();
    Buffer third({{5, 8}, {0, 16}});
    EXPECT_EQ(Dx9DdiEntry(5, third.Bytes(), third.Records()), kDdiNoDevice);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{DDI_CMD_DESTROY});
    EXPECT_FALSE(Dx9DdiDeviceForTest(5));
    EXPECT_EQ(Dx9DdiDeviceCountForTest(), 0u);
}

TEST_F(Dx9Entry, ReleasesEmptyWhatTheDeviceHolds) {
    Dx9Device *device = Init(1);
    ASSERT_TRUE(device);
    // Held records as the buffers and the textures make them, without
    // Direct3D objects behind them.
    device->bufferMgr = new Dx9BufferMgr;
    device->bufferMgr->device = device;
    Dx9BufferAlloc *allocations[2];
    for (Dx9BufferAlloc *&a : allocations) {
        a = static_cast<Dx9BufferAlloc *>(device->bufferMgr->pool.Alloc());
        *a = Dx9BufferAlloc{};
        // Comes after the assignment above, which overwrites the whole record and would wipe the
        // mark.
        a->check = kDxBufferLive;
        ListPushBack(&device->bufferMgr->allocs, a);
    }
    // The counts make the slots used below valid: 4 for index set 3, 2 for vertex set 1, and 10
    // for textures 9 and 4.
    ArraySetCount(&device->indexSets, 4, 1);
    ArraySetCount(&device->vertexSets, 2, 1);
    device->indexSets.data[3] = {allocations[0], 12};
    device->vertexSets.data[1] = {allocations[1], 4, 0};
    ArraySetCount(&device->textures, 10, 1);
    for (uint32_t id : {9u, 4u}) {
        auto *t = new Dx9Texture{};
        t->id = id;
        t->device = device;
        // The slot number must equal the texture's id, since a release finds the texture by
        // indexing with it.
        device->textures.data[id] = t;
        ListPushBack(&device->textureList, t);
    }
    // A program object without passes stands for any kind.
    struct Passless : Dx9MaterialProgram {
        using Dx9MaterialProgram::Dx9MaterialProgram;
        uint32_t ApplyPass(uint32_t, Dx9PassOutputs *) override { return 0; }
        uint32_t PassCount() const override { return 0; }
        void VertexShaderInputs(uint32_t, uint32_t *, uint32_t *, uint32_t *, const uint32_t **) const override {}
        uint32_t IsValid() const override { return 0; }
    };
    // The constructor enters the object in the device's program table at slot 6, so the pointer is
    // not kept here; the count of 7 confirms it.
    new Passless(device, 6);
    ASSERT_EQ(device->programs.count, 7u);

    // Kind 4 is an index set, 5 a vertex set, 8 a program and 11 a texture. Each of these is sent
    // once with a held id and once with an id past the array, such as vertex set 2 of a count of
    // 2; both must answer kDdiOk.
    struct Case {
        uint32_t kind;
        uint32_t id;
    } cases[] = {{4, 3}, {4, 99}, {5, 1}, {5, 2}, {8, 6}, {8, 40}, {11, 9}, {11, 500}, {7, 0}};
    for (const Case &c : cases) {
        DdiCmdRelease release{};
        release.header = {sizeof release, DDI_CMD_RELEASE};
        release.kind = c.kind;
        release.id = c.id;
        EXPECT_EQ(Dx9DdiEntry(1, sizeof release, &release.header), kDdiOk) << c.kind << " " << c.id;
    }
    EXPECT_EQ(device->indexSets.data[3].alloc, nullptr);
    EXPECT_EQ(device->indexSets.data[3].vertexCount, 0u);
    EXPECT_EQ(device->vertexSets.data[1].alloc, nullptr);
    // Both allocations wait for the end of the frame, the later first.
    CList<Dx9BufferAlloc> &later = device->bufferMgr->freeLater;
    // {4, 3} gave up allocations[0] first and {5, 1} gave up allocations[1] after it, so new
    // entries go to the front of the list.
    EXPECT_EQ(ListFirst(&later), allocations[1]);
    EXPECT_EQ(ListNext(&later, allocations[1]), allocations[0]);
    EXPECT_EQ(ListNext(&later, allocations[0]), nullptr);
    EXPECT_EQ(device->programs.data[6], nullptr);
    EXPECT_TRUE(ListIsEmpty(&device->programList));
    EXPECT_EQ(device->textures.data[9], nullptr);
    // Not named by any release above, so it is still there for the texture operation below.
    EXPECT_NE(device->textures.data[4], nullptr);

    // A texture operation while lost releases the texture, to be rebuilt
    // when next wanted.
    device->lost = 1;
    DdiCmdTextureOp op{};
    op.header = {sizeof op, DDI_CMD_TEXTURE_OP};
    op.textureId = 4;
    // Clears the INIT from the start of the test, so that the empty list at the end proves the
    // texture operation's handler was not called.
    g_seen.clear();
    EXPECT_EQ(Dx9DdiEntry(1, sizeof op, &op.header), kDdiOk);
    EXPECT_EQ(device->textures.data[4], nullptr);
    EXPECT_TRUE(g_seen.empty());
}

}  // namespace
