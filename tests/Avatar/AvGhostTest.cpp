// Ghosts over the generated models: lifetimes (a sequence's own length, the
// first sequence for a missing one, infinite, the finishing linger, a keyed
// ghost given an end time), killed ghosts reused only after the next update,
// followers and beams between moving agents (a missing owner keeps the
// beam's last placement), queued sequences; and the map leave with every
// kind of trace alive.
#include <gtest/gtest.h>

#include <cmath>

#include "Avatar/AvTrailFixture.h"
#include "Engine/Mdl/MdlInt.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::TheWorld;
using avtest::Trail;

class AvGhosts : public avtest::AvTrailFixture {
protected:
    // Counts active ghosts only. A finishing ghost is still active, while a killed one is dying or
    // free and is left out.
    static uint32_t Active() {
        uint32_t active, dying, free;
        AvGhostCountsForTest(&active, &dying, &free);
        return active;
    }
    // The avatar clock runs to t in frames of 10 ms.
    void RunTo(float t) {
        // The margin of half a frame absorbs rounding in the summed clock. For t = 0.5 the loop
        // still ticks at 0.49 and stops at 0.50, even if the sum came out slightly low.
        while (AvClockGet() + 0.005 < t) {
            AvTick(0.01f);
            // Ghosts are updated in the draw step, not in the tick, so both have to run for every
            // frame.
            Draw(0.01f);
        }
    }
    // Runs the ghost update alone and throws the collected models away.
    static void Draw(float elapsed) {
        CArray<HGrModel> list;
        AvGhostUpdateAll(&list, elapsed);
    }
    static uint32_t PlayingId(const AvGhost *ghost) {
        const MdlInstance *instance = MdlInstanceOf(ghost->model);
        // Returns 0 when the model has no current sequence.
        return instance->current.sequence ? instance->current.sequence->id : 0;
    }
    // A test avatar with a loaded model whose link point hangs 50 above it.
    avtest::TestAvatar *AddModelled(AgentId id, float x, float y) {
        avtest::TestAvatar *avatar = Add(id, x, y);
        // The model comes after the avatar joins the manager. Beams need it, since their ends are
        // link points of the avatars' models.
        AvAgentSetModel(avatar, Model("sequenced"));
        return avatar;
    }
    // Puts the link point at the avatar's present position, so it has to be called again after
    // each tick that moves the avatar and before the draw that reads it.
    static void HangLinks(AgentId id) {
        const AvAgent *avatar = AvManagerGet(id);
        Trail().LinksOf(avatar->model) = {Vec3{avatar->position.x, avatar->position.y, avatar->position.z - 50.0f}};
    }
};

// Checks sit 0.02 s, two frames, on either side of each end. Sequence 40 lasts 0.25 s, so its
// ghost lives at 0.23 and is gone at 0.27. With a duration of 0.5 and a finish time of 0.4 the end
// is at 0.9: finishing at 0.6, gone at 0.92.
TEST_F(AvGhosts, LifetimesFollowDurationSequenceAndFinish) {
    HModel model = Model("sequenced");  // id 10: 0.3 s (first), 20: 0.3 s, 40: 0.25 s
    const struct {
        const char *what;
        uint32_t sequence;
        float duration;
        float finish;
        // The id of the sequence expected to play, which differs from the requested one when the
        // model lacks that one.
        uint32_t playing;
        float aliveAt, finishingAt, goneAt;  // a negative time: no check
    } rows[] = {
        {"duration 0 takes the sequence's length", 40, 0.0f, 0.0f, 40, 0.23f, -1.0f, 0.27f},
        {"a missing sequence plays the first", 99, 0.0f, 0.0f, 10, 0.28f, -1.0f, 0.32f},
        {"a given duration", 20, 0.5f, 0.0f, 20, 0.48f, -1.0f, 0.52f},
        {"the model's finish time lingers", 20, 0.5f, 0.4f, 20, 0.48f, 0.6f, 0.92f},
        {"infinite lives on", 20, INFINITY, 0.0f, 20, 20.0f, -1.0f, -1.0f},
    };
    for (const auto &r : rows) {
        // Scripts how long the model takes to finish, before the ghost of this row is made.
        Trail().finish = r.finish;
        // The clock runs on from row to row, so the times in the table count from here.
        const double start = AvClockGet();
        AvGhost *ghost = AvGhostCreateFromModel(model, r.sequence, r.duration, Vec3{1, 2, 3}, 0);
        ASSERT_TRUE(ghost) << r.what;
        EXPECT_EQ(PlayingId(ghost), r.playing) << r.what;
        RunTo(float(start) + r.aliveAt);
        EXPECT_EQ(Active(), 1u) << r.what;
        EXPECT_FALSE(ghost->flags & kAvGhostFinishing) << r.what;
        if (r.finishingAt > 0.0f) {
            RunTo(float(start) + r.finishingAt);
            EXPECT_EQ(Active(), 1u) << r.what;
            EXPECT_TRUE(ghost->flags & kAvGhostFinishing) << r.what;
        }
        if (r.goneAt > 0.0f) {
            RunTo(float(start) + r.goneAt);
            EXPECT_EQ(Active(), 0u) << r.what;
        } else {
            // The infinite ghost never ends by itself and is killed, so that none stays active.
            AvGhostKill(ghost);
        }
    }
}

TEST_F(AvGhosts, KeyedGhostGivenAnEndTimeIsNoLongerFound) {
    avtest::TestAvatar *owner = Add(7, 100.0f, 0.0f);
    (void)owner;
    AvGhost *ghost = AvGhostCreateFromModel(Model("child"), 0, INFINITY, Vec3{}, kAvGhostKeyed);
    // A keyed ghost is found by its owner's agent id, so it can be looked up once the owner is
    // set.
    AvGhostSetOwner(ghost, 7);
    EXPECT_EQ(AvGhostFindByAgent(7), ghost);
    EXPECT_EQ(AvGhostFindByAgent(8), nullptr);
    AvTick(0.01f);
    Draw(0.01f);
    EXPECT_FLOAT_EQ(ghost->position.x, 100.0f) << "follows its owner";
    EXPECT_FLOAT_EQ(ghost->position.z, -40.5f) << "at the map's reference height";
    AvGhostEndAt(ghost, 0.2f);
    // No tick or draw has run since the end time was given: the ghost leaves the lookup at once,
    // though it lives on until its end.
    EXPECT_EQ(AvGhostFindByAgent(7), nullptr);
    RunTo(float(AvClockGet()) + 0.25f);
    EXPECT_EQ(Active(), 0u);
    // The keyed and lowered flags exclude each other, and asking for both trips an assertion.
    EXPECT_ASSERTS(AvGhostCreateFromModel(Model("child"), 0, 1.0f, Vec3{}, kAvGhostKeyed | kAvGhostLowered));
}

TEST_F(AvGhosts, KilledGhostIsReusedOnlyAfterTheNextUpdate) {
    HModel model = Model("child");
    uint32_t ended = 0;
    // The end callback is a lambda without captures, so it reaches the local counter through this
    // static pointer.
    static uint32_t *endedCount;
    endedCount = &ended;
    AvGhost *a = AvGhostCreateFromFile(0, 0, 1.0f, Vec3{}, 0, nullptr);
    EXPECT_EQ(a, nullptr) << "file id 0 names no model";
    a = AvGhostCreateFromModel(model, 0, 0.1f, Vec3{}, 0);
    a->onEnd = [](AvGhost *) { ++*endedCount; };
    AvGhostKill(a);
    // The second kill must not enter the ghost twice, which the count of one dying ghost below
    // confirms.
    AvGhostKill(a);  // again: nothing
    AvGhost *b = AvGhostCreateFromModel(model, 0, INFINITY, Vec3{}, 0);
    EXPECT_NE(b, a) << "a ghost killed in this frame is not handed out again";
    uint32_t active, dying, free;
    AvGhostCountsForTest(&active, &dying, &free);
    EXPECT_EQ(active, 1u);
    EXPECT_EQ(dying, 1u);
    // Far past the 0.1 s the killed ghost would have lived, so its end callback would have run by
    // now if it still could.
    RunTo(0.5f);
    EXPECT_EQ(ended, 0u) << "a killed ghost's end never comes";
    AvGhostCountsForTest(&active, &dying, &free);
    // The updates in between moved the ghost from dying to free, and the next creation hands out
    // the same object.
    EXPECT_EQ(free, 1u);
    EXPECT_EQ(AvGhostCreateFromModel(model, 0, INFINITY, Vec3{}, 0), a);
}

TEST_F(AvGhosts, FollowerLowersFacesItsTargetAndTakesADirection) {
    avtest::TestAvatar *owner = Add(1, 100.0f, 0.0f);
    // This extent is the height. Half of 80 puts the ghost at -40, which is 40 units above the
    // ground at 0.
    owner->extents[1][1] = 80.0f;
    // The target stands 300 units from the owner along +y, so the direction expected below is (0,
    // 1).
    Add(2, 100.0f, 300.0f);
    AvGhost *ghost = AvGhostCreateFromModel(Model("child"), 0, INFINITY, Vec3{}, kAvGhostLowered);
    AvGhostSetOwner(ghost, 1);
    AvGhostFaceAgent(ghost, 2);
    AvTick(0.01f);
    Draw(0.01f);
    EXPECT_FLOAT_EQ(ghost->position.x, 100.0f);
    EXPECT_FLOAT_EQ(ghost->position.z, -40.0f) << "lowered by half the owner's height";
    EXPECT_FLOAT_EQ(ghost->direction[0], 0.0f);
    EXPECT_FLOAT_EQ(ghost->direction[1], 1.0f);
    const float away[2] = {0.0f, 0.0f};
    // A zero direction releases the ghost from its target, after which it takes up its owner's
    // facing.
    AvGhostSetDirection(ghost, away);
    TheWorld().agents[1].dir[0] = -1.0f;
    TheWorld().agents[1].dir[1] = 0.0f;
    // The avatar turns over time and the agent has turned by half a circle, so 5 seconds are run
    // before the result is compared.
    for (int i = 0; i < 100; ++i) {
        AvTick(0.05f);
        Draw(0.05f);
    }
    EXPECT_NEAR(ghost->direction[0], -1.0f, 1e-3f) << "without a target it takes the owner's facing";
}

TEST_F(AvGhosts, BeamFollowsTwoMovingAgentsAndKeepsItsPlacementWhileTheOwnerIsAway) {
    AddModelled(1, 0.0f, 0.0f);
    AddModelled(2, 500.0f, 0.0f);
    HModel beamModel = Model("child");  // attach location 7
    AvGhost *beam = AvGhostCreateFromModel(beamModel, 0, INFINITY, Vec3{}, 0);
    // The owner gives the beam its start and its position, the target its far end.
    AvGhostSetOwner(beam, 1);
    AvGhostSetBeamTarget(beam, 2);
    // Nobody passed a link here: the beam took it from its model's attach location.
    EXPECT_EQ(beam->link, 7u);
    for (int frame = 0; frame < 5; ++frame) {
        TheWorld().agents[1].x = 10.0f * float(frame);
        TheWorld().agents[2].y = -20.0f * float(frame);
        // The order within a frame matters. The tick moves the avatars, the link points are hung
        // at the new positions, the recorder is emptied, and only then does the draw place the
        // beam's two ends.
        AvTick(0.016f);
        HangLinks(1);
        HangLinks(2);
        Trail().ends.clear();
        Draw(0.016f);
        ASSERT_EQ(Trail().ends.size(), 2u) << frame;
        const Vec3 &from = Trail().ends[0].point;
        const Vec3 &to = Trail().ends[1].point;
        EXPECT_EQ(Trail().ends[0].end, 1u);
        EXPECT_EQ(Trail().ends[1].end, 2u);
        EXPECT_FLOAT_EQ(from.x, 10.0f * float(frame)) << frame;
        EXPECT_FLOAT_EQ(from.z, AvManagerGet(1)->position.z - 50.0f) << "its link point";
        EXPECT_FLOAT_EQ(to.x, 500.0f) << frame;
        EXPECT_FLOAT_EQ(to.y, -20.0f * float(frame)) << frame;
        EXPECT_FLOAT_EQ(beam->position.x, 10.0f * float(frame)) << "at the owner";
    }
    // The owner's agent goes: the beam stays where it was.
    const Vec3 kept = beam->position;
    // Removes the avatar from the manager, while the ghost still holds agent id 1 as its owner and
    // can find it again later.
    AvManagerRemove(AvManagerGet(1));
    Trail().ends.clear();
    AvTick(0.016f);
    Draw(0.016f);
    // No ends are written at all while the owner is missing, so the model keeps the last ones it
    // was given.
    EXPECT_TRUE(Trail().ends.empty());
    EXPECT_FLOAT_EQ(beam->position.x, kept.x);
    // Back, but its model not loaded yet: still kept.
    avtest::TestAvatar *back = Add(1, 70.0f, 0.0f);
    AvTick(0.016f);
    Draw(0.016f);
    EXPECT_TRUE(Trail().ends.empty());
    EXPECT_FLOAT_EQ(beam->position.x, kept.x);
    // With the model in place the owner has link points again, and the next draw places the beam
    // at 70 without the owner or target being set anew.
    AvAgentSetModel(back, Model("sequenced"));
    AvTick(0.016f);
    HangLinks(1);
    HangLinks(2);
    Draw(0.016f);
    ASSERT_EQ(Trail().ends.size(), 2u);
    EXPECT_FLOAT_EQ(Trail().ends[0].point.x, 70.0f);
    EXPECT_FLOAT_EQ(beam->position.x, 70.0f);
}

TEST_F(AvGhosts, TheModelsOwnHooksStretchTheBeamAndLetAFinishingModelsParticlesRunOut) {
    // The trail queries go back to their defaults except the scripted link points. The scripted
    // finish time and the recorder of beam ends no longer take part, so the model's own state is
    // checked.
    const auto links = g_avTrail.linkPoints;
    AvTrailQueriesReset();
    g_avTrail.linkPoints = links;
    AddModelled(1, 0.0f, 0.0f);
    AddModelled(2, 500.0f, -30.0f);
    HModel beamModel = Model("child");
    AvGhost *beam = AvGhostCreateFromModel(beamModel, 0, INFINITY, Vec3{}, 0);
    AvGhostSetOwner(beam, 1);
    AvGhostSetBeamTarget(beam, 2);
    AvTick(0.016f);
    HangLinks(1);
    HangLinks(2);
    Draw(0.016f);
    const MdlInstance *I = MdlInstanceOf(beamModel);
    const float z1 = AvManagerGet(1)->position.z - 50.0f, z2 = AvManagerGet(2)->position.z - 50.0f;
    const float owner[4] = {0.0f, 0.0f, z1, 0.0f}, target[4] = {500.0f, -30.0f, z2, 0.0f};
    // The model keeps the owner's end in constants[1] and the target's in constants[2], each as x,
    // y, z and a 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(I->constants[1][i], owner[i]) << i;
        EXPECT_FLOAT_EQ(I->constants[2][i], target[i]) << i;
    }
    // Killed so that Active() counts the holder's ghost alone from here on.
    AvGhostKill(beam);

    // The holder's sequence hangs children with particle clouds: past its
    // end the geometry goes while the particles in flight run out.
    HModel holder = Model("holder");
    const double start = AvClockGet();
    AvGhost *ghost = AvGhostCreateFromModel(holder, 0, 0.25f, Vec3{}, 0);
    RunTo(float(start) + 0.3f);
    ASSERT_EQ(Active(), 1u) << "lingers while its particles live";
    EXPECT_TRUE(ghost->flags & kAvGhostFinishing);
    EXPECT_TRUE(MdlInstanceOf(holder)->state & kMdlStateGeosetsHidden);
    // Each pass runs one frame of 10 ms. The limit of 3000 frames, 30 seconds, turns a ghost that
    // never ends into a failure below instead of an endless loop.
    for (int frame = 0; frame < 3000 && Active(); ++frame)
        RunTo(float(AvClockGet()) + 0.01f);
    EXPECT_EQ(Active(), 0u);
}

TEST_F(AvGhosts, QueuedSequencesPlayWhenTheirTriggerFires) {
    AvGhost *ghost = AvGhostCreateFromModel(Model("sequenced"), 10, INFINITY, Vec3{}, 0);
    // Returns a trigger that fires after 0.05 s. Records attached to it are carried out then, and
    // here words[0] names the sequence to play.
    IAgentView::CTrigger *t = AvGhostQueueSequences(ghost, 0.05f);
    IAgentView::ActionChar *record = AvActionCharAlloc();
    record->code = 28;
    record->words[0] = 40;
    ListPushBack(&t->attached, record);
    RunTo(0.1f);
    EXPECT_EQ(PlayingId(ghost), 40u);
    // A trigger that has fired is no longer in the ghost's list.
    EXPECT_TRUE(ListIsEmpty(&ghost->triggers));

}

TEST_F(AvGhosts, MapLeaveWithEveryTraceAliveLeavesNothingBehind) {
    HModel model = Model("sequenced");
    // The 0.05 s ghost below would last until 1.05, so it is still finishing when the map is left
    // at about 0.1.
    Trail().finish = 1.0f;
    Add(3, 0.0f, 0.0f);
    AvGhost *keyed = AvGhostCreateFromModel(model, 10, INFINITY, Vec3{}, kAvGhostKeyed);
    AvGhostSetOwner(keyed, 3);
    AvGhostCreateFromModel(model, 10, 0.05f, Vec3{}, 0);  // will be finishing
    AvGhostKill(AvGhostCreateFromModel(model, 10, 5.0f, Vec3{}, 0));  // dying
    // The trigger is due after 1 second and the run stops at 0.1, so it is still waiting when the
    // map is left.
    AvGhostQueueSequences(AvGhostCreateAtAgent(model, 20, 2.0f, 3, 0), 1.0f);
    HModel source = Model("still");
    Trail().LinksOf(source) = {Vec3{0, 0, 0}, Vec3{10, 0, 0}};
    // One streak is kept by its handle and one is detached, so the leave has to clear both sorts.
    HStreak held = AvStreakCreate(3, source, 2.0f, 0);
    AvStreakCreate(1, source, 2.0f, kAvStreakDetached);
    // Twenty steps of 900 units reach x = 17100, which spreads the prints over cells 0 to 5.
    for (int i = 0; i < 20; ++i)
        AvFootprintAdd(MapPoint{float(i) * 900.0f, 0.0f, 0}, Vec3{float(i) * 900.0f, 0.0f, 0.0f},
                       AvFootprintStep{{1.0f, 0.0f}, 1.0f, uint32_t(i & 3)});
    RunTo(0.1f);
    CArray<HGrModel> list;
    uint32_t first = 0, count = 0;
    // The full collect pass, which gathers all the kinds of trace together, where Draw covers the
    // ghosts only.
    AvCollectDrawList(&list, &first, 0.01f, &count);
    EXPECT_GT(list.count, 3u) << "footprints, ghosts and streaks drawn";
    EXPECT_GT(AvTriggerCount(), 0u);
    AvMapLeave();
    uint32_t active, dying, free;
    AvGhostCountsForTest(&active, &dying, &free);
    // Free ghosts count as well: the leave gives up the reusable ones along with those in use.
    EXPECT_EQ(active + dying + free, 0u);
    EXPECT_EQ(AvGhostFindByAgent(3), nullptr);
    EXPECT_EQ(AvStreakCountForTest(), 0u);
    EXPECT_EQ(AvFootprintCellCount(), 0u);
    EXPECT_EQ(AvTriggerCount(), 0u);
    // The handle outlives the map, so closing it after the leave must find no streak and do
    // nothing.
    AvStreakClose(held);  // the stale holder: nothing
    // The fixture's close checks that no model instance is left open.
}

}  // namespace
