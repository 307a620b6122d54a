// Music streams: the queue of one current and one waiting stream, streams
// that play to their end, the capped stop fade, group 3's volume at once and
// the open failure report. Streams decode real MP3 data (lame's) with the
// decode passes run by the updates.
#include <string>

#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// A short tone encoded by lame (the decode tests' fixture script), or "".
const std::string &Tone() {
    // The encoding runs once, at the first call, and later tests share the result. The string is
    // never freed, so the returned reference stays valid until the program ends.
    static const std::string *tone = [] {
        static TempDir dir;
        auto *s = new std::string;
        if (RunCommand("command -v lame").status != 0)
            return s;
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Sound/snd_mp3_fixture.py") + " make " +
                                          dir.Path());
        EXPECT_EQ(run.status, 0) << run.output;
        *s = ReadWholeFile(dir.Path() + "/tone_m22.mp3");
        return s;
    }();
    return *tone;
}

// The sound system under test with real decoding; the hook and the manual thread are set before
// Start, and the tests drive time themselves through the fixture.
struct MusicSound {
    SndFixture f;
    MusicSound() {
        SndSetDecodeHookForTest(nullptr);
        SndThreadManualForTest(true);
        f.Start();
    }
    // Writes the tone under the given name and creates a stream for it. Flags of 3 put the stream
    // in volume group 3; a caller that adds a flag has to keep the 3.
    HMusic Queue(const std::string &name, uint32_t flags = 3) {
        SndPlayRequest request;
        request.flags = flags;
        const std::u16string path = f.File(name, static_cast<uint32_t>(Tone().size()), Tone());
        return SndMusicCreate(path.c_str(), request);
    }
    // Updates (10 ms apart) until the device has played `plays` voices.
    bool UpdateUntilPlays(uint32_t plays) {
        // The count runs from the start of the fixture, so a test waiting for its second voice
        // passes 2. The limit is 200 updates, 2 seconds of the fixture's time.
        for (int i = 0; i < 200 && f.device.Count(kSndOpPlay) < plays; ++i) {
            f.Load();
            f.Update(10);
        }
        // Equality, not "at least": a voice too many makes the wait fail as well.
        return f.device.Count(kSndOpPlay) == plays;
    }
};

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test
// itself; the do-while makes it one statement.
#define NEED_TONE()                                   \
    do {                                              \
        if (Tone().empty())                           \
            GTEST_SKIP() << "lame is not installed";  \
    } while (0)

// The caller owns the handle from SndMusicCreate and closes it even when the stream has already
// ended.
void Close(HMusic music) {
    HandleClose(HandleOf(music));
}

}  // namespace

TEST(Music, WhenTheCurrentStreamEndsOnlyTheLastQueuedOnePlays) {
    NEED_TONE();
    MusicSound s;
    const HMusic a = s.Queue("a.mp3");
    ASSERT_TRUE(s.UpdateUntilPlays(1));
    const HMusic b = s.Queue("b.mp3");
    const HMusic c = s.Queue("c.mp3");
    // C has taken B's place in the queue, yet B stays attached until the current stream is gone.
    EXPECT_TRUE(SndMusicIsAttached(b));
    // A was stopped by B's arrival: its fade and its task run out, then C
    // follows and B is dropped unplayed.
    for (int i = 0; i < 400 && SndMusicIsAttached(a); ++i)
        s.f.Update(10);
    EXPECT_FALSE(SndMusicIsAttached(a));
    EXPECT_FALSE(SndMusicIsAttached(b)) << "B never played";
    EXPECT_TRUE(SndMusicIsAttached(c));
    ASSERT_TRUE(s.UpdateUntilPlays(2));
    // One voice for A and one for C; B would have made a third.
    EXPECT_EQ(s.f.device.Count(kSndOpPlay), 2u);
    // C is still playing here, so its stream is deleted before the handles close and the shutdown
    // is checked for voices left over.
    SndMusicDeleteAll();
    for (HMusic m : {a, b, c})
        Close(m);
    SndShutdown();
    EXPECT_EQ(s.f.device.LiveVoices(), 0u);
}

TEST(Music, APlayToEndStreamKeepsPlayingAndTheNextStartsWhenItEnds) {
    NEED_TONE();
    MusicSound s;
    // Without the extra flag B's arrival would stop A, as in the test above.
    const HMusic a = s.Queue("a.mp3", 3 | kSndMusicPlayToEnd);
    ASSERT_TRUE(s.UpdateUntilPlays(1));
    // Taken before B is queued, as lastPlayed changes with the next voice.
    SndVoice *first = s.f.device.lastPlayed;
    const HMusic b = s.Queue("b.mp3");
    for (int i = 0; i < 50; ++i)
        s.f.Update(10);
    EXPECT_EQ(s.f.device.Count(kSndOpPlay), 1u) << "B waits";
    EXPECT_TRUE(s.f.device.Playing(first));
    EXPECT_TRUE(SndMusicIsAttached(a));
    // The test itself ends the voice, standing for A's sound playing out; until then B has to
    // wait.
    s.f.device.End(first);
    ASSERT_TRUE(s.UpdateUntilPlays(2)) << "B starts once A has played out";
    EXPECT_FALSE(SndMusicIsAttached(a));
    EXPECT_TRUE(SndMusicIsAttached(b));
    for (HMusic m : {a, b})
        Close(m);
    SndShutdown();
    EXPECT_EQ(s.f.device.LiveVoices(), 0u);
}

TEST(Music, StopFadesTheCurrentStreamOverAtMost3500Ms) {
    NEED_TONE();
    MusicSound s;
    const HMusic a = s.Queue("a.mp3");
    ASSERT_TRUE(s.UpdateUntilPlays(1));
    SndVoice *voice = s.f.device.lastPlayed;
    s.f.device.AddRef(voice);  // watch it after the music lets go
    const int32_t start = s.f.device.Volume(voice);
    // Asks for 10,000 ms and gets 3,500. At 1,750 ms the fade is therefore at 0.5; uncapped it
    // would still be at 0.825.
    SndMusicStop(10000);
    struct Step {
        uint32_t at;
        int32_t volume;
    } steps[] = {{0, start}, {1750, SndVolumeToMb(0.5f) + start}, {3500, kSndSilentMb}};
    const uint32_t t0 = s.f.now;
    for (const Step &st : steps) {
        // Sets the clock directly and runs a pass without an update, so the volume has to follow
        // from the time since the stop.
        s.f.now = t0 + st.at;
        SndThreadPassForTest();
        // Volumes in mB add up and can fall below the silent floor, so the expected value is held
        // at that floor.
        EXPECT_EQ(s.f.device.Volume(voice), std::max(st.volume, kSndSilentMb)) << st.at;
    }
    // The fade has reached silence, but the stream detaches in an update.
    s.f.Update(10);
    EXPECT_FALSE(SndMusicIsAttached(a)) << "the stopped stream ended";
    s.f.device.Release(voice);
    Close(a);
}

TEST(Music, Group3VolumeReachesTheCurrentStreamAtOnce) {
    NEED_TONE();
    MusicSound s;
    const HMusic a = s.Queue("a.mp3");
    ASSERT_TRUE(s.UpdateUntilPlays(1));
    SndVoice *voice = s.f.device.lastPlayed;
    const int32_t before = s.f.device.Volume(voice);
    const int32_t group0 = SndGetGroupMb(3);
    SndSetVolume(3, 0.25f);
    // Takes the old group share out and puts the new one in: with a volume of -500, a group at
    // -200 and a new group value of -1200, the result is -1500.
    const int32_t expected = std::max(kSndSilentMb, before - group0 + SndGetGroupMb(3));
    // If both were equal, the check that follows would pass without any change reaching the voice.
    EXPECT_NE(expected, before);
    EXPECT_EQ(s.f.device.Volume(voice), expected) << "no update needed";
    SndSetVolume(2, 0.1f);
    EXPECT_EQ(s.f.device.Volume(voice), expected) << "other groups leave it";
    SndMusicSetVolume(a, 0.5f);
    // The stream's own volume comes on top of the group's, as a sum in mB.
    EXPECT_EQ(s.f.device.Volume(voice), std::max(kSndSilentMb, expected + SndVolumeToMb(0.5f)));
    Close(a);
}

TEST(Music, AStreamThatCannotOpenIsLoggedAndTheNextPlays) {
    NEED_TONE();
    MusicSound s;
    // Has to exist before the update in which the open fails, or the message would be missed.
    LogCapture log;
    SndPlayRequest request;
    request.flags = 3;
    const std::string missing = s.f.dir.Path() + "/missing.mp3";
    const std::u16string name = ProgramPath(missing);
    const HMusic a = SndMusicCreate(name.c_str(), request);
    s.f.Update(10);
    EXPECT_FALSE(SndMusicIsAttached(a));
    const std::string logged = log.Take();
    // The message is matched in two pieces because the directory between them differs from run to
    // run; the second stops at the bracket and leaves the reason open.
    EXPECT_NE(logged.find("Music '"), std::string::npos) << logged;
    EXPECT_NE(logged.find("missing.mp3' failed to open ("), std::string::npos) << logged;
    const HMusic b = s.Queue("b.mp3");
    EXPECT_TRUE(s.UpdateUntilPlays(1));
    // A file that is not music ends its stream without sound.
    SndPlayRequest r2;
    r2.flags = 3;
    const std::u16string junk = s.f.File("junk.mp3", 300000);
    const HMusic c = SndMusicCreate(junk.c_str(), r2);
    // C first has to wait for B to give way, then fail to decode; 400 updates allow 4 seconds for
    // both.
    for (int i = 0; i < 400 && SndMusicIsAttached(c); ++i) {
        s.f.Load();
        s.f.Update(10);
    }
    EXPECT_FALSE(SndMusicIsAttached(c));
    // The one voice is B's, so neither the missing file nor the junk reached the device.
    EXPECT_EQ(s.f.device.Count(kSndOpPlay), 1u);
    for (HMusic m : {a, b, c})
        Close(m);
}
