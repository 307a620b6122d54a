// The sound system: device choice and start, the update's clock, listener
// and failure rules, the settings, variables and callbacks, and the null
// device.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Only the order of the operations is kept, so a test can compare a whole start sequence at once
// and look at the arguments separately.
std::vector<SndDevOp> Ops(const SndTestDevice &device) {
    std::vector<SndDevOp> ops;
    for (const SndDevCall &call : device.calls)
        ops.push_back(call.op);
    return ops;
}

// The first line where two texts differ, with the update it belongs to.
std::string FirstDifference(const std::string &a, const std::string &b) {
    std::istringstream x(a), y(b);
    std::string la, lb, update;
    // Both texts are read in step, one line from each per round, so n is the line number in both.
    for (int n = 1;; ++n) {
        const bool more = static_cast<bool>(std::getline(x, la));
        const bool moreB = static_cast<bool>(std::getline(y, lb));
        // The end of both texts together means they are equal. If only one has ended, its string
        // may still hold an old line, so the test below looks at the two flags before it compares
        // the strings.
        if (!more && !moreB)
            return "";
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the line begins with "u ". It runs before the comparison, so a header that differs is
        // itself the one reported.
        if (la.rfind("u ", 0) == 0)
            update = la;
        if (!more || !moreB || la != lb)
            return "line " + std::to_string(n) + " after [" + update + "]: [" + la + "] against [" + lb + "]";
    }
}

// The per-update operations, for tests that look at the rest.
void QuietUpdates(SndTestDevice &device) {
    // kSndOpSetListener is left out on purpose of the list, as the commit test counts exactly that
    // operation.
    for (SndDevOp op : {kSndOpUpdate, kSndOpHasFailed, kSndOpSetVoiceEnvironment, kSndOpIsPlaying})
        device.quiet[op] = true;
}

}  // namespace

TEST(SoundVolumes, ConversionsMatchTheDecibelRule) {
    // Values are hundredths of a decibel, 2000 * log10(level), cut towards zero: 0.8 gives -193.8
    // and becomes -193. Below 0.01 the curve stops: 0.0099 would give about -4009 but counts as
    // silence, -10000.
    const struct {
        float level;
        int32_t mb;
    } cases[] = {{1.0f, 0}, {0.8f, -193}, {0.5f, -602}, {0.1f, -2000}, {0.01f, -4000}, {0.0099f, -10000},
                 {0.005f, -10000}, {0.0f, -10000}};
    for (const auto &c : cases)
        EXPECT_EQ(SndVolumeToMb(c.level), c.mb) << c.level;
    EXPECT_FLOAT_EQ(SndMbToVolume(0), 1.0f);
    // The way back is 10^(mb / 2000), so silence returns as 0.00001 and not as 0.
    EXPECT_FLOAT_EQ(SndMbToVolume(-10000), 1e-5f);
    EXPECT_FLOAT_EQ(SndMbToVolume(-2000), 0.1f);
    EXPECT_ASSERTS(SndVolumeToMb(1.5f));
    EXPECT_ASSERTS(SndVolumeToMb(std::numeric_limits<float>::quiet_NaN()));
}

TEST(SoundVolumes, PublicSettersClampAndTakeNanAsSilence) {
    SndFixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Levels pass through whole hundredths of a decibel, so a getter need not return what was set:
    // 0.8 is kept as -193 and reads back as about 0.8008. 0.005 lies under the 0.01 limit and
    // reads back as silence.
    const struct {
        float level;
        float stored;
    } cases[] = {{0.005f, 1e-5f}, {nan, 1e-5f}, {-3.0f, 1e-5f}, {7.0f, 1.0f}, {0.8f, SndMbToVolume(-193)}};
    for (const auto &c : cases) {
        SndSetVolume(2, c.level);
        EXPECT_FLOAT_EQ(SndGetVolume(2), c.stored) << c.level;
    }
    f.Start();
    // Group 0 goes to full level, which adds 0, so the group value read below shows the master
    // level alone. It is read after an update, which brings the master level in.
    SndSetVolume(0, 1.0f);
    SndSetMasterVolume(nan);
    f.Update(100);
    EXPECT_EQ(SndGetGroupMb(0), -10000) << "a NaN master level silences instead of asserting";
    SndSetMasterVolume(3.0f);
    f.Update(100);
    EXPECT_EQ(SndGetGroupMb(0), 0);
    EXPECT_ASSERTS(SndFadeVolume(0, 10, nan)) << "the fade is an inside call: its level is a precondition";
}

TEST(SoundSettings, QualityClampsToItsFiveRowsAndTheRowTakesEffect) {
    SndFixture f(kSndDeviceDirectSound);
    // The rows run in sequence on one fixture. 7 and -1 show the clamp at both ends, and the last
    // row leaves level 2 in force, which the later part of the test relies on.
    const struct {
        int32_t asked;
        uint32_t level;
        uint32_t fadeInterval, decodeLimit;
    } cases[] = {{7, 4, 20, 14}, {-1, 0, 80, 6}, {0, 0, 80, 6}, {3, 3, 30, 12}, {4, 4, 20, 14}, {2, 2, 40, 10}};
    for (const auto &c : cases) {
        SndSetQuality(c.asked);
        EXPECT_EQ(SndGetQuality(), c.level) << c.asked;
        EXPECT_EQ(SndGetFadeInterval(), c.fadeInterval) << c.asked;
        EXPECT_EQ(SndGetDecodeLimit(), c.decodeLimit) << c.asked;
    }
    f.device.channels3d = 20;
    f.device.channels2d = 32;
    f.Start();
    SndSetHardware3d(1);
    EXPECT_EQ(SndGet3dMode(), 0u) << "28 or more 2D channels";
    f.device.calls.clear();
    SndSetQuality(2);
    EXPECT_TRUE(f.device.calls.empty()) << "the current level again changes nothing";
    // Unlike the call before it, this one changes the level from 2 to 4, so the channel limit is
    // worked out again and the device is asked for its 3D channels.
    SndSetQuality(4);
    EXPECT_EQ(f.device.Count(kSndOpGetChannels3d), 1u) << "hardware mode: the limit is the smaller of 20 and 92";
}

TEST(SoundDevice, TheNullDeviceAnswersNothingDoneAndFailsToStart) {
    SndDevice *null = SndNullDeviceGet();
    uint32_t position = 7;
    void *p1 = nullptr;
    uint32_t n1 = 0;
    // The numbers agree with each other as 16-bit mono would: 2 bytes a sample at 22,050 samples a
    // second make 44,100 bytes.
    const SndWaveFormat format{1, 1, 22050, 44100, 2, 16, 0};
    EXPECT_EQ(null->CreateSound(0, format, 100, nullptr), nullptr);
    EXPECT_EQ(null->DuplicateSound(nullptr), nullptr);
    EXPECT_FALSE(null->HasFailed());
    EXPECT_FALSE(null->IsPlaying(nullptr));
    EXPECT_FALSE(null->Lock(nullptr, 0, 10, &p1, &n1, nullptr, nullptr));
    EXPECT_FALSE(null->GetPlayPosition(nullptr, &position));
    EXPECT_FALSE(null->Init());
    // Zero for the counts means that a caller sizing its work by them finds no channels to use,
    // while the names below are still real strings.
    for (uint32_t count : {null->GetHardwareVoicesInUse(), null->GetEaxLevel(), null->GetChannels2d(),
                           null->GetChannels3d(), null->GetSpeakerConfig()})
        EXPECT_EQ(count, 0u);
    EXPECT_STREQ(null->GetDeviceName(), "Unknown Device");
    EXPECT_STREQ(null->GetVendorName(), "Unknown Vendor");
}

TEST(SoundDevice, TypeFourCallsNoDeviceAndItsSoundsNeverPlay) {
    SndFixture f(kSndDeviceOff);
    // The recording device stands under the three other types, so a call to a device of the wrong
    // type would show up in its list.
    for (uint32_t type : {kSndDeviceKit, kSndDeviceDirectSound, kSndDeviceSilent})
        SndRegisterDevice(type, &f.device);
    LogCapture log;
    f.Start();
    HSound sound = SndPlay(f.File("a.bin", 100).c_str(), 0);
    f.Update(16);
    SndSetHardware3d(1);
    // The play still returns a handle, but an empty one. The caller therefore has something to
    // close even with sound off.
    EXPECT_TRUE(sound);
    EXPECT_EQ(SndIsAttached(sound), 0u);
    EXPECT_EQ(SndIsOff(), 1u);
    EXPECT_TRUE(f.device.calls.empty());
    EXPECT_EQ(log.Take(), "");
    HandleClose(HandleOf(sound));
}

TEST(SoundDevice, StartsInItsStepsAndAFailedInitTurnsSoundOff) {
    SndFixture f;
    f.device.channels2d = 8;
    f.device.channels3d = 16;
    f.device.eaxLevel = 2;
    SndSetSpeakerOverride(3);
    f.Start();
    EXPECT_EQ(SndIsOff(), 0u);
    // The order matters as well as the set: the speaker override goes in before Init, and the
    // names, channel counts and EAX level are asked for only after Init has succeeded.
    const std::vector<SndDevOp> expected = {kSndOpSetSpeakerOverride, kSndOpInit,          kSndOpSetEnvironment,
                                            kSndOpSet3dSettings,      kSndOpGetDeviceName, kSndOpGetVendorName,
                                            kSndOpGetChannels2d,      kSndOpGetChannels3d, kSndOpGetEaxLevel};
    EXPECT_EQ(Ops(f.device), expected);
    EXPECT_EQ(f.device.calls[0].value, 3u);
    // Index 3 is the place of kSndOpSet3dSettings in the expected order above.
    const SndDevCall &settings = f.device.calls[3];
    EXPECT_EQ(settings.numbers[0], 1.0f);
    EXPECT_EQ(settings.numbers[1], 0.3f);
    EXPECT_EQ(settings.numbers[2], 100.0f);
    EXPECT_EQ(settings.numbers[3], 1080.0f);
    EXPECT_TRUE(SndHasHardware3d());
    EXPECT_TRUE(SndHasEax());
    // This is the variable that SndSetMapVar writes; it reads 0 after a start.
    EXPECT_EQ(SndGetGlobalVar(0x9F0460BA), 0);
    OsSystemInfo info{};
    OsSystemInfoGet(&info);
    EXPECT_STREQ(info.soundName, "Test Device");

    // The system is shut down first so that the second start goes through all its steps again,
    // this time with an Init that fails.
    SndShutdown();
    f.device.calls.clear();
    f.device.initResult = false;
    LogCapture log;
    f.Start();
    EXPECT_EQ(log.Take(), "Sound failed to init\n");
    EXPECT_EQ(SndIsOff(), 1u);
    EXPECT_EQ(f.device.Count(kSndOpShutdown), 1u) << "the failed device is shut down";
}

TEST(SoundDevice, AFailureDuringPlayTurnsSoundOffForGood) {
    SndFixture f;
    f.Start();
    EXPECT_EQ(f.Update(16), 0u);
    f.device.failed = true;
    LogCapture log;
    // A normal update returns 0, as the line before the failure shows. A result other than 0 is
    // how the caller learns that sound was turned off during this update.
    EXPECT_EQ(f.Update(16), f.now) << "the update reports the clock of the shutdown";
    EXPECT_EQ(log.Take(), "A serious sound error occurred, turning off sound.\n");
    EXPECT_EQ(SndIsOff(), 1u);
    f.device.calls.clear();
    // The device still reports a failure here, yet it gets no call at all: once off, the update
    // does not come back to it.
    f.Update(16);
    EXPECT_TRUE(f.device.calls.empty());
}

TEST(SoundDevice, Hardware3dAndSpeakerOverrideReinitialiseOnlyWhileOnAndChanged) {
    SndFixture f;
    // Going to 1 and back to 0 before the start leaves the stored value at 0, so the first row
    // below is a call without a change.
    SndSetHardware3d(1);  // off: stored only
    SndSetHardware3d(0);
    f.Start();
    // The rows share one running system, so each is judged against the value the row before it
    // left: 0 to 1 initialises once, and 1 again does nothing. The speaker override follows the
    // same pattern with 0 and 4.
    const struct {
        void (*set)(uint32_t);
        uint32_t value;
        uint32_t inits;
    } cases[] = {{SndSetHardware3d, 0, 0}, {SndSetHardware3d, 1, 1}, {SndSetHardware3d, 1, 0},
                 {SndSetSpeakerOverride, 0, 0}, {SndSetSpeakerOverride, 4, 1}, {SndSetSpeakerOverride, 4, 0}};
    // Re-initialisation chooses the DirectSound device in hardware mode.
    SndRegisterDevice(kSndDeviceDirectSound, &f.device);
    for (const auto &c : cases) {
        f.device.calls.clear();
        c.set(c.value);
        EXPECT_EQ(f.device.Count(kSndOpInit), c.inits) << c.value;
    }
    EXPECT_EQ(SndGetSpeakerOverride(), 4u);
    EXPECT_EQ(SndGetHardware3d(), 1u);
    // With the registration gone, leaving hardware mode makes the system choose a device again,
    // and the start of that device fails. Two messages follow, the device's own first and then the
    // system's.
    SndRegisterDevice(kSndDeviceDirectSound, nullptr);
    LogCapture log;
    SndSetHardware3d(0);
    EXPECT_EQ(log.Take(), "Unable to initialize FMod.\nSound failed to re-initialize\n")
        << "the program's own kit device cannot start without the window record";
    EXPECT_EQ(SndIsOff(), 1u);
}

TEST(SoundClock, ALongPauseCountsTwoHundredMillisecondsButFadesJumpToTheirEnd) {
    SndFixture f;
    f.Start();
    f.Update(16);
    // The fade lasts 3,000 ms, longer than the 200 ms that the pause will count for but shorter
    // than its real 5,000. Its end therefore shows which of the two clocks fades follow.
    SndFadeVolume(1, 3000, 0.0f);
    // Nine voices in use of 44: the headroom's target is 1 - 9/44.
    for (int i = 0; i < 9; ++i)
        SndPlay(f.File("v" + std::to_string(i), 100).c_str(), kSndFireAndForget | 2);
    EXPECT_EQ(SndGetStat(0), 9u);
    f.Update(5000);
    EXPECT_EQ(SndGetElapsed(), 200u);
    // The gap to the target is 9/44, about 0.2045, which is under the cap of 0.5. A step of 0.2 of
    // it takes the headroom from 1 to about 0.959.
    EXPECT_FLOAT_EQ(SndGetVoiceHeadroom(), 1.0f - 0.2f * std::fmin(1.0f - (1.0f - 9.0f / 44.0f), 0.5f));
    // The sum is not held at the floor: -10000 for the fade and -193 for the group's own level
    // give -10193.
    EXPECT_EQ(SndGetGroupMb(1), -10000 + SndVolumeToMb(0.8f)) << "the fade reached its end";
}

TEST(SoundListener, TakesPositionAndFacingOnlyPastTheQualityThresholds) {
    SndFixture f;
    f.Start();
    const Vec3 y{0, 1, 0};
    // Distances are measured from the last position taken, not from the last one given: after 25
    // is taken, 30 is only 5 units away and is refused. The squares are compared, so 576 stands
    // for 24 units. Facing uses the size of the cosine without its sign, which is why a reversal
    // counts as no turn.
    const struct {
        Vec3 position, facing;
        float expectedX;
    } cases[] = {
        {{20, 0, 0}, y, 0},             // 400 < 576: not taken
        {{25, 0, 0}, y, 25},            // 625 > 576
        {{30, 0, 0}, {0, -1, 0}, 25},   // a reversal is no turn
        {{30, 0, 0}, {0.2f, 0.98f, 0}, 25},  // |cos| 0.98 above 0.97815: no turn either
        // a turn of 90 degrees takes the small move with it:
        {{31, 0, 0}, {1, 0, 0}, 31},
    };
    for (const auto &c : cases) {
        SndSetListener(c.position, c.facing);
        EXPECT_EQ(SndGetListenerPosition().x, c.expectedX) << c.position.x;
    }
}

TEST(SoundListener, CommitRatesFollowQualityModeAndDevice) {
    // Ten updates of 20 ms make 200 ms, so a rate of one commit per 100 ms gives 2 and one per 200
    // ms gives 1.
    const struct {
        uint32_t type;
        int32_t quality;
        bool movingSound;
        uint32_t commits;  // over 10 updates of 20 ms, listener set each time, camera still
    } cases[] = {
        {kSndDeviceDirectSound, 2, false, 2},  // every 100 ms
        {kSndDeviceDirectSound, 2, true, 10},  // moving sounds commit each update from level 2
        {kSndDeviceDirectSound, 0, true, 1},   // level 0: at most every 200 ms
        {kSndDeviceKit, 2, false, 10},         // the kit device hears the listener every update
        {kSndDeviceKit, 0, false, 10},
    };
    for (const auto &c : cases) {
        // A new fixture for each row keeps the clock, the quality level and the time of the last
        // commit from carrying over.
        SndFixture f(c.type);
        QuietUpdates(f.device);
        SndSetQuality(c.quality);
        f.Start();
        HSound moving = SndPlayAt(f.File("m.bin", 100).c_str(), kSndMovable, Vec3{0, 0, 0}, 10.0f);
        // The file has to be read before the update that follows, or the sound would start
        // somewhere inside the counted updates.
        WaitForFileWork();
        f.Update(20);  // the sound starts here, not during the count
        f.device.calls.clear();
        for (int i = 0; i < 10; ++i) {
            // Each step moves the sound 40 units, from 40 to 400 in the end, so it stays inside
            // its range of 1,000 throughout.
            if (c.movingSound)
                SndSetPosition(moving, Vec3{float(40 * (i + 1)), 0, 0});
            // The listener does not move, so it is the timing, the moving sound or the kind of
            // device that decides about a commit, not a distance threshold.
            SndSetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
            f.Update(20);
        }
        EXPECT_EQ(f.device.Count(kSndOpSetListener), c.commits) << c.type << " " << c.quality << c.movingSound;
        HandleClose(HandleOf(moving));
    }
}

TEST(SoundVariables, GlobalsCallbacksAndTheMusicContext) {
    SndFixture f;
    EXPECT_EQ(SndGetGlobalVar(7), 0);
    SndSetGlobalVar(7, 5);
    // The second value replaces the first, and a negative one comes back with its sign.
    SndSetGlobalVar(7, -2);
    SndSetMusicContext(3, 0xDEADBEEF);
    SndSetMapVar(12);
    EXPECT_EQ(SndGetGlobalVar(7), -2);
    EXPECT_EQ(SndGetMusicKind(), 3u);
    // The getter returns a signed number, so the bits are cast back before they are compared with
    // 0xDEADBEEF.
    EXPECT_EQ(static_cast<uint32_t>(SndGetGlobalVar(0x9735747C)), 0xDEADBEEFu);
    EXPECT_EQ(SndGetGlobalVar(0x9F0460BA), 12);
    EXPECT_EQ(SndGlobalVarCount(), 4u);

    int calls = 0;
    // The third argument is handed to the function at each call, here as the address of the
    // counter. Of the three invocations that follow only the first counts: 0x9999 was not
    // registered, and 0x1234 is gone by the last.
    SndRegisterCallback([](void *count) { ++*static_cast<int *>(count); }, 0x1234, &calls);
    SndInvokeCallback(0x1234);
    SndInvokeCallback(0x9999);
    SndUnregisterCallback(0x1234);
    SndInvokeCallback(0x1234);
    EXPECT_EQ(calls, 1);
    EXPECT_ASSERTS(SndRegisterCallback(nullptr, 1, nullptr));

    SndRegisterCallback([](void *count) { ++*static_cast<int *>(count); }, 0x55, &calls);
    f.Start();
    EXPECT_EQ(SndGetGlobalVar(0x30001F5E), 0);
    EXPECT_EQ(SndGetMusicKind(), 0u) << "the start clears the music context";
    SndShutdown();
    EXPECT_EQ(SndGlobalVarCount(), 0u);
    SndInvokeCallback(0x55);
    EXPECT_EQ(calls, 1) << "the shutdown freed the callbacks";
}

TEST(SoundSettings, ResetSettingsRestoresTheDefaults) {
    SndFixture f;
    // Each setting is first moved away from its default, so that a reset which did nothing would
    // be noticed.
    SndSetPlayInBackground(1);
    SndSetEnvironmentEffects(1);
    SndSetQuality(4);
    SndSetVolume(3, 0.2f);
    SndResetSettings();
    EXPECT_EQ(SndGetPlayInBackground(), 0u);
    EXPECT_EQ(SndGetEnvironmentEffects(), 0u);
    EXPECT_EQ(SndGetQuality(), 2u);
    EXPECT_FLOAT_EQ(SndGetVolume(3), SndMbToVolume(-193));
    EXPECT_EQ(SndGetStat(3), 0u);
    EXPECT_EQ(SndGetMusicLibraryState(), 0u);
}

// Random scripts of plays, moves, volumes, fades, listener moves, activity
// and quality changes on the test clock, against a model of the rules
// written in python: device volumes, group values, headroom and listener
// commits after every update.
TEST(SoundModel, VolumesFadesHeadroomAndListenerCommitsFollowTheModel) {
    // Neighbours in this table are 90 degrees apart and count as a turn, while opposite entries do
    // not. The script names a facing by its index, so the model has to hold the same table in the
    // same order.
    const Vec3 facings[] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    // 0.005 is in the list because it is above zero but below the 0.01 limit, and so has to come
    // out as silence.
    const float levels[] = {0.0f, 0.005f, 0.3f, 0.8f, 1.0f};
    for (uint32_t seed : {1u, 2u, 3u}) {
        SndFixture f;
        f.Start();
        // A file may be read at its play or at the next update: decodes are
        // finished only in the update, so that every sound starts there.
        f.decodeAtOnce = false;
        // The standard fixes the output of mt19937 for a given seed, and the plain modulo below
        // keeps clear of the library distributions, whose results may differ between
        // implementations.
        std::mt19937 random(seed);
        auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
        // Whole numbers from -1500 to 1500 print exactly with %g, so the model reads the same
        // coordinates that the engine was given. With sounds audible to 1,000 units, some fall
        // inside the range and some outside.
        auto coordinate = [&] { return static_cast<float>(static_cast<int>(pick(3001)) - 1500); };
        std::ostringstream ops;
        std::string observed;
        // Sounds are never removed from this list, so an index stays the id of one sound for the
        // whole script, even after the sound has ended.
        std::vector<HSound> sounds;
        // The count runs on over the whole script and is not reset at an update, so one commit too
        // many or too few shows in the lines after it as well.
        uint32_t commits = 0;
        Vec3 committed{0, 0, 0};
        f.device.calls.clear();
        ops << f.now << "\n";
        char line[640];
        for (int step = 0; step < 300; ++step) {
            // A kind whose condition fails drops to a later branch. With 30 sounds kinds 0 to 3
            // become moves; with none, kinds 4 to 6 become listener moves. Kind 8 becomes a
            // listener move three times in four, and kinds 12 and 13 mostly become updates, as 14
            // to 19 do.
            const uint32_t kind = pick(20);
            if (kind < 3 && sounds.size() < 30) {
                const uint32_t group = pick(5), loop = pick(2), is3d = pick(2), movable = is3d ? pick(2) : 0;
                const Vec3 p{coordinate(), coordinate(), 0};
                const std::u16string name = f.File("s" + std::to_string(sounds.size()), 64);
                const uint32_t flags = group | (loop ? kSndLoop : 0u) | (movable ? kSndMovable : 0u);
                // The line is written before the sound joins the list, so size() is the id that it
                // is about to get.
                snprintf(line, sizeof line, "play %zu %u %u %u %u %g %g %g\n", sounds.size(), group, loop, is3d,
                         movable, p.x, p.y, p.z);
                sounds.push_back(is3d ? SndPlayAt(name.c_str(), flags, p, 10.0f) : SndPlay(name.c_str(), flags));
            } else if (kind == 3 && sounds.size() < 30) {
                // A 2D play with envelopes of up to three points.
                const float pitches[] = {0.5f, 0.75f, 1.0f, 1.25f, 2.0f};
                const float pans[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
                SndPlayRequest request;
                // Pan and pitch get a value in either case, but only the flags make them count.
                // The script carries both, so the model has to follow the same rule.
                const uint32_t panGiven = pick(2), pitchGiven = pick(2);
                request.flags = pick(5) | (pick(2) ? kSndLoop : 0u) | (panGiven ? kSndPanGiven : 0u) |
                                (pitchGiven ? kSndPitchGiven : 0u);
                request.pan = pans[pick(5)];
                request.pitch = pitches[pick(5)];
                std::string text = "eplay " + std::to_string(sounds.size()) + " " +
                                   std::to_string(request.flags & kSndGroupMask) + " " +
                                   std::to_string((request.flags & kSndLoop) ? 1 : 0) + " " +
                                   std::to_string(panGiven) + " " + std::to_string(pitchGiven);
                char number[64];
                // Nine significant digits are enough to bring a float back exactly from text.
                snprintf(number, sizeof number, " %.9g %.9g", request.pan, request.pitch);
                text += number;
                const uint32_t counts[3] = {pick(4), pick(4), pick(4)};
                // The time grows by 40 to 439 ms after each point, so the times of an envelope
                // rise strictly.
                uint32_t time = 0;
                for (uint32_t n = 0; n < counts[0]; ++n, time += 40 + pick(400))
                    ArrayPush(&request.volumeEnvelope.points, SndEnvelopePoint<int32_t>{-int32_t(pick(3000)), time});
                // The pitch envelope begins at 0 or at 30 ms, which also covers an envelope whose
                // first point comes after the start of the sound.
                time = pick(2) * 30;
                for (uint32_t n = 0; n < counts[1]; ++n, time += 40 + pick(400))
                    ArrayPush(&request.pitchEnvelope.points, SndEnvelopePoint<float>{pitches[pick(5)], time});
                time = 0;
                for (uint32_t n = 0; n < counts[2]; ++n, time += 40 + pick(400))
                    ArrayPush(&request.panEnvelope.points, SndEnvelopePoint<float>{pans[pick(5)], time});
                // An envelope without points is not flagged, so the engine never gets a flag with
                // an empty list behind it.
                request.flags |= (counts[0] ? kSndVolumeEnvelope : 0u) | (counts[1] ? kSndPitchEnvelope : 0u) |
                                 (counts[2] ? kSndPanEnvelope : 0u);
                text += " " + std::to_string(counts[0]);
                for (uint32_t n = 0; n < counts[0]; ++n)
                    text += " " + std::to_string(request.volumeEnvelope.points.data[n].value) + " " +
                            std::to_string(request.volumeEnvelope.points.data[n].time);
                // The order of the lists in the text is fixed as volume, pitch, pan, each with its
                // count first, so that the model knows how many pairs to read.
                for (const SndEnvelope<float> *envelope : {&request.pitchEnvelope, &request.panEnvelope}) {
                    text += " " + std::to_string(envelope->points.count);
                    for (uint32_t n = 0; n < envelope->points.count; ++n) {
                        snprintf(number, sizeof number, " %.9g %u", envelope->points.data[n].value,
                                 envelope->points.data[n].time);
                        text += number;
                    }
                }
                snprintf(line, sizeof line, "%s\n", text.c_str());
                sounds.push_back(SndCreate(f.File("s" + std::to_string(sounds.size()), 64).c_str(), request));
            } else if (kind < 5 && !sounds.empty()) {
                // The id may belong to a sound that has stopped or played out. Such calls are part
                // of the test: an empty handle has to leave the other sounds as they are.
                const uint32_t id = pick(static_cast<uint32_t>(sounds.size()));
                const Vec3 p{coordinate(), coordinate(), 0};
                snprintf(line, sizeof line, "move %u %g %g %g\n", id, p.x, p.y, p.z);
                SndSetPosition(sounds[id], p);
            } else if (kind == 5 && !sounds.empty()) {
                const uint32_t id = pick(static_cast<uint32_t>(sounds.size()));
                const float level = levels[pick(5)];
                snprintf(line, sizeof line, "ivol %u %.9g\n", id, level);
                SndSetInstanceVolume(sounds[id], level);
            } else if (kind == 6 && !sounds.empty()) {
                const uint32_t id = pick(static_cast<uint32_t>(sounds.size()));
                snprintf(line, sizeof line, "stop %u\n", id);
                SndStop(sounds[id], 0);
            } else if (kind == 7) {
                // Group levels stay audible: a file may be read at its play or
                // at the next update, and a silent group's decode is refused.
                const float audible[] = {0.05f, 0.3f, 0.8f, 1.0f};
                const uint32_t group = pick(5);
                const float level = audible[pick(4)];
                snprintf(line, sizeof line, "vol %u %.9g\n", group, level);
                SndSetVolume(group, level);
            } else if (kind == 8 && pick(4) == 0) {
                const float level = levels[pick(5)];
                snprintf(line, sizeof line, "master %.9g\n", level);
                SndSetMasterVolume(level);
            } else if (kind == 9) {
                // The durations are 0, 500 and 1,000 ms, so some fades finish at their first step
                // and others run over many updates.
                const uint32_t group = pick(5), ms = pick(3) * 500;
                const float level = levels[pick(5)];
                snprintf(line, sizeof line, "fade %u %u %.9g\n", group, ms, level);
                SndFadeVolume(group, ms, level);
            } else if (kind < 12) {
                const Vec3 p{coordinate(), coordinate(), 0};
                const uint32_t facing = pick(4);
                snprintf(line, sizeof line, "listener %g %g %g %u\n", p.x, p.y, p.z, facing);
                SndSetListener(p, facings[facing]);
            } else if (kind == 12 && pick(3) == 0) {
                const uint32_t active = pick(2);
                // The format is picked at random, and the first letter of the finished line then
                // chooses the function, so the script and the call cannot disagree.
                snprintf(line, sizeof line, pick(2) ? "active %u\n" : "background %u\n", active);
                (line[0] == 'a' ? SndSetAppActive : SndSetPlayInBackground)(active);
            } else if (kind == 13 && pick(4) == 0) {
                const uint32_t quality = pick(5);
                snprintf(line, sizeof line, "quality %u\n", quality);
                SndSetQuality(static_cast<int32_t>(quality));
            } else {
                // One update in four lasts 300 ms, above the 200 that the clock counts at most.
                // The others last 10 to 69 ms and fall on both sides of the 40 ms fade interval at
                // the middle quality level.
                const uint32_t ms = pick(4) == 0 ? 300 : 10 + pick(60);
                snprintf(line, sizeof line, "update %u\n", ms);
                // All reads have to end first, so that their decode tasks are in the waiting list
                // when it is worked through.
                WaitForFileWork();
                for (SndDecodeTask *task : f.waiting)
                    f.Finish(task);
                f.waiting.clear();
                // Decodes that begin inside the update finish there too. The switch goes back
                // afterwards, so that a play between updates cannot start its sound early.
                f.decodeAtOnce = true;
                f.Update(ms);
                f.decodeAtOnce = false;
                char text[160];
                // The calls are searched for commits before the list is cleared, and the last
                // position seen is kept for updates that have no commit.
                for (const SndDevCall &call : f.device.calls) {
                    if (call.op == kSndOpSetListener) {
                        committed = call.position;
                        ++commits;
                    }
                }
                f.device.calls.clear();
                // The line starts with "u ", which is the mark FirstDifference looks for to name
                // the update. The headroom is cut to six decimals so that tiny rounding
                // differences from the model do not count.
                snprintf(text, sizeof text, "u %u %u %.6f %u %g %g %g\ng", SndGetTime(), SndGetElapsed(),
                         SndGetVoiceHeadroom(), commits, committed.x, committed.y, committed.z);
                observed += text;
                for (uint32_t g = 0; g < 5; ++g)
                    observed += " " + std::to_string(SndGetGroupMb(g));
                observed += "\n";
                // Ended sounds still get a line, with zeros, so both texts have the same number of
                // lines per update and a difference points at the right sound.
                for (size_t id = 0; id < sounds.size(); ++id) {
                    CSoundImp *instance = SndInstanceForTest(sounds[id]);
                    SndVoice *voice = instance ? SndInstanceVoiceForTest(instance) : nullptr;
                    snprintf(text, sizeof text, "s %zu %u %u %d %.6g %u\n", id, instance ? 1u : 0u, voice ? 1u : 0u,
                             voice ? f.device.Volume(voice) : 0, voice ? f.device.Pan(voice) : 0.0f,
                             voice ? f.device.Frequency(voice) : 0u);
                    observed += text;
                }
            }
            // Each branch has filled the line by now, so the script holds one line per step after
            // the clock value at its head.
            ops << line;
        }
        const std::string input = f.dir.Path() + "/ops.txt";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the model reads it.
        std::ofstream(input) << ops.str();
        const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                            VdSourcePath("/tests/Engine/Sound/snd_volume_model.py") + " " + input);
        // Without a good run there is nothing to compare, so the test stops here and shows what
        // the model printed.
        ASSERT_EQ(model.status, 0) << model.output;
        // Comparing with an empty string makes a failure print the first line that differs instead
        // of two long texts.
        EXPECT_EQ(FirstDifference(observed, model.output), "") << seed;
        for (HSound sound : sounds)
            HandleClose(HandleOf(sound));
    }
}
