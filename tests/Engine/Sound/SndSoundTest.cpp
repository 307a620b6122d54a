// Sound instances at the device boundary: the voice cap and stealing by
// class, category limits and distance culling of looping 3D sounds, 2D
// plays of panned requests, timed loops, envelopes, handles and volumes.
#include <limits>
#include <string>

#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Null has two meanings here: the handle no longer leads to an instance, or the instance lives on
// without a voice. Tests that must tell the two apart also ask SndIsAttached.
SndVoice *VoiceOf(HSound sound) {
    CSoundImp *instance = SndInstanceForTest(sound);
    return instance ? SndInstanceVoiceForTest(instance) : nullptr;
}

// The pointer leads into device.calls, so it has to be read before the device records another call
// or the list is cleared. Null means that the operation is not in the list.
const SndDevCall *LastOf(const SndTestDevice &device, SndDevOp op) {
    for (auto call = device.calls.rbegin(); call != device.calls.rend(); ++call)
        if (call->op == op)
            return &*call;
    return nullptr;
}

// HandleClose is reached only with a handle that is not null, so a test can pass on the result of
// a play without checking it first.
void SndSoundClose(HSound sound) {
    if (sound)
        HandleClose(HandleOf(sound));
}

// A looping 3D sound of a category, audible within 1,000 units.
HSound Looping3d(const std::u16string &name, uint32_t category, const Vec3 &position) {
    SndPlayRequest request;
    request.flags = kSndLoop | kSnd3d | kSndDistanceGiven | kSndCategoryGiven;
    request.categoryId = category;
    request.distance = 10.0f;
    request.position = position;
    return SndCreate(name.c_str(), request);
}

}  // namespace

TEST(SoundVoices, TheCapStealsTheLowestClassOnlyForAHigherOne) {
    SndFixture f;
    f.Start();
    const std::u16string name = f.File("step.bin", 100);
    // One sound is loaded first so that the 255 plays after it find the data ready and take their
    // voices at once: 1 + 255 fills the pool of 256.
    SndPlay(name.c_str(), kSndFireAndForget);
    f.Load();
    for (int i = 1; i < 256; ++i)
        SndPlay(name.c_str(), kSndFireAndForget);
    ASSERT_EQ(SndGetStat(0), 256u);
    // The pool starts full of class 0 sounds. An equal class is not enough to steal, so the first
    // row is refused; the four others take one voice each, which leaves plenty of class 0 sounds
    // for the last row.
    const struct {
        uint32_t flags;
        bool plays;
    } cases[] = {
        {0, false},                    // class 0 against class 0
        {2, true},                     // group 2: class 3
        {kSndRaisedPriority, true},    // class 2
        {1, true},                     // group 1: class 1
        {kSndRaisedPriority | 1, true},
    };
    for (const auto &c : cases) {
        // Count runs over the whole test, so the difference across one play gives the releases of
        // that play alone.
        const uint32_t releases = f.device.Count(kSndOpRelease);
        HSound sound = SndPlay(name.c_str(), c.flags);
        EXPECT_EQ(SndIsAttached(sound) == 1, c.plays) << c.flags;
        EXPECT_EQ(SndGetStat(0), 256u) << c.flags;
        EXPECT_EQ(f.device.Count(kSndOpRelease) - releases, c.plays ? 1u : 0u)
            << "the stolen voice; a refused play takes none";
        SndSoundClose(sound);
    }
}

TEST(SoundVoices, ACategoryLimitGivesTheVoiceToTheNearerLoopAtEachCommit) {
    SndFixture f;
    // The last argument allows category 5 a single voice, so the two loops have to compete for it.
    SndCategorySetForTest(5, 0, 0, 1);
    f.Start();
    const std::u16string name = f.File("brook.bin", 100);
    HSound east = Looping3d(name, 5, Vec3{100, 0, 0});
    HSound west = Looping3d(name, 5, Vec3{-300, 0, 0});
    f.Load();
    SndSetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    // The listener at 0 is 100 units from east and 300 from west. Both are within range, so it is
    // the limit that leaves west silent.
    f.Update(100);
    EXPECT_TRUE(VoiceOf(east));
    EXPECT_FALSE(VoiceOf(west));
    // At -250 the order turns round: west is 50 units away and east 350. After 50 ms the voices
    // are still as they were; the next 50 ms complete the 100 and hand the voice over.
    SndSetListener(Vec3{-250, 0, 0}, Vec3{0, 1, 0});
    f.Update(50);
    EXPECT_TRUE(VoiceOf(east)) << "no commit before 100 ms";
    SndSetListener(Vec3{-250, 0, 0}, Vec3{0, 1, 0});
    f.Update(50);
    EXPECT_FALSE(VoiceOf(east));
    EXPECT_TRUE(VoiceOf(west));
    EXPECT_EQ(SndIsAttached(east), 1u) << "a virtual loop keeps its handle";
    SndSoundClose(east);
    SndSoundClose(west);
    EXPECT_EQ(f.device.LiveVoices(), 1u) << "closing looping sounds deletes them; the decoded voice stays";
}

TEST(SoundVoices, ALoopOutOfRangeStartsSoundingWhenTheListenerComesNear) {
    SndFixture f;
    f.Start();
    HSound far = Looping3d(f.File("mill.bin", 100), 0, Vec3{5000, 0, 0});
    f.Load();
    SndSetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    f.Update(100);
    EXPECT_FALSE(VoiceOf(far));
    // From 4,500 the loop is 500 units away, inside its 1,000. The first update left it without a
    // voice but alive, which is why the same handle can gain one now.
    SndSetListener(Vec3{4500, 0, 0}, Vec3{0, 1, 0});
    f.Update(100);
    ASSERT_TRUE(VoiceOf(far));
    EXPECT_EQ(LastOf(f.device, kSndOpPlay)->position.x, 5000.0f);
    SndSoundClose(far);
}

TEST(SoundVoices, OneShot3dSoundsPlayOnlyInRangeWithDistanceZeroTheDefault) {
    SndFixture f;
    f.Start();
    const std::u16string name = f.File("bell.bin", 100);
    // Distance 10 reaches 900 but not 50,000. Distance 0 falls back to a much wider default, which
    // reaches 50,000 but not 110,000.
    const struct {
        float distance, x;
        bool plays;
    } cases[] = {{0, 50000, true}, {0, 110000, false}, {10, 50000, false}, {10, 900, true}};
    for (const auto &c : cases) {
        HSound sound = SndPlayAt(name.c_str(), 0, Vec3{c.x, 0, 0}, c.distance);
        f.Load();
        // A one-shot out of range is dropped, not kept silent as a loop is, so its handle is
        // empty.
        EXPECT_EQ(SndIsAttached(sound) == 1, c.plays) << c.distance << " " << c.x;
        if (c.plays) {
            EXPECT_EQ(LastOf(f.device, kSndOpPlay)->value & kSndDistanceGiven, c.distance != 0 ? kSndDistanceGiven : 0u);
        }
        SndSoundClose(sound);
    }
}

TEST(SoundVoices, APannedOr3dStereoRequestPlaysIn2d) {
    SndFixture f;
    f.Start();
    const std::u16string name = f.File("horn.bin", 100);
    SndPlayRequest request;
    request.flags = kSnd3d | kSndPanGiven;
    request.pan = -0.5f;
    // This position is far beyond even the default range, so the sound would be refused if the 3D
    // rules applied to it.
    request.position = Vec3{1e7f, 0, 0};
    HSound panned = SndCreate(name.c_str(), request);
    f.Load();
    ASSERT_TRUE(VoiceOf(panned));
    const SndDevCall *play = LastOf(f.device, kSndOpPlay);
    EXPECT_EQ(play->value & kSnd3d, 0u);
    EXPECT_EQ(play->numbers[0], -0.5f);

    // The switch comes before choir.bin is loaded, and a new name is needed because horn.bin was
    // loaded before it.
    f.stereo = true;
    HSound stereo = SndPlayAt(f.File("choir.bin", 100).c_str(), kSndMovable, Vec3{1e7f, 0, 0}, 0);
    f.Load();
    ASSERT_TRUE(VoiceOf(stereo)) << "out of range, but stereo data play in 2D";
    EXPECT_EQ(LastOf(f.device, kSndOpPlay)->value & (kSnd3d | kSndMovable), 0u);
    SndSoundClose(panned);
    SndSoundClose(stereo);
}

TEST(SoundVoices, ATimedLoopEndsAtItsPlayTimeWhenTheFinishCheckReachesIt) {
    SndFixture f;
    f.Start();
    const std::u16string name = f.File("drum.bin", 100);
    SndPlayRequest request;
    request.flags = kSndTimedLoop;
    request.playTimeMs = 2000;
    HSound alone = SndCreate(name.c_str(), request);
    f.Load();
    ASSERT_TRUE(VoiceOf(alone));
    // 1,999 ms is one short of the play time of 2,000; the next millisecond reaches it exactly and
    // ends the loop.
    f.Update(1999);
    EXPECT_EQ(SndIsAttached(alone), 1u);
    f.Update(1);
    EXPECT_EQ(SndIsAttached(alone), 0u);

    // The one-shot starts first and so stands before the loop in the finish check. The loop is due
    // at 2,000 ms but goes only at the update after that.
    HSound ahead = SndPlay(name.c_str(), 0);
    HSound behind = SndCreate(name.c_str(), request);
    f.Update(2000);
    EXPECT_EQ(SndIsAttached(behind), 1u) << "the check stopped at the still-sounding sound ahead of it";
    f.Update(16);
    EXPECT_EQ(SndIsAttached(behind), 0u);
    f.device.End(VoiceOf(ahead));
    f.Update(16);
    EXPECT_EQ(SndIsAttached(ahead), 0u) << "a voice that played out ends its sound";
    SndSoundClose(alone);
    SndSoundClose(ahead);
    SndSoundClose(behind);
}

TEST(SoundVoices, EnvelopesStepAtTheFadeIntervalAndEndOnTheirLastPoint) {
    SndFixture f;
    f.Start();
    f.device.calls.clear();
    SndPlayRequest request;
    request.flags = kSndVolumeEnvelope | kSndPanEnvelope | kSndPanGiven;
    ArrayPush(&request.volumeEnvelope.points, SndEnvelopePoint<int32_t>{-600, 0});
    ArrayPush(&request.panEnvelope.points, SndEnvelopePoint<float>{-1.0f, 0});
    ArrayPush(&request.panEnvelope.points, SndEnvelopePoint<float>{1.0f, 400});
    HSound sound = SndCreate(f.File("wind.bin", 100).c_str(), request);
    f.Load();
    const SndDevCall *play = LastOf(f.device, kSndOpPlay);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->volume, -193 - 600) << "the group's -193 and the envelope's start";
    EXPECT_EQ(play->numbers[0], -1.0f);
    // The flags are read again after each update, since a cleared envelope bit shows that the
    // envelope has ended. The pointer holds only while the instance lives.
    const uint32_t *flags = &SndInstanceParamsForTest(SndInstanceForTest(sound)).flags;
    f.Update(20);
    EXPECT_FALSE(LastOf(f.device, kSndOpSetPan)) << "not before the 40 ms fade interval";
    // 20 + 180 = 200 ms, so the pan is -1 + 2 * 200 / 400 = 0.
    f.Update(180);
    EXPECT_EQ(*flags & kSndVolumeEnvelope, 0u) << "a one-point envelope ends at its first step";
    EXPECT_EQ(LastOf(f.device, kSndOpSetPan)->numbers[0], 0.0f) << "half way through 400 ms";
    EXPECT_EQ(*flags & kSndPanEnvelope, kSndPanEnvelope);
    // 500 ms is past the last point at 400: the pan stops at that point's value and goes no
    // further.
    f.Update(300);
    EXPECT_EQ(LastOf(f.device, kSndOpSetPan)->numbers[0], 1.0f);
    EXPECT_EQ(*flags & kSndPanEnvelope, 0u);
    // The offset of the finished volume envelope stays in force: -193 - 600 = -793.
    EXPECT_EQ(f.device.Volume(VoiceOf(sound)), -793);
    SndSoundClose(sound);
}

TEST(SoundHandles, OutliveTheirSoundsAndClosingEndsOnlyLoops) {
    SndFixture f;
    f.Start();
    const std::u16string name = f.File("rain.bin", 100);
    HSound shot = SndPlay(name.c_str(), 0);
    HSound loop = SndPlay(name.c_str(), kSndLoop);
    HSound detached = SndPlay(name.c_str(), kSndLoop);
    f.Load();
    // The voice is fetched now because the handle is closed below, and the test needs the voice
    // later to let the one-shot play out.
    SndVoice *shotVoice = VoiceOf(shot);
    SndDetach(detached);
    EXPECT_EQ(SndIsAttached(detached), 0u);
    SndSoundClose(shot);
    SndSoundClose(loop);
    SndSoundClose(detached);
    EXPECT_EQ(SndGetStat(0), 2u) << "the one-shot and the detached loop play on";
    f.device.End(shotVoice);
    f.Update(16);
    EXPECT_EQ(SndGetStat(0), 1u);

    HSound stopped = SndPlay(name.c_str(), kSndLoop);
    SndStop(stopped, 0);
    EXPECT_EQ(SndIsAttached(stopped), 0u);
    EXPECT_EQ(SndSetPosition(stopped, Vec3{1, 2, 3}), 0u);
    EXPECT_EQ(SndGetLevel(stopped), 0.0f);
    SndStop(stopped, 100);  // an empty handle: nothing
    SndSoundClose(stopped);
}

TEST(SoundVolumes, FinalVolumeSumsGroupFadeCategoryAndInstanceAndFollowsActivity) {
    SndFixture f;
    SndCategorySetForTest(9, 3, -300, 8);
    f.Start();
    SndPlayRequest request;
    request.flags = kSndCategoryGiven | kSndLoop | kSndVolumeOffsetGiven;  // group 0: the category's group 3
    request.categoryId = 9;
    request.volumeOffset = -50;
    HSound sound = SndCreate(f.File("lute.bin", 100).c_str(), request);
    f.Load();
    SndVoice *voice = VoiceOf(sound);
    ASSERT_TRUE(voice);
    // The steps build on each other. Level 0.5 adds -602 to -543, NaN drops the whole sum to the
    // floor of -10000, and 1.0 restores -543. Raising group 3 to 1.0 then removes its -193 and
    // leaves -350.
    const struct {
        void (*change)(HSound);
        int32_t volume;
    } steps[] = {
        {[](HSound) {}, -193 - 50 - 300},
        {[](HSound s) { SndSetInstanceVolume(s, 0.5f); }, -193 - 50 - 300 - 602},
        {[](HSound s) { SndSetInstanceVolume(s, std::numeric_limits<float>::quiet_NaN()); }, -10000},
        {[](HSound s) { SndSetInstanceVolume(s, 1.0f); }, -543},
        {[](HSound) { SndSetVolume(3, 1.0f); }, -350},
        {[](HSound) { SndSetVolume(0, 0.1f); }, -350},  // another group
        {[](HSound) { SndSetAppActive(0); }, -10000},
        {[](HSound) { SndSetPlayInBackground(1); SndSetAppActive(0); }, -350},
        {[](HSound) { SndFadeVolume(3, 0, 0.1f); }, -350},  // a fade acts at the next update
    };
    for (const auto &step : steps) {
        step.change(sound);
        EXPECT_EQ(f.device.Volume(voice), step.volume) << &step - steps;
    }
    // 40 ms is one fade interval. The fade has no duration, so this one step takes it to level
    // 0.1, which is -2000: -350 - 2000 = -2350.
    f.Update(40);
    EXPECT_EQ(f.device.Volume(voice), -2350);
    SndSoundClose(sound);
}
