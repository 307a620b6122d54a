// Link locations and linked models: what a link takes and refuses, what an
// unlink releases, the locations before and after the first walk, and the
// attach events of a sequence window, on the generated holder, child, loner
// and keeper models.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

class MdlLinkTest : public MdlModelFixture {
protected:
    // An unused location may have no child vector at all, so null counts as zero children and a
    // test can ask before anything was linked there. The location is an index into links, not a
    // link id, and is not range checked.
    static size_t Children(const MdlInstance *I, uint32_t location) {
        const std::vector<MdlInstance *> *list = I->links[location].children;
        return list ? list->size() : 0;
    }
    // The bone walk of the instance under its placement, as the full update
    // runs it.
    static void Walk(MdlInstance *I) {
        MdlSkeletonPose pose;
        pose.instance = I;
        pose.a = I->skeleton;
        // Placement first, bones second: the bones are evaluated under the transforms this call
        // writes, so a position set just before Walk already counts in the result.
        ModelUpdateTransforms(I, true);
        MdlEvaluateSkeleton(I->model, nullptr, pose);
        I->flags |= kMdlInstUpdated;
    }
};

TEST_F(MdlLinkTest, ALinkTakesTheFirstLocationOfItsIdAndItsOptionsBecomeChildFlags) {
    const struct {
        uint32_t options;
        // Bits in set must be on after the link and bits in clear must be off; a bit in neither
        // goes unchecked. With kModelLinkOwnAlpha, for example, only the absence of the alpha flag
        // is checked.
        uint32_t set, clear;
    } cases[] = {
        {0, kMdlInstFollowAlpha | kMdlInstFollowSequence, kMdlInstOneShot | kMdlInstShownHidden | kMdlInstPlacedChild},
        {kModelLinkOneShot, kMdlInstOneShot | kMdlInstFollowSequence, 0},
        {kModelLinkOwnAlpha, 0, kMdlInstFollowAlpha},
        {kModelLinkShownHidden, kMdlInstShownHidden, 0},
        {kModelLinkPlaced, kMdlInstPlacedChild, 0},
        {kModelLinkOwnSequence, kMdlInstFollowAlpha, kMdlInstFollowSequence},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        HModel holder = Create("holder"), child = Create("child");
        MdlInstance *H = MdlInstanceOf(holder), *C = MdlInstanceOf(child);
        // The parent's 100 differs from the 255 of a fresh child, so userAlpha shows whether the
        // link passed the alpha on: 100 when the child follows, 255 with kModelLinkOwnAlpha.
        ModelSetAlpha(holder, 100);
        // Cleared by hand, so that finding the flag on afterwards proves that the link set it.
        H->flags &= ~kMdlInstDirty;
        ModelLink(holder, 7, child, c.options);
        ASSERT_EQ(Children(H, 0), 1u) << "the first location of id 7";
        EXPECT_EQ(Children(H, 1), 0u);
        EXPECT_EQ((*H->links[0].children)[0], C);
        EXPECT_EQ(C->flags & (kMdlInstLinked | c.set), kMdlInstLinked | c.set);
        EXPECT_EQ(C->flags & c.clear, 0u);
        EXPECT_EQ(C->userAlpha, (c.options & kModelLinkOwnAlpha) ? 255u : 100u);
        EXPECT_EQ(H->linkedChildren, 1u);
        EXPECT_EQ(C->RefCount(), 2u) << "the handle and the link";
        EXPECT_NE(H->flags & kMdlInstDirty, 0u);
        HandleClose(HandleOf(child));
        HandleClose(HandleOf(holder));
    }
}

TEST_F(MdlLinkTest, WhatCannotHangIsLoggedAndChangesNothing) {
    HModel holder = Create("holder"), other = Create("holder"), child = Create("child");
    // A missing file still yields a handle, but its instance is not built, which the check below
    // confirms.
    HModel unbuilt = ModelCreate(Path("no_such_model").c_str(), Vec3{}, 0, nullptr);
    ASSERT_EQ(ModelIsLoaded(unbuilt), 0u);
    ModelLink(holder, 9, child, 0);
    // Each row has one cause for refusal. The second uses a child without a parent and an id the
    // model lacks; the third uses id 7, which exists, so that only the one-shot link of an unbuilt
    // child is left to refuse.
    const struct {
        const char *what;
        HModel parent;
        uint32_t id;
        HModel child;
        uint32_t options;
        const char *logged;
    } cases[] = {
        {"a second parent", other, 7, child, 0, "ModelLink(): Trying to link model that is already linked"},
        {"a missing location", other, 0x55, unbuilt, 0, "missing link location 0x55"},
        {"a one-shot child that was never built", other, 7, unbuilt, kModelLinkOneShot,
         "invalid model file cannot be linked"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        MdlInstance *C = MdlInstanceOf(c.child);
        // Taken just before the call, because child already carries the reference and flags of its
        // first link; the comparison is with this state and not with fixed numbers.
        const uint32_t refs = C->RefCount(), flags = C->flags;
        ModelLink(c.parent, c.id, c.child, c.options);
        EXPECT_NE(log.Take().find(c.logged), std::string::npos) << c.what;
        EXPECT_EQ(C->RefCount(), refs) << c.what;
        EXPECT_EQ(C->flags, flags) << c.what;
        for (uint32_t l = 0; l < 3; ++l)
            EXPECT_EQ(Children(MdlInstanceOf(other), l), 0u) << c.what;
        EXPECT_EQ(MdlInstanceOf(other)->linkedChildren, 0u) << c.what;
    }
    EXPECT_EQ(Children(MdlInstanceOf(holder), 2), 1u) << "the first link stands";
    for (HModel m : {unbuilt, child, other, holder})
        HandleClose(HandleOf(m));
}

TEST_F(MdlLinkTest, UnlinkingReleasesTheLinksReferenceAndOnlyWhereTheChildHangs) {
    HModel holder = Create("holder"), child = Create("child");
    MdlInstance *H = MdlInstanceOf(holder), *C = MdlInstanceOf(child);
    ModelLink(holder, 9, child, kModelLinkOneShot | kModelLinkPlaced);
    ModelUnlink(holder, 7, child);  // not there
    EXPECT_EQ(Children(H, 2), 1u);
    ModelUnlink(holder, 9, child);
    EXPECT_EQ(Children(H, 2), 0u);
    EXPECT_EQ(H->linkedChildren, 0u);
    EXPECT_EQ(C->RefCount(), 1u);
    EXPECT_EQ(C->flags & (uint32_t(kMdlInstLinked) | kMdlInstOneShot | kMdlInstPlacedChild | kMdlInstFollowSequence |
                          kMdlInstFollowAlpha),
              0u);
    EXPECT_NE(C->flags & kMdlInstDirty, 0u);
    ModelUnlink(holder, 9, child);  // no longer linked: nothing
    EXPECT_EQ(C->RefCount(), 1u);

    // A child whose last handle is closed lives through its link and goes
    // with it.
    ModelLink(holder, 7, child, 0);
    // From here the link holds the last reference, so C stays valid only until the unlink below.
    HandleClose(HandleOf(child));
    EXPECT_EQ(MdlLiveInstanceCount(), 2u);
    // Takes the location index and the instance, so it works without the closed handle. Its
    // release destroys the child, and C must not be used afterwards.
    MdlUnlinkChild(H, 0, C);
    EXPECT_EQ(MdlLiveInstanceCount(), 1u);
    HandleClose(HandleOf(holder));
}

TEST_F(MdlLinkTest, LocationsAnswerThePlacementUntilTheFirstWalkAndTheBoneAfter) {
    HModel holder = Create("holder");
    MdlInstance *H = MdlInstanceOf(holder);
    ModelSetPosition(holder, Vec3{10.0f, 20.0f, 30.0f}, Vec3{1.0f, 0.0f, 0.0f});
    CArray<uint32_t> ids{};
    // One entry for each location and not for each distinct id, in location order: 7, 7, 9. The
    // call fills an array that the caller has to destroy.
    ModelGetLinkLocationIds(holder, &ids);
    ASSERT_EQ(ids.count, 3u);
    EXPECT_EQ(ids.data[0], 7u);
    EXPECT_EQ(ids.data[1], 7u);
    EXPECT_EQ(ids.data[2], 9u);
    ArrayDestroy(&ids);

    // Forward (1, 0, 0) with the default up turns model x to world -y and
    // model y to world x: offsets (1, 0, 0) and (0, 2, 0) land at
    // (10, 19, 30) and (12, 20, 30), and direction (0, 1, 0) becomes (1, 0, 0).
    const Vec3 before[] = {{10, 20, 30}, {10, 20, 30}}, after[] = {{10, 19, 30}, {12, 20, 30}};
    // The first pass asks before any walk and gets the bare placement (10, 20, 30) for both
    // locations, without their offsets. The second asks after Walk, when the offsets are turned
    // and added.
    for (int walked = 0; walked < 2; ++walked) {
        if (walked)
            Walk(H);
        CArray<Vec3> positions{}, directions{};
        ModelGetLinkLocations(holder, 7, &positions, &directions);
        ASSERT_EQ(positions.count, 2u) << "both locations of id 7";
        ASSERT_EQ(directions.count, 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            const Vec3 &want = walked ? after[i] : before[i];
            EXPECT_NEAR(positions.data[i].x, want.x, 1e-4f) << walked << ' ' << i;
            EXPECT_NEAR(positions.data[i].y, want.y, 1e-4f) << walked << ' ' << i;
            EXPECT_NEAR(positions.data[i].z, want.z, 1e-4f) << walked << ' ' << i;
            // The same in both passes: before the walk it equals the forward set above, after it
            // the location's own direction has turned into that same vector.
            EXPECT_NEAR(directions.data[i].x, 1.0f, 1e-4f);
            EXPECT_NEAR(directions.data[i].y, 0.0f, 1e-4f);
        }
        ArrayDestroy(&positions);
        ArrayDestroy(&directions);
    }
    HModel unbuilt = ModelCreate(Path("no_such_model").c_str(), Vec3{}, 0, nullptr);
    CArray<Vec3> none{};
    ModelGetLinkLocations(unbuilt, 7, &none, nullptr);
    EXPECT_EQ(none.count, 0u) << "an unbuilt instance has none";
    HandleClose(HandleOf(unbuilt));
    HandleClose(HandleOf(holder));
}

TEST_F(MdlLinkTest, TheWalkPlacesChildrenByTransformOrByTheirOwnPosition) {
    HModel holder = Create("holder"), slotted = Create("child"), placed = Create("loner");
    MdlInstance *H = MdlInstanceOf(holder), *S = MdlInstanceOf(slotted), *P = MdlInstanceOf(placed);
    // Sets no facing, so the offsets are added unturned: (1, 0, 0) gives x = 11 and (0, 0, 3)
    // gives z = 33.
    ModelSetPositionOnly(holder, Vec3{10.0f, 20.0f, 30.0f});
    ModelLink(holder, 9, slotted, 0);
    ModelLink(holder, 7, placed, kModelLinkPlaced);
    Walk(H);
    // Location 9's offset (0, 0, 3): the child's slot 0 translates there and
    // its position keeps the offset for the parent's update to replace.
    const GrTransform *slot = GrModelGetTransform(GrModelFromHandle(S->model), 0);
    EXPECT_FLOAT_EQ(slot->m[0][3], 10.0f);
    EXPECT_FLOAT_EQ(slot->m[2][3], 33.0f);
    EXPECT_FLOAT_EQ(S->position.z, 3.0f);
    // Location 7's offset (1, 0, 0): placed at its world position.
    EXPECT_FLOAT_EQ(P->position.x, 11.0f);
    EXPECT_FLOAT_EQ(P->position.y, 20.0f);
    // A placed child also gets a facing of its own, forward (0, 1, 0) here, which is why it must
    // come out oriented as well as dirty.
    EXPECT_FLOAT_EQ(P->forward.y, 1.0f);
    EXPECT_FLOAT_EQ(P->up.z, -1.0f);
    EXPECT_EQ(P->flags & (kMdlInstOriented | kMdlInstDirty), kMdlInstOriented | kMdlInstDirty);
    for (HModel m : {placed, slotted, holder})
        HandleClose(HandleOf(m));
}

TEST_F(MdlLinkTest, StreakTrailsAndBoltEndsFollowTheirLinkLocations) {
    HModel holder = Create("holder");
    MdlInstance *H = MdlInstanceOf(holder);
    ASSERT_EQ(H->streaks.size(), 1u);
    ASSERT_EQ(H->lightning.size(), 1u);
    ModelSetPositionOnly(holder, Vec3{10.0f, 20.0f, 30.0f});
    const GrStreakTrail *trail = GrStreakFromHandle(H->streaks[0])->trails[0];
    const GrLightning *bolt = GrLightningFromHandle(H->lightning[0]);
    // Called with the same arguments as after the walk, so only Walk can account for the changed
    // firstUpdate.
    MdlUpdateAttachments(H, 1000, 0);
    EXPECT_EQ(trail->firstUpdate, 1u) << "no location evaluated yet: the trail waits";
    Walk(H);
    MdlUpdateAttachments(H, 1000, 0);
    EXPECT_EQ(trail->firstUpdate, 0u);
    // Location 0 at offset (1, 0, 0) from the placement.
    EXPECT_FLOAT_EQ(bolt->sources.data[0].position.x, 11.0f);
    EXPECT_FLOAT_EQ(bolt->targets.data[0].position.z, 30.0f);
    HandleClose(HandleOf(holder));
}

TEST_F(MdlLinkTest, AttachEventsOfTheWindowHangTheirModelsOrLetThemGo) {
    // Events at 10000 and 20000 (the child), 25000 (the loner, which has no
    // attach location) and 26000 (a kind other than 0).
    const struct {
        // The start belongs to the window and the end does not: 15000 to 25000 takes the event at
        // 20000 and leaves the one at 25000 to the next row.
        int32_t from, to;
        size_t children;  // at location 0 afterwards
        uint32_t live;
    } cases[] = {
        {15000, 25000, 1, 2},  // 20000 fires, 10000 does not
        {25000, 25001, 1, 2},  // the loner is made and at once destroyed
        {26000, 30000, 1, 2},  // ignored
        {10000, 10000, 1, 2},  // an empty window
        {0, 25000, 3, 4},      // both child events
    };
    HModel holder = Create("holder");
    MdlInstance *H = MdlInstanceOf(holder);
    const MdlSequence *sequence = &H->skeleton->sequences[0];
    // The rows share one holder and run in order, so children add up: one from the first row, none
    // from the next three, two more from the last.
    for (const auto &c : cases) {
        MdlFireAttachEvents(H, sequence, c.from, c.to);
        EXPECT_EQ(Children(H, 0), c.children) << c.from << ".." << c.to;
        EXPECT_EQ(MdlLiveInstanceCount(), c.live) << c.from << ".." << c.to;
    }
    const MdlInstance *child = (*H->links[0].children)[0];
    EXPECT_EQ(child->flags & kMdlInstOneShot, kMdlInstOneShot) << "a sequence's event links one-shot";
    EXPECT_EQ(child->RefCount(), 1u) << "the link holds it alone";
    HandleClose(HandleOf(holder));
    EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "the children went with their parent";
}

TEST_F(MdlLinkTest, ThePermanentEventHangsItsModelAtTheBuildForGood) {
    HModel keeper = Create("keeper");
    MdlInstance *K = MdlInstanceOf(keeper);
    ASSERT_EQ(Children(K, 0), 1u);
    const MdlInstance *child = (*K->links[0].children)[0];
    // Without the one-shot flag the end of a sequence does not take the child away.
    EXPECT_EQ(child->flags & kMdlInstOneShot, 0u);
    EXPECT_EQ(ModelGetAttachLocation(keeper), 0u);
    HandleClose(HandleOf(keeper));
}

TEST_F(MdlLinkTest, AModelWhosePermanentEventNamesItselfStopsNestingAndIsLogged) {
    LogCapture log;
    // Each copy hangs another one while it is being built, so only the nesting limit ends this.
    // Create still returns the outer model, with each copy held by the link of the one above it.
    HModel selfish = Create("selfish");
    EXPECT_NE(log.Take().find("attached models nested too deep"), std::string::npos);
    EXPECT_EQ(MdlLiveInstanceCount(), 9u) << "the model and eight nested copies";
    HandleClose(HandleOf(selfish));
    EXPECT_EQ(MdlLiveInstanceCount(), 0u);
}

TEST_F(MdlLinkTest, AOneShotChildStaysHiddenWhileItsParticlesLiveThenGoes) {
    // The keeper's own child hangs at location 7 for good; ours joins it.
    HModel keeper = Create("keeper"), child = Create("child");
    MdlInstance *K = MdlInstanceOf(keeper), *C = MdlInstanceOf(child);
    ModelLink(keeper, 7, child, kModelLinkOneShot);
    HandleClose(HandleOf(child));  // the link alone keeps it
    // Looks only for the address of C in the parent's list and does not read through it, because
    // the instance may already be gone when this is asked.
    auto linked = [K, C]() {
        const std::vector<MdlInstance *> &list = *K->links[0].children;
        return std::find(list.begin(), list.end(), C) != list.end();
    };
    CArray<HGrModel> list{};
    // Frames of 0.05 s: the child's 0.3 s sequence ends, its cloud has puffed
    // (one puff each 0.1 s, living 1 to 2 s), so it stays, geometry hidden.
    bool hiddenWhileLinked = false;
    uint32_t frames = 0;
    // At most 200 frames, 10 s of model time, so a child that stays for good fails the checks
    // below instead of hanging the test.
    while (linked() && frames < 200) {
        ArrayTruncate(&list, 0);
        ModelUpdate(keeper, &list, 0.05f, 0);
        ++frames;
        // Asked again, since the update just made may have unlinked and destroyed the child; its
        // flags may be read only while it is still listed.
        if (linked() && (C->flags & kMdlInstStopped))
            hiddenWhileLinked = true;
    }
    EXPECT_TRUE(hiddenWhileLinked) << "kept while its particles lived";
    // 0.3 s is 6 frames of 0.05 s and 1 s is 20, so the child must outlast 26 frames.
    EXPECT_GT(frames, 6u + 20u) << "the sequence, then at least a second of particles";
    EXPECT_LT(frames, 200u) << "unlinked once they died";
    EXPECT_EQ(MdlLiveInstanceCount(), 2u) << "the child went with its link; the keeper's own stays";
    ArrayDestroy(&list);
    HandleClose(HandleOf(keeper));
}

}  // namespace
