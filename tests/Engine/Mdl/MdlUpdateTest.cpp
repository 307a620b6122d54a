// The per-frame update and the model clock: the sweep at ten seconds of
// clock, a run across 2^31 units, the short path and the full update with
// what each appends, the fade-in once textures are ready, alpha and the end
// of effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

uint32_t g_ready = 1;
// Ignores its instance, so once installed as the hook it gives a parent and its children the same
// answer.
uint32_t Ready(MdlInstance *) {
    return g_ready;
}

class MdlUpdateTest : public MdlModelFixture {
protected:
    // Readiness goes back to 1 here because a test that stops at a failed assertion after lowering
    // it would otherwise leave the next one with textures that never become ready.
    void SetUp() override {
        MdlModelFixture::SetUp();
        g_ready = 1;
    }
    void TearDown() override {
        ArrayDestroy(&list);
        MdlModelFixture::TearDown();
    }
    // One frame: the clock, then the update of model into a fresh list.
    uint32_t Frame(HModel model, float seconds, uint32_t flags = 0) {
        // Emptying the list first makes the returned count the number of models this frame
        // appended, not a running total.
        ArrayTruncate(&list, 0);
        // The clock must move before the update: a fade started in this frame then carries this
        // frame's clock value, which the fade tests rely on.
        ModelAdvanceTime(seconds);
        ModelUpdate(model, &list, seconds, flags);
        return ArrayGetCount(&list);
    }
    CArray<HGrModel> list;
};

// Half a second is exact in a float, so each frame adds 50,000 units with no rounding and the
// twentieth lands exactly on the limit. The second round of twenty shows that the accumulator
// starts again: a sum that was kept would sweep on every later frame.
TEST(MdlModelClock, TheSweepRunsOnTheFrameReachingExactlyTenSecondsAndStartsAgain) {
    ModelResetForTest();
    for (int frame = 1; frame <= 19; ++frame)
        ModelAdvanceTime(0.5f);
    EXPECT_EQ(MdlSweepCountForTest(), 0u) << "950,000 units";
    ModelAdvanceTime(0.5f);
    EXPECT_EQ(MdlSweepCountForTest(), 1u) << "1,000,000 units";
    for (int frame = 1; frame <= 19; ++frame)
        ModelAdvanceTime(0.5f);
    EXPECT_EQ(MdlSweepCountForTest(), 1u);
    ModelAdvanceTime(0.5f);
    EXPECT_EQ(MdlSweepCountForTest(), 2u);
    ModelResetForTest();
}

// Every comparison with a NaN is false, so a guard that only asks whether the time is below zero
// would let it through to the conversion into units. The expected 50,000 comes from the first call
// alone.
TEST(MdlModelClock, NegativeAndNotANumberFrameTimesLeaveTheClock) {
    ModelResetForTest();
    ModelAdvanceTime(0.5f);
    ModelAdvanceTime(-0.25f);
    ModelAdvanceTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(ModelGetTime(), 50000u);
    ModelResetForTest();
}

TEST_F(MdlUpdateTest, TheClockRunsPast2To31WithItsSweepFadeInAndLoops) {
    const uint64_t limit = uint64_t(1) << 31;
    // Starting 20,000 units short puts the unready frame at 2^31 - 15,000, the fade's start at
    // 2^31 - 10,000 and its middle at 2^31 + 10,000. The fade's elapsed time is thus taken across
    // the boundary, where signed 32-bit arithmetic would go wrong.
    MdlSetClockForTest(limit - 20000);
    MdlSetTexturesReadyForTest(Ready);
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    ModelPlaySequence(model, 0, kModelSeqNoFade);
    g_ready = 0;
    EXPECT_EQ(Frame(model, 0.05f), 0u) << "textures not ready: nothing drawn";
    g_ready = 1;
    Frame(model, 0.05f);  // ready at 2^31 - 10,000: the fade-in starts
    EXPECT_EQ(I->fadeStart, limit - 10000);
    EXPECT_EQ(I->alpha, 0u);
    Frame(model, 0.2f);  // 20,000 units in: half way
    EXPECT_GT(ModelGetTime(), limit);
    // 20,000 of 40,000 units give 255 * 20,000 / 40,000 = 127.5, cut to 127.
    EXPECT_EQ(I->alpha, 127u);
    Frame(model, 0.2f);
    EXPECT_EQ(I->alpha, 255u);
    EXPECT_FALSE(I->state & kMdlStateFadePending);
    // The loop went on: 50,000 units of a 30,000-unit loop from its start.
    EXPECT_EQ(I->current.time, 20000);
    // The sweep accumulator counts frames, not the clock's value.
    EXPECT_EQ(MdlSweepCountForTest(), 0u);
    // The four frames above already put 50,000 units into the accumulator, so the nineteenth of
    // these twenty reaches 1,000,000 and the last one starts the next round: one sweep, not two.
    for (int k = 0; k < 20; ++k)
        ModelAdvanceTime(0.5f);
    EXPECT_EQ(MdlSweepCountForTest(), 1u);
    HandleClose(HandleOf(model));
}

// The first frame clears the top six flag bits, which mark work still to be done. The second frame
// then has nothing to evaluate but must still append the model, since the list is rebuilt every
// frame.
TEST_F(MdlUpdateTest, AnInstanceAtRestTakesTheShortPathAfterItsFirstFullUpdate) {
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    ModelPlaySequence(model, 3, kModelSeqNoFade);  // no length: nothing moves
    EXPECT_EQ(Frame(model, 0.016f), 1u);
    EXPECT_TRUE(ModelHasUpdated(model));
    EXPECT_FALSE(I->flags & 0xFC000000u) << "nothing left to redo";
    EXPECT_EQ(Frame(model, 0.016f), 1u);
    EXPECT_EQ(list.data[0], I->model);
    HandleClose(HandleOf(model));
}

TEST_F(MdlUpdateTest, AnInstanceWithAlphaZeroIsAnimatedButNotAppended) {
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    // 0x100 has its low byte clear and so means 0, not a clamp to 255; 0x1FF below keeps 0xFF and
    // means 255.
    ModelSetAlpha(model, 0x100);  // the low 8 bits: 0
    EXPECT_EQ(I->userAlpha, 0u);
    const int32_t before = I->current.time;
    EXPECT_EQ(Frame(model, 0.1f), 0u);
    EXPECT_EQ(I->alpha, 0u);
    // Time runs on while the model is invisible, so it reappears at the right place in its
    // sequence and not where it vanished.
    EXPECT_EQ(I->current.time, before + 10000);
    ModelSetAlpha(model, 0x1FF);
    EXPECT_EQ(I->userAlpha, 255u);
    EXPECT_EQ(Frame(model, 0.1f), 1u);
    HandleClose(HandleOf(model));
}

// Unlike the call with no list at all, this flag still evaluates the model, which is why it counts
// as updated although nothing is appended.
TEST_F(MdlUpdateTest, UpdateFlagEightAnimatesWithoutAppending) {
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    EXPECT_EQ(Frame(model, 0.1f, kModelUpdateNoAppend), 0u);
    EXPECT_TRUE(ModelHasUpdated(model));
    EXPECT_EQ(I->current.time, 10000);
    HandleClose(HandleOf(model));
}

TEST_F(MdlUpdateTest, WithoutADrawListSequencesAdvanceButNothingIsEvaluatedOrShown) {
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    ModelAdvanceTime(0.1f);
    // With a null list only the sequence time moves. Were readiness noted here, a fade could run
    // out before the model was first drawn.
    ModelUpdate(model, nullptr, 0.1f, 0);
    EXPECT_EQ(I->current.time, 10000);
    EXPECT_FALSE(ModelHasUpdated(model));
    EXPECT_FALSE(I->state & kMdlStateTexturesReady) << "readiness and the fade-in wait for a drawn frame";
    EXPECT_EQ(I->fadeStart, 0u);
    HandleClose(HandleOf(model));
}

// Here the model is not loaded yet, but the instance already owns a drawable handle, and the
// update must append that one.
TEST_F(MdlUpdateTest, AnUnbuiltInstanceAppendsItsPlaceholder) {
    HModel model = Create("still");
    ASSERT_EQ(ModelIsLoaded(model), 0u);
    EXPECT_EQ(Frame(model, 0.016f), 1u);
    EXPECT_EQ(list.data[0], MdlInstanceOf(model)->model);
    HandleClose(HandleOf(model));
}

TEST_F(MdlUpdateTest, StoppedEffectsHideTheGeometryFromTheNextUpdate) {
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    // The second argument asks for hiding as well. The call itself only sets the stopped flag; the
    // geosets are hidden by the update that follows, so the state is checked after a frame.
    EXPECT_EQ(ModelStopEffects(model, 1), 0.0f) << "no particle clouds";
    EXPECT_TRUE(I->flags & kMdlInstStopped);
    Frame(model, 0.016f);
    EXPECT_TRUE(I->state & kMdlStateGeosetsHidden);
    HandleClose(HandleOf(model));
}

// Hiding through the update flag lasts for that update alone, in contrast to the stopped flag,
// which is kept on the instance.
TEST_F(MdlUpdateTest, HiddenGeosetsComeBackWhenTheFlagIsGone) {
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    Frame(model, 0.016f, kModelUpdateHideGeosets);
    EXPECT_TRUE(I->state & kMdlStateGeosetsHidden);
    Frame(model, 0.016f);
    EXPECT_FALSE(I->state & kMdlStateGeosetsHidden);
    HandleClose(HandleOf(model));
}

TEST_F(MdlUpdateTest, AFadeInRunsOverFortyThousandUnitsFromReadiness) {
    MdlSetTexturesReadyForTest(Ready);
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    ModelAdvanceTime(1.0f);  // a clock past 0: a fade start of 0 means none
    g_ready = 0;
    EXPECT_EQ(Frame(model, 0.1f), 0u);
    EXPECT_TRUE(I->state & kMdlStateFadePending);
    g_ready = 1;
    // The first row is the frame that finds the textures ready, so it starts the fade at alpha 0.
    // Each later row adds 10,000 units: 255 * 10,000 / 40,000 = 63.75 gives 63, 30,000 units give
    // 191, and the last row checks that alpha stays at 255 past the end.
    const struct {
        float seconds;
        uint32_t alpha;
    } frames[] = {{0.1f, 0}, {0.1f, 63}, {0.1f, 127}, {0.1f, 191}, {0.1f, 255}, {0.1f, 255}};
    for (const auto &f : frames) {
        const uint32_t appended = Frame(model, f.seconds);
        EXPECT_EQ(I->alpha, f.alpha) << "clock " << ModelGetTime();
        // The frame that starts the fade appends nothing, because its alpha is still 0.
        EXPECT_EQ(appended, f.alpha ? 1u : 0u);
    }
    HandleClose(HandleOf(model));
}

TEST_F(MdlUpdateTest, TexturesReadyAtOnceShowFullAlphaFromTheFirstUpdate) {
    HModel model = Create("sequenced");
    // The clock is moved off 0 so that a fade, had one started, would count as one and show alpha
    // 0 here.
    ModelAdvanceTime(1.0f);
    EXPECT_EQ(Frame(model, 0.1f), 1u);
    EXPECT_EQ(MdlInstanceOf(model)->alpha, 255u);
    HandleClose(HandleOf(model));
}

// The generated holder (link locations 7, 7, 9; sequence id 1) and child
// (a particle cloud; sequence id 1).
TEST_F(MdlUpdateTest, ChildrenFollowTheParentsSequenceUnlessTheyKeepTheirTime) {
    const struct {
        uint32_t options;
        bool restarts;
    } cases[] = {{0, true}, {kModelLinkOneShot, false}, {kModelLinkOwnSequence, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        HModel holder = Create("holder"), child = Create("child");
        MdlInstance *C = MdlInstanceOf(child);
        ModelLink(holder, 7, child, c.options);
        // The flags are read after linking and before the parent plays, so the comparison below
        // shows just what the parent's sequence change adds.
        const uint32_t flags = C->current.flags;
        // An odd value no restart would produce: 0 afterwards means the child was restarted, 12345
        // that its time was left alone.
        C->current.time = 12345;
        ModelPlaySequenceById(holder, 1, 0);
        EXPECT_EQ(C->current.time, c.restarts ? 0 : 12345);
        // The child plays on with its own flags; a one-shot child keeps its time.
        EXPECT_EQ(C->current.flags, flags | ((c.options & kModelLinkOneShot) ? kModelSeqFlagsOnly : 0u));
        HandleClose(HandleOf(child));
        HandleClose(HandleOf(holder));
    }
}

TEST_F(MdlUpdateTest, TheSameUserAlphaTwiceLeavesTheChildrenAlone) {
    HModel holder = Create("holder"), child = Create("child");
    ModelLink(holder, 7, child, 0);
    ModelSetAlpha(holder, 100);
    MdlInstance *C = MdlInstanceOf(child);
    EXPECT_EQ(C->userAlpha, 100u);
    // Written straight into the child to plant a mark: it survives only if the second call with
    // 100 stops before passing the value down.
    C->userAlpha = 50;
    ModelSetAlpha(holder, 100);
    EXPECT_EQ(C->userAlpha, 50u);
    ModelSetAlpha(holder, 101);
    EXPECT_EQ(C->userAlpha, 101u);
    HandleClose(HandleOf(child));
    HandleClose(HandleOf(holder));
}

TEST_F(MdlUpdateTest, LinkedChildrenAreAnimatedWithTheParentAndAppendedUnlessFlagEight) {
    HModel holder = Create("holder"), child = Create("child");
    ModelLink(holder, 7, child, 0);
    EXPECT_EQ(Frame(holder, 0.05f, kModelUpdateNoAppend), 0u);
    EXPECT_TRUE(ModelHasUpdated(child));
    const int32_t time = MdlInstanceOf(child)->current.time;
    // At least two and not exactly two, because the holder's own attach events may have hung
    // further children.
    EXPECT_GE(Frame(holder, 0.05f), 2u) << "the holder and the child";
    EXPECT_EQ(MdlInstanceOf(child)->current.time, time + 5000);
    HandleClose(HandleOf(child));
    HandleClose(HandleOf(holder));
}

TEST_F(MdlUpdateTest, StoppingEffectsReachesTheChildrenAndAnswersTheLongestParticleLife) {
    HModel holder = Create("holder"), child = Create("child");
    ModelLink(holder, 7, child, 0);
    for (int k = 0; k < 5; ++k)
        Frame(holder, 0.05f);
    // The holder's attach events hung more children by now.
    float longest = MdlCloudLife(MdlInstanceOf(holder));
    // Takes the longest life over the holder and its direct children. A location without children
    // may hold a null list, hence the test before its size is read.
    for (const MdlLinkLocation &l : MdlInstanceOf(holder)->links) {
        for (size_t k = 0; l.children && k < l.children->size(); ++k)
            longest = std::max(longest, MdlCloudLife((*l.children)[k]));
    }
    EXPECT_GT(longest, 0.0f);
    EXPECT_GE(longest, MdlCloudLife(MdlInstanceOf(child)));
    // No frame runs between the two calls, so both must give the same life; the first only asks,
    // the second also marks the parent and its children as stopped.
    EXPECT_EQ(ModelStopEffects(holder, 0), longest);
    EXPECT_FALSE(MdlInstanceOf(child)->flags & kMdlInstStopped) << "asked without hiding";
    EXPECT_EQ(ModelStopEffects(holder, 1), longest);
    EXPECT_TRUE(MdlInstanceOf(holder)->flags & kMdlInstStopped);
    EXPECT_TRUE(MdlInstanceOf(child)->flags & kMdlInstStopped);
    HandleClose(HandleOf(child));
    HandleClose(HandleOf(holder));
}

TEST_F(MdlUpdateTest, FinishTimeIsWhatAClampedSequenceAndTheParticlesInFlightStillNeed) {
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    ModelSequenceInfo info{};
    ModelGetSequenceInfo(model, 0, &info);
    ASSERT_GT(info.duration, 0.2f);
    ModelPlaySequence(model, 0, kModelSeqNoFade | kModelSeqClamp);
    Frame(model, 0.1f);
    const int64_t left = int64_t(I->current.sequence->end) - I->current.time;
    ASSERT_GT(left, 0);
    // The time left is in clock units and the answer in seconds: 20,000 units left make 0.2.
    EXPECT_FLOAT_EQ(ModelGetFinishTime(model, 1), float(left) * 0.00001f);
    EXPECT_FALSE(I->flags & kMdlInstStopped) << "the geometry stays until the caller hides it";
    Frame(model, info.duration);
    EXPECT_EQ(ModelGetFinishTime(model, 1), 0.0f) << "clamped at its end";
    ModelPlaySequence(model, 0, kModelSeqNoFade);
    Frame(model, 0.1f);
    EXPECT_EQ(ModelGetFinishTime(model, 1), 0.0f) << "a loop never ends on its own";
    HandleClose(HandleOf(model));

    // Particles: the longest life in flight over the linked children.
    HModel holder = Create("holder"), child = Create("child");
    ModelLink(holder, 7, child, 0);
    for (int k = 0; k < 5; ++k)
        Frame(holder, 0.05f);
    // An unclamped loop adds nothing to the finish time, so the particles' life is the only thing
    // left in the answer.
    ModelPlaySequence(holder, 0, kModelSeqNoFade);
    const float life = ModelStopEffects(holder, 0);
    ASSERT_GT(life, 0.0f);
    EXPECT_EQ(ModelGetFinishTime(holder, 1), life);
    HandleClose(HandleOf(child));
    HandleClose(HandleOf(holder));
}

TEST_F(MdlUpdateTest, AlphaBelow255SwitchesTheGeosetPartsToTheTranslucentSetAndBack) {
    HModel model = Create("sequenced");
    MdlInstance *I = MdlInstanceOf(model);
    const uint32_t index = I->mesh->geosets[0].material;
    // Reads the part's material anew at each call, because the update swaps it in place.
    auto material = [&] { return GrModelFromHandle(I->model)->parts[0].material; };
    ASSERT_EQ(material(), GrMaterialResolve(I->opaque->materials[index]));
    ASSERT_NE(GrMaterialResolve(I->translucent->materials[index]), material()) << "two sets to tell apart";
    // 255 is the only opaque value: 254 already needs the translucent set. Going 100, 255, 254
    // exercises the switch in both directions.
    const struct {
        uint32_t alpha;
        bool translucent;
    } steps[] = {{200, true}, {100, true}, {255, false}, {254, true}};
    for (const auto &step : steps) {
        ModelSetAlpha(model, step.alpha);
        Frame(model, 0.016f);
        EXPECT_EQ(I->alpha, step.alpha);
        const MdlMaterialSet *set = step.translucent ? I->translucent : I->opaque;
        EXPECT_EQ(material(), GrMaterialResolve(set->materials[index])) << "alpha " << step.alpha;
    }
    HandleClose(HandleOf(model));
}

}  // namespace
