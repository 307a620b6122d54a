// The MP3 wrapper and the decode tasks: fixtures encoded by lame, the PCM
// checked against lame's own decoder; whole-file trims, ring streams under a
// scripted play cursor, fade-outs, and the decode thread's sleep.
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Both copies hold raw file bytes, which can include zeros, so they are passed on as data() with
// size() and never as C strings. The reference stays on disk as a path, because the script's
// compare step reads it there.
struct Mp3File {
    std::string name;
    uint32_t rate;
    uint32_t channels;
    std::string data;     // the MP3 file
    std::string amp;      // the same behind "AMP" 576, 1152
    std::string refPath;  // lame --decode of it
};

// The fixtures, made once per run by the python script (lame encodes them).
struct Mp3Set {
    // The reference WAVs and the PCM written for comparison live in this directory, so it has to
    // last as long as the tests do.
    TempDir dir;
    std::vector<Mp3File> files;
    std::string missing;  // why the fixtures cannot be made here (no lame)
    std::string error;    // the script failed
};
// The lambda runs on the first call, and every later call gets the same set. The set is never
// deleted, so references handed out by Fixture stay valid until the process ends.
const Mp3Set &Fixtures() {
    static Mp3Set *set = [] {
        Mp3Set *s = new Mp3Set;
        if (RunCommand("command -v lame").status != 0) {
            s->missing = "lame is not installed";
            return s;
        }
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Sound/snd_mp3_fixture.py") + " make " +
                                          s->dir.Path());
        if (run.status != 0) {
            s->error = run.output;
            return s;
        }
        // The script prints a name, a rate and a channel count for each fixture. One Mp3File is
        // refilled each round and push_back copies it, so every field must be assigned before the
        // push, or the previous fixture's value would carry over.
        std::istringstream lines(run.output);
        Mp3File f;
        while (lines >> f.name >> f.rate >> f.channels) {
            const std::string base = s->dir.Path() + "/" + f.name;
            f.data = ReadWholeFile(base + ".mp3");
            f.amp = ReadWholeFile(base + ".amp.mp3");
            f.refPath = base + ".ref.wav";
            s->files.push_back(f);
        }
        return s;
    }();
    return *set;
}

// This is a macro because GTEST_SKIP and the ASSERT checks return from the function they stand in;
// in a helper they would leave only the helper. The missing check comes first, since the file list
// is empty in that case too. The last check also catches a script that failed without printing
// anything.
#define NEED_FIXTURES()                                        \
    do {                                                       \
        if (!Fixtures().missing.empty())                       \
            GTEST_SKIP() << Fixtures().missing;                \
        ASSERT_EQ(Fixtures().error, "");                       \
        ASSERT_FALSE(Fixtures().files.empty());                \
    } while (0)

// An unknown name throws, so a misspelt fixture ends the test instead of handing back a wrong
// file.
const Mp3File &Fixture(const std::string &name) {
    for (const Mp3File &f : Fixtures().files)
        if (f.name == name)
            return f;
    throw std::runtime_error("no fixture " + name);
}

// Every frame through the wrapper, as one block of PCM.
std::string DecodeAll(const std::string &data, SndWaveFormat *format = nullptr) {
    Mp3Decoder state;
    // A failed open gives an empty string, the same result as data that opens but yields no frame.
    if (!Mp3Open(&state, data.data(), static_cast<uint32_t>(data.size()), format))
        return "";
    std::string pcm;
    for (;;) {
        // The buffer fits the largest frame: 1,152 samples in 2 channels of 2 bytes make 4,608
        // bytes.
        uint8_t frame[4608];
        uint8_t *at = frame;
        uint32_t room = sizeof frame;
        // Mp3Decode lowers room by what it wrote, so the frame's size is the difference. A 22,050
        // Hz mono frame of 1,152 bytes leaves room at 3,456. Any result but 1 ends the loop, a
        // refusal as well as the end of the data.
        if (Mp3Decode(&state, &at, &room) != 1)
            return pcm;
        pcm.append(reinterpret_cast<char *>(frame), sizeof frame - room);
    }
}

// A sound system without a decode thread: the test runs the passes.
struct ManualSound {
    SndFixture f;
    ManualSound() {
        // Both switches are set before Start, so the system comes up in manual mode and no thread
        // changes a task while a test reads its fields.
        SndSetDecodeHookForTest(nullptr);
        SndThreadManualForTest(true);
        f.Start();
    }
    // Passes until the task is done (a whole file steps a few frames a pass).
    void Finish(SndDecodeTask *task) {
        // The bound turns a task that never ends into a failed check instead of a hang. That
        // ASSERT returns only from Finish; the calling test goes on.
        for (int i = 0; i < 100000 && !SndDecodePoll(task); ++i)
            SndThreadPassForTest();
        ASSERT_TRUE(SndDecodePoll(task));
    }
    // The bytes are copied out, so the string outlives the voice. Callers must first know that
    // task->voice is not null.
    std::string Voice(const SndDecodeTask *task) {
        const std::vector<uint8_t> &bytes = f.device.Bytes(task->voice);
        return std::string(bytes.begin(), bytes.end());
    }
};

// Builds the 11-byte header: the three letters, then both counts with the low byte first. A head
// of 576 is 0x240 and is written as 40 02 00 00.
std::string AmpHeader(uint32_t head, uint32_t tail) {
    std::string bytes = "AMP";
    for (uint32_t v : {head, tail})
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(v >> (8 * i));
    return bytes;
}

}  // namespace

TEST(Mp3Wrapper, FrameBytesAreHalfFramesBelow32000SamplesPerSecond) {
    // The frame holds 1,152 samples per channel from 32,000 Hz up and 576 below it. So 32,000 Hz
    // stereo gives 1152 * 2 * 2 = 4,608 bytes, while 31,999 Hz gives 576 * 2 * 2 = 2,304.
    struct Case {
        uint32_t rate, channels, bytes;
    } cases[] = {{44100, 2, 4608}, {22050, 1, 1152}, {32000, 2, 4608}, {31999, 2, 2304}, {48000, 1, 2304}};
    for (const Case &c : cases)
        EXPECT_EQ(Mp3FrameBytes(c.rate, c.channels, 2), c.bytes) << c.rate << " " << c.channels;
    // Three channels, or samples of one byte, break the function's preconditions and must assert.
    EXPECT_ASSERTS(Mp3FrameBytes(44100, 3, 2));
    EXPECT_ASSERTS(Mp3FrameBytes(44100, 2, 1));
}

TEST(Mp3Wrapper, OpenFindsTheFirstFrameBehindAnAmpHeaderAndRefusesDataWithoutFrames) {
    NEED_FIXTURES();
    Mp3Init();
    for (const Mp3File &f : Fixtures().files) {
        for (const std::string *data : {&f.data, &f.amp}) {
            Mp3Decoder state;
            SndWaveFormat format{};
            ASSERT_TRUE(Mp3Open(&state, data->data(), static_cast<uint32_t>(data->size()), &format)) << f.name;
            EXPECT_EQ(format.formatTag, 1);
            EXPECT_EQ(format.channels, f.channels) << f.name;
            EXPECT_EQ(format.samplesPerSec, f.rate) << f.name;
            EXPECT_EQ(format.bitsPerSample, 16);
            EXPECT_EQ(format.blockAlign, 2 * f.channels);
            EXPECT_EQ(format.avgBytesPerSec, f.rate * 2 * f.channels);
            EXPECT_EQ(format.extraSize, 0);
        }
        // The PCM is equal although the header asks for 576 and 1,152 samples to be dropped: the
        // wrapper only skips the header, and the trim is left to the decode task.
        EXPECT_EQ(DecodeAll(f.amp), DecodeAll(f.data)) << f.name << ": the header is passed over";
    }
    // The fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    std::string noise(5000, '\0');
    // An MPEG frame starts with a byte of 0xFF. Clearing the top bit keeps each byte at 0x7F or
    // below, so no frame start can occur by chance.
    for (char &c : noise)
        c = static_cast<char>(random() & 0x7F);  // no sync bytes
    // These are no data, a tag without its counts, a complete header with nothing behind it,
    // zeros, and the noise.
    const std::string none[] = {"", "AMP", AmpHeader(576, 1152), std::string(3000, '\0'), noise};
    for (const std::string &data : none) {
        Mp3Decoder state;
        SndWaveFormat format{};
        EXPECT_FALSE(Mp3Open(&state, data.data(), static_cast<uint32_t>(data.size()), &format)) << data.size();
        uint8_t out[4608];
        uint8_t *at = out;
        uint32_t room = sizeof out;
        EXPECT_EQ(Mp3Decode(&state, &at, &room), 0) << "a failed open decodes nothing";
    }
}

TEST(Mp3Wrapper, DecodeRefusesTooLittleRoomWithoutTouchingTheDestination) {
    NEED_FIXTURES();
    Mp3Init();
    const Mp3File &f = Fixture("long_s44");
    const std::string all = DecodeAll(f.data);
    Mp3Decoder state;
    ASSERT_TRUE(Mp3Open(&state, f.data.data(), static_cast<uint32_t>(f.data.size()), nullptr));
    // The 0xAB fill makes even a partial write by the refused call visible.
    std::vector<uint8_t> out(4608, 0xAB);
    uint8_t *at = out.data();
    // A frame of this 44,100 Hz stereo file needs 4,608 bytes, so 4,000 is too little.
    uint32_t room = 4000;
    EXPECT_EQ(Mp3Decode(&state, &at, &room), -2);
    EXPECT_EQ(at, out.data());
    EXPECT_EQ(room, 4000u);
    EXPECT_EQ(out, std::vector<uint8_t>(4608, 0xAB));
    // The refusal left the pointer at the start of the buffer, so raising room is enough to try
    // again.
    room = 4608;
    ASSERT_EQ(Mp3Decode(&state, &at, &room), 1) << "the refused frame comes next";
    EXPECT_EQ(room, 0u);
    EXPECT_EQ(std::string(out.begin(), out.end()), all.substr(0, 4608));
}

TEST(DecodeTasks, WholeFileVoicesMatchAnIndependentDecoderWithin2Lsb) {
    NEED_FIXTURES();
    ManualSound s;
    for (const Mp3File &f : Fixtures().files) {
        SndDecodeTask *task = SndDecodeStart(nullptr, f.data.data(), static_cast<uint32_t>(f.data.size()), 0);
        EXPECT_EQ(SndDecodeTasksAlive(), 1u);
        s.Finish(task);
        ASSERT_NE(task->voice, nullptr) << f.name;
        EXPECT_EQ(task->format.samplesPerSec, f.rate);
        EXPECT_EQ(task->format.channels, f.channels);
        const std::string pcm = s.Voice(task);
        EXPECT_EQ(task->size, pcm.size());
        const std::string raw = Fixtures().dir.Path() + "/" + f.name + ".client.raw";
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the script opens it.
        std::ofstream(raw, std::ios::binary) << pcm;
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Sound/snd_mp3_fixture.py") + " compare " +
                                          raw + " " + f.refPath + " " + std::to_string(f.channels));
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream words(run.output);
        std::string ok;
        // Starting at -1 lets the lower bound below fail when the script's output ends before the
        // number, instead of passing as a perfect match.
        int largest = -1, offset = 0;
        size_t overlap = 0;
        words >> ok >> largest >> offset >> overlap;
        EXPECT_EQ(ok, "ok") << run.output;
        EXPECT_GE(largest, 0) << run.output;
        EXPECT_LE(largest, 2) << f.name << ": " << run.output;
        // A close match over a short stretch would prove little, so the overlap, counted in
        // samples per channel, must cover nine tenths of the PCM. For 460,800 stereo bytes that is
        // 414,720 bytes, or an overlap of 103,680.
        EXPECT_GE(overlap * 2 * f.channels, pcm.size() * 9 / 10) << f.name << ": " << run.output;
        // Close gives the task up and the reap frees it. Both are needed each round, because the
        // next one expects exactly one live task.
        SndDecodeClose(task);
        SndTaskReap();
        EXPECT_EQ(SndDecodeTasksAlive(), 0u);
    }
    EXPECT_EQ(s.f.device.LiveVoices(), 0u) << "reaping released every task's voice";
}

TEST(DecodeTasks, AmpCountsDropSamplesFromBothEndsButNeverMoreThanWasDecoded) {
    NEED_FIXTURES();
    ManualSound s;
    const Mp3File &f = Fixture("tone_m44");
    const std::string plain = DecodeAll(f.data);
    ASSERT_GT(plain.size(), 3456u);
    const std::string body = f.data;
    const uint32_t total = static_cast<uint32_t>(plain.size());
    // Counts are in 16-bit samples, so each drops two bytes of this mono file. A head of total / 2
    // - 1 drops total - 2 bytes and leaves one sample. Two counts of total / 4 use up everything,
    // which gives no voice rather than an empty one. The 0xFFFFFFFF pair would wrap if doubled or
    // added in 32 bits, and must still count as more than was decoded.
    struct Case {
        uint32_t head, tail;
        bool voice;
        uint32_t from, bytes;  // the expected slice of the plain decode
    } cases[] = {
        {576, 1152, true, 1152, total - 3456},  // 16-bit: 1,152 and 2,304 bytes
        {0, 0, true, 0, total},
        {total / 2 - 1, 0, true, total - 2, 2},
        {0xFFFFFFFFu, 0xFFFFFFFFu, false, 0, 0},
        {0, total / 2, false, 0, 0},
        {total / 4, total / 4, false, 0, 0},
        {total / 4, total, false, 0, 0},
    };
    for (const Case &c : cases) {
        const std::string data = AmpHeader(c.head, c.tail) + body;
        SndDecodeTask *task = SndDecodeStart(nullptr, data.data(), static_cast<uint32_t>(data.size()), 0);
        s.Finish(task);
        EXPECT_EQ(task->voice != nullptr, c.voice) << c.head << " " << c.tail;
        if (task->voice) {
            EXPECT_EQ(task->size, c.bytes);
            // Comparing inside EXPECT_TRUE makes a mismatch print the two counts and not the whole
            // PCM.
            EXPECT_TRUE(s.Voice(task) == plain.substr(c.from, c.bytes)) << c.head << " " << c.tail;
        }
        SndDecodeClose(task);
        SndTaskReap();
    }
    // Data with no frame at all ends the same way.
    const std::string junk = AmpHeader(1, 1) + std::string(4000, 'x');
    SndDecodeTask *task = SndDecodeStart(nullptr, junk.data(), static_cast<uint32_t>(junk.size()), 0);
    s.Finish(task);
    EXPECT_EQ(task->voice, nullptr);
    SndDecodeClose(task);
    SndTaskReap();
    EXPECT_EQ(SndDecodeTasksAlive(), 0u);
    EXPECT_EQ(s.f.device.LiveVoices(), 0u);
}

TEST(DecodeTasks, AmpHeaderAndStreamTestFollowSizeCountsAndLoopFlags) {
    // The two sizes sit on either side of the limit: 262,144 bytes are still decoded whole and one
    // byte more streams. Nonzero counts together with either loop flag rule streaming out whatever
    // the size; zero counts do not.
    const std::string big(262145, 'x');
    const std::string small(262144, 'x');
    const std::string trimmed = AmpHeader(1, 0) + std::string(262145, 'x');
    const std::string zero = AmpHeader(0, 0) + std::string(262145, 'x');
    struct Case {
        const std::string *data;
        uint32_t flags;
        bool streams;
    } cases[] = {
        {&small, 0, false}, {&big, 0, true}, {&big, kSndLoop, true}, {&zero, kSndLoop, true},
        {&trimmed, 0, true}, {&trimmed, kSndLoop, false}, {&trimmed, kSndTimedLoop, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SndStreamTest(c.data->data(), static_cast<uint32_t>(c.data->size()), c.flags), c.streams)
            << c.data->size() << " " << c.flags;
    // Four different bytes in the head count show a wrong byte order at once. The size falls from
    // 15 to 4 as the 11 header bytes are passed over.
    const std::string header = AmpHeader(0x01020304, 7) + "rest";
    const void *data = header.data();
    uint32_t size = static_cast<uint32_t>(header.size()), head = 9, tail = 9;
    EXPECT_TRUE(SndAmpHeaderRead(&data, &size, &head, &tail));
    EXPECT_EQ(head, 0x01020304u);
    EXPECT_EQ(tail, 7u);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(static_cast<const char *>(data), size), "rest");
    // One byte short of a full header. The read must fail, leave the size alone and clear both
    // counts, which went in holding the last header's values.
    const std::string shortHeader = AmpHeader(1, 2).substr(0, 10);
    data = shortHeader.data();
    size = 10;
    EXPECT_FALSE(SndAmpHeaderRead(&data, &size, &head, &tail));
    EXPECT_EQ(head + tail, 0u);
    EXPECT_EQ(size, 10u);
}

namespace {

// A player that reads the ring from its cursor, step bytes at a time, with a
// refill pass after each step.
std::string Play(ManualSound &s, SndDecodeTask *task, uint32_t step, size_t bytes) {
    std::string played;
    // This is a reference to the device's own buffer, so what each refill pass writes is seen by
    // the next step.
    const std::vector<uint8_t> &ring = s.f.device.Bytes(task->voice);
    uint32_t cursor = 0;
    while (played.size() < bytes) {
        // Worked out anew for each step, since a pass may have stopped the looping in between.
        // With a ring of 700,416 bytes and steps of 13,924, the 51st step starts at 696,200. It
        // reads 4,216 bytes to the ring's end, then returns if looping has stopped, or wraps and
        // leaves the cursor at 9,708.
        const bool last = !s.f.device.Looping(task->voice) && cursor + step >= ring.size();
        for (uint32_t i = 0; i < step; ++i) {
            if (last && cursor + i == ring.size())
                return played;  // a voice that stopped looping ends at the ring's end
            played += static_cast<char>(ring[(cursor + i) % ring.size()]);
        }
        // The sum is taken in 64 bits so that it cannot wrap before the modulo.
        cursor = static_cast<uint32_t>((uint64_t(cursor) + step) % ring.size());
        // The new position must be set before the pass, which goes by it to refill the part
        // already played.
        s.f.device.playPosition = cursor;
        SndThreadPassForTest();
    }
    return played;
}

}  // namespace

TEST(DecodeTasks, AStreamRingCarriesTheDecodedPcmInOrderThenSilenceToTheRingsEnd) {
    NEED_FIXTURES();
    ManualSound s;
    for (const char *name : {"long_s44", "tone_m22"}) {
        const Mp3File &f = Fixture(name);
        const std::string pcm = DecodeAll(f.data);
        SndDecodeTask *task = SndStreamStart(nullptr, f.data.data(), static_cast<uint32_t>(f.data.size()), 0);
        // Both rounds share one device, so the cursor left by the first stream has to be put back.
        s.f.device.playPosition = 0;
        SndThreadPassForTest();
        ASSERT_TRUE(SndDecodePoll(task));
        ASSERT_NE(task->voice, nullptr);
        const uint32_t unit = Mp3FrameBytes(f.rate, f.channels, 2);
        // The ring holds 152 frames: 700,416 bytes for 44,100 Hz stereo and 175,104 for 22,050 Hz
        // mono.
        EXPECT_EQ(task->size, 152 * unit) << name;
        EXPECT_NE(task->flags & kSndStreamed, 0u);
        // The device counts over the whole test, so only the difference belongs to this stream.
        const size_t stopsBefore = s.f.device.Count(kSndOpStopLooping);
        // The extra 100 bytes keep the cursor off frame boundaries. The limit lies two rings past
        // the PCM, so a voice that never stops reaches it and fails the upper bound below.
        const std::string played = Play(s, task, 3 * unit + 100, pcm.size() + 2 * task->size);
        ASSERT_GT(played.size(), pcm.size());
        EXPECT_LT(played.size(), pcm.size() + 2 * task->size) << name << ": the voice stopped";
        EXPECT_TRUE(played.substr(0, pcm.size()) == pcm) << name << ": the ring carries the decode in order";
        // Searches from the first byte after the PCM; a leftover from an earlier lap of the ring
        // would show up here as a nonzero byte.
        EXPECT_EQ(played.find_first_not_of('\0', pcm.size()), std::string::npos) << name;
        EXPECT_EQ(s.f.device.Count(kSndOpStopLooping), stopsBefore + 1) << name;
        EXPECT_FALSE(s.f.device.Looping(task->voice)) << name << ": it plays to the ring's end and stops";
        SndDecodeClose(task);
        SndTaskReap();
    }
    EXPECT_EQ(s.f.device.LiveVoices(), 0u);
}

TEST(DecodeTasks, ALoopingStreamRepeatsUntilItsOwnerLetsGo) {
    NEED_FIXTURES();
    ManualSound s;
    const Mp3File &f = Fixture("tone_m44");
    const std::string pcm = DecodeAll(f.data);
    SndDecodeTask *task =
        SndStreamStart(nullptr, f.data.data(), static_cast<uint32_t>(f.data.size()), kSndLoop);
    SndThreadPassForTest();
    ASSERT_NE(task->voice, nullptr);
    const uint32_t unit = Mp3FrameBytes(f.rate, f.channels, 2);
    const std::string played = Play(s, task, 5 * unit, 4 * pcm.size());
    // Each round must start exactly where the one before ended, so a gap or a lost sample at the
    // seam shifts everything after it and fails the comparison.
    for (size_t at = 0; at + pcm.size() <= played.size(); at += pcm.size())
        EXPECT_TRUE(played.compare(at, pcm.size(), pcm) == 0) << "round at " << at;
    EXPECT_EQ(s.f.device.Count(kSndOpStopLooping), 0u);
    EXPECT_EQ(SndThreadPassForTest(), 166u) << "a live stream steps every 166 ms";
    // The pointer is kept apart from the task, which must not be read once it has been closed and
    // reaped.
    SndVoice *voice = task->voice;
    s.f.device.AddRef(voice);  // as the instance playing it would
    SndDecodeClose(task);
    EXPECT_EQ(SndThreadPassForTest(), 0xFFFFFFFFu) << "the let-go stream ends at its next step";
    SndTaskReap();
    EXPECT_EQ(s.f.device.LiveVoices(), 1u) << "the player's reference remains";
    s.f.device.Release(voice);
    EXPECT_EQ(s.f.device.LiveVoices(), 0u);
}

TEST(DecodeTasks, AStreamWithoutFramesEndsWithoutAVoiceAndAnUnreadableCursorOnlyWaits) {
    ManualSound s;
    const std::string junk(300000, 'x');
    SndDecodeTask *task = SndStreamStart(nullptr, junk.data(), static_cast<uint32_t>(junk.size()), 0);
    SndThreadPassForTest();
    EXPECT_TRUE(SndDecodePoll(task));
    EXPECT_EQ(task->voice, nullptr);
    SndDecodeClose(task);
    SndTaskReap();
    // The first half needs no fixtures and has run by now, so the test returns as passed here
    // instead of being skipped.
    if (!Fixtures().missing.empty() || !Fixtures().error.empty())
        return;
    // A play cursor the device cannot read: the stream waits for the next
    // step instead of ending.
    const Mp3File &f = Fixture("tone_m44");
    SndTestDevice &device = s.f.device;
    device.playPositionFails = true;
    task = SndStreamStart(nullptr, f.data.data(), static_cast<uint32_t>(f.data.size()), 0);
    // The failing cursor does not keep the first pass from making the voice; it matters from the
    // second pass on.
    EXPECT_EQ(SndThreadPassForTest(), 166u);
    ASSERT_NE(task->voice, nullptr);
    EXPECT_EQ(SndThreadPassForTest(), 166u) << "an unreadable play cursor only waits";
    SndDecodeClose(task);
    SndTaskReap();
    EXPECT_EQ(device.LiveVoices(), 0u);
}

TEST(DecodeTasks, AFadeOutReachesSilenceAtItsEndAndThenLetsGoOfTheVoice) {
    ManualSound s;
    SndTestDevice &device = s.f.device;
    const SndWaveFormat format = s.f.Format();
    SndVoice *voice = device.CreateSound(0, format, 64, nullptr);
    SndFadeOut(voice, -300, 500);
    // The gain falls in a straight line and is then turned into a level added to the starting
    // -300. After 250 of 500 ms it is 0.5, after 499 it is 1/500, and at 500 it is zero. Passes
    // come every 50 ms until the last one, which asks for no further step.
    struct Step {
        uint32_t at;
        int32_t volume;
        uint32_t period;
    } steps[] = {
        {0, -300, 50},
        {250, SndVolumeToMb(0.5f) - 300, 50},
        {499, SndVolumeToMb(1.0f / 500.0f) - 300, 50},
        {500, SndVolumeToMb(0.0f) - 300, 0xFFFFFFFFu},
    };
    const uint32_t start = s.f.now;
    for (const Step &st : steps) {
        s.f.now = start + st.at;
        EXPECT_EQ(SndThreadPassForTest(), st.period) << st.at;
        // The sum can fall below the lowest level the device is given, so the expected value is
        // held at kSndSilentMb.
        EXPECT_EQ(device.Volume(voice), std::max(st.volume, kSndSilentMb)) << st.at;
    }
    SndTaskReap();
    EXPECT_EQ(device.LiveVoices(), 1u) << "the voice's owner still holds it";
    device.Release(voice);
    EXPECT_EQ(device.LiveVoices(), 0u) << "the fade let go of its reference";
}

TEST(DecodeThread, DecodesOnItsOwnThreadAndSleepsUntilTheNextEnqueue) {
    NEED_FIXTURES();
    SndFixture f;
    SndSetDecodeHookForTest(nullptr);
    // This test runs on a real thread, so it drops the scripted clock along with the hook before
    // Start.
    SndSetClockForTest(nullptr);
    f.Start();
    ASSERT_TRUE(SndThreadRunningForTest());
    const Mp3File &file = Fixture("tone_m22");
    SndDecodeTask *task = SndDecodeStart(nullptr, file.data.data(), static_cast<uint32_t>(file.data.size()), 0);
    // Waits in sleeps of 1 ms, 20,000 at most, so a stuck thread fails the check below after some
    // 20 seconds or more.
    for (int i = 0; i < 20000 && !SndDecodePoll(task); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(SndDecodePoll(task));
    EXPECT_NE(task->voice, nullptr);
    // The task ended in the pass that finished it; with nothing queued the
    // thread waits without limit, so no pass runs however long we wait.
    const uint32_t passes = SndThreadPassesForTest();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(SndThreadPassesForTest(), passes);
    // No reap follows this close; SndShutdown has to free the task and its voice.
    SndDecodeClose(task);
    SndShutdown();
    EXPECT_FALSE(SndThreadRunningForTest());
    EXPECT_EQ(f.device.LiveVoices(), 0u) << "the stop destroyed the task left";
}

TEST(DecodeTasks, PlayedFilesDecodeWholeOrStreamThroughTheCacheAndLetGoOfEveryVoice) {
    NEED_FIXTURES();
    ManualSound s;
    for (const char *name : {"tone_m44", "long_s44"}) {
        const Mp3File &f = Fixture(name);
        const std::u16string path = s.f.File(std::string(name) + ".mp3", static_cast<uint32_t>(f.data.size()), f.data);
        const HSound sound = SndPlay(path.c_str(), kSndLoop);
        // Loading and updating take turns until the device is asked to play, with a bound so that
        // a sound that never starts fails instead of hanging.
        for (int i = 0; i < 2000 && !s.f.device.lastPlayed; ++i) {
            s.f.Load();
            s.f.Update(10);
        }
        ASSERT_NE(s.f.device.lastPlayed, nullptr) << name;
        // The same limit as in the stream test above, here reached through SndPlay.
        const bool streamed = f.data.size() > 262144;
        EXPECT_EQ(SndGetStat(1), streamed ? 1u : 0u) << name;
        const std::vector<uint8_t> &bytes = s.f.device.Bytes(s.f.device.lastPlayed);
        const std::string pcm = DecodeAll(f.data);
        // A ring and a decode differ in length, so only the shorter length is compared. For a file
        // decoded whole that is the full PCM.
        const size_t compared = std::min(pcm.size(), bytes.size());
        ASSERT_GT(compared, 0u);
        EXPECT_EQ(memcmp(bytes.data(), pcm.data(), compared), 0)
            << name << ": the voice holds the decode (whole, or the ring's first stretch)";
        HandleClose(HandleOf(sound));
        s.f.Update(200);
        s.f.Update(200);
        // Cleared so that the next round waits for its own voice and does not take this one for
        // it.
        s.f.device.lastPlayed = nullptr;
    }
    SndShutdown();
    EXPECT_EQ(s.f.device.LiveVoices(), 0u);
}

// A sound still decoding when the system shuts down: its cache entry closes
// the task before the decode thread's stop destroys what is left, so the
// task is freed once and no voice stays.
TEST(DecodeTasks, ShuttingDownWhileAPlayedFileStillDecodesFreesTheTaskOnce) {
    NEED_FIXTURES();
    ManualSound s;
    const Mp3File &f = Fixture("tone_m44");
    const std::u16string path = s.f.File("tone_m44.mp3", static_cast<uint32_t>(f.data.size()), f.data);
    const HSound sound = SndPlay(path.c_str(), 0);
    // Stops as soon as a task exists, so the shutdown below meets a decode still under way.
    for (int i = 0; i < 200 && SndDecodeTasksAlive() == 0; ++i)
        s.f.Load();
    ASSERT_GT(SndDecodeTasksAlive(), 0u) << "the file's decode started and is not finished";
    // The handle is closed with no update after it, so the shutdown itself has to clear up the
    // sound.
    HandleClose(HandleOf(sound));
    SndShutdown();
    EXPECT_EQ(s.f.device.LiveVoices(), 0u);
}
