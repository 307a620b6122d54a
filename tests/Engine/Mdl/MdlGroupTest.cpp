// Groups of instances: a group's update appends what one ModelUpdate a member
// would, frame after frame, while the view moves across levels of detail and
// members change, rest, animate and close; the block of resting models is
// reused only while nothing of theirs changed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "Engine/Mdl/MdlModelFixture.h"

namespace {

// Runs two equal sets of instances side by side, one updated through a group and the other with
// one ModelUpdate a member, and requires the same result each frame. AddTwins creates a pair and
// puts only the first in the group; Both applies a change to each of a pair; Frame advances time,
// updates both sides and compares their lists and states. Entry i of a, b, ai and bi belongs to
// the same pair, and closed members stay as null entries to keep it so. The block counter tells
// whether the group reused its resting models.
class MdlGroupTest : public MdlModelFixture {
protected:
    void TearDown() override {
        ArrayDestroy(&grouped);
        ArrayDestroy(&single);
        // The group goes before its members: destroying it detaches them, as the last test checks,
        // and their handles are closed afterwards.
        ModelGroupDestroy(group);
        for (const std::vector<HModel> *side : {&a, &b}) {
            for (HModel m : *side) {
                if (m)
                    HandleClose(HandleOf(m));
            }
        }
        MdlModelFixture::TearDown();
    }

    // Twin instances: a's in the group, b's updated one by one.
    void AddTwins(const std::string &name, const Vec3 &position, int32_t sequence) {
        for (std::vector<HModel> *side : {&a, &b}) {
            HModel m = ModelCreate(Path(name).c_str(), position, 0, nullptr);
            // A negative sequence starts nothing, as for the holder.
            if (sequence >= 0)
                ModelPlaySequence(m, uint32_t(sequence), kModelSeqNoFade);
            side->push_back(m);
            (side == &a ? ai : bi).push_back(MdlInstanceOf(m));
        }
        ASSERT_TRUE(ModelGroupAdd(group, a.back()));
    }

    // Each appended graphics model as (member, which of its two models). The
    // instances are read through pointers: a handle's use marks its group.
    static std::vector<std::pair<size_t, int>> Named(const CArray<HGrModel> &list,
                                                     const std::vector<MdlInstance *> &side) {
        // Maps each graphics model back to its member, so lists of different handles can be
        // compared. Closed members are skipped but still use up an index. A model owned by none of
        // the instances becomes (size_t(-1), -1) and is compared by its place alone.
        std::map<HGrModel, std::pair<size_t, int>> owner;
        for (size_t i = 0; i < side.size(); ++i) {
            const MdlInstance *I = side[i];
            if (!I)
                continue;
            owner[I->model] = {i, 0};
            owner[I->secondary] = {i, 1};
        }
        std::vector<std::pair<size_t, int>> out;
        for (HGrModel m : list) {
            auto it = owner.find(m);
            out.push_back(it == owner.end() ? std::pair<size_t, int>{size_t(-1), -1} : it->second);
        }
        return out;
    }

    // One frame of both sides; the lists and the instances' levels agree.
    void Frame(float seconds = 0.016f, uint32_t flags = 0) {
        ModelAdvanceTime(seconds);
        // Updates append, so without this the lists would still hold the models of earlier frames.
        ArrayTruncate(&grouped, 0);
        ArrayTruncate(&single, 0);
        ModelGroupUpdate(group, &grouped, seconds, flags);
        for (HModel m : b) {
            if (m)
                ModelUpdate(m, &single, seconds, flags);
        }
        // The order counts as well as the content. A failure here leaves only this helper, and the
        // calling test goes on.
        ASSERT_EQ(Named(grouped, ai), Named(single, bi));
        for (size_t i = 0; i < a.size(); ++i) {
            if (!a[i])
                continue;
            const MdlInstance *A = ai[i], *B = bi[i];
            EXPECT_EQ(A->state & kMdlStateLodMask, B->state & kMdlStateLodMask) << "member " << i;
            EXPECT_EQ(A->alpha, B->alpha) << "member " << i;
            EXPECT_EQ(A->current.time, B->current.time) << "member " << i;
        }
    }

    void Both(const std::function<void(HModel)> &change, size_t i) {
        change(a[i]);
        change(b[i]);
    }

    ModelGroup *group = ModelGroupCreate();
    std::vector<HModel> a, b;
    std::vector<MdlInstance *> ai, bi;
    CArray<HGrModel> grouped{}, single{};
};

// Resting models 0..49 along the x axis, an animated one and a holder with a
// linked child among them.
TEST_F(MdlGroupTest, TheListIsThatOfOneUpdateAMemberAcrossViewsChangesAndClosings) {
    for (int i = 0; i < 50; ++i) {
        if (i == 10)
            AddTwins("sequenced", Vec3{float(i) * 40.0f, 0.0f, 0.0f}, 0);
        else
            AddTwins("sequenced", Vec3{float(i) * 40.0f, 0.0f, 0.0f}, 3);
    }
    HModel childA = Create("child"), childB = Create("child");
    AddTwins("holder", Vec3{100.0f, 0.0f, 0.0f}, -1);
    ModelLink(a.back(), 7, childA, 0);
    ModelLink(b.back(), 7, childB, 0);
    HandleClose(HandleOf(childA));
    HandleClose(HandleOf(childB));
    // Three frames let the group settle on its block. From then on a frame that appends the block
    // adds one to the counter, so two still frames add 2.
    for (int i = 0; i < 3; ++i)
        Frame();
    const uint32_t settled = ModelGroupBlockUpdatesForTest(group);
    Frame();
    Frame();
    EXPECT_EQ(ModelGroupBlockUpdatesForTest(group), settled + 2) << "a still scene appends its block";

    ModelViewChanged(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    Frame();
    EXPECT_EQ(ModelGroupBlockUpdatesForTest(group), settled + 3) << "a small step leaves every level";
    for (float x : {600.0f, 2000.0f, 20000.0f, 0.0f}) {
        SCOPED_TRACE(x);
        ModelViewChanged(x, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        // The frame in which levels change must not append the block, so the counter stays where
        // it is. Two more frames then let the group settle before the next view.
        const uint32_t before = ModelGroupBlockUpdatesForTest(group);
        Frame();
        EXPECT_EQ(ModelGroupBlockUpdatesForTest(group), before) << "levels changed";
        Frame();
        Frame();
    }

    const struct {
        const char *what;
        std::function<void(HModel)> change;
    } changes[] = {
        {"alpha 0", [](HModel m) { ModelSetAlpha(m, 0); }},
        {"alpha back", [](HModel m) { ModelSetAlpha(m, 255); }},
        {"moved far", [](HModel m) { ModelSetPositionOnly(m, Vec3{5000.0f, 0.0f, 0.0f}); }},
        {"animated", [](HModel m) { ModelPlaySequence(m, 0, kModelSeqNoFade); }},
        {"at rest", [](HModel m) { ModelPlaySequence(m, 3, kModelSeqNoFade); }},
        {"stopped", [](HModel m) { ModelStopEffects(m, 1); }},
    };
    // The changes build on one another, all on member 20, which starts at x = 800: hidden, shown,
    // moved to 5000, animated, then at rest. Three frames cover the change itself and the return
    // to a steady state.
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        Both(c.change, 20);
        for (int k = 0; k < 3; ++k)
            Frame();
    }
    const struct {
        const char *what;
        uint32_t flags;
    } flagCases[] = {{"hidden geosets", kModelUpdateHideGeosets}, {"kept levels", kModelUpdateKeepLod}, {"none", 0}};
    for (const auto &c : flagCases) {
        SCOPED_TRACE(c.what);
        ModelViewChanged(700.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        Frame(0.016f, c.flags);
        Frame(0.016f, c.flags);
    }
    // The switch names no group or instance, so both sides run under it, and it is turned off
    // again before the closings.
    ModelForceHighestLod(true);
    Frame();
    Frame();
    ModelForceHighestLod(false);
    Frame();

    // Closed members leave the group and the list.
    for (size_t i : {size_t(0), size_t(25)}) {
        HandleClose(HandleOf(a[i]));
        HandleClose(HandleOf(b[i]));
        // The null entries keep Frame and TearDown from using a closed handle, and Named from
        // reading an instance that is gone.
        a[i] = b[i] = nullptr;
        ai[i] = bi[i] = nullptr;
        Frame();
    }
    // Fifty models in the row and the holder make 51 members; two closings leave 49. The linked
    // child is not counted.
    EXPECT_EQ(ModelGroupGetCount(group), 49u);
    Frame();
    const uint32_t later = ModelGroupBlockUpdatesForTest(group);
    Frame();
    EXPECT_EQ(ModelGroupBlockUpdatesForTest(group), later + 1);
}

// An event handler run by one member's update changes a later member, which
// rests in the block: the change shows in the same frame, as it does with one
// update a member.
struct HandlerScene {
    // Index 0 is the group's side and index 1 the side updated one by one. The scene is a global
    // because the hook is a plain function with no argument to carry it.
    const MdlInstance *animated[2];
    HModel later[2];
    bool done[2];
};
HandlerScene g_scene{};

void HideTheLaterMember(const MdlInstance *I, const MdlSequence *, int32_t, int32_t, uint32_t) {
    // The instance that raised the event selects the side. Its done flag is set before the change,
    // so further events on that side do nothing.
    for (int side = 0; side < 2; ++side) {
        if (I == g_scene.animated[side] && !g_scene.done[side]) {
            g_scene.done[side] = true;
            ModelSetAlpha(g_scene.later[side], 0);
        }
    }
}

TEST_F(MdlGroupTest, AChangeMadeByAnEarlierMembersUpdateShowsInTheSameFrame) {
    AddTwins("sequenced", Vec3{}, 0);
    for (int i = 1; i < 8; ++i)
        AddTwins("sequenced", Vec3{float(i) * 10.0f, 0.0f, 0.0f}, 3);
    for (int k = 0; k < 3; ++k)
        Frame();
    const uint32_t blocks = ModelGroupBlockUpdatesForTest(group);
    Frame();
    ASSERT_EQ(ModelGroupBlockUpdatesForTest(group), blocks + 1) << "the later members rest in the block";
    // Filled in only after the block is known to be in use: member 0 animates and comes first,
    // while member 5, still resting in the block, is the one to hide.
    g_scene = HandlerScene{{ai[0], bi[0]}, {a[5], b[5]}, {false, false}};
    MdlSetEventHookForTest(HideTheLaterMember);
    // Read before the next Frame, which empties the list. The group's list needs no count of its
    // own, as Frame compares it with this one.
    const uint32_t before = ArrayGetCount(&single);
    Frame();
    MdlSetEventHookForTest(nullptr);
    ASSERT_TRUE(g_scene.done[0] && g_scene.done[1]) << "the handler ran on both sides";
    EXPECT_EQ(ArrayGetCount(&single), before - 1) << "the later member is hidden this frame";
    Frame();
}

TEST_F(MdlGroupTest, AnInstanceJoinsOneGroupAndLeavesItWhenRemovedOrTheGroupGoes) {
    AddTwins("sequenced", Vec3{}, 3);
    ModelGroup *other = ModelGroupCreate();
    EXPECT_FALSE(ModelGroupAdd(other, a[0])) << "in a group already";
    ModelGroupRemove(other, a[0]);
    EXPECT_EQ(ModelGroupGetCount(group), 1u) << "not a member of the other";
    ModelGroupRemove(group, a[0]);
    EXPECT_EQ(ModelGroupGetCount(group), 0u);
    // Nothing has filled this list yet in this test, so a count of 0 shows that an empty group
    // appends nothing.
    ModelGroupUpdate(group, &grouped, 0.016f, 0);
    EXPECT_EQ(ArrayGetCount(&grouped), 0u);
    EXPECT_TRUE(ModelGroupAdd(other, a[0]));
    // Destroyed while it still holds the instance: this must clear the instance's group pointer,
    // or the instance could not join the first group again.
    ModelGroupDestroy(other);
    EXPECT_EQ(ai[0]->group, nullptr);
    EXPECT_TRUE(ModelGroupAdd(group, a[0]));
    Frame();
    EXPECT_EQ(ArrayGetCount(&grouped), 1u);
}

}  // namespace
