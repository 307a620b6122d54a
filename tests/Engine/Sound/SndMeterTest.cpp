// The level meter against a numpy model of its filter: silence, a square
// wave's rise to 0.4, noise, a ring that wraps, 44 values per window at
// 44.1 kHz; reads from entry 200 advanced by the time played; and a sound
// played with the meter flag reporting its level.
#include <bit>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Gives the bits of the float, not a rounded decimal, so a level must match the model's to the
// last bit; 0.4f becomes "3ecccccd".
std::string Hex(float v) {
    char text[16];
    snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(v));
    return text;
}

// Builds a 16-bit PCM format (tag 1) whose sizes follow from the channel count: 44,100 Hz stereo
// gives 176,400 bytes a second and blocks of 4 bytes.
SndWaveFormat Format(uint32_t rate, uint16_t channels) {
    return SndWaveFormat{1, channels, rate, rate * 2u * channels, static_cast<uint16_t>(2 * channels), 16, 0};
}

}  // namespace

TEST(SoundMeter, LevelsMatchTheModelAndReadsStartAtEntry200) {
    TempDir dir;
    // The model leaves one .pcm file per signal in the temporary directory and prints the levels
    // it expects, so it has to finish before the loop reads either.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Sound/snd_meter_model.py") + " " + dir.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string rise;
    int signals = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        if (name == "rise") {
            // "rise " is five characters; what remains is the list of hex levels parted by spaces,
            // the same form in which the last part of the test builds its own list.
            rise = line.substr(5);
            continue;
        }
        ++signals;
        uint32_t rate = 0, channels = 0, capacity = 0, entries = 0;
        std::string last;
        in >> rate >> channels >> capacity >> entries >> last;
        std::vector<std::string> reads;
        for (std::string word; in >> word;)
            reads.push_back(word);
        const std::string pcm = ReadWholeFile(dir.Path() + "/" + name + ".pcm");

        SndPcmFilter *meter = SndLevelMeterCreate(nullptr);
        ASSERT_NE(meter, nullptr);
        SndFilterInitAll(meter, Format(rate, static_cast<uint16_t>(channels)), capacity, 0);
        // Blocks of uneven size: the window runs on across them.
        for (size_t at = 0; at < pcm.size();) {
            // The block grows with the position, 1, 2, 4 ... 512 values, then 47 (1023 % 977 + 1),
            // and never beyond 977. It is at least one value, so the loop advances, and an even
            // number of bytes, so no 16-bit value is cut; with two channels a frame can be split
            // between blocks.
            const size_t block = std::min<size_t>(pcm.size() - at, 2 * (1 + (at / 2) % 977));
            SndFilterProcessAll(meter, pcm.data() + at, static_cast<uint32_t>(block));
            at += block;
        }
        // No level is negative, so a read that wrote nothing would show up in the comparison.
        float level = -1.0f;
        SndFilterSetElapsed(meter, 0);
        meter->Read(&level);
        EXPECT_EQ(Hex(level), last) << name << ": with no time played a read gives the latest level";
        // The second play has to give the same levels as the first, which shows that the reset
        // puts the read position back and keeps the entries already written.
        for (int play = 0; play < 2; ++play) {
            // Each play starts reading at entry 200 again; the reads advance
            // by the time played and stop at the last entry written.
            SndFilterResetAll(meter);
            for (size_t k = 0; k < reads.size(); ++k) {
                // The steps run 1, 2, 3, 1, 2, 3; the expected levels hold for just this sequence,
                // so it must stay in step with the model.
                SndFilterSetElapsed(meter, 1 + k % 3);
                meter->Read(&level);
                ASSERT_EQ(Hex(level), reads[k]) << name << " play " << play << " read " << k;
            }
            SndFilterSetElapsed(meter, 5);
            meter->Read(&level);
            EXPECT_EQ(level, 0.0f) << name << ": nothing left to read";
        }
        SndFilterRelease(meter);
    }
    // Without this count an empty output from the model would pass, as the loop would have
    // compared nothing.
    EXPECT_EQ(signals, 5);

    // The square wave's rise, entry by entry, from the latest level after
    // each window of 44 values (one entry per window at 44.1 kHz).
    const std::string pcm = ReadWholeFile(dir.Path() + "/square.pcm");
    SndPcmFilter *meter = SndLevelMeterCreate(nullptr);
    SndFilterInitAll(meter, Format(44100, 1), 1000, 0);
    // The elapsed time stays 0 for the whole loop, so each read gives the newest level and not one
    // from entry 200 on.
    SndFilterSetElapsed(meter, 0);
    std::string got;
    float previous = 0.0f, previousRise = 0.0f;
    for (uint32_t window = 1; window <= 301; ++window) {
        // A window is 44 mono values of 2 bytes, 88 bytes; window 3 starts at byte 176.
        SndFilterProcessAll(meter, pcm.data() + (window - 1) * 88, 88);
        // The first window is processed but not read, so the list holds 300 levels, from window 2
        // to window 301.
        if (window < 2)
            continue;
        float level = 0.0f;
        meter->Read(&level);
        got += (got.empty() ? "" : " ") + Hex(level);
        // This bounds how much the step itself grows from one window to the next; 1e-7 allows for
        // float rounding.
        EXPECT_LE(level - previous - previousRise, 0.00009f + 1e-7f) << "the rise grows smoothly";
        EXPECT_GE(level, previous) << "a steady square wave only rises";
        EXPECT_LE(level, 0.4f);
        // Has to come before previous is overwritten, since the step is measured from the old
        // level.
        previousRise = level - previous;
        previous = level;
    }
    EXPECT_EQ(got, rise);
    EXPECT_EQ(previous, 0.4f) << "the rise stops at 0.4";
    SndFilterRelease(meter);
}

TEST(SoundMeter, AChainTakesNoSecondMeter) {
    SndPcmFilter *meter = SndLevelMeterCreate(nullptr);
    EXPECT_ASSERTS(SndLevelMeterCreate(meter));
    // Creation gave one reference and this adds a second, hence the two releases.
    SndFilterAddRef(meter);
    SndFilterRelease(meter);
    SndFilterRelease(meter);
}

TEST(SoundMeter, ASoundPlayedWithTheMeterFlagReportsItsLevel) {
    if (RunCommand("command -v lame").status != 0)
        GTEST_SKIP() << "lame is not installed";
    SndFixture f;
    // Both settings come before Start: the sounds decode their real MP3 data, and the passes run
    // from the loop below.
    SndSetDecodeHookForTest(nullptr);
    SndThreadManualForTest(true);
    f.Start();
    // A full-scale square wave and silence, one second each, encoded by lame.
    const std::string base = f.dir.Path() + "/";
    // The wave changes sign every 50 samples, a period of 100, which is 441 Hz. The raw files have
    // no header, so the rate, sample width and byte order passed to lame must agree with what
    // numpy writes here.
    ASSERT_EQ(RunCommand(std::string(VdSystemPython()) + " -c \"import numpy as np; t = np.arange(44100); "
                         "np.where((t // 50) % 2 == 0, 30000, -30000).astype('<i2').tofile('" + base +
                         "square.raw'); np.zeros(44100, dtype='<i2').tofile('" + base + "silence.raw')\"")
                  .status,
              0);
    for (const char *name : {"square", "silence"})
        ASSERT_EQ(RunCommand("lame --silent -r -s 44.1 --bitwidth 16 --signed --little-endian -m m " + base + name +
                             ".raw " + base + name + ".mp3")
                      .status,
                  0);
    // The copy gives the unmetered sound the same loud wave under its own name, so a level of 0
    // can't come from quiet data.
    ASSERT_EQ(RunCommand("cp " + base + "square.mp3 " + base + "other.mp3").status, 0);
    char16_t square[520], silence[520], other[520];
    OsAnsiToWide(square, (base + "square.mp3").c_str(), 520);
    OsAnsiToWide(silence, (base + "silence.mp3").c_str(), 520);
    OsAnsiToWide(other, (base + "other.mp3").c_str(), 520);
    HSound loud = SndPlay(square, kSndLevelMeter);
    HSound quiet = SndPlay(silence, kSndLevelMeter);
    HSound plain = SndPlay(other, 0);
    // A sound has no voice until its data are loaded and decoded, so the loop alternates both
    // steps, for at most 2,000 rounds. The instance is tested first because the voice is looked up
    // through it.
    for (int i = 0; i < 2000 && !(SndInstanceForTest(loud) && SndInstanceVoiceForTest(SndInstanceForTest(loud)));
         ++i) {
        f.Load();
        SndThreadPassForTest();
    }
    ASSERT_TRUE(SndInstanceVoiceForTest(SndInstanceForTest(loud))) << "the metered sound plays";
    f.Update(20);
    EXPECT_EQ(SndGetLevel(loud), 0.4f) << "entry 200 on: the square wave's level has risen to its limit";
    // This sound has the flag but silent data; the next has loud data but no flag.
    EXPECT_EQ(SndGetLevel(quiet), 0.0f);
    EXPECT_EQ(SndGetLevel(plain), 0.0f) << "no meter without the flag";
    for (HSound sound : {loud, quiet, plain})
        HandleClose(HandleOf(sound));
}
