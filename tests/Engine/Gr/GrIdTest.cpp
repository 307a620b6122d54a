// Graphics ids: the tables, the created and wanted sets per device, and the
// release, creation and rectangle records built from them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "TestSupport/TestSupport.h"

namespace {

// The smallest object that owns an id: construction takes one from the view table, and destruction
// releases it and gives it back.
class View : public GrIdObject {
public:
    View() : GrIdObject(kGrIdView) {}
};

// Two devices share one recording back end, so a test can tell which device's created or wanted
// set a record came from.
class GrIdTest : public ::testing::Test {
protected:
    // The id tables are reset first because the tests count on exact numbers, starting at 1. The
    // back end has to be registered before devices of its type are created.
    void SetUp() override {
        GrDdiResetForTest();
        GrIdResetForTest();
        backEnd.Register(kDdiTypeDx8);
        for (HGrDevice &device : devices) {
            device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
            ASSERT_TRUE(device);
            GrDeviceApplySettings(device);
        }
        backEnd.Clear();
    }
    // The devices close while their back end is still registered. The recorder is a member of the
    // fixture and dies with it, so the registry's pointer to it is cleared here.
    void TearDown() override {
        for (HGrDevice device : devices)
            HandleClose(HandleOf(device));
        GrDdiResetForTest();
        GrRecorder::ForType(kDdiTypeDx8) = nullptr;
        GrIdResetForTest();
    }
    uint32_t Id(int i) { return GrDeviceResolve(devices[i])->id; }
    // The records each device's next send carries.
    std::vector<GrSeen> SendOf(int i) {
        // The recorder is shared by both devices; clearing it first leaves only the records of the
        // device sent here.
        backEnd.Clear();
        GrDeviceSendBuffers(GrDeviceResolve(devices[i]));
        return backEnd.seen;
    }

    GrRecorder backEnd;
    HGrDevice devices[2] = {};
};

TEST_F(GrIdTest, IdZeroIsNeverHandedOutAndFreedIdsComeBackLastFreedFirst) {
    EXPECT_EQ(Id(0), 1u);
    EXPECT_EQ(Id(1), 2u);
    std::vector<std::unique_ptr<View>> views;
    for (int i = 0; i < 6; ++i)
        views.push_back(std::make_unique<View>());
    // Each kind numbers its ids separately: the first view gets 1 although a device already has
    // that id.
    EXPECT_EQ(views[0]->id, 1u);
    EXPECT_EQ(views[5]->id, 6u);
    // Freed ids are reused like a stack: 3 and then 5 are freed, so the next views get 5, then 3,
    // and only then the fresh id 7.
    views[2].reset();  // id 3
    views[4].reset();  // id 5
    auto a = std::make_unique<View>();
    auto b = std::make_unique<View>();
    auto c = std::make_unique<View>();
    EXPECT_EQ(a->id, 5u);
    EXPECT_EQ(b->id, 3u);
    EXPECT_EQ(c->id, 7u);

    // Look-ups by id: out of the table, an unused id, id 0 (logged) and
    // another kind are failed assertions; the slot-37 query answers 0.
    EXPECT_EQ(GrIdLookup(kGrIdView, 7), c.get());
    EXPECT_ASSERTS(GrIdLookup(kGrIdView, 99));
    views[0].reset();
    EXPECT_ASSERTS(GrIdLookup(kGrIdView, 1));
    {
        LogCapture log;
        EXPECT_ASSERTS(GrIdLookup(kGrIdView, 0));
        EXPECT_EQ(log.Take(), "Dereferenced id object of type 3 is null.\n");
    }
    EXPECT_ASSERTS(GrIdLookup(kGrIdDevice, 3)) << "no device 3";
    // Unlike GrIdLookup, this answers null for an id outside the table instead of asserting.
    EXPECT_EQ(GrIdFind(kGrIdView, 99), nullptr);
    EXPECT_EQ(DdiTextureIdInUse(1), 0u);
    EXPECT_EQ(DdiTextureIdInUse(100000), 0u);
    EXPECT_EQ(GrDdiGetCallbacks()->textureIdInUse, &DdiTextureIdInUse);
}

TEST_F(GrIdTest, AReleaseReachesBufferZeroOfEveryDeviceThatCreatedTheId) {
    auto view = std::make_unique<View>();
    const uint32_t id = view->id;
    auto other = std::make_unique<View>();
    GrIdRelease(kGrIdView, id);  // no back end reported the kind yet
    EXPECT_TRUE(SendOf(0).empty());
    backEnd.callbacks->idCreated(Id(0), kGrIdView, id);
    backEnd.callbacks->idCreated(Id(1), kGrIdView, id);
    // No view has id 200; the report alone enlarges device 1's created set. The marks already in
    // it must survive the growth, since the view's release is still expected on both devices.
    backEnd.callbacks->idCreated(Id(1), kGrIdView, 200);  // grows the set past the table
    GrIdRelease(kGrIdView, other->id);  // created by nobody: nothing
    EXPECT_TRUE(SendOf(0).empty());
    EXPECT_TRUE(SendOf(1).empty());

    // Queued before the release on purpose: the release must still come out first, because buffer
    // 0 is sent ahead of buffer 2.
    GrDeviceSetHaze(devices[0], 1, 2);  // a frame record in buffer 2
    view.reset();                       // the destruction releases the id
    for (int i = 0; i < 2; ++i) {
        const std::vector<GrSeen> seen = SendOf(i);
        ASSERT_FALSE(seen.empty()) << i;
        EXPECT_EQ(seen[0].code, uint32_t(DDI_CMD_RELEASE)) << "released before anything else";
        EXPECT_EQ(seen[0].call, 0u);
        const auto r = seen[0].As<DdiCmdRelease>();
        EXPECT_EQ(r.header.size, sizeof(DdiCmdRelease));
        EXPECT_EQ(r.kind, uint32_t(kGrIdView));
        EXPECT_EQ(r.id, id);
        // Queuing the release also takes the id out of the device's created set, so it is not
        // released twice. Id 200 was not released and stays marked.
        EXPECT_EQ(GrIdCreatedForTest(Id(i), kGrIdView, id), 0u);
    }
    EXPECT_EQ(GrIdCreatedForTest(Id(1), kGrIdView, 200), 1u);
    EXPECT_ASSERTS(DdiIdCreated(Id(0), kGrIdKindCount, 1));
    EXPECT_ASSERTS(GrIdRelease(kGrIdKindCount, 1));
}

TEST_F(GrIdTest, WantedTexturesGoOutAtTheStartOfEverySendOnceTheSetHasGrown) {
    EXPECT_TRUE(SendOf(0).empty()) << "no wanted set: no record";
    // 40 ids: all selected whatever the mask; 0xFFFFFFFF skipped.
    std::vector<uint32_t> many;
    // The ids are 1, 4, 7 and so on up to 39 * 3 + 1 = 118; entry 7, which would be 22, is then
    // replaced by the "no texture" value.
    for (uint32_t i = 0; i < 40; ++i)
        many.push_back(i * 3 + 1);
    many[7] = kDdiNoTexture;
    GrIdMarkWanted(Id(0), uint32_t(many.size()), many.data(), 0, 0);
    // 3 ids with mask 0b101: the first and the third.
    const uint32_t few[3] = {5, 6, 40};
    // Bits 0 and 2 of the mask select entries 0 and 2, the ids 5 and 40; id 6 is left out.
    GrIdMarkWanted(Id(1), 3, few, 0b101, 0);
    EXPECT_ASSERTS(GrIdMarkWanted(Id(1), 1, few, 1, -1));

    GrDeviceSetHaze(devices[0], 1, 2);
    std::vector<GrSeen> seen = SendOf(0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, uint32_t(DDI_CMD_CREATE_TEXTURES));
    // The set is a bit field of 32-bit words reaching to the highest id: 118 / 32 = 3, plus one,
    // gives four words. They follow the first 12 bytes of the record.
    const uint32_t words = (39 * 3 + 1) / 32 + 1;
    EXPECT_EQ(seen[0].bytes.size(), DdiCreateTexturesSize(words));
    EXPECT_EQ(seen[0].As<DdiCmdCreateTextures>().wordCount, words);
    std::vector<uint32_t> expected(words);
    for (uint32_t id : many) {
        if (id != kDdiNoTexture)
            expected[id / 32] |= 1u << (id % 32);
    }
    EXPECT_EQ(memcmp(seen[0].bytes.data() + 12, expected.data(), 4 * words), 0);
    EXPECT_EQ(seen[1].code, uint32_t(DDI_CMD_HAZE)) << "creations (buffer 1) precede the frame (buffer 2)";

    seen = SendOf(1);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].As<DdiCmdCreateTextures>().wordCount, 2u);
    EXPECT_EQ(seen[0].bytes.size(), DdiCreateTexturesSize(2));
    uint32_t sent[2];
    memcpy(sent, seen[0].bytes.data() + 12, 8);
    // Id 5 is bit 5 of word 0; id 40 is bit 40 - 32 = 8 of word 1. Nothing marked for device 0
    // shows up here.
    EXPECT_EQ(sent[0], 1u << 5);
    EXPECT_EQ(sent[1], 1u << 8);

    // Later sends carry the grown set, all zero once it was sent.
    seen = SendOf(1);
    ASSERT_EQ(seen.size(), 1u);
    memcpy(sent, seen[0].bytes.data() + 12, 8);
    EXPECT_EQ(sent[0] | sent[1], 0u);
    // Preloading through a flush works the same way.
    GrIdMarkWanted(Id(1), 1, few, 1, 0);
    backEnd.Clear();
    GrDeviceFlush(devices[1]);
    ASSERT_EQ(backEnd.seen.size(), 1u);
    memcpy(sent, backEnd.seen[0].bytes.data() + 12, 8);
    EXPECT_EQ(sent[0], 1u << 5);
}

TEST_F(GrIdTest, RectangleUpdatesReachBufferOneOfTheDevicesThatCreatedTheTexture) {
    GrIdUpdateTextureRect(9, 0, 0, 4, 4);  // nobody reported a texture yet
    EXPECT_TRUE(SendOf(0).empty());
    EXPECT_TRUE(SendOf(1).empty());
    // There is no texture object with id 9 in this test: the back end's report alone decides which
    // devices get the update. Only device 1 reported it, and id 10 has no report, so just one
    // record is expected.
    backEnd.callbacks->idCreated(Id(1), kGrIdTexture, 9);
    GrIdUpdateTextureRect(9, 1, 2, 3, 4);
    GrIdUpdateTextureRect(10, 1, 2, 3, 4);  // not created anywhere
    EXPECT_TRUE(SendOf(0).empty());
    const std::vector<GrSeen> seen = SendOf(1);
    ASSERT_EQ(seen.size(), 1u);
    const auto op = seen[0].As<DdiCmdTextureOp>();
    EXPECT_EQ(op.header.code, uint32_t(DDI_CMD_TEXTURE_OP));
    EXPECT_EQ(op.header.size, sizeof(DdiCmdTextureOp));
    EXPECT_EQ(op.textureId, 9u);
    EXPECT_EQ(op.left, 1u);
    EXPECT_EQ(op.top, 2u);
    EXPECT_EQ(op.right, 3u);
    EXPECT_EQ(op.bottom, 4u);
}

TEST_F(GrIdTest, TypedHandleLookUpChecksTheTagAndTheType) {
    EXPECT_EQ(GrIdObjectDeref(kGrIdDevice, HandleOf(devices[0])), GrDeviceResolve(devices[0]));
    EXPECT_ASSERTS(GrIdObjectDeref(kGrIdDevice, nullptr));
    // The handle is valid, but the kind asked for does not match the object behind it; the next
    // call uses the first value past the real kinds.
    EXPECT_ASSERTS(GrIdObjectDeref(kGrIdPerfGraph, HandleOf(devices[0]))) << "another tag";
    EXPECT_ASSERTS(GrIdObjectDeref(kGrIdKindCount, HandleOf(devices[0])));
    const float range[2] = {0, 1};
    const char16_t *names[1] = {u"a"};
    const uint32_t colors[1] = {0};
    HGrPerfGraph graph = GrPerfGraphCreate(u"G", 1, names, colors, range, 0, nullptr);
    ASSERT_TRUE(graph);
    // HandleAs changes only the static type, so this compiles and the mismatch has to be caught
    // when the handle is resolved.
    EXPECT_ASSERTS(GrDeviceSetMode(HandleAs<HGrDevice>(HandleOf(graph)), 0)) << "a graph is no device";
    HandleClose(HandleOf(graph));
}

}  // namespace
