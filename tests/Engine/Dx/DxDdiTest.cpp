// The entry of the Direct3D 8 back end: the walk's edge cases and the
// run-time binding; the render-thread rule, the handlers' precision, INIT
// and DESTROY, broken records and releases of both back ends' entries as one
// typed suite.
#include <algorithm>
#include <cstring>
#include <thread>

#include "Base/rtl/ExeFpu.h"
#include "Engine/Dx/DxBothFaces.h"
#include "Engine/Dx/DxTestSupport.h"

namespace {

std::vector<DxSeen> &g_seen = g_dxSeen;
std::vector<DdiResult> &g_answers = g_dxAnswers;
using HandlerSwap = DxHandlerSwap<Dx8Face>;

// A buffer of records written back to back.
struct Buffer {
    std::vector<uint64_t> words;  // keeps the records 8-aligned
    void Add(uint32_t code, uint32_t size, uint32_t extra = 0) {
        const size_t at = words.size();
        words.resize(at + size / 8);
        auto *cmd = reinterpret_cast<DdiCommand *>(&words[at]);
        cmd->size = size;
        cmd->code = code;
        if (size >= 16)
            reinterpret_cast<uint32_t *>(cmd)[3] = extra;  // a batch's byte count, a release's id
    }
    uint32_t Bytes() const { return uint32_t(words.size() * 8); }
    const DdiCommand *Records() const { return reinterpret_cast<const DdiCommand *>(words.data()); }
};

class DxEntry : public DxTest {
  protected:
    // A device object in the table whose initialisation is the test's.
    void Init(uint32_t id) {
        HandlerSwap swap({DDI_CMD_INIT});
        DdiCmdInit init{};
        init.callbacks = GrDdiGetCallbacks();
        EXPECT_EQ(Send(id, init, DDI_CMD_INIT), kDdiOk);
    }
    void Destroy(uint32_t id) {
        HandlerSwap swap({DDI_CMD_DESTROY});
        DdiCommand destroy{sizeof destroy, DDI_CMD_DESTROY};
        EXPECT_EQ(DxDdiEntry(id, sizeof destroy, &destroy), kDdiOk);
    }
};

TEST_F(DxEntry, WalkEdgeCases) {
    Init(3);
    DxDevice *device = DxDdiDeviceForTest(3);
    ASSERT_TRUE(device);
    HandlerSwap swap({DDI_CMD_CLEAR, DDI_CMD_TEXTURE_OP, DDI_CMD_DRAW_BATCH, DDI_CMD_FOG});

    // Zero bytes: 0, no record read.
    g_answers = {kDdiNoDevice};
    EXPECT_EQ(DxDdiEntry(3, 0, nullptr), kDdiOk);
    EXPECT_TRUE(g_seen.empty());

    // Results 4 then 0 give 0; 0 then 4 give 4; 2 and 3 become 0.
    struct Case {
        std::vector<DdiResult> answers;
        DdiResult expected;
    } cases[] = {{{kDdiNoDevice, kDdiOk}, kDdiOk},
                 {{kDdiOk, kDdiNoDevice}, kDdiNoDevice},
                 {{kDdiNoDevice, kDdiDeviceLost}, kDdiOk},
                 {{kDdiNoDevice, kDdiDriverError}, kDdiOk}};
    for (const Case &c : cases) {
        Buffer b;
        b.Add(DDI_CMD_CLEAR, 16);
        b.Add(DDI_CMD_FOG, 24);
        g_seen.clear();
        g_answers = c.answers;
        EXPECT_EQ(DxDdiEntry(3, b.Bytes(), b.Records()), c.expected);
        EXPECT_EQ(g_seen.size(), 2u);
    }

    // A buffer ending in a texture update returns the result before it; the
    // update is not run while the device is lost.
    for (uint32_t lost : {0u, 1u}) {
        device->lost = lost;
        Buffer b;
        b.Add(DDI_CMD_CLEAR, 16);
        b.Add(DDI_CMD_TEXTURE_OP, 32);
        g_seen.clear();
        g_answers = {kDdiUnavailable, kDdiOk};
        EXPECT_EQ(DxDdiEntry(3, b.Bytes(), b.Records()), kDdiUnavailable);
        EXPECT_EQ(g_seen.size(), lost ? 1u : 2u);
    }
    device->lost = 0;

    // A last record longer than the buffer is dispatched once and ends the
    // walk.
    {
        Buffer b;
        b.Add(DDI_CMD_CLEAR, 16);
        b.Add(DDI_CMD_CLEAR, 16);
        reinterpret_cast<DdiCommand *>(&b.words[2])->size = 64;
        g_seen.clear();
        EXPECT_EQ(DxDdiEntry(3, b.Bytes(), b.Records()), kDdiOk);
        EXPECT_EQ(g_seen.size(), 2u);
    }

    // A draw batch steps over its draws (a draw at the top level would be a
    // failed assertion); after a driver error it is skipped whole and
    // leaves the result as it was.
    for (uint32_t driverError : {0u, 1u}) {
        device->driverError = driverError;
        Buffer b;
        b.Add(DDI_CMD_CLEAR, 16);
        b.Add(DDI_CMD_DRAW_BATCH, 16, DdiDrawBatchSize(1, 1));
        b.Add(DDI_CMD_DRAW_MATERIAL, 16);
        b.Add(DDI_CMD_DRAW_GEOSET, 64);
        g_seen.clear();
        g_answers = {kDdiNoDevice, kDdiUnavailable};
        EXPECT_EQ(DxDdiEntry(3, b.Bytes(), b.Records()), driverError ? kDdiNoDevice : kDdiUnavailable);
        std::vector<uint32_t> codes;
        for (const DxSeen &s : g_seen)
            codes.push_back(s.code);
        const std::vector<uint32_t> expected =
            driverError ? std::vector<uint32_t>{DDI_CMD_CLEAR} : std::vector<uint32_t>{DDI_CMD_CLEAR, DDI_CMD_DRAW_BATCH};
        EXPECT_EQ(codes, expected) << driverError;
    }
    device->driverError = 0;
    Destroy(3);
}

// ---------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------

TEST_F(DxTest, MissingLibraryAnswersFiveAndItsDeviceStillReleasesTheCount) {
    PlatD3dSetModuleMissing("d3d8.dll", true);
    uint32_t mode[4];
    DdiCmdGetCaps caps{};
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiNoLibrary);
    EXPECT_EQ(EnumMode(0, mode), kDdiNoLibrary);
    // The core's choice finds no usable back end and keeps type 2, whose
    // initialisation fails: the core destroys the half-made device.
    EXPECT_FALSE(GrDeviceCreate(kDdiTypeChoose, 0, nullptr));
    EXPECT_EQ(DxBindUsersForTest(), 0u);

    DdiCmdInit init{};
    init.callbacks = GrDdiGetCallbacks();
    EXPECT_EQ(Send(5, init, DDI_CMD_INIT), kDdiNoLibrary);
    EXPECT_EQ(DxBindUsersForTest(), 1u) << "the count rises even after a failed load";
    DdiCommand destroy{sizeof destroy, DDI_CMD_DESTROY};
    EXPECT_EQ(DxDdiEntry(5, sizeof destroy, &destroy), kDdiOk);
    EXPECT_EQ(DxBindUsersForTest(), 0u);

    // Back again: the next query loads it.
    PlatD3dSetModuleMissing("d3d8.dll", false);
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiOk);
    EXPECT_EQ(PlatModuleLoadCount("d3d8.dll"), 1);
}

TEST_F(DxTest, ExceptionInTheCreationFunctionIsLoggedAndActsAsMissing) {
    LogCapture log;
    ASSERT_TRUE(PlatD3dInjectThrow("Direct3DCreate8", 1));
    DdiCmdGetCaps caps{};
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiNoLibrary);
    EXPECT_NE(log.Take().find("Direct3D initialization exception caught"), std::string::npos);
    // An injected null object is a failed load too, without the line.
    PlatD3dInjectClear();
    ASSERT_TRUE(PlatD3dInject("Direct3DCreate8", 1, 0));
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiNoLibrary);
    EXPECT_EQ(log.Take().find("exception"), std::string::npos);
    PlatD3dInjectClear();
    EXPECT_EQ(Send(0, caps, DDI_CMD_GET_CAPS), kDdiOk);
    EXPECT_EQ(DxBindLoadedForTest(), 1u);
}

TEST_F(DxTest, LastUserFreesTheLibraryAndReleaseBelowZeroAsserts) {
    EXPECT_EQ(DxBindAcquire(), 1u);
    EXPECT_EQ(DxBindAcquire(), 1u);
    EXPECT_EQ(DxEnumRecordCount(), 1u);
    DxBindRelease();
    EXPECT_EQ(DxBindLoadedForTest(), 1u);
    DxBindRelease();
    EXPECT_EQ(DxBindLoadedForTest(), 0u);
    EXPECT_EQ(DxEnumRecordCount(), 0u) << "the records go with the library";
    EXPECT_EQ(PlatModuleLoadCount("d3d8.dll"), 0);
    try {
        DxBindRelease();
        ADD_FAILURE();
    } catch (const EdAssertError &e) {
        EXPECT_EQ(e.file, "DxBind");
        EXPECT_EQ(e.line, 99);
    }
}

// ---------------------------------------------------------------------------
// The render-thread rule of both entries
// ---------------------------------------------------------------------------
template <class Face>
class DxEntryFaces : public Face::Fixture {
protected:
    static DdiResult Query() {
        uint32_t flags = 0;
        DdiCmdGetCaps caps{};
        caps.header = {sizeof caps, DDI_CMD_GET_CAPS};
        caps.flags = &flags;
        return Face::Entry(0, sizeof caps, &caps.header);
    }
    // A query from another thread: its result, or the source and line of
    // the assertion that refused it.
    static std::string QueryFromAnotherThread() {
        std::string answer;
        std::thread([&] {
            try {
                answer = std::to_string(Query());
            } catch (const EdAssertError &e) {
                answer = e.file + ":" + std::to_string(e.line);
            }
        }).join();
        return answer;
    }
    // A device in the table whose initialisation and destruction are the
    // test's.
    static void Init(uint32_t id) {
        DxHandlerSwap<Face> swap({DDI_CMD_INIT});
        DdiCmdInit init{};
        init.header = {sizeof init, DDI_CMD_INIT};
        init.callbacks = GrDdiGetCallbacks();
        EXPECT_EQ(Face::Entry(id, sizeof init, &init.header), kDdiOk);
    }
    static void Destroy(uint32_t id) {
        DxHandlerSwap<Face> swap({DDI_CMD_DESTROY});
        DdiCommand destroy{sizeof destroy, DDI_CMD_DESTROY};
        EXPECT_EQ(Face::Entry(id, sizeof destroy, &destroy), kDdiOk);
    }
};
TYPED_TEST_SUITE(DxEntryFaces, DxBothFaces, DxFaceName);

TYPED_TEST(DxEntryFaces, ThreadIsBoundByTheFirstCallAndFreedWithTheLastDevice) {
    using Face = TypeParam;
    const std::string ok = std::to_string(kDdiOk);
    // A capability query with an empty table leaves no thread bound, so
    // another thread may ask.
    EXPECT_EQ(this->Query(), kDdiOk);
    EXPECT_EQ(Face::ThreadId(), 0u);
    EXPECT_EQ(Face::DeviceCount(), 0u);
    EXPECT_EQ(this->QueryFromAnotherThread(), ok);
    EXPECT_EQ(Face::ThreadId(), 0u);

    // While a device exists the thread stays bound, a query keeps it, and
    // another thread is refused.
    this->Init(3);
    EXPECT_EQ(Face::DeviceCount(), 4u) << "the table grows to the id";
    EXPECT_NE(Face::ThreadId(), 0u);
    EXPECT_EQ(this->QueryFromAnotherThread(),
              std::string(Face::kEntrySource) + ":" + std::to_string(Face::kOtherThreadLine));
    EXPECT_EQ(this->Query(), kDdiOk);
    EXPECT_NE(Face::ThreadId(), 0u);
    this->Destroy(3);
    EXPECT_EQ(Face::ThreadId(), 0u);
    EXPECT_EQ(Face::DeviceCount(), 0u);
    EXPECT_EQ(this->QueryFromAnotherThread(), ok) << "after the last device any thread may call";
}

TYPED_TEST(DxEntryFaces, PrecisionIsSingleInsideAndRestoredAfter) {
    using Face = TypeParam;
    this->Init(2);
    {
        DxHandlerSwap<Face> swap({DDI_CMD_CLEAR});
        const uint32_t before = ExeFpuSetPrecision(kExeFpuExtended);
        Buffer b;
        b.Add(DDI_CMD_CLEAR, 16);
        Face::Entry(2, b.Bytes(), b.Records());
        const uint32_t after = ExeFpuGetPrecision();
        ExeFpuSetPrecision(before);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].precision, kExeFpuSingle);
        EXPECT_EQ(g_seen[0].deviceId, 2u);
        EXPECT_EQ(after, kExeFpuExtended);
    }
    this->Destroy(2);
}

TYPED_TEST(DxEntryFaces, InitCopiesTheCallbacksAndDestroyEmptiesTheSlot) {
    using Face = TypeParam;
    this->Init(4);
    EXPECT_EQ(memcmp(&Face::Callbacks(), GrDdiGetCallbacks(), sizeof(DdiCallbacks)), 0);
    ASSERT_TRUE(Face::At(4));
    EXPECT_EQ(Face::Id(Face::At(4)), 4u);
    // The rest of a buffer after DESTROY has no device.
    DxHandlerSwap<Face> swap({DDI_CMD_DESTROY, DDI_CMD_GET_CAPS});
    Buffer query;
    query.Add(DDI_CMD_DESTROY, 8);
    query.Add(DDI_CMD_GET_CAPS, 40);
    EXPECT_EQ(Face::Entry(4, query.Bytes(), query.Records()), kDdiOk);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].deviceId, 4u);
    EXPECT_EQ(g_seen[1].deviceId, 0xFFFFFFFFu);
    EXPECT_FALSE(Face::At(4));
}

TYPED_TEST(DxEntryFaces, BrokenRecordsAreFailedAssertionsNamingTheEntry) {
    using Face = TypeParam;
    this->Init(1);
    for (const DxBrokenRecord &c : Face::kBrokenRecords) {
        std::vector<uint64_t> words(std::max(c.size, 16u) / 8);  // at least a header to read
        auto *w = reinterpret_cast<uint32_t *>(words.data());
        w[0] = c.size;
        w[1] = c.code;
        w[3] = c.extra;
        try {
            Face::Entry(1, uint32_t(words.size() * 8), reinterpret_cast<const DdiCommand *>(words.data()));
            ADD_FAILURE() << "code " << c.code << " size " << c.size;
        } catch (const EdAssertError &e) {
            EXPECT_EQ(e.file, Face::kEntrySource);
            EXPECT_EQ(e.line, c.line) << c.code;
        }
    }
    // Releases: the kinds the back end holds are ignored when unknown; the
    // others are refused.
    for (uint32_t kind = 0; kind < 13; ++kind) {
        DdiCmdRelease release{};
        release.header = {sizeof release, DDI_CMD_RELEASE};
        release.kind = kind;
        release.id = 77;
        if (Face::kHeldReleases >> kind & 1) {
            EXPECT_EQ(Face::Entry(1, sizeof release, &release.header), kDdiOk) << kind;
            continue;
        }
        try {
            Face::Entry(1, sizeof release, &release.header);
            ADD_FAILURE() << "kind " << kind;
        } catch (const EdAssertError &e) {
            EXPECT_EQ(e.file + ":" + std::to_string(e.line),
                      std::string(Face::kEntrySource) + ":" + std::to_string(Face::kReleaseRefusedLine))
                << kind;
        }
    }
    this->Destroy(1);
}

}  // namespace
