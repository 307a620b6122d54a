// The kit face over the mixer: its units reach the voices as the mixer's,
// handles of channels that are gone fail cleanly, channels run out at 128,
// and a sound outlives its system without playing in the next.
#include <cstdlib>
#include <vector>

#include "Platform/Audio/PlatAudio.h"
#include "Platform/Audio/PlatAudioKit.h"
#include "TestSupport/TestSupport.h"

namespace {

// An initialised system on SDL's dummy output and one mono sound of a
// tenth of a second at 22,050 Hz.
class KitFaceFixture {
public:
    // The driver variable is set before the system is initialised, since SDL reads it when it
    // opens the output. The sound comes last because it is created through the initialised system.
    KitFaceFixture() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EXPECT_EQ(FMOD_System_Create(&system), kPlatKitOk);
        EXPECT_EQ(FMOD_System_Init(system, 128, 0, nullptr), kPlatKitOk);
        sound = MakeSound(kPlatKitModeLoopOff | kPlatKitMode2d);
    }
    // The sound is released before its system. A test that releases it itself must set sound to
    // null, or it would be released twice here.
    ~KitFaceFixture() {
        if (sound)
            FMOD_Sound_Release(sound);
        FMOD_System_Release(system);
        unsetenv("SDL_AUDIODRIVER");
    }
    // A copy would release the same system and sound a second time.
    KitFaceFixture(const KitFaceFixture &) = delete;
    KitFaceFixture &operator=(const KitFaceFixture &) = delete;

    PlatKitSound *MakeSound(uint32_t mode) {
        std::vector<int16_t> pcm(2205, 100);
        PlatKitCreateInfo info{};
        info.size = sizeof info;
        // The length is in bytes, not frames: 2205 samples of 2 bytes are 4410.
        info.length = static_cast<uint32_t>(pcm.size() * 2);
        info.channels = 1;
        info.frequency = 22050;
        info.format = kPlatKitFormatPcm16;
        PlatKitSound *made = nullptr;
        EXPECT_EQ(FMOD_System_CreateSound(system, pcm.data(), mode, &info, &made), kPlatKitOk);
        return made;
    }
    // Paused by default, so the short sound cannot run out during a test and free its channel. The
    // -1 leaves the choice of a free channel to the system.
    PlatKitChannel *Play(bool paused = true) {
        PlatKitChannel *channel = nullptr;
        EXPECT_EQ(FMOD_System_PlaySound(system, -1, sound, paused, &channel), kPlatKitOk);
        return channel;
    }

    PlatKitSystem *system = nullptr;
    PlatKitSound *sound = nullptr;
};

}  // namespace

TEST(PlatKit, BalancePanVolumeAndFrequencyBecomeTheMixersUnits) {
    KitFaceFixture f;
    PlatKitChannel *channel = f.Play();
    PlatMixVoice *voice = PlatKitChannelVoiceForTest(channel);
    ASSERT_NE(voice, nullptr);
    // The pan is linear here, with no decibels: 0.5 leaves 1 - 0.5 on the left and -0.25 leaves
    // 0.75 on the right. A value out of range is clamped, so -3 acts as -1 and silences the right.
    const struct {
        float pan, left, right;
    } pans[] = {{0.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 1.0f}, {-0.25f, 1.0f, 0.75f}, {1.0f, 0.0f, 1.0f}, {-3.0f, 1.0f, 0.0f}};
    for (const auto &p : pans) {
        ASSERT_EQ(FMOD_Channel_SetPan(channel, p.pan), kPlatKitOk);
        float left = -1, right = -1;
        PlatMixVoiceGetPan(voice, &left, &right);
        EXPECT_FLOAT_EQ(left, p.left) << p.pan;
        EXPECT_FLOAT_EQ(right, p.right) << p.pan;
    }
    EXPECT_EQ(FMOD_Channel_SetVolume(channel, 0.25f), kPlatKitOk);
    EXPECT_FLOAT_EQ(PlatMixVoiceGetVolume(voice), 0.25f);
    EXPECT_EQ(FMOD_Channel_SetFrequency(channel, 16537.5f), kPlatKitOk);
    // The mixer takes whole hertz, so 16537.5 is rounded up to 16538.
    EXPECT_EQ(PlatMixVoiceGetFrequency(voice), 16538u);
    // The kit face refuses 0; it does not mean the sound's own rate.
    EXPECT_EQ(FMOD_Channel_SetFrequency(channel, 0.0f), kPlatKitErrFailed);
    EXPECT_EQ(FMOD_Channel_Set3DMinMaxDistance(channel, 20.0f, 400.0f), kPlatKitOk);
    float lo = 0, hi = 0;
    PlatMixVoiceGetDistances(voice, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 20.0f);
    EXPECT_FLOAT_EQ(hi, 400.0f);
    // -1 loops without end and 0 turns looping off.
    EXPECT_EQ(FMOD_Channel_SetLoopCount(channel, -1), kPlatKitOk);
    EXPECT_TRUE(PlatMixVoiceIsLooping(voice));
    EXPECT_EQ(FMOD_Channel_SetLoopCount(channel, 0), kPlatKitOk);
    EXPECT_FALSE(PlatMixVoiceIsLooping(voice));

    // A paused channel counts as playing and keeps its place.
    bool playing = false;
    EXPECT_EQ(FMOD_Channel_IsPlaying(channel, &playing), kPlatKitOk);
    EXPECT_TRUE(playing);
    // The two layers differ on purpose: the channel is in use, while the mixer's voice is not
    // running.
    EXPECT_FALSE(PlatMixVoiceIsPlaying(voice));
    for (uint32_t unit : {kPlatKitUnitMs, kPlatKitUnitFrames, kPlatKitUnitBytes}) {
        uint32_t position = 7;
        EXPECT_EQ(FMOD_Channel_GetPosition(channel, &position, unit), kPlatKitOk);
        EXPECT_EQ(position, 0u);
    }
    uint32_t position = 0;
    // 3 is none of the three units tried above, so it is refused.
    EXPECT_EQ(FMOD_Channel_GetPosition(channel, &position, 3), kPlatKitErrFailed);
}

TEST(PlatKit, HandlesOfChannelsThatAreGoneFailAndChannelsRunOutAt128) {
    KitFaceFixture f;
    std::vector<PlatKitChannel *> channels;
    // The channels are paused, so all of them stay taken while the next play is tried.
    for (uint32_t i = 0; i < kPlatKitChannels; ++i)
        channels.push_back(f.Play());
    // Starts as a non-null value to show that a refused play clears the caller's pointer.
    PlatKitChannel *none = reinterpret_cast<PlatKitChannel *>(1);
    EXPECT_EQ(FMOD_System_PlaySound(f.system, -1, f.sound, true, &none), kPlatKitErrNoChannel);
    EXPECT_EQ(none, nullptr);

    // A stopped channel's slot is reused; the old handle reaches nothing.
    EXPECT_EQ(FMOD_Channel_Stop(channels[5]), kPlatKitOk);
    PlatKitChannel *again = f.Play();
    // Only one slot is free, so the new channel must take the stopped one's place. The handle
    // still has to differ, or the old one would control the new sound.
    EXPECT_NE(again, channels[5]);
    EXPECT_EQ(FMOD_Channel_SetVolume(channels[5], 0.5f), kPlatKitErrInvalidHandle);
    bool playing = true;
    EXPECT_EQ(FMOD_Channel_IsPlaying(channels[5], &playing), kPlatKitErrInvalidHandle);
    EXPECT_EQ(FMOD_Channel_Stop(channels[5]), kPlatKitErrInvalidHandle);
    EXPECT_EQ(FMOD_Channel_SetPaused(nullptr, false), kPlatKitErrInvalidHandle);

    // Releasing the sound ends its channels.
    EXPECT_EQ(FMOD_Sound_Release(f.sound), kPlatKitOk);
    // Keeps the fixture's destructor from releasing the sound again.
    f.sound = nullptr;
    EXPECT_EQ(FMOD_Channel_IsPlaying(again, &playing), kPlatKitErrInvalidHandle);
    EXPECT_EQ(FMOD_Channel_IsPlaying(channels[0], &playing), kPlatKitErrInvalidHandle);
}

TEST(PlatKit, ASoundOutlivesItsSystemButPlaysInNoOther) {
    PlatKitSound *old = nullptr;
    {
        KitFaceFixture f;
        // Not released in this block, so it is still held when the fixture's destructor releases
        // the system.
        old = f.MakeSound(kPlatKitModeLoopNormal | kPlatKitMode3d);
        PlatKitSystem *second = nullptr;
        EXPECT_EQ(FMOD_System_Create(&second), kPlatKitErrFailed) << "one system at a time";
    }
    KitFaceFixture f;
    PlatKitChannel *channel = nullptr;
    // The old sound cannot be played in the new system, yet its data can still be locked and
    // released below.
    EXPECT_EQ(FMOD_System_PlaySound(f.system, -1, old, false, &channel), kPlatKitErrFailed);
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The sound has 4410 bytes. From offset 4000 there are 410 to the end, and the other 590 of
    // the 1000 wrap to the start.
    ASSERT_EQ(FMOD_Sound_Lock(old, 4000, 1000, &p1, &p2, &n1, &n2), kPlatKitOk);
    EXPECT_EQ(n1, 410u);
    EXPECT_EQ(n2, 590u);
    EXPECT_EQ(FMOD_Sound_Unlock(old, p1, p2, n1, n2), kPlatKitOk);
    EXPECT_EQ(FMOD_Sound_Release(old), kPlatKitOk);

    // The creation information must be whole and 16-bit.
    PlatKitCreateInfo info{};
    // The other fields are valid, so the wrong structure size alone makes this call fail.
    info.size = 100;
    info.length = 4;
    info.channels = 1;
    info.frequency = 22050;
    info.format = kPlatKitFormatPcm16;
    PlatKitSound *sound = nullptr;
    EXPECT_EQ(FMOD_System_CreateSound(f.system, nullptr, 0, &info, &sound), kPlatKitErrFailed);
    info.size = sizeof info;
    info.format = 1;
    EXPECT_EQ(FMOD_System_CreateSound(f.system, nullptr, 0, &info, &sound), kPlatKitErrFormat);
    info.format = kPlatKitFormatPcm16;
    // Three bytes are not a whole number of 16-bit samples, which counts as a format error.
    info.length = 3;
    EXPECT_EQ(FMOD_System_CreateSound(f.system, nullptr, 0, &info, &sound), kPlatKitErrFormat);
    // None of the three refusals left a sound behind, so there is nothing to release.
    EXPECT_EQ(sound, nullptr);
}
