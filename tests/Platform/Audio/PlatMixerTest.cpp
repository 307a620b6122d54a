// The software mixer: one second of generated voices (volumes, pans,
// frequencies, 3D positions) against a float64 numpy model of the documented
// law, the same mix through SDL's disk driver byte for byte, the buffer locks
// and the cursors' ends.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Audio/PlatAudio.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Counted in frames, not samples: the output is interleaved stereo, so one second fills 2 *
// kSecond int16 values.
constexpr uint32_t kSecond = kPlatMixRate;

// One case from the model: the listener, the voices with their raw PCM bytes, and the mix they
// must give as interleaved left and right samples. The defaults stand only until a listener line
// is read.
struct Scene {
    PlatMixVec listener{};
    PlatMixVec forward{};
    float rolloff = 1.0f;
    struct Voice {
        uint32_t channels, rate, frequency;
        bool looping, is3d;
        float volume, panLeft, panRight, minDistance, maxDistance;
        PlatMixVec position;
        std::string pcm;
    };
    std::vector<Voice> voices;
    std::vector<int16_t> expected;
};

// Runs the model into dir and reads its scene and expected mix.
Scene LoadScene(const std::string &dir) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Platform/Audio/plat_mixer_model.py") + " " + dir);
    EXPECT_EQ(run.status, 0) << run.output;
    Scene scene;
    std::ifstream in(dir + "/scene.txt");
    std::string kind;
    // n counts voices only, since the listener branch continues before n++ is reached. The first
    // voice line therefore reads voice0.pcm wherever the listener line stands among them. Any word
    // other than "listener" begins a voice.
    for (uint32_t n = 0; in >> kind;) {
        if (kind == "listener") {
            in >> scene.listener.x >> scene.listener.y >> scene.listener.z >> scene.forward.x >> scene.forward.y >>
                scene.forward.z >> scene.rolloff;
            continue;
        }
        Scene::Voice v{};
        // The flags are read as integers and turned into bools below, so any nonzero number counts
        // as true.
        int looping = 0, is3d = 0;
        in >> v.channels >> v.rate >> looping >> is3d >> v.volume >> v.panLeft >> v.panRight >> v.frequency >>
            v.position.x >> v.position.y >> v.position.z >> v.minDistance >> v.maxDistance;
        v.looping = looping != 0;
        v.is3d = is3d != 0;
        v.pcm = ReadWholeFile(dir + "/voice" + std::to_string(n++) + ".pcm");
        scene.voices.push_back(v);
    }
    const std::string expected = ReadWholeFile(dir + "/expected.pcm");
    // The file holds raw 16-bit samples, two bytes each. It is copied without byte swapping, so
    // the model must write in the host's byte order.
    scene.expected.resize(expected.size() / 2);
    std::memcpy(scene.expected.data(), expected.data(), expected.size());
    return scene;
}

// Puts the scene's voices into the mixer, playing from their start. The
// caller releases them with the mixer.
std::vector<PlatMixVoice *> Stage(PlatMixer *mixer, const Scene &scene) {
    PlatMixerSetListener(mixer, scene.listener, scene.forward);
    PlatMixerSetRolloff(mixer, scene.rolloff);
    std::vector<PlatMixVoice *> voices;
    for (const Scene::Voice &v : scene.voices) {
        PlatMixBuffer *buffer = PlatMixBufferCreate(mixer, v.channels, v.rate, static_cast<uint32_t>(v.pcm.size()),
                                                    v.pcm.data());
        EXPECT_NE(buffer, nullptr);
        PlatMixVoice *voice = PlatMixVoiceCreate(mixer, buffer);
        PlatMixBufferRelease(buffer);  // the voice holds it
        PlatMixVoiceSetLooping(voice, v.looping);
        PlatMixVoiceSet3d(voice, v.is3d);
        PlatMixVoiceSetVolume(voice, v.volume);
        PlatMixVoiceSetPan(voice, v.panLeft, v.panRight);
        PlatMixVoiceSetFrequency(voice, v.frequency);
        PlatMixVoiceSetPosition(voice, v.position);
        PlatMixVoiceSetDistances(voice, v.minDistance, v.maxDistance);
        // Play comes last, after every parameter is set, so the first block that hears this voice
        // already uses its pan, frequency and position.
        PlatMixVoicePlay(voice);
        voices.push_back(voice);
    }
    return voices;
}

void Unstage(const std::vector<PlatMixVoice *> &voices) {
    for (PlatMixVoice *voice : voices)
        PlatMixVoiceDestroy(voice);
}

// One second rendered in blocks of uneven size: the voices run on across
// block edges.
std::vector<int16_t> RenderSecond(PlatMixer *mixer) {
    std::vector<int16_t> out(2 * kSecond);
    // The sizes add up to 5491 frames. At 44,100 frames the cycle runs eight times (43,928
    // frames), then renders 1, 37 and finally 134, because min() cuts the 1024 block down to what
    // is left.
    const uint32_t blocks[] = {1, 37, 1024, 4096, 333};
    for (uint32_t at = 0, n = 0; at < kSecond; ++n) {
        const uint32_t frames = std::min(blocks[n % 5], kSecond - at);
        PlatMixerRender(mixer, out.data() + 2 * at, frames);
        at += frames;
    }
    return out;
}

// Renders without an audio device, which makes the result the reference for the disk driver test
// as well. The voices are destroyed before the mixer they belong to, and the tests below keep the
// same order.
std::vector<int16_t> MixedScene(const Scene &scene) {
    PlatMixer *mixer = PlatMixerCreate();
    const std::vector<PlatMixVoice *> voices = Stage(mixer, scene);
    std::vector<int16_t> out = RenderSecond(mixer);
    Unstage(voices);
    PlatMixerDestroy(mixer);
    return out;
}

// A mono voice of the given frames counting 1, 2, 3, ... at 44,100 Hz.
PlatMixVoice *Ramp(PlatMixer *mixer, uint32_t frames) {
    std::vector<int16_t> pcm(frames);
    // Values start at 1, so a 0 in the output can only mean silence and never the first frame.
    // Output value k means that source frame k - 1 was played.
    for (uint32_t i = 0; i < frames; ++i)
        pcm[i] = static_cast<int16_t>(i + 1);
    PlatMixBuffer *buffer = PlatMixBufferCreate(mixer, 1, kPlatMixRate, frames * 2, pcm.data());
    PlatMixVoice *voice = PlatMixVoiceCreate(mixer, buffer);
    PlatMixBufferRelease(buffer);
    // Full gain left and none right: the even output samples carry the frame values unchanged and
    // the odd ones stay 0, so the tests can read positions straight from the mix.
    PlatMixVoiceSetPan(voice, 1.0f, 0.0f);
    return voice;
}

}  // namespace

TEST(PlatMixer, OneSecondOfVoicesMatchesTheModelWithinOneStep) {
    TempDir dir;
    const Scene scene = LoadScene(dir.Path());
    ASSERT_EQ(scene.voices.size(), 7u);
    // The comparison below indexes expected by the size of the rendered mix, so a short model file
    // has to end the test here.
    ASSERT_EQ(scene.expected.size(), 2u * kSecond);
    const std::vector<int16_t> out = MixedScene(scene);
    uint32_t worst = 0, differing = 0, loud = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // Both operands are promoted to int before the subtraction, so even 32767 - (-32768) =
        // 65535 is computed without overflow.
        const uint32_t diff = static_cast<uint32_t>(std::abs(out[i] - scene.expected[i]));
        worst = std::max(worst, diff);
        differing += diff != 0;
        loud += std::abs(scene.expected[i]) > 1000;
    }
    EXPECT_LE(worst, 1u);
    // Rounding apart, the mix is the model's; and the scene is no silence.
    EXPECT_LT(differing, out.size() / 100);
    EXPECT_GT(loud, out.size() / 2);
}

TEST(PlatMixer, DiskDriverWritesTheMixByteForByte) {
    TempDir dir;
    const Scene scene = LoadScene(dir.Path());
    const std::vector<int16_t> mix = MixedScene(scene);
    const std::string file = dir.Path() + "/out.raw";
    // SDL picks its driver and output file from the environment when audio is opened, so these
    // must be set before PlatAudioAcquire.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    PlatMixer *mixer = PlatAudioAcquire();
    ASSERT_NE(mixer, nullptr);
    EXPECT_STREQ(PlatAudioDriverName(), "disk");
    EXPECT_STRNE(PlatAudioDeviceName(), "");
    // The output runs already: the voices start together at a block's edge.
    PlatMixerLock(mixer);
    const std::vector<PlatMixVoice *> voices = Stage(mixer, scene);
    PlatMixerUnlock(mixer);
    // Wait until a second and a bit have been written.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Cursors count bytes of the source buffer, so 45000 here is a byte position and not a
        // number of output frames.
        if (PlatMixVoiceGetCursor(voices[0]) != 0 && !PlatMixVoiceIsPlaying(voices[1]) &&
            PlatMixVoiceGetCursor(voices[6]) > 45000)
            break;
    }
    Unstage(voices);
    // The file is read only after the release, when the output has ended and no thread is still
    // appending to it.
    PlatAudioRelease();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    EXPECT_STREQ(PlatAudioDriverName(), "");

    const std::string raw = ReadWholeFile(file);
    // Halving drops an odd trailing byte, and the copy below uses written.size() * 2 so that it
    // cannot run past the vector.
    std::vector<int16_t> written(raw.size() / 2);
    std::memcpy(written.data(), raw.data(), written.size() * 2);
    size_t start = 0;
    // The device was writing silence before the voices were staged, so the mix begins at the first
    // nonzero sample. This relies on the scene's first left sample not being zero.
    while (start < written.size() && written[start] == 0)
        ++start;
    // start counts samples, so an even value is the left channel of a frame. An odd one would
    // compare left against right.
    ASSERT_EQ(start % 2, 0u);
    // std::equal takes no end for its second range; this check keeps it inside the written data.
    ASSERT_GE(written.size() - start, mix.size());
    EXPECT_TRUE(std::equal(mix.begin(), mix.end(), written.begin() + static_cast<std::ptrdiff_t>(start)))
        << "the disk output differs from the mix";
}

TEST(PlatMixer, LocksWrapAtTheEndAndRefuseBadRanges) {
    PlatMixer *mixer = PlatMixerCreate();
    std::vector<uint8_t> bytes(400);
    // Each byte holds its offset modulo 256, so a locked pointer shows where it points: offset 300
    // reads as 44, and the wrapped second part starts with 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    PlatMixBuffer *buffer = PlatMixBufferCreate(mixer, 2, 22050, 400, bytes.data());
    ASSERT_NE(buffer, nullptr);
    // Each row gives the request and the two part sizes expected. For 300 + 200 in a 400-byte
    // buffer, 100 bytes run to the end and 100 continue from the start; without a second pointer
    // pair the same range is refused.
    const struct {
        uint32_t offset, size;
        bool withSecond, ok;
        uint32_t first, second;
    } cases[] = {
        {0, 400, true, true, 400, 0},   {100, 50, false, true, 50, 0}, {300, 200, true, true, 100, 100},
        {300, 200, false, false, 0, 0}, {400, 4, true, false, 0, 0},   {0, 401, true, false, 0, 0},
        {10, 0, true, false, 0, 0},
    };
    for (const auto &c : cases) {
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        const bool ok = PlatMixBufferLock(buffer, c.offset, c.size, &p1, &n1, c.withSecond ? &p2 : nullptr,
                                          c.withSecond ? &n2 : nullptr);
        ASSERT_EQ(ok, c.ok) << c.offset << "+" << c.size;
        if (!ok)
            continue;
        EXPECT_EQ(n1, c.first);
        EXPECT_EQ(n2, c.second);
        // The range reads as the buffer holds it, wrapped.
        EXPECT_EQ(static_cast<uint8_t *>(p1)[0], static_cast<uint8_t>(c.offset));
        if (n2) {
            EXPECT_EQ(static_cast<uint8_t *>(p2)[0], 0);
        }
        void *q1 = nullptr;
        uint32_t m1 = 0;
        // The first lock is still open here, so even a valid range must be refused until the
        // unlock below.
        EXPECT_FALSE(PlatMixBufferLock(buffer, 0, 4, &q1, &m1, nullptr, nullptr)) << "a second lock";
        EXPECT_TRUE(PlatMixBufferUnlock(buffer, p1, n1, p2, n2));
    }
    EXPECT_FALSE(PlatMixBufferUnlock(buffer, bytes.data(), 4, nullptr, 0)) << "no lock open";

    // A wrapped write lands at the end and at the start; only the bytes
    // handed back count, and foreign pointers are refused.
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // 396 + 8 passes the end by 4, giving four bytes at the end and four at the start.
    ASSERT_TRUE(PlatMixBufferLock(buffer, 396, 8, &p1, &n1, &p2, &n2));
    std::memset(p1, 0xAA, n1);
    std::memset(p2, 0xBB, n2);
    // Neither refused unlock may close the lock, or the correct one after them would fail.
    EXPECT_FALSE(PlatMixBufferUnlock(buffer, bytes.data(), n1, p2, n2));
    EXPECT_FALSE(PlatMixBufferUnlock(buffer, p1, n1 + 1, p2, n2));
    EXPECT_TRUE(PlatMixBufferUnlock(buffer, p1, n1, p2, 2));
    ASSERT_TRUE(PlatMixBufferLock(buffer, 0, 400, &p1, &n1, nullptr, nullptr));
    const auto *now = static_cast<const uint8_t *>(p1);
    EXPECT_EQ(now[396], 0xAA);
    EXPECT_EQ(now[399], 0xAA);
    EXPECT_EQ(now[0], 0xBB);
    EXPECT_EQ(now[1], 0xBB);
    EXPECT_EQ(now[2], 2) << "a byte not handed back stays";
    // Handing back zero bytes closes the lock without claiming any write, as the buffer was only
    // read.
    EXPECT_TRUE(PlatMixBufferUnlock(buffer, p1, 0, nullptr, 0));

    // Formats the mixer cannot hold.
    const struct {
        uint32_t channels, rate, bytes;
    } bad[] = {{0, 44100, 4}, {3, 44100, 6}, {1, 0, 2}, {1, kPlatMixMaxFrequency + 1, 2}, {1, 44100, 0}, {2, 44100, 6}};
    // Each row breaks one rule: channels other than 1 or 2, a rate of zero or above the maximum,
    // no data, and 6 bytes, which is one and a half stereo frames of 4 bytes.
    for (const auto &b : bad)
        EXPECT_EQ(PlatMixBufferCreate(mixer, b.channels, b.rate, b.bytes, nullptr), nullptr) << b.channels << " " << b.bytes;
    PlatMixBufferRelease(buffer);
    PlatMixerDestroy(mixer);
}

TEST(PlatMixer, VoicesStopAtTheirEndOrWrapAndCursorsCountBytes) {
    PlatMixer *mixer = PlatMixerCreate();
    PlatMixVoice *once = Ramp(mixer, 100);
    PlatMixVoicePlay(once);
    std::vector<int16_t> out(2 * 150);
    PlatMixerRender(mixer, out.data(), 60);
    EXPECT_EQ(PlatMixVoiceGetCursor(once), 120u) << "60 mono frames";
    // 40 frames are left of the 100, so this block holds 40 frames of sound and 50 of silence. It
    // is written after the first 60 frames, at sample 120.
    PlatMixerRender(mixer, out.data() + 120, 90);
    EXPECT_FALSE(PlatMixVoiceIsPlaying(once));
    EXPECT_EQ(PlatMixVoiceGetCursor(once), 0u);
    EXPECT_EQ(out[2 * 99], 100) << "the last frame plays";
    EXPECT_EQ(out[2 * 100], 0) << "and nothing after it";
    EXPECT_EQ(out[2 * 99 + 1], 0) << "pan gains 1 and 0";

    // Looping wraps; a voice told to stop looping plays on to its end.
    PlatMixVoiceSetLooping(once, true);
    // Byte 181 lies inside frame 90, whose value is 91. From there ten frames reach the end, so
    // output frame 9 is 100 and frame 10 is the first again.
    PlatMixVoiceSetCursor(once, 2 * 90 + 1);
    EXPECT_EQ(PlatMixVoiceGetCursor(once), 180u) << "rounded down to a frame";
    PlatMixVoicePlay(once);
    PlatMixerRender(mixer, out.data(), 20);
    EXPECT_EQ(out[2 * 9], 100);
    EXPECT_EQ(out[2 * 10], 1) << "wrapped";
    EXPECT_EQ(PlatMixVoiceGetCursor(once), 20u);
    PlatMixVoiceSetLooping(once, false);
    // The cursor is at frame 10 after the wrap, so 90 frames remain: output frame 89 is the last
    // and frame 90 is silent.
    PlatMixerRender(mixer, out.data(), 150);
    EXPECT_FALSE(PlatMixVoiceIsPlaying(once));
    EXPECT_EQ(out[2 * 89], 100);
    EXPECT_EQ(out[2 * 90], 0);
    // 200 is exactly the buffer's size, the first offset that is out of range.
    PlatMixVoiceSetCursor(once, 200);
    EXPECT_EQ(PlatMixVoiceGetCursor(once), 0u) << "past the end";

    // Half speed interpolates between frames; a stopped voice keeps its cursor.
    PlatMixVoiceSetFrequency(once, kPlatMixRate / 2);
    PlatMixVoiceSetCursor(once, 0);
    PlatMixVoicePlay(once);
    PlatMixerRender(mixer, out.data(), 4);
    // The source advances half a frame per output frame, so the four values are 1, 1.5, 2 and 2.5
    // before rounding.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 2) << "1.5 rounds to even";
    EXPECT_EQ(out[4], 2);
    EXPECT_EQ(out[6], 2) << "2.5 rounds to even";
    // Four output frames at half speed consumed two source frames, hence the cursor of 4 bytes
    // that must survive the stop.
    PlatMixVoiceStop(once);
    PlatMixerRender(mixer, out.data(), 4);
    EXPECT_EQ(PlatMixVoiceGetCursor(once), 4u);
    EXPECT_EQ(out[0], 0);
    // A 3D voice at a position that is not a number is silent, and so is
    // one whose listener is nowhere.
    PlatMixVoiceSet3d(once, true);
    PlatMixVoicePlay(once);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first pass gives the voice a NaN position with a sound listener; the second gives the
    // voice a real position and the listener a NaN one.
    for (int i = 0; i < 2; ++i) {
        PlatMixVoiceSetPosition(once, {i ? 1.0f : nan, 0.0f, 0.0f});
        PlatMixerSetListener(mixer, {0.0f, i ? nan : 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        PlatMixerRender(mixer, out.data(), 4);
        EXPECT_EQ(out[2], 0);
        EXPECT_EQ(out[3], 0);
    }
    // The voice is still at x = 1 while the listener faces +y from the origin. Being heard now
    // shows that the NaN left nothing behind in the mixer's state.
    PlatMixerSetListener(mixer, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    PlatMixerRender(mixer, out.data(), 4);
    EXPECT_NE(out[3], 0) << "to the right, heard again";
    EXPECT_EQ(PlatMixerVoiceCount(mixer), 1u);
    PlatMixVoiceDestroy(once);
    EXPECT_EQ(PlatMixerVoiceCount(mixer), 0u);
    PlatMixerDestroy(mixer);
}
