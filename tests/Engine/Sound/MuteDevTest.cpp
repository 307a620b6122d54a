// The silent device: cursors advanced by the update's elapsed time at each
// listener commit, ends and loops, duplicates that are the same voice, and
// one lock at a time on the shared scratch.
#include <vector>

#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Stereo 16-bit with a 4-byte block, built from the byte rate because the cursors are counted in
// bytes: 176,400 bytes per second means 44,100 Hz.
SndWaveFormat MuteFormat(uint32_t avgBytesPerSec) {
    return SndWaveFormat{1, 2, avgBytesPerSec / 4, avgBytesPerSec, 4, 16, 0};
}

// A sound system whose updates advance by the given milliseconds.
class MuteFixture {
public:
    MuteFixture() : sound(kSndDeviceOff) {
        // The cursors move by the sound system's elapsed time, so that system has to run even
        // though the tests call the device directly.
        sound.Start();
        sound.Update(0);
        device->Init();
    }
    // The body runs before the members are destroyed, so the device shuts down while the sound
    // system still exists.
    ~MuteFixture() { device->Shutdown(); }
    MuteFixture(const MuteFixture &) = delete;
    MuteFixture &operator=(const MuteFixture &) = delete;

    // One update of ms, then the listener commit.
    void Commit(uint32_t ms) {
        sound.Update(ms);
        // This call is what moves the cursors. Update only sets the elapsed time, so leaving the
        // commit out would leave each voice where it was.
        device->SetListener(Vec3{1, 2, 3}, Vec3{0, 1, 0});
    }

    SndFixture sound;
    SndDevice *device = MuteDevGet();
};

}  // namespace

TEST(SoundSilentDevice, CursorsAdvanceEndAndWrapByTheElapsedTime) {
    const struct {
        const char *name;
        uint32_t flags, size, rate;
        // At 176,400 bytes per second, 200 ms is 35,280 bytes. Two steps of 1000 ms count as 200
        // ms each and give 70,560. Five steps on a loop of 100,000 bytes give 176,400, which wraps
        // to 76,400.
        std::vector<uint32_t> steps;  // ms of each update
        // A voice that ends rests on its last byte, size - 1. The stream row shows fractions
        // dropped at each step: 441 plus 661 (from 661.5) is 1102, which wraps to 102 and is not
        // aligned to a block.
        uint32_t cursor;
        // A size of zero ends even a looping voice, since there is no length to wrap by.
        bool playing;
    } cases[] = {
        {"four fifths of a second", 0, 176400, 176400, {200, 200, 200, 200}, 141120, true},
        {"one second ends at the last byte", 0, 176400, 176400, {200, 200, 200, 200, 200}, 176399, false},
        {"elapsed time is capped at 200 ms", 0, 176400, 176400, {1000, 1000}, 70560, true},
        {"a loop wraps", kSndLoop, 100000, 176400, {200, 200, 200, 200, 200}, 76400, true},
        {"a timed loop wraps", kSndTimedLoop, 100000, 176400, {200, 200, 200}, 5840, true},
        {"a stream wraps", kSndStreamed, 1000, 44100, {10, 15}, 102, true},
        {"an empty voice ends at once", 0, 0, 176400, {10}, 0, false},
        {"an empty loop ends too", kSndLoop, 0, 176400, {10}, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MuteFixture f;
        SndVoice *voice = f.device->CreateSound(c.flags, MuteFormat(c.rate), c.size, nullptr);
        ASSERT_NE(voice, nullptr);
        EXPECT_FALSE(f.device->IsPlaying(voice));
        f.Commit(100);
        // Starts at 1 so that the expected 0 proves the device wrote the value.
        uint32_t cursor = 1;
        ASSERT_TRUE(f.device->GetPlayPosition(voice, &cursor));
        EXPECT_EQ(cursor, 0u) << "a voice not played stays";
        // The parameters are defaults, so the looping seen in the rows comes from the flags given
        // to CreateSound.
        f.device->Play(SndVoiceParams{}, MuteFormat(c.rate), voice);
        for (uint32_t ms : c.steps)
            f.Commit(ms);
        ASSERT_TRUE(f.device->GetPlayPosition(voice, &cursor));
        EXPECT_EQ(cursor, c.cursor);
        EXPECT_EQ(f.device->IsPlaying(voice), c.playing);
        f.device->Release(voice);
    }
}

TEST(SoundSilentDevice, StopLoopingEndsAtTheNextEndAndDuplicatesAreTheSameVoice) {
    MuteFixture f;
    SndVoice *voice = f.device->CreateSound(kSndLoop, MuteFormat(176400), 50000, nullptr);
    f.device->Play(SndVoiceParams{}, MuteFormat(176400), voice);
    // The first commit moves the cursor to 35,280. The 17,640 bytes of the next would reach
    // 52,920, past the end at 50,000, and with looping stopped the voice rests at 49,999.
    f.Commit(200);
    f.device->StopLooping(voice);
    f.Commit(100);
    uint32_t cursor = 0;
    f.device->GetPlayPosition(voice, &cursor);
    EXPECT_EQ(cursor, 49999u);
    EXPECT_FALSE(f.device->IsPlaying(voice));

    // Playing the duplicate restarts the original; each reference is
    // released on its own.
    SndVoice *copy = f.device->DuplicateSound(voice);
    EXPECT_EQ(copy, voice);
    // Play sets the cursor back to 0 and starts an ended voice again. Both pointers name one
    // voice, so the change shows through either.
    f.device->Play(SndVoiceParams{}, MuteFormat(176400), copy);
    f.device->GetPlayPosition(voice, &cursor);
    EXPECT_EQ(cursor, 0u);
    EXPECT_TRUE(f.device->IsPlaying(voice));
    f.device->Release(copy);
    EXPECT_TRUE(f.device->IsPlaying(voice)) << "one reference left";
    f.device->Release(voice);
    EXPECT_EQ(f.device->GetChannels2d() + f.device->GetChannels3d() + f.device->GetEaxLevel(), 0u);
    EXPECT_STREQ(f.device->GetDeviceName(), "Unknown Device");
}

TEST(SoundSilentDevice, LocksHandOutTheScratchStartOneAtATime) {
    MuteFixture f;
    SndVoice *a = f.device->CreateSound(kSndStreamed, MuteFormat(176400), 8000000, nullptr);
    SndVoice *b = f.device->CreateSound(0, MuteFormat(176400), 400, nullptr);
    void *start = nullptr;
    const uint32_t sizes[] = {100, 5000000, 8000000};
    const uint32_t offsets[] = {0, 17, 7999999};
    for (uint32_t size : sizes) {
        // The start is compared only among locks of one size, which leaves the scratch free to
        // move when a larger size is asked for.
        start = nullptr;
        for (uint32_t offset : offsets) {
            // p2 and n2 start with junk values, so the checks for null and 0 show that Lock clears
            // the second part itself.
            void *p1 = nullptr, *p2 = reinterpret_cast<void *>(1);
            uint32_t n1 = 0, n2 = 7;
            ASSERT_TRUE(f.device->Lock(a, offset, size, &p1, &n1, &p2, &n2));
            // The device neither splits nor clips: even 8,000,000 bytes from offset 7,999,999 come
            // back as one piece of the full size.
            EXPECT_EQ(n1, size);
            EXPECT_EQ(p2, nullptr);
            EXPECT_EQ(n2, 0u);
            if (!start)
                start = p1;
            EXPECT_EQ(p1, start) << "any offset, the same start";
            // The whole size and the slack beyond it are writable.
            static_cast<uint8_t *>(p1)[size + 4095] = 1;
            void *q = nullptr;
            uint32_t m = 0;
            // Voice b is not locked itself, but the scratch is shared between voices, so its lock
            // asserts until a is unlocked.
            EXPECT_ASSERTS(f.device->Lock(b, 0, 4, &q, &m, nullptr, nullptr));
            f.device->Unlock(a, p1, n1, nullptr, 0);
        }
    }
    void *p1 = nullptr;
    uint32_t n1 = 0;
    // 100 bytes from offset 396 go beyond this 400-byte voice and still come back in one piece.
    // The outputs for the second part may be null.
    ASSERT_TRUE(f.device->Lock(b, 396, 100, &p1, &n1, nullptr, nullptr));
    EXPECT_EQ(p1, start);
    f.device->Unlock(b, p1, n1, nullptr, 0);
    // Each Unlock needs a Lock before it, and a second one asserts.
    EXPECT_ASSERTS(f.device->Unlock(b, p1, n1, nullptr, 0));
    f.device->Release(a);
    f.device->Release(b);
}
