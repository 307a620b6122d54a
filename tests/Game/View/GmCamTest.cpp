// The game camera's operations and modes over the scripted world: the
// trackers' snap, the look-at target, the reverse view under the fly
// request, the near fade of the own character, the effect table and the
// mode switch, the request priority against a Python model, the first-person
// zoom, the big form's limits, the walking modes' input, the observer and
// pair-view framing, the shakes and the faults a server or a script can
// cause.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "Client/Char/ChCliBuff.h"
#include "Game/View/GmCamFixture.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gmcam_test {
namespace {

float Distance(const Vec3 &a, const Vec3 &b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The followed own character standing at (0, 0, 0) facing +x; the terrain
// tests of the rig are off (this file has no map).
void Follow() {
    // The avatar has to exist before the camera follows it, because the scripted world looks
    // positions up with at(), which throws for an unknown agent. A CamWorld must already be alive,
    // since its constructor empties the script.
    g.avatars[kAgent] = Avatar{Vec3{0, 0, 0}, Vec2{1, 0}, 100.0f};
    g.player = kAgent;
    GmCamFollowAgent(kAgent);
    GmCamState().rig.flags |= kGmCamRigNoSight | kGmCamRigNoTerrain;
}

// Each frame gets the view of the one before, so a frame that writes nothing repeats the last
// view.
View Frames(int n, float dt, View v = {}) {
    for (int i = 0; i < n; ++i)
        v = Frame(dt, v);
    return v;
}

// The skill is what the camera judges an effect by; the id is what a later removal names.
BuffTargetEntry Effect(uint32_t skill, uint32_t id) {
    BuffTargetEntry e{};
    e.skillId = skill;
    e.buffId = id;
    return e;
}

// A cut of the cinematic camera puts the eye where the test wants it.
View CutTo(const Vec3 &eye, const Vec3 &lookAt, View v = {}) {
    // The script keeps running and the request stays set after the call, so a second cut only
    // changes the scripted eye and look-at. The flags are cleared because a set end flag would end
    // the request.
    g.cinematicRunning = true;
    g.cinematicEye = eye;
    g.cinematicLookAt = lookAt;
    g.cinematicFlags = 0;
    GmCamSetModeRequest(kGmCamRequestCinematic, 1);
    return Frame(0.016f, v);
}

TEST(GmCamTracker, AJumpOfFiveHundredSnapsAndOfFourNinetyNineSmooths) {
    struct Case {
        float jump;
        float expected;  // the current x after one frame of 0.01 s at rate 10
    } const cases[] = {{500.0f, 500.0f}, {499.0f, 49.9f}, {-500.0f, -500.0f}};
    // Each case starts from a tracker at rest at the origin. The smoothed step is distance x dt x
    // rate: 499 x 0.01 x 10 = 49.9, while 500 in either direction arrives at once.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jump);
        CCamTracker t;
        t.Set(Vec3{0, 0, 0});
        t.Follow(0.01f, kGmCamUnset, 10.0f, Vec3{c.jump, 0, 0}, true);
        EXPECT_NEAR(t.current.x, c.expected, 1e-3f);
        // The target is stored whole even when the current point is only on its way.
        EXPECT_EQ(t.target.x, c.jump);
    }
    // Without snap a long jump is smoothed, and a finite speed limits the step.
    CCamTracker t;
    t.Set(Vec3{0, 0, 0});
    t.Follow(0.01f, kGmCamUnset, 10.0f, Vec3{1000, 0, 0}, false);
    // The same rule without the snap: 1000 x 0.01 x 10 = 100.
    EXPECT_NEAR(t.current.x, 100.0f, 1e-3f);
    t.Set(Vec3{0, 0, 0});
    // The target is 500 away and rate x dt is 1, so the speed alone limits the step, to 50 x 0.1 =
    // 5.
    t.Follow(0.1f, 50.0f, 10.0f, Vec3{0, 300, 400}, false);
    EXPECT_NEAR(Distance(t.current, Vec3{0, 0, 0}), 5.0f, 5.0f * 0.004f) << "the step is speed x dt";
    // Limiting the step must not bend its direction: 300 to 400 stays 0.75.
    EXPECT_NEAR(t.current.y / t.current.z, 0.75f, 1e-5f) << "along the way to the target";
}

TEST(GmCamTarget, AskingForTheCurrentTargetTheFollowedAgentOrNoneClearsIt) {
    CamWorld world;
    Follow();
    g.avatars[kOther] = Avatar{Vec3{300, 0, 0}};
    GmCamSetTarget(kOther);
    EXPECT_EQ(GmCamGetTarget(), kOther);
    GmCamSetTarget(kOther);
    EXPECT_EQ(GmCamGetTarget(), 0u) << "the current target again";
    for (uint32_t ask : {kAgent, 0u}) {
        // The target is set again for each ask, since the ask before cleared it.
        GmCamSetTarget(kOther);
        GmCamSetTarget(ask);
        EXPECT_EQ(GmCamGetTarget(), 0u) << ask;
    }
    // With a target the follow mode turns toward it.
    g.avatars[kOther].position = Vec3{0, 300, 0};
    GmCamSetTarget(kOther);
    // Eight seconds give the yaw time to settle. The other agent stands along +y, a quarter turn
    // from +x, so the yaw ends at half of pi.
    Frames(400, 0.02f);
    EXPECT_NEAR(GmCamState().rig.yaw, 1.5707963f, 1e-3f);
}

TEST(GmCamTarget, ForgettingTheFollowedAgentEndsTheViewExceptInACinematic) {
    CamWorld world;
    Follow();
    GmCamForgetAgent(kOther);
    EXPECT_EQ(GmCamGetFollowedAgent(), kAgent) << "not the followed one";
    // A few frames first, so that there is a real view to keep.
    const View v = Frames(5, 0.05f);
    GmCamForgetAgent(kAgent);
    EXPECT_EQ(GmCamGetFollowedAgent(), 0u);
    const View after = Frame(0.05f, v);
    // With no followed agent the frame writes nothing, so the view passed in comes back.
    EXPECT_EQ(after.eye.x, v.eye.x) << "the previous view stays";
    // A cinematic keeps its controller: it shows the script's camera.
    GmCamFollowAgent(kAgent);
    CutTo(Vec3{-300, 0, -100}, Vec3{0, 0, -100});
    const CCamController *cinematic = GmCamControllerForTest();
    GmCamForgetAgent(kAgent);
    // The same controller must still be there, and the moved eye below shows that it goes on
    // reading the script.
    EXPECT_EQ(GmCamControllerForTest(), cinematic);
    g.cinematicEye = Vec3{-200, 0, -100};
    EXPECT_NEAR(Frame(0.05f).eye.x, -200.0f, 1e-3f);
}

TEST(GmCamReverse, TurningItOnIsIgnoredUnderTheFlyRequestButOffStillWorks) {
    CamWorld world;
    Follow();
    View v = Frames(3, 0.05f);
    // The reverse view is turned on before the fly request, since it would be refused afterward.
    GmCamSetReverse(1);
    GmCamGetView(&v.eye, &v.lookAt, &v.fov);
    // The rig is part of the camera's state, not of a mode, so this reference serves on both sides
    // of the mode change.
    const CCamRig &rig = GmCamState().rig;
    EXPECT_EQ(v.eye.x, rig.reverseEye.current.x);
    GmCamSetModeRequest(kGmCamRequestFly, 1);
    GmCamSetReverse(0);
    GmCamGetView(&v.eye, &v.lookAt, &v.fov);
    EXPECT_EQ(v.eye.x, rig.eye.current.x) << "off under the fly request";
    GmCamSetReverse(1);
    GmCamGetView(&v.eye, &v.lookAt, &v.fov);
    EXPECT_EQ(v.eye.x, rig.eye.current.x) << "on refused under the fly request";
    Vec3 dir;
    GmCamGetViewDir(&dir, 0);
    // The direction is the plain difference from eye to look-at, not scaled to length one.
    EXPECT_EQ(dir.x, rig.lookAt.current.x - rig.eye.current.x);
}

TEST(GmCamSettings, SensitivityZeroStoresTheMinimumAndTheFovIsInDegrees) {
    CamWorld world;
    GmCamSetSensitivity(0.0f);
    // The value is stored as 0.001 and not 0, so input still has some effect.
    EXPECT_EQ(GmCamState().sensitivity, 0.001f);
    GmCamSetSensitivity(2.5f);
    EXPECT_EQ(GmCamState().sensitivity, 2.5f);
    GmCamSetFov(90.0f);
    EXPECT_FLOAT_EQ(GmCamState().defaultFov, 1.5707963f);
    GmCamSetFov(0.0f);  // a view without a field of view would stop the game
    // The refused zero leaves the 90 degrees set before, not some default.
    EXPECT_FLOAT_EQ(GmCamState().defaultFov, 1.5707963f);
}

TEST(GmCamFade, TheOwnCharacterFadesBetweenSixtyFiveAndFiftyFiveUnits) {
    CamWorld world;
    Follow();
    // The alpha is the distance's share of the way from 55 to 65, times 255 and rounded: at 60 it
    // is 0.5 x 255 = 127.5, so 128, and at 62 it is 0.7 x 255 = 178.5, so 179. The cases build on
    // each other: 50 records nothing only because 55 already left the alpha at 0, and 700 nothing
    // because 65 ended the fade.
    struct Case {
        float distance;
        std::vector<std::pair<uint32_t, uint32_t>> alphas;
        std::vector<uint32_t> hidden;
    } const cases[] = {
        {60.0f, {{kAgent, 128}}, {0}},
        {55.0f, {{kAgent, 0}}, {1}},
        {50.0f, {}, {}},  // still 0: nothing changes
        {62.0f, {{kAgent, 179}}, {0}},
        {65.0f, {{kAgent, 255}}, {0}},  // the fade agent goes: full alpha again
        {700.0f, {}, {}},
    };
    View v;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        // The records are emptied before each cut, so each case sees only the calls of its own
        // frame.
        g.alphas.clear();
        g.hidden.clear();
        // The eye and the look-at share their height, so the distance is just the x offset.
        v = CutTo(Vec3{-c.distance, 0, -100}, Vec3{0, 0, -100}, v);
        EXPECT_NEAR(Distance(v.eye, v.lookAt), c.distance, 1e-3f);
        EXPECT_EQ(g.alphas, c.alphas);
        EXPECT_EQ(g.hidden, c.hidden);
    }
    // The big form's effect freezes the fade.
    GmCamAddEffect(Effect(kGmCamBigFormSkill, 41));
    // At 55 the alpha would drop from 255 to 0, so an empty record shows that the effect holds the
    // fade back. The same cut after the removal records the one missing change.
    g.alphas.clear();
    CutTo(Vec3{-55, 0, -100}, Vec3{0, 0, -100}, v);
    EXPECT_TRUE(g.alphas.empty());
    GmCamRemoveEffect(41);
    CutTo(Vec3{-55, 0, -100}, Vec3{0, 0, -100}, v);
    EXPECT_EQ(g.alphas.size(), 1u);
}

TEST(GmCamEffects, TheBigFormLimitsTheZoomUnlessFirstPersonAndAnUnknownRemovalChangesNothing) {
    CamWorld world;
    Follow();
    GmCamAddEffect(Effect(kGmCamBigFormSkill, 5));
    // The limits are checked after a frame here and below, since adding or removing an effect is
    // followed up by the rig's update.
    Frame(0.02f);
    EXPECT_EQ(GmCamState().rig.minDistance, 400.0f);
    EXPECT_EQ(GmCamState().rig.maxDistance, 550.0f);
    GmCamRemoveEffect(99);
    Frame(0.02f);
    EXPECT_EQ(GmCamState().rig.maxDistance, 550.0f) << "an effect never added";
    // The effects are replayed into the next follow-family controller.
    GmCamSetModeRequest(kGmCamRequestWalkFace, 1);
    // The effect was added under the follow mode and isn't added again, so the limit below must
    // come from the camera's own list of effects.
    EXPECT_EQ(GmCamGetMode(), kGmCamModeWalkFace);
    Frame(0.02f);
    EXPECT_EQ(GmCamState().rig.maxDistance, 550.0f);
    GmCamSetModeRequest(kGmCamRequestWalkFace, 0);
    // Set directly to test which limits win: first person's 1 to 2 beat the big form's 400 to 550.
    GmCamState().firstPerson = 1;
    Frame(0.02f);
    EXPECT_EQ(GmCamState().rig.minDistance, 1.0f);
    EXPECT_EQ(GmCamState().rig.maxDistance, 2.0f);
    GmCamState().firstPerson = 0;
    // An effect the server announces again is kept once: one removal ends it.
    GmCamAddEffect(Effect(kGmCamBigFormSkill, 5));
    // The effect with this id was already added at the start of the test, so the call above was a
    // repeat. If it had been stored twice, this one removal would leave a copy and the limits
    // would stay at 400 to 550.
    GmCamRemoveEffect(5);
    EXPECT_EQ(GmCamHasEffectSkill(kGmCamBigFormSkill), 0u);
    Frame(0.02f);
    EXPECT_EQ(GmCamState().rig.minDistance, 25.0f);
    EXPECT_EQ(GmCamState().rig.maxDistance, 900.0f);
}

TEST(GmCamModes, EveryRequestSetPicksTheModeOfTheModel) {
    CamWorld world;
    Follow();
    g.markers[3] = Marker(3, 10, 20);
    const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                        VdSourcePath("/tests/Game/View/gm_cam_priority_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    // The sets in Gray-code order: each step changes one request.
    uint32_t current = 0;
    // One entry for each set of the eleven requests, 2048 in all. The index is the set itself,
    // with bit r for request r, so the model's output is in plain counting order.
    std::vector<uint32_t> want(1u << 11);
    for (uint32_t &m : want)
        ASSERT_TRUE(lines >> m);
    for (uint32_t i = 0; i < (1u << 11); ++i) {
        // Neighbouring values differ in one bit: i = 1, 2, 3 give the sets 1, 3, 2, so the step
        // from 1 to 2 turns on request 1 and the next turns off request 0. Every set is still
        // reached once, and the modes are entered from many different ones.
        const uint32_t bits = i ^ (i >> 1);
        const uint32_t changed = bits ^ current;
        for (uint32_t r = 0; r < kGmCamRequestCount; ++r)
            if (changed >> r & 1)
                GmCamSetModeRequest(r, bits >> r & 1);
        // The wanted mode is looked up by the set, not by the step.
        current = bits;
        ASSERT_EQ(uint32_t(GmCamGetMode()), want[bits]) << "requests " << bits;
        ASSERT_NE(GmCamControllerForTest(), nullptr) << "requests " << bits;
        // A request that loses to a stronger one has to stay recorded, or the mode would be wrong
        // once the stronger one ends.
        for (uint32_t r = 0; r < kGmCamRequestCount; ++r)
            ASSERT_EQ(GmCamGetModeRequest(r), bits >> r & 1);
    }
}

TEST(GmCamModes, ADeathOrbitsAndTheResurrectionPutsTheZoomBack) {
    CamWorld world;
    Follow();
    Frames(10, 0.05f);
    GmCamSetModeRequest(kGmCamRequestDead, 1);
    EXPECT_EQ(GmCamGetMode(), kGmCamModeDeathOrbit);
    const CCamRig &rig = GmCamState().rig;
    // Entering the death orbit changes the rig at once, before any frame runs.
    EXPECT_EQ(rig.minDistance, 150.0f);
    EXPECT_EQ(rig.kind, 0u);
    EXPECT_EQ(rig.targetDistance, 700.0f);
    // A copy, while rig above is a reference that follows the camera as it turns.
    const float yaw = rig.targetYaw;
    Frames(50, 0.1f);
    // Fifty frames of 0.1 s are 5 s, so the turn is 5 x 0.04 = 0.2. The sign is dropped because
    // the direction is not part of the check.
    EXPECT_NEAR(std::fabs(rig.targetYaw - yaw), 5.0f * 0.04f, 1e-4f) << "turning 0.04 a second";
    EXPECT_NEAR(rig.targetPitch, 0.7853982f, 1e-5f) << "the far end of the automatic range";
    // The drag has no length: the input call itself ends the turning and switches the rig's kind,
    // not the movement.
    GmCamInput(kGmCamInputRotate, 0, 0);
    const float still = rig.targetYaw;
    Frames(10, 0.1f);
    EXPECT_EQ(rig.targetYaw, still) << "input stops the turning";
    EXPECT_EQ(rig.kind, 1u);
    GmCamSetModeRequest(kGmCamRequestDead, 0);
    EXPECT_EQ(GmCamGetMode(), kGmCamModeFollow);
    // The orbit's minimum of 150 must not outlive the mode.
    EXPECT_EQ(rig.minDistance, 25.0f);
}

TEST(GmCamFirstPerson, EnteredAtExactlyTwentyFiveAndLeftByThreeNotchesWithinTwoSeconds) {
    CamWorld world;
    Follow();
    const CCamRig &rig = GmCamState().rig;
    Frame(0.02f);
    for (int i = 0; i < 3; ++i)
        GmCamWheel(1);
    // The distances are exact in binary, so they can be compared with EXPECT_EQ.
    EXPECT_EQ(rig.targetDistance, 118.75f);
    EXPECT_EQ(GmCamState().firstPerson, 0u);
    // The fourth notch reaches the lower limit of 25, and that is what switches to first person;
    // 118.75 did not.
    GmCamWheel(1);
    EXPECT_EQ(rig.targetDistance, 25.0f);
    EXPECT_EQ(GmCamState().firstPerson, 1u);
    // Five seconds, enough for the distance to settle in the new range of 1 to 2.
    Frames(100, 0.05f);
    EXPECT_EQ(rig.minDistance, 1.0f);
    EXPECT_EQ(rig.maxDistance, 2.0f);
    EXPECT_NEAR(rig.distance, 2.0f, 1e-3f) << "into the head, at the far end of the first-person range";
    // Three notches outward, 0.8 s apart: 2.2 left of 3 leaves at the frame.
    for (int i = 0; i < 3; ++i) {
        GmCamWheel(-1);
        // Sixteen frames make the 0.8 s between notches. The third notch needs only one frame,
        // because the count is judged when a frame runs.
        Frames(i < 2 ? 16 : 1, 0.05f);
    }
    EXPECT_EQ(GmCamState().firstPerson, 0u);
    // One more frame lets the rig take over the normal limits again.
    Frame(0.05f);
    EXPECT_EQ(rig.targetDistance, 25.0f);
    EXPECT_EQ(rig.minDistance, 25.0f);
    // In again, then three notches 1.1 s apart: the decay keeps it under 2.
    GmCamWheel(1);
    EXPECT_EQ(GmCamState().firstPerson, 1u);
    for (int i = 0; i < 3; ++i) {
        GmCamWheel(-1);
        // Twenty-two frames are 1.1 s. At the 0.5 a second that the 2.2 above implies, two such
        // gaps take 1.1 from the three notches and leave 1.9, short of 2.
        Frames(22, 0.05f);
    }
    EXPECT_EQ(GmCamState().firstPerson, 1u);
}

TEST(GmCamModes, WalkFixedIgnoresInputAndWalkSwingOnlyTurnsWithoutSnapping) {
    CamWorld world;
    Follow();
    Frames(5, 0.05f);
    CCamRig &rig = GmCamState().rig;
    GmCamSetModeRequest(kGmCamRequestWalkFixed, 1);
    Frames(2, 0.05f);
    // Taken after two frames in the mode, so that whatever entering it changed is not mistaken for
    // an effect of the input.
    const float yaw = rig.targetYaw, pitch = rig.targetPitch, distance = rig.targetDistance;
    GmCamInput(kGmCamInputRotate, 100, 50);
    GmCamInput(kGmCamInputZoom, 0, 50);
    GmCamWheel(2);
    EXPECT_EQ(rig.targetYaw, yaw);
    EXPECT_EQ(rig.targetPitch, pitch);
    EXPECT_EQ(rig.targetDistance, distance);
    GmCamSetModeRequest(kGmCamRequestWalkFixed, 0);
    GmCamSetModeRequest(kGmCamRequestWalkSwing, 1);
    Frames(2, 0.05f);
    // Taken anew, as the swing mode has run two frames since the values above.
    const float swingYaw = rig.targetYaw, swingDistance = rig.targetDistance;
    GmCamInput(kGmCamInputZoom, 0, 50);  // any flags turn
    EXPECT_NE(rig.targetPitch, pitch);
    // No frame runs between the input and the check, so the difference shows that the input moved
    // only the target and the shown pitch has yet to follow.
    EXPECT_NE(rig.pitch, rig.targetPitch) << "never snapping";
    GmCamInput(kGmCamInputRotate, 100, 0);
    // The turn is linear in the drag: 100 units add 100 times the scale to the target yaw.
    EXPECT_NEAR(rig.targetYaw, swingYaw + 100 * kGmCamRotateScale, 1e-5f);
    EXPECT_NE(rig.yaw, rig.targetYaw);
    GmCamWheel(2);
    // The wheel leaves the distance alone in this mode.
    EXPECT_EQ(rig.targetDistance, swingDistance);
}

TEST(GmCamModes, PairViewWithoutAPartnerIsTheFollowModeFrameForFrame) {
    // Each run has a world of its own that ends with the lambda, so neither can influence the
    // other. Input, wheel and movement come at the same frames in both, which is why the views can
    // be compared exactly.
    auto run = [](bool pair) {
        CamWorld world;
        Follow();
        g.avatars[kOther] = Avatar{Vec3{100, 100, 0}};
        // The default category of 219 shares no bit with 512, so this agent answers none of the
        // filters that the default one does.
        g.avatars[kOther].category = 512;  // a gadget: no partner
        if (pair)
            GmCamSetModeRequest(kGmCamRequestPairView, 1);
        EXPECT_EQ(GmCamGetMode(), pair ? kGmCamModePairView : kGmCamModeFollow);
        std::vector<View> views;
        View v;
        for (int i = 0; i < 200; ++i) {
            if (i % 20 == 5)
                GmCamInput(kGmCamInputRotate, 40, -10);
            if (i % 30 == 7)
                GmCamWheel(-1);
            // Three units a frame, 600 over the run, so the trackers are at work in every frame
            // compared.
            g.avatars[kAgent].position.x += 3.0f;
            v = Frame(0.02f, v);
            views.push_back(v);
        }
        return views;
    };
    const std::vector<View> follow = run(false), pair = run(true);
    for (size_t i = 0; i < follow.size(); ++i) {
        ASSERT_EQ(pair[i].eye.x, follow[i].eye.x) << i;
        ASSERT_EQ(pair[i].eye.z, follow[i].eye.z) << i;
        ASSERT_EQ(pair[i].lookAt.y, follow[i].lookAt.y) << i;
    }
    // With a partner the pivot is the midpoint and the zoom 600 to 800.
    CamWorld world;
    Follow();
    g.avatars[kOther] = Avatar{Vec3{400, 0, 0}};
    g.avatars[kOther].tag = 0x6E6F6E63;
    // This category includes the partner filter, so the second agent now counts.
    g.avatars[kOther].category = 128;
    GmCamSetModeRequest(kGmCamRequestPairView, 1);
    const View v = Frames(300, 0.02f);
    // Halfway between the agents at 0 and 400, after six seconds of settling.
    EXPECT_NEAR(v.lookAt.x, 200.0f, 0.1f);
    EXPECT_EQ(GmCamState().rig.minDistance, 600.0f);
    EXPECT_EQ(GmCamState().rig.maxDistance, 800.0f);
}

TEST(GmCamModes, PairViewSkillsInPairViewMapsSetTheRequest) {
    CamWorld world;
    Follow();
    // Map and skill both have to fit: 2310 sets the request on map 686 but not on 685, and 2409
    // does not set it even on 686.
    struct Case {
        uint32_t map, skill, request;
    } const cases[] = {{686, 2310, 1}, {688, 2410, 1}, {687, 2408, 1}, {686, 2409, 0}, {685, 2310, 0}};
    for (const Case &c : cases) {
        // The map is set before the effect is added, because the request is checked right after
        // the call with no frame between.
        g.mapId = c.map;
        GmCamAddEffect(Effect(c.skill, 77));
        EXPECT_EQ(GmCamGetModeRequest(kGmCamRequestPairView), c.request) << c.map << " " << c.skill;
        GmCamRemoveEffect(77);
        // Removing the effect takes the request back, which also gives the next case a clean
        // start.
        EXPECT_EQ(GmCamGetModeRequest(kGmCamRequestPairView), 0u);
    }
}

TEST(GmCamModes, ObserveAutoWithNobodyWithinTwoThousandOnlyFramesTheGroup) {
    // Returns how far the camera turned in ten seconds, with the second agent either inside the
    // 2000 range, at 1500, or outside it, at 2500.
    auto turned = [](bool far) {
        CamWorld world;
        g.avatars[kAgent] = Avatar{Vec3{0, 0, 0}};
        g.avatars[kOther] = Avatar{Vec3{far ? 1500.0f : 2500.0f, 0, 0}};
        g.avatars[kOther].tag = 5;
        GmCamSetModeRequest(kGmCamRequestObserve, 1);
        GmCamSetModeRequest(kGmCamRequestObserveAuto, 1);
        GmCamFollowAgent(kAgent);
        EXPECT_EQ(GmCamGetMode(), kGmCamModeObserveAuto);
        GmCamState().rig.flags |= kGmCamRigNoTerrain;
        Frames(5, 0.05f);
        // Measured after five frames, so the first framing of the group doesn't count as turning.
        const float yaw = GmCamState().rig.targetYaw;
        GmCamState().rig.timers[kGmCamTimerInput] = 100.0f;  // patient
        Frames(200, 0.05f);
        // The difference is wrapped so that a yaw crossing the end of its range doesn't read as
        // nearly a full turn.
        return std::fabs(GmCamWrapAngle(GmCamState().rig.targetYaw - yaw));
    };
    EXPECT_LT(turned(false), 1e-3f) << "offset 0: the eye already looks at the group";
    EXPECT_GT(turned(true), 0.1f) << "an agent at 1500 pulls the framing toward it";
}

TEST(GmCamFaults, AMissingFocusMarkerGivesNoViewAndAZeroFovKeepsTheShownOne) {
    CamWorld world;
    GmCamSetModeRequest(kGmCamRequestObserve, 1);
    GmCamFocusMarker(9);  // the server's index, not in the marker table
    // A controller exists although its marker doesn't; it just has no view to give, so the values
    // passed in must survive the frame.
    ASSERT_NE(GmCamControllerForTest(), nullptr);
    View v{Vec3{1, 2, 3}, Vec3{4, 5, 6}, 0.5f};
    const View after = Frame(0.05f, v);
    EXPECT_EQ(after.eye.x, 1.0f);
    EXPECT_EQ(after.fov, 0.5f);

    // The cinematic script's zero field of view.
    CamWorld again;
    // The second world's constructor has reset the script and the camera, so nothing of the marker
    // case remains.
    Follow();
    Frames(20, 0.05f);
    // A copy of the number, taken before the cut can change the rig.
    const float shown = GmCamState().rig.fov.current;
    g.cinematicFov = 0.0f;
    // No earlier view is passed in, so its field of view is 0 and the one compared below must come
    // from the camera.
    const View cut = CutTo(Vec3{-300, 0, -100}, Vec3{0, 0, -100});
    EXPECT_EQ(cut.fov, shown);
    // The end flag ends the request.
    g.cinematicFlags = 1;
    g.cinematicFov = 1.0f;
    // The frame reads the end flag from the script and drops the request, which lets the follow
    // mode take over.
    Frame(0.02f);
    EXPECT_EQ(GmCamGetModeRequest(kGmCamRequestCinematic), 0u);
    EXPECT_EQ(GmCamGetMode(), kGmCamModeFollow);
}

TEST(GmCamView, AVerticalViewGivesTheLastGoodOne) {
    CamWorld world;
    Follow();
    const View good = CutTo(Vec3{-300, 0, -100}, Vec3{0, 0, -100});
    // The eye is straight above the look-at, so the line between them has no horizontal direction
    // to build a view from.
    const View vertical = CutTo(Vec3{0, 0, -600}, Vec3{0, 0, -100});
    // CutTo starts from an empty view here, so these values come from the view the camera itself
    // remembered.
    EXPECT_EQ(vertical.eye.x, good.eye.x);
    EXPECT_EQ(vertical.eye.z, good.eye.z);
    EXPECT_EQ(vertical.lookAt.z, good.lookAt.z);
    LogCapture log;
    GmCamLogView();
    // The log shows the last good view too, not the vertical one that the script still asks for.
    EXPECT_EQ(log.Take(), "GmCam: mode 1 followed 7 eye -300 0 -100 look-at 0 0 -100 fov 1\n");
    // Before any view: (1, 1, 1) toward the origin.
    CamWorld fresh;
    View v;
    GmCamGetView(&v.eye, &v.lookAt, &v.fov);
    EXPECT_EQ(v.eye.x, 1.0f);
    EXPECT_EQ(v.lookAt.z, 0.0f);
}

TEST(GmCamShake, ASmoothShakeWithAPeriodOfZeroOrAlmostZeroEndsWithinOneFrame) {
    // Zero, almost zero and negative periods would break a phase computed by dividing by them.
    // 0.05 is exactly one frame and serves as the ordinary case.
    for (float period : {0.0f, 1e-9f, -1.0f, 0.05f}) {
        SCOPED_TRACE(period);
        CamWorld world;
        Follow();
        // Ten seconds let the trackers settle, so later differences come from the shake alone.
        const View still = Frames(200, 0.05f);
        GmCamShakeSmooth(40.0f, period, 1.0f);
        const View shaken = Frame(0.05f, still);
        EXPECT_LE(std::fabs(shaken.eye.x - still.eye.x), 20.0f * 1.5f);
        EXPECT_NE(shaken.eye.x, still.eye.x);
        // The phase has to stay in 0 to 1, with 1 excluded, whatever the period was.
        EXPECT_GE(GmCamState().noise.phase, 0.0f);
        EXPECT_LT(GmCamState().noise.phase, 1.0f);
        // The offset moves eye and look-at alike, and ends with the time.
        EXPECT_NEAR(shaken.eye.x - shaken.lookAt.x, still.eye.x - still.lookAt.x, 1e-2f);
        // These frames last 1.5 s, longer than the shake's one second, so the view must be back
        // where it was.
        const View after = Frames(30, 0.05f, shaken);
        EXPECT_NEAR(after.eye.x, still.eye.x, 1e-3f);
    }
}

TEST(GmCamFly, KeysMoveThePivotAndAltPostsTheLineOncePerPress) {
    PlainContextScope text;  // the line is an encoded text
    CamWorld world;
    Follow();
    Frames(20, 0.05f);
    GmCamSetModeRequest(kGmCamRequestFly, 1);
    // Entering the fly mode asks for view range 1 once; leaving it, at the end of the test, asks
    // for 0.
    EXPECT_EQ(g.viewRanges, std::vector<uint32_t>{1});
    uint32_t handled = 0;
    GmCamKeyDown(87, &handled);  // W
    EXPECT_EQ(handled, 1u);
    // The first frame gives the starting point, and the 40 that follow hold the key for two
    // seconds.
    const View before = Frame(0.05f);
    const View moved = Frames(40, 0.05f, before);
    EXPECT_GT(moved.lookAt.x, before.lookAt.x + 20.0f) << "forward along +x";
    uint32_t up = 0;
    GmCamKeyUp(87, &up);
    EXPECT_EQ(up, 1u);
    uint32_t alt = 0;
    GmCamKeyDown(0, &alt);
    EXPECT_EQ(alt, 0u) << "Alt is never handled";
    // Alt stays down for five frames and still counts as one press; the release and the second
    // press below make the second line.
    Frames(5, 0.05f);
    GmCamKeyUp(0, &alt);
    Frame(0.05f);
    GmCamKeyDown(0, &alt);
    Frame(0.05f);
    ASSERT_EQ(g.posted.size(), 2u) << "once per press";
    const std::u16string &line = g.posted[0];
    EXPECT_NE(line.find(u"TargetPos: ("), std::u16string::npos);
    // The text gives the field of view in degrees, while the camera stores it in radians.
    EXPECT_NE(line.find(u"Fov: (75)"), std::u16string::npos);
    uint32_t ignored = 0;
    GmCamKeyDown(91, &ignored);
    EXPECT_EQ(ignored, 0u);
    GmCamKeyDown(8, &ignored);
    EXPECT_EQ(ignored, 1u);
    // One press multiplies the speed by 4/3.
    EXPECT_FLOAT_EQ(GmCamState().flySpeed, 1.3333334f);
    GmCamSetModeRequest(kGmCamRequestFly, 0);
    EXPECT_EQ(g.viewRanges, (std::vector<uint32_t>{1, 0}));
    // Leaving the fly mode clears these flags even though Follow had set them, so a test that goes
    // on from here must set them again before its next frame.
    EXPECT_EQ(GmCamState().rig.flags & (kGmCamRigNoSight | kGmCamRigNoTerrain), 0u);
}

}  // namespace
}  // namespace gmcam_test

namespace gmcam_test {
namespace {

// The program's own table: an agent the avatars do not know gives the
// follow mode and no view, and the game view keeps its previous one.
TEST(GmCamProgramWorld, AFollowedAgentWithoutAnAvatarGivesNoView) {
    // No CamWorld is used here, since it would install the scripted table. The restart comes after
    // the table is chosen, in the same order as in the fixture.
    GmCamSetWorldForTest(nullptr);
    GmCamRestartForTest();
    GmCamFollowAgent(12345);
    EXPECT_EQ(GmCamGetMode(), kGmCamModeFollow);
    // Following an unknown agent still picks a mode and a controller; only the view is missing.
    ASSERT_NE(GmCamControllerForTest(), nullptr);
    const View kept{Vec3{1, 2, 3}, Vec3{4, 5, 6}, 0.7f};
    const View after = Frame(0.016f, kept);
    EXPECT_EQ(after.eye.y, 2.0f);
    EXPECT_EQ(after.fov, 0.7f);
    // Without a fixture's destructor the test has to leave a fresh camera behind itself.
    GmCamRestartForTest();
}

}  // namespace
}  // namespace gmcam_test
