// The adaptive-music binding: the registry names a folder, the platform's
// loader answers the library file there (the built-in stand-in when
// VD_ADAPTIVEMUSIC=builtin), and playbacks are reached by tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Base/os/OsReg.h"
#include "Engine/Sound/SndInt.h"
#include "TestSupport/SndFixture.h"
#include "Platform/Audio/PlatArtistry.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The documented tone sequence of the stand-in for words, as bytes.
std::vector<uint8_t> ToneModel(const std::string &words, uint32_t samples) {
    // The model gets the six words as one comma-separated argument and the number of samples as
    // the next.
    const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                        VdSourcePath("/tests/Engine/Sound/artistry_tone_model.py") + " " + words +
                                        " " + std::to_string(samples));
    EXPECT_EQ(model.status, 0) << model.output;
    std::vector<uint8_t> bytes;
    // The first output line is hexadecimal, two digits to a byte, and the loop stops at its
    // newline.
    for (size_t i = 0; i + 1 < model.output.size() && model.output[i] != '\n'; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(model.output.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The largest difference between two runs of 16-bit samples.
int WorstSample(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    // Samples are little-endian: the bytes 34 12 make 0x1234, and the cast to int16_t turns FF FF
    // into -1. Only the common length is compared, so a difference in size has to be checked
    // apart, as the read test does.
    int worst = 0;
    for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2)
        worst = std::max(worst, std::abs(int16_t(a[i] | a[i + 1] << 8) - int16_t(b[i] | b[i + 1] << 8)));
    return worst;
}

class ArtistryTest : public ::testing::Test {
protected:
    // The body of a destructor runs before the members go, so the library is unloaded while the
    // environment and the folder are still in place.
    ~ArtistryTest() override { ArtistryUnload(); }
    // Names folder as the music product's folder (empty: no key at all).
    void NameFolder(const std::string &folder) {
        OsRegKey *key = OsRegCreateKey(kOsRegCurrentUser, u"Software\\DirectSong", kOsRegKeyAllAccess);
        OsRegWriteString(key, u"MusicPath", ProgramPath(folder).c_str());
        OsRegCloseKey(key);
    }
    void PutLibrary(const std::string &folder) {
        // An empty file is enough: with the builtin mode the loader only needs to find the name in
        // the folder.
        FILE *file = fopen((folder + "/ds_Vendral.dll").c_str(), "wb");
        ASSERT_TRUE(file);
        fclose(file);
    }

    // Declared before env, whose values are built from its path; members are initialised in the
    // order they are declared.
    TempDir dir;
    EnvScope env{{"XDG_CONFIG_HOME", (dir.Path() + "/config").c_str()},
                 {"VD_MACHINE_CONFIG", (dir.Path() + "/machine").c_str()},
                 {"VD_ADAPTIVEMUSIC", "builtin"}};
};

TEST_F(ArtistryTest, TheLibraryLoadsOnlyFromTheNamedFolderWithItsFile) {
    const std::string empty = dir.Path() + "/empty", full = dir.Path() + "/full";
    RunCommand("mkdir -p " + empty + " " + full);
    PutLibrary(full);
    // The order matters. The case without a key has to come first, because a folder named by one
    // case stays in the registry for the next ones. A failed load keeps its state through the
    // unload, while a loaded library goes back to none.
    const struct {
        const char *folder;  // null: no key
        const char *mode;
        bool loaded;
        uint32_t state, afterUnload;
    } cases[] = {
        {nullptr, "builtin", false, kArtistryNone, kArtistryNone},
        {"empty", "builtin", false, kArtistryFailed, kArtistryFailed},
        {"full", "", false, kArtistryFailed, kArtistryFailed},  // the library absent, as by default
        {"full", "builtin", true, kArtistryReady, kArtistryNone},
    };
    for (const auto &c : cases) {
        if (c.folder)
            NameFolder(dir.Path() + "/" + c.folder);
        // Replaces the fixture's mode for one case. The last two cases share a folder and differ
        // in this value alone, so the file by itself does not make a load succeed.
        EnvScope mode{"VD_ADAPTIVEMUSIC", c.mode};
        EXPECT_EQ(ArtistryLoad(), c.loaded) << c.folder << " " << c.mode;
        EXPECT_EQ(ArtistryGetStatus(), c.state) << c.folder << " " << c.mode;
        ArtistryUnload();
        EXPECT_EQ(ArtistryGetStatus(), c.afterUnload) << "when the decode thread ends";
    }
}

TEST_F(ArtistryTest, ReadsFillTheRequestFromSeveralCallsAndMatchTheToneModel) {
    const std::string folder = dir.Path() + "/music";
    RunCommand("mkdir -p " + folder);
    PutLibrary(folder);
    NameFolder(folder);
    ASSERT_TRUE(ArtistryLoad());
    // The same six words go to the tone model below, which is what makes the two outputs
    // comparable.
    ArtistryStartBlock block{{1, 3, 77, 5, 6, 7}};
    const uint32_t token = ArtistryOpen(block);
    ASSERT_NE(token, 0u);
    EXPECT_EQ(ArtistryGetStatus(), kArtistryPlaying);
    SndWaveFormat format{};
    ASSERT_TRUE(ArtistryReadFormat(token, &format));
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSec, 22050u);
    // One channel of 16 bits is 2 bytes a sample, and 22,050 * 2 = 44,100.
    EXPECT_EQ(format.avgBytesPerSec, 44100u);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.bitsPerSample, 16);

    std::vector<uint8_t> pcm(2500);
    // The counter is compared by its change, so calls made earlier do not matter.
    const uint32_t callsBefore = PlatArtistryDataCallsForTest();
    EXPECT_EQ(ArtistryRead(token, pcm.data(), 2500), 2500u);
    EXPECT_EQ(PlatArtistryDataCallsForTest() - callsBefore, 3u) << "1,000, 1,000 and 500 bytes";
    // The two notes are 8,820 samples or 17,640 bytes, so 15,140 are left. The second read carries
    // on where the first stopped, and the joined bytes would show a gap or a repeat between them.
    std::vector<uint8_t> more(8820 * 2 - 2500);  // on to two whole notes
    EXPECT_EQ(ArtistryRead(token, more.data(), static_cast<uint32_t>(more.size())), more.size());
    pcm.insert(pcm.end(), more.begin(), more.end());

    const std::vector<uint8_t> expected = ToneModel("1,3,77,5,6,7", 8820);
    ASSERT_EQ(expected.size(), pcm.size());
    // One step of difference is allowed in each sample, since the tones are computed in two
    // separate places.
    EXPECT_LE(WorstSample(pcm, expected), 1) << "the documented tone sequence";
}

TEST_F(ArtistryTest, OnlyTheCurrentTokenIsAnswered) {
    const std::string folder = dir.Path() + "/music";
    RunCommand("mkdir -p " + folder);
    PutLibrary(folder);
    NameFolder(folder);
    ASSERT_TRUE(ArtistryLoad());
    const uint32_t first = ArtistryOpen(ArtistryGetStartBlock());
    // Opening a second playback makes the first token stale without a close.
    const uint32_t second = ArtistryOpen(ArtistryStartBlock{{1, 9, 9, 0, 0, 0}});
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    uint8_t pcm[100];
    SndWaveFormat format{};
    // A read answers with the number of bytes it gave, so 0 is the refusal. The same holds for a
    // closed token and for 0, which is no playback's token.
    EXPECT_EQ(ArtistryRead(first, pcm, sizeof pcm), 0u) << "stale";
    EXPECT_FALSE(ArtistryReadFormat(first, &format));
    ArtistryClose(first);
    EXPECT_EQ(ArtistryGetStatus(), kArtistryPlaying) << "closing a stale token changes nothing";
    EXPECT_EQ(ArtistryRead(second, pcm, sizeof pcm), sizeof pcm);
    EXPECT_EQ(ArtistryReadVolume(second), 0);
    ArtistryClose(second);
    // Closing the current token ends the playback but keeps the library loaded, so the state falls
    // back to ready and not to none.
    EXPECT_EQ(ArtistryGetStatus(), kArtistryReady);
    EXPECT_EQ(ArtistryRead(second, pcm, sizeof pcm), 0u) << "closed";
    EXPECT_EQ(ArtistryRead(0, pcm, sizeof pcm), 0u);
}

TEST_F(ArtistryTest, AMusicStreamPlaysTheLibrarysTonesWhileTheDecodeThreadRuns) {
    const std::string folder = dir.Path() + "/music";
    RunCommand("mkdir -p " + folder);
    PutLibrary(folder);
    NameFolder(folder);
    SndFixture f;
    // Both test switches are set before the start. In manual mode a decode pass runs when the test
    // asks for one, which keeps the loop below in step with the updates.
    SndSetDecodeHookForTest(nullptr);
    SndThreadManualForTest(true);
    f.Start();
    EXPECT_EQ(SndGetMusicLibraryState(), kArtistryReady) << "loaded as the decode thread started";
    // The kind 4 and the id 55 end up in the second and third words of the start block, which the
    // script leaves at 0: 1, 0, 0, 7, 8, 9 is opened as 1, 4, 55, 7, 8, 9.
    SndSetMusicContext(4, 55);
    ArtistryGetStartBlock() = ArtistryStartBlock{{1, 0, 0, 7, 8, 9}};  // as a script's music request leaves it
    SndPlayRequest request;
    request.flags = 3;
    const HMusic music = SndMusicCreate(u"not-a-file.mp3", request);
    // Each turn gives the sound code one update and one decode pass. The loop ends at the first
    // play call on the device, or after 50 turns so that a stream which never starts fails the
    // assertion below.
    for (int i = 0; i < 50 && f.device.Count(kSndOpPlay) == 0; ++i) {
        f.Update(10);
        SndThreadPassForTest();
    }
    ASSERT_EQ(f.device.Count(kSndOpPlay), 1u) << "no file was opened: the library gave the stream";
    EXPECT_EQ(SndGetMusicLibraryState(), kArtistryPlaying);
    const std::vector<uint8_t> &ring = f.device.Bytes(f.device.lastPlayed);
    // 22,050 samples of 2 bytes for four seconds make 176,400 bytes.
    ASSERT_EQ(ring.size(), 176400u) << "four seconds of 22,050 Hz mono";
    // 2,000 bytes are the 1,000 samples asked of the model.
    const std::vector<uint8_t> head(ring.begin(), ring.begin() + 2000);
    EXPECT_LE(WorstSample(head, ToneModel("1,4,55,7,8,9", 1000)), 1) << "the block carries kind, id and arguments";
    // The stream's handle is given back before the shutdown, which ends the decode thread and
    // unloads the library with it.
    HandleClose(HandleOf(music));
    SndShutdown();
    EXPECT_EQ(SndGetMusicLibraryState(), kArtistryNone) << "unloaded as the decode thread ended";
}

}  // namespace
