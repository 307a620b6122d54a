// Gadget and item avatars with their models on a recorded graphics device:
// a map entered and left with every kind leaves no model behind, deferred
// releases close one update later, pending pick-ups, held and carried
// items, the gadget's launch without sequences, and name plates.
#include <gtest/gtest.h>

#include "Avatar/AvModelFixture.h"
#include "Avatar/AvKind.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::AvModelFixture;
using avtest::TestAvatar;
using avtest::TheWorld;

// The tests create gadget and item avatars by agent id and follow them through flags, trigger
// lists, notices and the count of live model instances. SetUp opens the models before the avatar
// side and then installs definition hooks that answer from the ids alone, so no game data is read.
// TearDown runs the other way round, because CloseModels expects every instance to be released by
// then. Within a test the agent is placed before its avatar is created, and effects that wait for
// the frame only show after AvTick or AvManagerUpdate.
class AvKinds : public AvModelFixture {
protected:
    void SetUp() override {
        OpenModels();
        // An ASSERT inside OpenModels only returns from OpenModels, so the failure has to be
        // checked again here before avatars are set up without a device.
        if (HasFatalFailure())
            return;
        AvFixture::SetUp();
        // Kind 1 differs from the other kinds in both flags and scale: its 150 is read back as 1.5
        // in the map leave test, while the others stay at 100.
        g_avWorld.gadgetDef = [](uint32_t kind, AvGadgetDef *out) -> uint32_t {
            *out = {700000 + kind, kind == 1 ? 0x2u : 0u, kind == 1 ? 150u : 100u};
            return 1;
        };
        // Only item 66 carries flag 0x8, so every other item can become foreign through its owner
        // alone.
        g_avWorld.itemData = [](uint32_t itemId, ItCliItemData *out) -> uint32_t {
            *out = {};
            out->file = 800000 + itemId;
            out->holdKind = 7;
            out->dye = 57400;  // no colour
            out->flags = itemId == 66 ? 0x8u : 0u;
            return 1;
        };
        // The text reveals which flags the name was asked with: 0xff for the player's own or
        // unreserved item, anything else for a foreign one.
        g_avWorld.itemName = [](uint32_t, uint32_t flags) -> TextString {
            return flags == 0xff ? u"mine" : u"theirs";
        };
    }
    void TearDown() override {
        AvFixture::TearDown();
        CloseModels();
    }
    // Indexing creates the agent's entry when it is not there yet; this alone makes no avatar,
    // unlike Add.
    static void Place(AgentId id, float x, float y) {
        TheWorld().agents[id].x = x;
        TheWorld().agents[id].y = y;
    }
};

TEST_F(AvKinds, MapLeaveWithEveryKindLeavesNothingBehind) {
    Place(1, 100.0f, 0.0f);
    Place(2, 200.0f, 0.0f);
    Place(3, 300.0f, 0.0f);
    Place(4, 400.0f, 0.0f);
    IAgentView::CGadget *gadget = AvGadgetCreate(1, 1);
    ASSERT_TRUE(gadget);
    EXPECT_TRUE(gadget->model);
    EXPECT_FLOAT_EQ(gadget->scale, 1.5f) << "definition scale byte 150";
    ASSERT_TRUE(AvGadgetCreate(2, 2));
    IAgentView::CItem *item = AvItemCreate(3, 5);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->flags & kAvFlagActive) << "shown at once";
    EXPECT_TRUE(item->groundModel);
    Add(4, 400.0f, 0.0f);
    // A begun launch, queued records and a carried item are all in play when the map is left, so
    // the leave has to clear more than idle avatars.
    AvGadgetLaunchBegin(gadget);
    AvGadgetQueueProjectile(gadget, MapPoint{10.0f, 10.0f, 0}, 0.5f, 3, 0);
    AvGadgetQueueEffect(gadget, 7, 8);
    AvItemSetCarried(item, 4);
    AvTick(0.016f);
    CArray<HGrModel> list;
    uint32_t first = 0, count = 0;
    AvCollectDrawList(&list, &first, 0.016f, &count);
    // The range written by the collect call must cover the whole list, since the list was empty
    // before it.
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, list.count);
    EXPECT_GT(count, 0u) << "the gadgets and the item are drawn";
    AvMapLeave();
    EXPECT_EQ(g_av.manager, nullptr);
    EXPECT_EQ(AvItemCarriedCountForTest(), 0u);
}

TEST_F(AvKinds, ReleasedModelClosesOneUpdateLater) {
    Place(1, 0.0f, 0.0f);
    IAgentView::CGadget *gadget = AvGadgetCreate(1, 2);
    ASSERT_TRUE(gadget && gadget->model);
    // The baseline is taken with the gadget's model already open, so the later checks measure just
    // this one release.
    const uint32_t live = MdlLiveInstanceCount();
    AvAgentReleaseModel(gadget);
    EXPECT_FALSE(gadget->model);
    EXPECT_EQ(MdlLiveInstanceCount(), live) << "still drawn this frame";
    AvManagerUpdate(0.016f);
    EXPECT_EQ(MdlLiveInstanceCount(), live - 1);
    // The handle was cleared by the first release, so a second one has nothing to give back and
    // must assert.
    EXPECT_ASSERTS(AvAgentReleaseModel(gadget));
}

// An item picked up from a gadget waits hidden until the gadget opens.
TEST_F(AvKinds, PendingPickUpShowsWhenItsGadgetReleasesIt) {
    Place(1, 0.0f, 0.0f);
    Place(9, 50.0f, 0.0f);
    IAgentView::CGadget *gadget = AvGadgetCreate(1, 1);
    // The pick-up arrives before agent 9 has an avatar. It is remembered by id, and creating the
    // item uses the entry up, which is why the pending count is back at 0 below.
    AvItemPickUp(9);
    IAgentView::CItem *item = AvItemCreate(9, 5);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->flags & kAvFlagActive);
    EXPECT_FALSE(item->groundModel);
    EXPECT_EQ(AvItemPendingCountForTest(), 0u);
    // The item is tied to gadget 1 before the activation, so the trigger finds it when it fires.
    AvGadgetHoldItem(9, 1);
    AvGadgetActivate(gadget, 0);
    EXPECT_TRUE(gadget->flags & kAvFlagActive);
    AvTick(0.016f);  // the activation trigger fires on the next tick
    EXPECT_TRUE(item->flags & kAvFlagActive);
    AvGadgetIdle(gadget, 0);
    EXPECT_FALSE(gadget->flags & kAvFlagActive);
}

TEST_F(AvKinds, CarriedItemGoesWhenItsCarrierPicksItUp) {
    Place(4, 0.0f, 0.0f);
    Place(5, 10.0f, 0.0f);
    Place(6, 20.0f, 0.0f);
    Add(4, 0.0f, 0.0f);
    AvManagerSetPlayerAgent(4);
    IAgentView::CItem *first = AvItemCreate(5, 1);
    IAgentView::CItem *second = AvItemCreate(6, 2);
    AvItemSetCarried(first, 4);
    // Carrier 8 has no avatar here; the item is still counted under that id.
    AvItemSetCarried(second, 8);
    EXPECT_TRUE(first->flags & kAvFlagCarried);
    uint32_t weight = 0;
    EXPECT_EQ(first->Filter(kAvCategoryItem, &weight), 0u) << "a carried item is not selectable";
    // Items are matched by carrier id: of the two carried ones only the item of agent 4 goes, and
    // the count falls from 2 to 1. The item is then looked up by id, not through its old pointer.
    AvItemCarriedDone(4);
    EXPECT_EQ(AvManagerGet(5), nullptr);
    EXPECT_EQ(reinterpret_cast<AvAgent *>(AvManagerGetItem(6)), second) << "another carrier's item stays";
    EXPECT_EQ(AvItemCarriedCountForTest(), 1u);
    // Nothing is left for carrier 4, so a repeated call must leave the count alone.
    AvItemCarriedDone(4);
    EXPECT_EQ(AvItemCarriedCountForTest(), 1u);
}

TEST_F(AvKinds, ItemOwnerDecidesForeignBitFilterAndPlate) {
    Place(4, 0.0f, 0.0f);
    Place(7, 0.0f, 0.0f);
    Place(5, 10.0f, 0.0f);
    Add(4, 0.0f, 0.0f);
    Add(7, 0.0f, 0.0f);
    AvManagerSetPlayerAgent(4);
    IAgentView::CItem *item = AvItemCreate(5, 1);
    EXPECT_FALSE(item->flags & kAvFlagForeign);
    // Foreign means reserved for an agent other than the player's, here 7 against 4. Without an
    // owner the bit stays clear.
    AvItemSetOwner(item, 7);
    EXPECT_TRUE(item->flags & kAvFlagForeign);
    uint32_t weight = 0;
    // The extra bit 0x1000000 makes the filter refuse foreign items; the same item passes with the
    // category bit alone.
    EXPECT_EQ(item->Filter(kAvCategoryItem | 0x1000000, &weight), 0u) << "reserved for another agent";
    EXPECT_NE(item->Filter(kAvCategoryItem, &weight), 0u);
    IAgentView::NamePlateRecord name{}, title{};
    item->NamePlate(&name, &title);
    EXPECT_EQ(std::u16string(name.text), u"theirs");
    EXPECT_EQ(name.color, 0xff808080u);
    EXPECT_TRUE(title.text) << "the owner's line";
    // Setting the player's own agent as owner must clear the bit again, and the plate goes back
    // from grey to colour 0.
    AvItemSetOwner(item, 4);
    EXPECT_FALSE(item->flags & kAvFlagForeign);
    item->NamePlate(&name, &title);
    EXPECT_EQ(std::u16string(name.text), u"mine");
    EXPECT_EQ(name.color, 0u);
    // Item data flag 0x8 makes every item of it foreign.
    Place(66, 0.0f, 0.0f);
    // No owner is set, so the bit can only come from the item data.
    EXPECT_TRUE(AvItemCreate(66, 66)->flags & kAvFlagForeign);
}

TEST_F(AvKinds, GadgetWithoutLaunchSequenceFallsBackAndLaunchesAtOnce) {
    Place(1, 0.0f, 0.0f);
    IAgentView::CGadget *gadget = AvGadgetCreate(1, 1);
    AvGadgetLaunchBegin(gadget);
    ASSERT_FALSE(ListIsEmpty(&gadget->triggers));
    IAgentView::CTrigger *launch = ListFirst(&gadget->triggers);
    // The launch trigger has kind 15; once it fires, a trigger of kind 14 for the impact takes its
    // place at the head of the list.
    EXPECT_EQ(launch->kind, 15u);
    AvGadgetQueueProjectile(gadget, MapPoint{100.0f, 0.0f, 0}, 0.25f, 3, 0);
    EXPECT_EQ(ListFirst(&gadget->triggers), launch) << "the projectile joins the launch trigger";
    AvTick(0.016f);  // delay 0: fires now, and the impact trigger follows
    IAgentView::CTrigger *impact = ListFirst(&gadget->triggers);
    ASSERT_TRUE(impact);
    EXPECT_EQ(impact->kind, 14u);
    // A mission team key the client does not hold changes nothing.
    AvGadgetApplyMission(gadget, 5);
    EXPECT_EQ(ListFirst(&gadget->triggers), impact);
    // The flush fires or drops what is left; the records go.
    AvGadgetQueueActionRecord(gadget, 12);
    // Refresh must empty both lists: the waiting impact trigger and the action record queued just
    // before.
    gadget->Refresh();
    EXPECT_TRUE(ListIsEmpty(&gadget->triggers));
    EXPECT_TRUE(ListIsEmpty(&gadget->pending));
}

// A plate shown only through the automatic filter near the focus takes the
// automatic colour; with the primary marker the plain one.
class PlateAvatar : public TestAvatar {
public:
    using TestAvatar::TestAvatar;
    // The two colours differ so that a notice shows which one was picked: 0xff112233 is the plain
    // colour, 0xff445566 the automatic one.
    void NamePlate(IAgentView::NamePlateRecord *name, IAgentView::NamePlateRecord *title) override {
        *name = {u"plate", 0, 0xff112233u, 0xff445566u, 0};
        *title = {};
    }
};

TEST_F(AvKinds, NamePlateNoticesFollowTheFlags) {
    TheWorld().agents[3] = {};
    auto *avatar = new PlateAvatar(3, kAvCategoryChar);
    AvManagerAdd(avatar);
    CArray<AvPlateNoticeForTest> *notices = AvPlateNoticesForTest();
    // Notices sent while the avatar was added are dropped, so the counts below start from 0.
    notices->count = 0;
    AvAgentSetFlags(avatar, kAvFlagAutoNameFilter, 1);
    EXPECT_EQ(notices->count, 0u) << "not near the focus";
    // The automatic filter and nearness together show the plate; the filter alone sent nothing.
    AvAgentSetFlags(avatar, kAvFlagNearFocus, 1);
    ASSERT_EQ(notices->count, 1u);
    EXPECT_EQ((*notices)[0].code, UI_MSG_NAME_PLATE_SHOW);
    EXPECT_EQ((*notices)[0].color, 0xff445566u);
    EXPECT_EQ((*notices)[0].emphasis, 0u);
    EXPECT_EQ((*notices)[0].style, -6);
    // The plate is already visible, so the marker sends an update with the plain colour and style
    // -5 in place of a second show.
    AvAgentSetFlags(avatar, kAvFlagPrimaryMarker, 1);
    ASSERT_EQ(notices->count, 2u);
    EXPECT_EQ((*notices)[1].code, UI_MSG_NAME_PLATE_UPDATE);
    EXPECT_EQ((*notices)[1].color, 0xff112233u);
    EXPECT_EQ((*notices)[1].style, -5);
    AvAgentSetFlags(avatar, kAvFlagForeign, 1);
    EXPECT_EQ(notices->count, 2u) << "still shown by the marker, style unchanged";
    // The automatic filter and nearness are still set, yet the plate hides: the foreign bit set
    // above blocks the automatic way, and the marker was all that kept it up.
    AvAgentSetFlags(avatar, kAvFlagPrimaryMarker, 0);
    ASSERT_EQ(notices->count, 3u);
    EXPECT_EQ((*notices)[2].code, UI_MSG_NAME_PLATE_HIDE);
    AvManagerHideBegin();
    AvManagerHideEnd();
    notices->count = 0;
}

}  // namespace
